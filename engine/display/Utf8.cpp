#include "engine/display/Utf8.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <iterator>

namespace eng::utf8 {

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// The first bytes that utfcpp reads as the start of a sequence of two to four bytes.
bool opensSequence(char c) { return static_cast<unsigned char>(c) >= 0xC0 && static_cast<unsigned char>(c) <= 0xF7; }
}  // namespace

bool valid(std::string_view s) { return ::utf8::is_valid(s.begin(), s.end()); }

bool repair(std::string& s) {
    if (valid(s)) return false;
    s = repaired(s);
    return true;
}

std::string repaired(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    ::utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(out), kReplacement);
    return out;
}

char32_t next(std::string_view s, std::size_t& i) {
    auto it = s.begin() + static_cast<std::ptrdiff_t>(i);
    try {
        const char32_t cp = ::utf8::next(it, s.end());
        i = static_cast<std::size_t>(it - s.begin());
        return cp;
    } catch (const ::utf8::exception&) {
        // As replace_invalid steps over it.
        const bool sequence = opensSequence(s[i]);
        ++i;
        if (sequence)
            while (i < s.size() && continuation(s[i])) ++i;
        return kReplacement;
    }
}

std::size_t previous(std::string_view s, std::size_t i) {
    i = std::min(i, s.size());
    if (i == 0) return 0;
    auto it = s.begin() + static_cast<std::ptrdiff_t>(i);
    try {
        ::utf8::prior(it, s.begin());
        std::size_t at = static_cast<std::size_t>(it - s.begin()), end = at;
        next(s, end);
        if (end == i) return at;
    } catch (const ::utf8::exception&) {
    }
    // An ill-formed tail: the last boundary as repair reads the string, found from its start.
    std::size_t at = 0;
    for (std::size_t k = 0; k < i;) {
        at = k;
        next(s, k);
    }
    return at;
}

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
    return n;
}

}  // namespace eng::utf8
