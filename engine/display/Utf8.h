#pragma once
// UTF-8 as the engine reads it, over utfcpp (Debian's libutfcpp-dev): one reading of every string the
// player sees, types or finds in the state file. A text is repaired where it enters (a Text's string, a
// text field's typing, the state file's strings), so SDL_ttf, the glyph layout and the state file all
// read the same code points. Never decode UTF-8 by hand beside this.
//
// An ill-formed sequence becomes one U+FFFD: a byte that cannot begin a character (a stray
// continuation byte, 0xF8 to 0xFF) by itself; a sequence cut short, an overlong form, a surrogate or a
// code point past U+10FFFF together with the continuation bytes that follow its first byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

bool valid(std::string_view s);
// `s` repaired as above; false (and nothing allocated) when it was well-formed already.
bool repair(std::string& s);
std::string repaired(std::string_view s);
// The code point at byte `i`, moving `i` past it (an ill-formed sequence reads as U+FFFD and `i` moves
// past what repair would replace). `i` must be below s.size().
char32_t next(std::string_view s, std::size_t& i);
// Where the code point that ends at byte `i` begins (0 at the start).
std::size_t previous(std::string_view s, std::size_t i);
// Code points, as repair would leave them.
std::size_t length(std::string_view s);

}  // namespace eng::utf8
