// See Names.h. utf8proc over ICU: the service needs NFC and the general category of a code point, which
// is all utf8proc is, one small C library, where ICU is tens of megabytes of data for the same two calls.
#include "server/Names.h"

#include <utf8proc.h>

#include <cstdlib>

namespace srv {

namespace {
constexpr int kMaxCodePoints = 20;
// 20 code points at 4 bytes each, the longest UTF-8 form, make 80 bytes.
constexpr std::size_t kMaxBytes = 80;
}  // namespace

std::optional<std::string> displayName(const std::string& raw, std::string& why) {
    // A bound on the work before normalising: 4 * 80 = 320 raw bytes. It is looser than the final
    // limit because composing can shorten a name, as when a letter and its combining accent become
    // one code point.
    if (raw.size() > 4 * kMaxBytes) {
        why = "the name is too long";
        return std::nullopt;
    }
    utf8proc_uint8_t* normal = nullptr;
    utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(raw.data()),
                                      static_cast<utf8proc_ssize_t>(raw.size()), &normal,
                                      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) {
        why = "the name is not UTF-8";
        return std::nullopt;
    }
    // utf8proc_map allocates its result with malloc, so it is copied and then freed with free. All
    // checks from here on are on the normalised form, the one returned.
    std::string name(reinterpret_cast<char*>(normal), static_cast<std::size_t>(n));
    std::free(normal);
    int count = 0;
    // -1 is no code point, so it marks that first is not set yet.
    utf8proc_int32_t cp = 0, first = -1, last = -1;
    for (utf8proc_ssize_t at = 0; at < n;) {
        utf8proc_ssize_t step = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(name.data()) + at, n - at, &cp);
        if (step <= 0) {
            why = "the name is not UTF-8";
            return std::nullopt;
        }
        switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            why = "the name holds a control or invisible character";
            return std::nullopt;
        default: break;
        }
        if (first < 0) first = cp;
        last = cp;
        ++count;
        at += step;
    }
    if (count == 0) {
        why = "the name is empty";
        return std::nullopt;
    }
    if (count > kMaxCodePoints || name.size() > kMaxBytes) {
        why = "the name is longer than 20 characters";
        return std::nullopt;
    }
    // ZS takes in every Unicode space separator, such as the no-break space, not just ' '. Inside
    // the name they are allowed. A tab is a control character, refused in the loop above.
    auto space = [](utf8proc_int32_t c) { return utf8proc_category(c) == UTF8PROC_CATEGORY_ZS; };
    if (space(first) || space(last)) {
        why = "the name starts or ends with a space";
        return std::nullopt;
    }
    return name;
}

}  // namespace srv
