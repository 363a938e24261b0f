#pragma once
// Glyphs rendered once per font and pixel size, and single-line texts composed from them. A text that
// changes (a clock's digits, a count, a short word) is laid out with the font's advances and kerning and
// written into the raster it already has: the whole string is not rasterised again and, once its glyphs
// are known, nothing is allocated.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/platform/SdlForward.h"

namespace eng {

class GlyphAtlas {
public:
    GlyphAtlas() = default;
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;
    ~GlyphAtlas() { clear(); }

    // Whether `utf8` is drawn here: one line (wrapped and multi-line texts keep SDL_ttf's own layout).
    static bool suits(const std::string& utf8);
    // Writes `utf8` in white into `*surface`, which is reused when it is at least as large as the text
    // (a new one, with room to grow, otherwise). `w` x `h` is the text's own size, its top-left corner at
    // the surface's. False when a glyph cannot be drawn.
    // `fine` is the same font at 64 times the size: its whole-pixel advances and kerning are `font`'s in
    // 64ths of a pixel, the precision SDL_ttf lays out with (null: whole pixels).
    bool compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, SDL_Surface*& surface, int& w, int& h);
    static constexpr int kFine = 64;
    // Fonts are about to close: the glyphs go with them.
    void clear();

private:
    struct Glyph {
        SDL_Surface* surface = nullptr;  // the glyph as SDL_ttf draws it alone
        int originX = 0;  // where its pen position lies in `surface`
        int minX = 0, maxX = 0;
        int advance = 0;  // in 64ths of a pixel
    };
    const Glyph* glyph(TTF_Font* font, TTF_Font* fine, uint32_t cp);
    // The kerning of a pair in 64ths of a pixel, as SDL_ttf's shaping applies it (the font's kerning
    // table alone misses most fonts' pairs).
    int kerning(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b);
    std::unordered_map<uint64_t, int> kerning_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, bool> missing_;
};

}  // namespace eng
