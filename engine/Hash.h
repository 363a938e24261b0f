#pragma once
// The engine's one 64-bit hash, for keys that live in memory only: the frame's fingerprint (is the
// screen what was presented?), the text cache's measure slots, the glyph table's slots and its pair keys. FNV-1a's offset basis and prime, a
// whole word at a time, each step folded so that the high bits reach the low ones a slot index takes.
// Never store or send a value: it means nothing outside the run that made it (strings go through
// std::hash, which may differ between builds).
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace eng {

class Hash {
public:
    Hash& add(std::uint64_t word) {
        value_ = (value_ ^ word) * kPrime;
        value_ ^= value_ >> 29;
        return *this;
    }
    // Its bits: 0.0 and -0.0 differ, which a key can afford.
    Hash& add(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return add(bits);
    }
    Hash& add(std::string_view s) { return add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(s))); }
    std::uint64_t value() const { return value_; }

private:
    static constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t value_ = kOffsetBasis;
};

}  // namespace eng
