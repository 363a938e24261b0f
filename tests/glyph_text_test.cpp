// Texts that change are composed from cached glyphs: what they draw matches SDL_ttf's raster of the
// whole string, and a text that changes again writes into the raster it has.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/display/GlyphAtlas.h"
#include "engine/display/TextCache.h"
#include "shell/Layout.h"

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
        TTF_Font* font = engine->fonts.get(bw::layout().font, c.px);
        TTF_Font* fine = engine->fonts.get(bw::layout().font, c.px * eng::GlyphAtlas::kFineSize);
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
    eng::Text clock("59", bw::layout().font, 24);
    engine->texts.current(clock);
    clock.setText("58");
    const void* raster = engine->texts.current(clock);
    for (int s = 57; s >= 0; --s) {
        clock.setText(std::to_string(s));
        EXPECT_EQ(engine->texts.current(clock), raster) << s;
        EXPECT_GT(clock.width(), 0);
    }
    EXPECT_NEAR(clock.width(), eng::Text("0", bw::layout().font, 24).width(), 1.0);
}

// Letters the font draws as one glyph ("fi", "ff", "fl") are not composed from a glyph each, which would
// draw them apart and break lines elsewhere than SDL_ttf: a text that has them keeps SDL_ttf's raster
// of the whole string, and becomes composed again once it has none.
TEST_F(GameTest, ATextWhoseLettersTheFontJoinsKeepsTheWholeStringRaster) {
    eng::GlyphAtlas atlas;
    TTF_Font* font = engine->fonts.get(bw::layout().font, 40);
    TTF_Font* fine = engine->fonts.get(bw::layout().font, 40 * eng::GlyphAtlas::kFineSize);
    ASSERT_TRUE(font && fine);
    for (const char* joined : {"The office, fifteen floors up", "fluffy", "fi"}) {
        SCOPED_TRACE(joined);
        int w = 0, h = 0;
        SDL_Surface* s = nullptr;
        EXPECT_FALSE(atlas.measure(font, fine, joined, 300, C, w, h));
        EXPECT_FALSE(atlas.compose(font, fine, joined, 0, C, s, w, h));
        EXPECT_EQ(s, nullptr);
    }
    eng::Text floor("Floor 14", bw::layout().font, 40);
    engine->texts.current(floor);
    const std::pair<const char*, bool> steps[] = {{"Floor 15", true}, {"Floor fifteen", false}, {"Floor 16", true}};
    for (auto [text, composed] : steps) {
        SCOPED_TRACE(text);
        floor.setText(text);
        eng::TextRaster* r = engine->texts.current(floor);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->glyphs, composed);
        int w = 0, h = 0;
        TTF_Font* drawn = engine->fonts.get(bw::layout().font, static_cast<int>(std::lround(40 * engine->texts.scale())));
        ASSERT_EQ(TTF_SizeUTF8(drawn, text, &w, &h), 0);
        EXPECT_EQ(r->pw, w);
    }
}

