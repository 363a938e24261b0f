#pragma once
// The byte codings the service needs, through Debian's libraries: SHA-256 in hex (OpenSSL), strict
// standard base64 with padding (OpenSSL's block decoder, held to the alphabet and the padding here, since
// it is lenient about both), and zlib for the replays kept. Never a coding of its own.
#include <optional>
#include <string>
#include <string_view>

namespace srv {

std::string sha256Hex(std::string_view bytes);
// Standard base64 with padding; nullopt for anything else (another alphabet, missing padding, spaces).
std::optional<std::string> base64Decode(std::string_view text);
// Standard base64 with padding, as a client sends a replay.
std::string base64Encode(std::string_view bytes);
std::string zlibCompress(std::string_view bytes);
// nullopt when the bytes are not a zlib stream or would inflate past `limit` bytes.
std::optional<std::string> zlibUncompress(std::string_view z, std::size_t limit);
// 8 random bytes from the system's source, as 16 hex characters.
std::string randomHexId();

}  // namespace srv
