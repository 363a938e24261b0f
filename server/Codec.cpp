// See Codec.h.
#include "server/Codec.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <stdexcept>

namespace srv {

namespace {
// The high nibble goes first, so the byte 0xAF becomes "af" and n bytes always give 2n lower-case
// characters.
std::string hex(const unsigned char* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
bool base64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

std::string sha256Hex(std::string_view bytes) {
    // EVP_MAX_MD_SIZE has room for the digest; EVP_Digest sets n to the 32 bytes SHA-256 fills,
    // which hex() turns into 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    return hex(digest, n);
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4) return std::nullopt;
    std::size_t pad = 0;
    // "TQ==" has pad 2 and "TWE=" has pad 1. An '=' anywhere before those last places fails the
    // alphabet check below, so "A===" is refused.
    if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i + pad < text.size(); ++i)
        if (!base64Char(text[i])) return std::nullopt;
    if (text.empty()) return std::string();
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_DecodeBlock counts the padding as zero bytes: "TQ==" gives n = 3, and taking off pad 2
    // leaves the one byte "M".
    if (n < 0 || static_cast<std::size_t>(n) < pad) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

std::string base64Encode(std::string_view bytes) {
    // Every 3 bytes begun take 4 characters, and the 1 more is for the NUL that EVP_EncodeBlock
    // writes. One byte needs 5 here, and the resize to n = 4 drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string zlibCompress(std::string_view bytes) {
    // compressBound gives the worst case, so the buffer suffices; compress2 then sets size to the
    // length really used.
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress");
    out.resize(size);
    return out;
}

std::optional<std::string> zlibUncompress(std::string_view z, std::size_t limit) {
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return std::nullopt;
    std::string out;
    char chunk[16384];
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    s.avail_in = static_cast<uInt>(z.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(chunk);
        s.avail_out = sizeof chunk;
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - s.avail_out);
        // The limit is checked after each chunk, so a small stream that inflates hugely costs at
        // most one chunk, 16384 bytes, past it.
        if (out.size() > limit || (rc == Z_BUF_ERROR && s.avail_in == 0)) break;
    }
    inflateEnd(&s);
    // Only Z_STREAM_END means a whole stream: one cut short runs out of input first and is
    // refused.
    if (rc != Z_STREAM_END || out.size() > limit) return std::nullopt;
    return out;
}

std::string randomHexId() {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    return hex(bytes, sizeof bytes);
}

}  // namespace srv
