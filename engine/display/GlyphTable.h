#pragma once
// A table from 64-bit keys to small values in one block of slots (open addressing): a lookup never
// allocates, and an insert allocates only when the table doubles, which the glyphs and pairs of a few
// fonts reach in their first screens. For the glyph atlas's glyphs and pair kernings.
#include <cstdint>
#include <vector>

#include "engine/Hash.h"

namespace eng {

template <typename V>
class GlyphTable {
public:
    explicit GlyphTable(size_t capacity = 512) { slots_.resize(roundUp(capacity)); }

    V* find(uint64_t key) {
        for (size_t i = index(key);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    // Inserts or replaces; the pointer lives until the next insert.
    V* put(uint64_t key, const V& value) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = index(key);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = Slot{key, value, true};
                ++size_;
                return &s.value;
            }
            if (s.key == key) {
                s.value = value;
                return &s.value;
            }
        }
    }
    template <typename F>
    void forEach(F&& f) {
        for (auto& s : slots_)
            if (s.used) f(s.value);
    }
    void clear() {
        for (auto& s : slots_) s = Slot{};
        size_ = 0;
    }

private:
    struct Slot {
        uint64_t key = 0;
        V value{};
        bool used = false;
    };
    static size_t roundUp(size_t n) {
        size_t c = 16;
        while (c < n) c *= 2;
        return c;
    }
    size_t index(uint64_t key) const { return static_cast<size_t>(Hash().add(key).value()) & (slots_.size() - 1); }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        size_ = 0;
        for (auto& s : old)
            if (s.used) put(s.key, s.value);
    }
    std::vector<Slot> slots_;
    size_t size_ = 0;
};

}  // namespace eng
