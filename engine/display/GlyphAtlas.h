#pragma once
// Glyphs rendered once per font and pixel size, and single-line texts composed from them. A text that
// changes (a clock's digits, a count, a short word) is laid out with the font's advances and kerning and
// written into the raster it already has: the whole string is not rasterised again and, once its glyphs
// are known, nothing is allocated. A glyph is kept as its coverage alone, a byte a pixel of its ink
// (not SDL_ttf's four bytes a pixel of the whole line's height), within a bound in bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    // What the glyphs' coverage takes, in blocks of kBlock shared by the small glyphs (a big one has
    // its own). Past kByteLimit the atlas starts afresh before the next text (a text that tweens its
    // size leaves glyphs at every size it passed).
    size_t bytes() const { return bytes_; }
    static constexpr size_t kByteLimit = 4u << 20;
    static constexpr size_t kBlock = 256u << 10;

private:
    struct Glyph {
        // Coverage of the ink's box, `inkW` x `inkH` from (inkX, inkY) of the glyph as SDL_ttf draws
        // it alone, whose height is `lineH` (0: nothing to draw, a space).
        const uint8_t* coverage = nullptr;  // in one of the atlas's blocks
        int inkX = 0, inkY = 0, inkW = 0, inkH = 0, lineH = 0;
        int originX = 0;  // where its pen position lies in SDL_ttf's glyph
        int minX = 0, maxX = 0;
        int advance = 0;  // in 64ths of a pixel
    };
    const Glyph* glyph(TTF_Font* font, TTF_Font* fine, uint32_t cp);
    // Keeps the coverage of `drawn` (ARGB8888) within the box of its ink.
    void keepCoverage(Glyph& g, SDL_Surface* drawn);
    // Room for `n` bytes of coverage: glyphs share blocks, so a new glyph seldom allocates.
    uint8_t* room(size_t n);
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    size_t blockLeft_ = 0;
    // The kerning of a pair in 64ths of a pixel, as SDL_ttf's shaping applies it (the font's kerning
    // table alone misses most fonts' pairs).
    int kerning(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b);
    std::unordered_map<uint64_t, int> kerning_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, bool> missing_;
    size_t bytes_ = 0;
};

}  // namespace eng