// A big count keeps a byte a pixel of each digit's ink (and one block's room to spare); a text that tweens its size through many pixel
// sizes leaves the atlas within its bound.
TEST_F(GameTest, TheGlyphAtlasKeepsEachGlyphsInkWithinItsBound) {
    const char* digits = "0123456789";
    eng::GlyphAtlas atlas;
    for (int px : {40, 160, 480}) {
        SCOPED_TRACE(px);
        atlas.clear();
        TTF_Font* font = engine->fonts.get(bw::layout().font, px);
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
        TTF_Font* font = engine->fonts.get(bw::layout().font, px);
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

namespace {

// Strings a text shows one after another.
std::vector<std::string> laughGrowing() {
    std::vector<std::string> s{"TROLO"};
    while (s.back().size() < 150) s.push_back(s.back() + (s.back().back() == 'O' ? "L" : "O"));
    return s;
}
std::vector<std::string> laughShrinking() {
    auto s = laughGrowing();
    return {s.rbegin(), s.rend()};
}
std::vector<std::string> prefixes(const std::string& whole, size_t from, size_t step) {
    std::vector<std::string> s;
    for (size_t n = from; n <= whole.size(); n += step) s.push_back(whole.substr(0, n));
    return s;
}
const std::string kSentence = "Tap the square that is not quite as square as the others, and be quick about it";
std::vector<std::string> sentenceGrowing() { return prefixes(kSentence, 1, 1); }
// Letters changed, a word put in and taken out again, in the middle and at the start.
std::vector<std::string> sentenceEdited() {
    std::vector<std::string> s{kSentence};
    for (size_t at : {40u, 12u, 60u, 0u, 27u}) {
        std::string t = s.back();
        t[at] = t[at] == 'e' ? 'a' : 'e';
        s.push_back(t);
    }
    for (size_t at : {30u, 5u, 55u}) {
        std::string t = s.back();
        s.push_back(t.substr(0, at) + "really " + t.substr(at));
        s.push_back(t);
    }
    s.push_back(s.back().substr(0, 20));
    s.push_back(kSentence);
    return s;
}
// Descenders on one line above capitals with accents on the next: their ink shares rows.
std::vector<std::string> inksThatMeet() { return prefixes("gypsy jumpy quips ÁÉÍÓÚ Ágé ÅÄÖ gyp ÉÉÉ Ñoño jig", 1, 1); }
// Lines that break at new lines only: the widest sets the width of them all.
std::vector<std::string> newLines() {
    auto s = prefixes("One line\nand the next\nand a third that is the widest\n\nlast", 1, 1);
    auto back = s;
    s.insert(s.end(), back.rbegin(), back.rend());
    return s;
}
std::vector<std::string> countUpAndDown() {
    std::vector<std::string> s;
    for (int n : {1, 12, 123, 1234, 12345, 1234, 99, 7, 10, 9}) s.push_back(std::to_string(n));
    return s;
}
// Many lines down to one and up again.
std::vector<std::string> manyLinesToOne() {
    auto s = prefixes(kSentence, 3, 7);
    std::vector<std::string> back(s.rbegin(), s.rend());
    back.insert(back.end(), s.begin(), s.end());
    return back;
}

struct Steps {
    const char* what;
    int px;
    int wrap;
    eng::Align align;
    std::vector<std::string> (*strings)();
    bool keepsRows;  // most steps change only the rows below the lines they leave
};
const Steps kSteps[] = {
    {"a laugh growing a letter at a time, broken mid-word", 22, 365, C, laughGrowing, true},
    {"the laugh shrinking", 22, 365, C, laughShrinking, true},
    {"words growing, left", 30, 300, L, sentenceGrowing, true},
    {"words growing, right", 30, 300, R, sentenceGrowing, true},
    {"words growing, centred", 26, 250, C, sentenceGrowing, true},
    {"words edited in the middle and at the start", 28, 260, C, sentenceEdited, false},
    {"descenders above accents", 40, 240, C, inksThatMeet, true},
    {"new lines with no wrap", 28, 0, C, newLines, false},
    {"new lines with no wrap, left", 28, 0, L, newLines, false},
    {"new lines within a wrap", 28, 220, R, newLines, false},
    {"a count up and down", 44, 0, C, countUpAndDown, false},
    {"many lines to one and back", 24, 200, L, manyLinesToOne, false},
};

// The first pixel of `s` that differs from `want` (`w` x `h`, clear past it); -1 when none.
long firstDifference(SDL_Surface* s, SDL_Surface* want, int w, int h) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint32 expected = x < w && y < h ? reinterpret_cast<Uint32*>(static_cast<Uint8*>(want->pixels) + y * want->pitch)[x]
                                             : 0x00FFFFFFu;
            if (reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] != expected)
                return static_cast<long>(y) * s->w + x;
        }
    return -1;
}

}  // namespace

