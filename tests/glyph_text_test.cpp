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
    bool composed;  // false: a glyph reaches past the font's line, the whole-string raster draws it
};

// Clock seconds, counts, pairs the font kerns, words with a space, a tall accent.
const Case kCases[] = {{"0:59", 40, true},       {"76", 44, true},       {"10", 25, true},
                       {"1234567890", 33, true}, {"To Avoid", 30, true}, {"Well done", 52, true},
                       {"LOL", 17, true},        {"x", 120, true},       {"Wäit, Á", 52, false},
                       {"10", 480, true}};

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

}  // namespace

TEST_F(GameTest, GlyphComposedTextsMatchTheWholeStringRaster) {
    eng::GlyphAtlas atlas;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        TTF_Font* font = engine->fonts.get(bw::TEXT, c.px);
        TTF_Font* fine = engine->fonts.get(bw::TEXT, c.px * eng::GlyphAtlas::kFine);
        ASSERT_TRUE(font && fine);
        SDL_Surface* whole = TTF_RenderUTF8_Blended(font, c.text, SDL_Color{255, 255, 255, 255});
        ASSERT_TRUE(whole);
        SDL_Surface* whole32 = SDL_ConvertSurfaceFormat(whole, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Surface* composed = nullptr;
        int w = 0, h = 0;
        bool made = atlas.compose(font, fine, c.text, composed, w, h);
        ASSERT_EQ(made, c.composed);
        if (!made) {
            SDL_FreeSurface(composed);
            SDL_FreeSurface(whole32);
            SDL_FreeSurface(whole);
            continue;
        }
        EXPECT_EQ(w, whole->w);
        EXPECT_EQ(h, whole->h);
        long off = 0, worst = 0;
        for (int y = 0; y < whole32->h; ++y)
            for (int x = 0; x < whole32->w; ++x) {
                int d = std::abs(alphaAt(whole32, x, y) - alphaAt(composed, x, y));
                worst = std::max<long>(worst, d);
                off += d > 24;
            }
        // Glyphs that overlap merge by their larger coverage where SDL_ttf adds: a few edge pixels.
        EXPECT_LE(worst, 64);
        EXPECT_LE(off, whole32->w * whole32->h / 200);
        // Past the text the composed pixels are clear.
        for (int y = 0; y < composed->h; ++y)
            for (int x = w; x < composed->w; ++x) ASSERT_EQ(alphaAt(composed, x, y), 0) << x << "," << y;
        SDL_FreeSurface(composed);
        SDL_FreeSurface(whole32);
        SDL_FreeSurface(whole);
    }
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
        ASSERT_TRUE(atlas.compose(font, nullptr, digits, s, w, h));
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
        ASSERT_TRUE(atlas.compose(font, nullptr, digits, s, w, h));
        EXPECT_LE(atlas.bytes(), eng::GlyphAtlas::kByteLimit + inkBytes(font, digits) + eng::GlyphAtlas::kBlock) << px;
        startedAfresh = startedAfresh || atlas.bytes() < before;
        before = atlas.bytes();
        SDL_FreeSurface(s);
    }
    EXPECT_TRUE(startedAfresh);
}
