// Texts that change are composed from cached glyphs: what they draw matches SDL_ttf's raster of the
// whole string, and a text that changes again writes into the raster it has.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>

#include "Harness.h"
#include "engine/display/GlyphAtlas.h"
#include "shell/Globals.h"

using namespace bwtest;

namespace {

struct Case {
    const char* text;
    int px;
    int wrap;  // pixels; 0: lines break only at new lines
    eng::Align align;
};

constexpr auto L = eng::Align::Left, C = eng::Align::Center, R = eng::Align::Right;
// Clock seconds, counts, pairs the font kerns, words with a space, accents and descenders that reach
// past the font's line; then wrapped texts:
// a laugh of one growing word broken mid-word, sentences broken at spaces in each alignment, a word
// wider than its wrap, a line that ends on a space, new lines with and without a wrap, a short text
// with a wrap wider than itself.
const Case kCases[] = {
    {"0:59", 40, 0, C},
    {"76", 44, 0, C},
    {"10", 25, 0, C},
    {"1234567890", 33, 0, C},
    {"To Avoid", 30, 0, C},
    {"Well done", 52, 0, C},
    {"LOL", 17, 0, C},
    {"x", 120, 0, C},
    {"and the next one", 28, 0, C},
    {"Tap the square that is not quite as square as the others, quickly", 22, 0, L},
    {"TROLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOL", 44, 0, C},
    {"Wäit, Á", 52, 0, C},
    {"TROLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOLOL", 44, 730, C},
    {"TROLOLOLOLOLOLOLOLOLOLOLOLOLOLOL", 22, 365, C},
    {"Tap the square that is not quite as square as the others, quickly", 32, 500, C},
    {"Tap the square that is not quite as square as the others, quickly", 32, 500, L},
    {"Tap the square that is not quite as square as the others, quickly", 32, 500, R},
    {"Unbelievably long wordsmithery here", 40, 180, C},
    {"Ends on a space  and two more", 30, 230, L},
    {"One line\nand the next\n\nafter a gap", 28, 0, C},
    {"One line\nand the next, which is longer than the wrap", 28, 300, C},
    {"Hi", 30, 400, C},
    {"Hi", 30, 400, L},
    {"Über alles, Ärger", 30, 200, C},
};

// The bytes of the glyphs' ink boxes (from the font's metrics, a pixel of anti-aliasing round each).
size_t inkBytes(TTF_Font* font, const char* digits) {
    size_t sum = 0;
    for (const char* c = digits; *c; ++c) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        if (TTF_GlyphMetrics32(font, static_cast<Uint32>(*c), &minX, &maxX, &minY, &maxY, nullptr) == 0)
            sum += static_cast<size_t>(maxX - minX + 2) * static_cast<size_t>(maxY - minY + 2);
    }
    return sum;
}

Uint8 alphaAt(SDL_Surface* s, int x, int y) {
    if (x >= s->w || y >= s->h) return 0;
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    return static_cast<Uint8>(reinterpret_cast<Uint32*>(row)[x] >> 24);
}

