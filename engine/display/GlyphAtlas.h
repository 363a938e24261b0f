#pragma once
// Glyphs rendered once per font and pixel size, and texts laid out and composed from them. A text that
// changes (a clock's digits, a count, a word, wrapped words that grow) is laid out as SDL_ttf lays out
// its whole-string raster (advances in 64ths of a pixel, shaped pair kerning, its line breaks and
// alignment) and written into the raster it already has: the whole string is not rasterised again. A
// string is measured the same way, with no raster at all. A single line is laid out from the glyphs
// alone; a text of several lines takes where they break and how wide they are from SDL_ttf's own
// measure, so that it has exactly the lines and size of its whole-string raster. Once a font's glyphs
// are known, nothing here calls operator new. A text with a glyph the font lacks is left to SDL_ttf.
// A glyph is kept as its coverage alone, a byte a pixel of its ink (not SDL_ttf's four bytes a pixel of
// the whole line's height), within a bound in bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/GlyphTable.h"
#include "engine/display/Text.h"
#include "engine/platform/SdlForward.h"

namespace eng {

class GlyphAtlas {
public:
    // Room for the texts a screen shows, so that one that grows seldom allocates.
    GlyphAtlas() {
        cps_.reserve(1024);
        cpBytes_.reserve(1025);
        line_.reserve(1024);
        cpGlyphs_.reserve(1024);
        lines_.reserve(64);
        blocks_.reserve(kByteLimit / kBlock + 1);
        spare_.reserve(kSpareBlocks);
        // Not written until glyphs need them (nothing of them is resident before): the first glyphs a
        // screen meets, at any size, take no allocation.
        while (spare_.size() < kSpareBlocks) spare_.emplace_back(new uint8_t[kBlock]);
    }
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;
    ~GlyphAtlas() { clear(); }

    // Pen positions are in kFine-ths of a pixel, the precision SDL_ttf (through HarfBuzz) lays out with.
    // `fine` is the same font at kFineSize times the size: its whole-pixel advances (which FreeType rounds
    // up) and pair widths give `font`'s in 128ths, rounded to the nearest 64th as HarfBuzz rounds them.
    // Without it (a size FreeType cannot open that large) texts are left to SDL_ttf.
    static constexpr int kFine = 64;
    static constexpr int kFineSize = 128;
    static constexpr int kLargestFine = 32768;  // pixels: the largest fine font that measures true
    // The size in pixels of `utf8` wrapped at `wrapPx` (0: lines break only at new lines) as
    // TTF_RenderUTF8_Blended_Wrapped draws it with `align`. False when it cannot be laid out here.
    bool measure(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align, int& w, int& h);
    // Writes `utf8` in white into `*surface`, which is reused when it is at least as large as the text
    // (a new one, with room to grow, otherwise). `w` x `h` is the text's own size, its top-left corner at
    // the surface's. False when it cannot be composed here.
    bool compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                 SDL_Surface*& surface, int& w, int& h);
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
        int top = 0, bottom = 0;  // its ink from the top of the font's line (past it: < 0, > height)
        int advance = 0;  // in 64ths of a pixel
        bool missing = false;  // the font cannot give it
    };
    struct Line {
        size_t begin = 0, end = 0;  // code points of the line
        int width = 0, minX = 0;    // its box as SDL_ttf measures it alone (minX <= 0)
        int minY = 0;               // the top of its ink from the top of its line (<= 0)
    };
    const Glyph* glyph(TTF_Font* font, TTF_Font* fine, uint32_t cp);
    // Keeps the coverage of `drawn` (ARGB8888) within the box of its ink.
    void keepCoverage(Glyph& g, SDL_Surface* drawn);
    // Room for `n` bytes of coverage: glyphs share blocks, so a new glyph seldom allocates.
    uint8_t* room(size_t n);
    static constexpr size_t kSpareBlocks = 4;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;  // shared, kBlock each; the last has room left
    std::vector<std::unique_ptr<uint8_t[]>> spare_;   // kBlock each, for the next shared ones
    std::vector<std::unique_ptr<uint8_t[]>> own_;     // big glyphs' own
    size_t blockLeft_ = 0;
    size_t bytes_ = 0;
    // The kerning of a pair in 64ths of a pixel, as SDL_ttf's shaping applies it (the font's kerning
    // table alone misses most fonts' pairs).
    int kerning(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b);
    // Breaks the text into lines_ and finds its size, as SDL_ttf does; false when a glyph is missing.
    bool layout(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align);
    // The box of code points [a, b) laid out alone: its width, the left edge of its ink, and the top and
    // bottom of its ink from the top of the font's line (never inside the line).
    void box(TTF_Font* font, TTF_Font* fine, size_t a, size_t b, int& width, int& minX, int& minY, int& maxY);
    // How many code points from `a` lie within `wrapPx`, as TTF_MeasureUTF8 counts them.
    size_t fitting(TTF_Font* font, const std::string& utf8, size_t a, int wrapPx);
    // TTF_SizeUTF8's width of code points [a, b) (-1: it cannot tell).
    int sdlWidth(TTF_Font* font, const std::string& utf8, size_t a, size_t b);

    GlyphTable<Glyph> glyphs_;
    GlyphTable<int> kerning_;
    // The text being laid out, kept between calls so that laying out allocates nothing.
    std::vector<uint32_t> cps_;
    std::vector<size_t> cpBytes_;  // where each code point starts in the string, and its end
    std::string line_;             // one line of it, to hand to SDL_ttf
    std::vector<const Glyph*> cpGlyphs_;
    std::vector<Line> lines_;
    int w_ = 0, h_ = 0, lineSkip_ = 0, fontH_ = 0;
};

}  // namespace eng