// A text that changes keeps the lines the change leaves: step by step its size and every pixel are those
// of the same string composed afresh.
TEST_F(GameTest, ATextComposedOverItsLastStringIsTheStringComposedAfresh) {
    eng::GlyphAtlas atlas, fresh;
    for (const Steps& c : kSteps) {
        SCOPED_TRACE(c.what);
        TTF_Font* font = engine->fonts.get(bw::layout().font, c.px);
        TTF_Font* fine = engine->fonts.get(bw::layout().font, c.px * eng::GlyphAtlas::kFineSize);
        ASSERT_TRUE(font && fine);
        SDL_Surface* surface = nullptr;
        eng::GlyphAtlas::Composed composed;
        int keptRows = 0, steps = 0;
        for (const std::string& s : c.strings()) {
            SCOPED_TRACE(s);
            int w = 0, h = 0, fw = 0, fh = 0;
            SDL_Surface* afresh = nullptr;
            ASSERT_TRUE(atlas.compose(font, fine, s, c.wrap, c.align, surface, w, h, composed));
            ASSERT_TRUE(fresh.compose(font, fine, s, c.wrap, c.align, afresh, fw, fh));
            EXPECT_EQ(w, fw);
            EXPECT_EQ(h, fh);
            long at = firstDifference(surface, afresh, fw, fh);
            SDL_FreeSurface(afresh);
            ASSERT_EQ(at, -1) << "first differs at " << at % surface->w << "," << at / surface->w;
            ++steps;
            keptRows += composed.changedTop > 0;
        }
        if (c.keepsRows) EXPECT_GT(keptRows, steps / 2);
        SDL_FreeSurface(surface);
    }
}

// A text drawn, then changed step by step: its texture holds what its string composes to, though only
// the rows that changed go up to it.
TEST_F(GameTest, AChangingTextsTextureHoldsWhatItsStringComposesTo) {
    struct Case {
        const char* what;
        double size, wrap;
        eng::Align align;
        std::vector<std::string> (*strings)();
    };
    const Case cases[] = {
        {"a laugh that grows", 22, 365, C, laughGrowing},
        {"words edited", 28, 260, L, sentenceEdited},
        {"accents below descenders", 40, 240, C, inksThatMeet},
    };
    eng::GlyphAtlas fresh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto strings = c.strings();
        eng::Text t(strings[0], bw::layout().font, c.size, c.wrap, c.align);
        engine->texts.current(t);
        const double k = engine->texts.scale();
        const int px = std::max(1, static_cast<int>(std::lround(c.size * k)));
        const int wrapPx = c.wrap > 0 ? static_cast<int>(std::lround(c.wrap * k)) : 0;
        TTF_Font* font = engine->fonts.get(bw::layout().font, px);
        TTF_Font* fine = engine->fonts.get(bw::layout().font, px * eng::GlyphAtlas::kFineSize);
        ASSERT_TRUE(font && fine);
        int partial = 0;
        for (const std::string& s : strings) {
            SCOPED_TRACE(s);
            t.setText(s);
            eng::TextRaster* r = engine->texts.current(t);
            ASSERT_TRUE(r);
            SDL_Texture* tex = engine->texts.texture(*r);
            ASSERT_TRUE(tex);
            if (!r->glyphs) continue;  // the first string keeps SDL_ttf's raster
            partial += r->composed.changedTop > 0;
            SDL_Surface* afresh = nullptr;
            int fw = 0, fh = 0;
            ASSERT_TRUE(fresh.compose(font, fine, s, wrapPx, c.align, afresh, fw, fh));
            EXPECT_EQ(r->pw, fw);
            EXPECT_EQ(r->ph, fh);
            void* pixels = nullptr;
            int pitch = 0;
            ASSERT_EQ(SDL_LockTexture(tex, nullptr, &pixels, &pitch), 0);
            SDL_Surface* held = SDL_CreateRGBSurfaceWithFormatFrom(pixels, r->sw, r->sh, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
            long at = firstDifference(held, afresh, fw, fh);
            SDL_FreeSurface(held);
            SDL_UnlockTexture(tex);
            SDL_FreeSurface(afresh);
            ASSERT_EQ(at, -1) << "first differs at " << at % r->sw << "," << at / r->sw;
        }
        EXPECT_GT(partial, 0);
    }
}