int sdlAlign(eng::Align a) {
    return a == L ? TTF_WRAPPED_ALIGN_LEFT : a == R ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

TEST_F(GameTest, GlyphComposedTextsMatchTheWholeStringRaster) {
    eng::GlyphAtlas atlas;
    SDL_Surface* composed = nullptr;  // one raster for every case, as a changing text keeps its own
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.px) + " wrap " + std::to_string(c.wrap));
        TTF_Font* font = engine->fonts.get(bw::TEXT, c.px);
        TTF_Font* fine = engine->fonts.get(bw::TEXT, c.px * eng::GlyphAtlas::kFineSize);
        ASSERT_TRUE(font && fine);
        TTF_SetFontWrappedAlign(font, sdlAlign(c.align));
        SDL_Surface* whole = TTF_RenderUTF8_Blended_Wrapped(font, c.text, SDL_Color{255, 255, 255, 255}, c.wrap);
        ASSERT_TRUE(whole);
        SDL_Surface* whole32 = SDL_ConvertSurfaceFormat(whole, SDL_PIXELFORMAT_ARGB8888, 0);
        int mw = 0, mh = 0, w = 0, h = 0;
        bool measured = atlas.measure(font, fine, c.text, c.wrap, c.align, mw, mh);
        bool made = atlas.compose(font, fine, c.text, c.wrap, c.align, composed, w, h);
        EXPECT_TRUE(measured);
        EXPECT_TRUE(made);
        if (made) {
            EXPECT_EQ(w, whole->w);
            EXPECT_EQ(h, whole->h);
            EXPECT_EQ(mw, w);
            EXPECT_EQ(mh, h);
            // Each glyph lies where SDL_ttf puts it, or a pixel beside it where the 64ths of a long line
            // round the other way: every pixel that differs is its neighbour's in the whole raster. A
            // line broken elsewhere, a misplaced line or a glyph drawn twice moves far more.
            long off = 0, unexplained = 0;
            int firstX = -1, firstY = -1;
            for (int y = 0; y < whole32->h; ++y)
                for (int x = 0; x < whole32->w; ++x) {
                    Uint8 a = alphaAt(composed, x, y);
                    if (a == alphaAt(whole32, x, y)) continue;
                    ++off;
                    bool shifted = (x > 0 && a == alphaAt(whole32, x - 1, y)) || a == alphaAt(whole32, x + 1, y);
                    if (!shifted && unexplained++ == 0) firstX = x, firstY = y;
                }
            EXPECT_EQ(unexplained, 0) << "pixels that differ, the first at " << firstX << "," << firstY;
            EXPECT_LE(off, whole32->w * whole32->h / 20);
            // Past the text the composed pixels are clear (the raster is reused for larger texts).
            for (int y = 0; y < composed->h; ++y)
                for (int x = 0; x < composed->w; ++x)
                    if (x >= w || y >= h) ASSERT_EQ(alphaAt(composed, x, y), 0) << x << "," << y;
        }
        SDL_FreeSurface(whole32);
        SDL_FreeSurface(whole);
    }
    SDL_FreeSurface(composed);
}

TEST_F(GameTest, AChangingTextWritesIntoTheRasterItHas) {
    // Drawn, changed, drawn again: from then on each string is written into the same raster.
    eng::Text clock("59", bw::TEXT, 24);
    engine->texts.current(clock);
    clock.setText("58");
    const void* raster = engine->texts.current(clock);
    for (int s = 57; s >= 0; --s) {
        clock.setText(std::to_string(s));
        EXPECT_EQ(engine->texts.current(clock), raster) << s;
        EXPECT_GT(clock.width(), 0);
    }
    EXPECT_NEAR(clock.width(), eng::Text("0", bw::TEXT, 24).width(), 1.0);
}

// A big count keeps a byte a pixel of each digit's ink (and one block's room to spare); a text that tweens its size through many pixel
// sizes leaves the atlas within its bound.
TEST_F(GameTest, TheGlyphAtlasKeepsEachGlyphsInkWithinItsBound) {
    const char* digits = "0123456789";
    eng::GlyphAtlas atlas;
    for (int px : {40, 160, 480}) {
        SCOPED_TRACE(px);
        atlas.clear();
        TTF_Font* font = engine->fonts.get(bw::TEXT, px);
        ASSERT_TRUE(font);
        SDL_Surface* s = nullptr;
        int w = 0, h = 0;
        ASSERT_TRUE(atlas.compose(font, nullptr, digits, 0, C, s, w, h));
        EXPECT_GT(atlas.bytes(), 0u);
        EXPECT_LE(atlas.bytes(), inkBytes(font, digits) + eng::GlyphAtlas::kBlock);
        SDL_FreeSurface(s);
    }
    bool startedAfresh = false;
    size_t before = 0;
    for (int px = 100; px <= 400; px += 10) {
        TTF_Font* font = engine->fonts.get(bw::TEXT, px);
        ASSERT_TRUE(font);
        SDL_Surface* s = nullptr;
        int w = 0, h = 0;
        ASSERT_TRUE(atlas.compose(font, nullptr, digits, 0, C, s, w, h));
        EXPECT_LE(atlas.bytes(), eng::GlyphAtlas::kByteLimit + inkBytes(font, digits) + eng::GlyphAtlas::kBlock) << px;
        startedAfresh = startedAfresh || atlas.bytes() < before;
        before = atlas.bytes();
        SDL_FreeSurface(s);
    }
    EXPECT_TRUE(startedAfresh);
}
