#pragma once
// Glyphs rendered once per font and pixel size, and texts laid out and composed from them. A text that
// changes (a clock's digits, a count, a word, wrapped words that grow) is laid out as SDL_ttf lays out
// its whole-string raster (advances in 64ths of a pixel, shaped pair kerning, its line breaks and
// alignment) and written into the raster it already has: the whole string is not rasterised again. A
// string is measured the same way, with no raster at all. A single line is laid out from the glyphs
// alone; a text of several lines takes where they break and how wide they are from SDL_ttf's own
// measure, so that it has exactly the lines and size of its whole-string raster. The atlas remembers
// the lines of the last few texts of several lines it composed: when one changes again, the lines the
// change cannot reach (every line but its last, for a laugh that grows a letter at a time) are neither
// measured nor written again, and only the rows below them change. Once a font's glyphs are known,
// nothing here calls operator new. A text with a glyph the font lacks is left to SDL_ttf.
// A glyph is kept as its coverage alone, a byte a pixel of its ink (not SDL_ttf's four bytes a pixel of
// the whole line's height), within a bound in bytes.
// Written here rather than left to SDL_ttf, which only rasterises whole strings: measured with make
// bench, question 22's growing laugh took 114 us a change composed anew and 14 us from kept lines, and
// the answer sheet's warm build 7.2 ms with rasters against 34 us measured from glyphs.
#include <climits>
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
    // What a text holds of its last compose: the rows it wrote, and the ticket of the lines the atlas
    // remembers of it (none for a single line, or once they are forgotten for another text's).
    struct Composed {
        int changedTop = 0, changedBottom = 0;  // the rows written; the others hold what they held
        uint64_t ticket = 0;
    };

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
        for (Remembered& r : remembered_) {
            r.text.reserve(1024);
            r.lines.reserve(32);
        }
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
    // The same for a text whose `surface` holds what it composed last (`last` says what that was, and
    // becomes what this compose wrote): the lines that the change leaves as they were are kept, pixels
    // and all. The pixels are those of a compose afresh.
    bool compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                 SDL_Surface*& surface, int& w, int& h, Composed& last);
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
        size_t next = 0;            // where the next line begins
        // The code points that decided where the line ends (SDL_ttf's measure shapes a glyph or two
        // past the wrap): a change from here on may move it. The string's length when its end decided.
        size_t reach = 0;
        int width = 0, minX = 0;        // its box as SDL_ttf measures it alone (minX <= 0)
        int minY = 0;                   // the top of its ink from the top of its line (<= 0)
        int x = 0;                      // where its pen starts in the raster
        int inkTop = 0, inkBottom = 0;  // the rows its glyphs' ink covers (before the raster's edge)
    };
    // The lines of a text of several lines as it was last composed, for the text holding `ticket`.
    struct Remembered {
        uint64_t ticket = 0;  // 0: free
        uint64_t used = 0;    // when it was last composed: the longest unused is forgotten first
        unsigned generation = 0;
        TTF_Font* font = nullptr;
        TTF_Font* fine = nullptr;
        int wrapPx = 0;
        Align align = Align::Center;
        std::string text;
        std::vector<Line> lines;
        int w = 0, h = 0, lineSkip = 0;
    };
    static constexpr size_t kRemembered = 8;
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
    // Whether the font draws the pair as one glyph (a ligature), which only SDL_ttf draws right.
    bool joins(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b);
    // The pair's kerning, or kJoined; measured once.
    int pair(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b);
    static constexpr int kJoined = INT_MIN;
    // Breaks the text into lines_ and finds its size (w_, h_), as SDL_ttf does, starting with the lines
    // of `before` (the same text's last layout, if remembered) that the change cannot reach; false when a
    // glyph is missing.
    bool layout(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                const Remembered* before);
    // The code points of `utf8` into cps_ (where each starts into cpBytes_) and their glyphs into
    // cpGlyphs_; false for one SDL_ttf skips (a byte order mark) or a glyph the font lacks.
    bool decode(TTF_Font* font, TTF_Font* fine, const std::string& utf8);
    // Breaks cps_ into lines_ after the kept_ lines already there, each with its ink's top and bottom.
    void breakLines(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx);
    // How many code points `utf8` (decoded) shares with the string of `before`, from the start.
    size_t sharedCodePoints(const Remembered& before, const std::string& utf8) const;
    // How many of the lines of `before` hold for a string that shares its first `shared` code points:
    // those that code points past them did not decide.
    size_t linesKept(const Remembered& before, size_t shared) const;
    // The remembered lines of the text holding `ticket`, if they were laid out as these will be.
    Remembered* rememberedFor(uint64_t ticket, TTF_Font* font, TTF_Font* fine, int wrapPx, Align align);
    // Keeps the layout just made for the text holding `ticket` (a new ticket when it has none here).
    uint64_t remember(uint64_t ticket, TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx,
                      Align align);
    // `s` as the engine reads it: itself when well-formed, else repaired into repaired_.
    const std::string& readable(const std::string& s);
    // Either compose; `last` null: nothing is known of the surface, nothing is remembered.
    bool compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                 SDL_Surface*& surface, int& w, int& h, Composed* last);
    // Writes the glyphs of lines_ into the rows [fromY, toY) of `surface`, which are clear.
    void draw(SDL_Surface* surface, TTF_Font* font, TTF_Font* fine, int fromY, int toY);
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
    std::string repaired_;         // a string given that is not well-formed UTF-8, as it reads (Utf8.h)
    std::vector<const Glyph*> cpGlyphs_;
    std::vector<Line> lines_;
    int w_ = 0, h_ = 0, lineSkip_ = 0, fontH_ = 0;
    // What the last layout kept of the one before: its first lines, and where the ink of the rest began.
    size_t kept_ = 0;
    int keptOldInkTop_ = 0;
    Remembered remembered_[kRemembered];
    uint64_t tickets_ = 0, uses_ = 0;
    unsigned generation_ = 1;  // moves on when the glyphs go: a layout of the old ones is not kept
};

}  // namespace eng
