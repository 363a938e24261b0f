#pragma once
// Rasterised texts, keyed by font, pixel size, wrap width, alignment and string. Texts are rasterised at
// the screen's scale so they stay sharp; the least recently used entries are dropped past a limit.
// A text's size is known without its raster (measured as SDL_ttf lays it out): a text is rasterised
// when it is first drawn, so a long page builds at the cost of measuring it.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/anim/Pool.h"
#include "engine/display/Fonts.h"
#include "engine/display/GlyphAtlas.h"
#include "engine/display/Text.h"
#include "engine/platform/SdlForward.h"

namespace eng {

struct TextRaster {
    SDL_Surface* surface = nullptr;
    SDL_Texture* texture = nullptr;
    int pw = 0, ph = 0;  // the text's own size; the pixels may be larger (transparent past it)
    int sw = 0, sh = 0;  // the size of the pixels
    // Composed from glyphs: the raster belongs to one text, which writes its next string into it, and
    // `composed` says what its pixels hold.
    bool glyphs = false;
    GlyphAtlas::Composed composed;
    // Kept in the cache under the key at `lru` (while it is, a text that changes may take it over).
    bool cached = false;
    std::list<std::string>::iterator lru;
    ~TextRaster();
};

class TextCache {
public:
    // Room for the rasters of the texts a screen changes for the first time at once (a grid of numbers).
    explicit TextCache(Fonts& fonts) : fonts_(fonts) {
        scratch_.reserve(1024);
        reservePooled<TextRaster>(32);
    }
    void setScale(double k) { k_ = k; }
    double scale() const { return k_; }
    void setRenderer(SDL_Renderer* r) { renderer_ = r; }
    // The raster of `t`'s current string and size. A text that changed writes the new string into the
    // raster it has (from the glyph atlas) instead of rasterising it anew.
    std::shared_ptr<TextRaster> get(const Text& t);
    // The raster `t` draws now: the one it keeps while its string, size and the scale are those it was
    // made for, otherwise a new one (kept by `t`).
    TextRaster* current(const Text& t);
    // The pixel size the raster of `t` has (or will have, once it is made), without making it.
    void size(const Text& t, int& pw, int& ph);
    // The size in pixels of a text of these properties, from the glyph layout with no raster; false
    // when only its raster can tell (get() does).
    bool measure(const std::string& text, const std::string& font, double size, double wrap, Align align, int& w,
                 int& h);
    SDL_Texture* texture(TextRaster& r);
    void clear();

private:
    std::shared_ptr<TextRaster> fromGlyphs(const Text& t, TTF_Font* font, int fontPx, int wrapPx);
    // Drops the cache's entry of `r`.
    void forget(TextRaster& r);
    // The font at kFineSize times `fontPx`, for the atlas's 64ths (null when there is none).
    TTF_Font* fineFont(const std::string& name, TTF_Font* font, int fontPx);
    int pixels(double size) const;
    int wrapPixels(double wrap) const;
    int pixelSize(const Text& t) const;
    int wrapPixels(const Text& t) const;
    Fonts& fonts_;
    GlyphAtlas glyphs_;
    double k_ = 1;
    SDL_Renderer* renderer_ = nullptr;
    // Rasters kept for reuse, by count and by bytes (a growing text makes a new raster each change).
    size_t limit_ = 600;
    // Displayed texts keep their own rasters: this is for reuse (a scene built again). Texts are measured
    // without rasters, so what is kept here was drawn; at the @4x scale 4 MB holds a few screens of it.
    size_t byteLimit_ = 4u << 20;
    size_t bytes_ = 0;
    bool warnedDraw_ = false;
    std::string key_;  // the key of the text being looked up
    std::list<std::string> lru_;
    struct Slot {
        std::shared_ptr<TextRaster> raster;
        std::list<std::string>::iterator pos;
    };
    std::unordered_map<std::string, Slot> map_;
    // Measured sizes by a hash of the raster's key, in a table of fixed size: a lookup or a new entry
    // allocates nothing, and an entry another text's hash lands on is simply measured again.
    struct Measured {
        std::uint64_t key = 0;  // 0: empty
        int pw = 0, ph = 0;
    };
    std::array<Measured, 4096> measured_{};
    std::string scratch_;  // the copy of a text whose lines are being cut
};

}  // namespace eng
