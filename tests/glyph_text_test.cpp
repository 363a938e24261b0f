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
                       {"LOL", 17, true},        {"x", 120, true},       {"Wäit, Á", 52, false}};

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
