// The picture cache's memory: a picture's texture holds the same pixels as its file whatever layout
// the file decodes to (three bytes a pixel, a palette, alpha), and the pixelate filter keeps no second
// full copy of the picture beside its texture, counts what it makes and averages each block.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <string>

#include "Harness.h"
#include "engine/Api.h"
#include "engine/display/Assets.h"
#include "engine/display/ImageCache.h"

using namespace bwtest;

namespace {

class PictureCache : public GameTest {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
        startGame({}, 960, 640);  // the @2x files
        engine->images.clear();
    }
    // The texture's pixels as ARGB8888 (the caller frees them).
    static SDL_Surface* pixelsOf(SDL_Texture* t) {
        Uint32 format = 0;
        int w = 0, h = 0, pitch = 0;
        void* pixels = nullptr;
        if (SDL_QueryTexture(t, &format, nullptr, &w, &h) != 0 || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0)
            return nullptr;
        SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_ConvertPixels(w, h, format, pixels, pitch, SDL_PIXELFORMAT_ARGB8888, copy->pixels, copy->pitch);
        SDL_UnlockTexture(t);
        return copy;
    }
    static Uint32 at(SDL_Surface* s, int x, int y) {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
    }
};

// A palette PNG written for the test: four colours, one of them half transparent.
std::string writePalettePicture(const std::string& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 24, 10, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color colours[4] = {{200, 30, 10, 255}, {10, 180, 60, 255}, {20, 40, 220, 128}, {250, 250, 250, 255}};
    SDL_SetPaletteColors(s->format->palette, colours, 0, 4);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) static_cast<Uint8*>(s->pixels)[y * s->pitch + x] = static_cast<Uint8>((x / 6 + y) % 4);
    std::string path = dir + "/palette.png";
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

}  // namespace

TEST_F(PictureCache, ATexturesPixelsAreItsFilesWhateverTheyDecodeTo) {
    struct Case {
        std::string file;  // a name in the game's pictures, or a path
        bool opaque;
    };
    const Case cases[] = {
        {"crackoverlay.jpg", true},  // a grey JPEG: three bytes a pixel as it decodes
        {"background.jpg", true},    // a colour JPEG: the same
        {"Egg.png", false},          // alpha
        {writePalettePicture(tempDir), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const bool outside = c.file[0] == '/';
        eng::ImageEntry* e = engine->images.get(c.file);
        ASSERT_TRUE(e && !e->missing);
        EXPECT_EQ(e->opaque, c.opaque);
        SDL_Texture* t = engine->images.texture(*e);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(e->surface, nullptr);  // the texture holds the pixels now
        SDL_Surface* drawn = pixelsOf(t);
        ASSERT_NE(drawn, nullptr);
        std::string path = outside ? c.file : eng::assetPath(eng::variantName(c.file, 2));
        SDL_Surface* decoded = IMG_Load(path.c_str());
        ASSERT_NE(decoded, nullptr);
        SDL_Surface* want = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_EQ(drawn->w, want->w);
        ASSERT_EQ(drawn->h, want->h);
        long differ = 0;
        for (int y = 0; y < want->h; ++y)
            for (int x = 0; x < want->w; ++x) differ += at(drawn, x, y) != at(want, x, y);
        EXPECT_EQ(differ, 0);
        SDL_FreeSurface(want);
        SDL_FreeSurface(decoded);
        SDL_FreeSurface(drawn);
    }
}

TEST_F(PictureCache, PixelatingKeepsNoSecondCopyAndCountsEachBlockSize) {
    auto& cache = engine->images;
    eng::ImageEntry* e = cache.get("Egg.png");
    ASSERT_TRUE(e && !e->missing);
    SDL_Surface* whole = pixelsOf(cache.texture(*e));
    ASSERT_NE(whole, nullptr);
    size_t expected = cache.bytes();
    for (int block : {2, 5, 16, 400}) {
        SCOPED_TRACE(block);
        SDL_Texture* t = cache.pixelatedTexture("Egg.png", *e, block);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(e->surface, nullptr);  // the software renderer's texture gave its pixels in place
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        EXPECT_EQ(tw, (e->pw + block - 1) / block);
        EXPECT_EQ(th, (e->ph + block - 1) / block);
        expected += static_cast<size_t>(tw) * static_cast<size_t>(th) * 4;
        EXPECT_EQ(cache.bytes(), expected);
        EXPECT_EQ(cache.pixelatedTexture("Egg.png", *e, block), t);  // made once
        EXPECT_EQ(cache.bytes(), expected);
        // The middle block is the average of its pixels, channel by channel.
        SDL_Surface* small = pixelsOf(t);
        ASSERT_NE(small, nullptr);
        int bx = tw / 2, by = th / 2;
        double sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (int y = by * block; y < std::min(e->ph, (by + 1) * block); ++y)
            for (int x = bx * block; x < std::min(e->pw, (bx + 1) * block); ++x, ++n)
                for (int ch = 0; ch < 4; ++ch) sum[ch] += (at(whole, x, y) >> (8 * ch)) & 0xFF;
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(static_cast<double>((at(small, bx, by) >> (8 * ch)) & 0xFF), sum[ch] / n, 1.0) << "channel " << ch;
        SDL_FreeSurface(small);
    }
    SDL_FreeSurface(whole);
}

// A picture that glitches through more block sizes than its entry keeps: each is made when asked for,
// the oldest goes to make room, and what the cache counts is what it holds.
TEST_F(PictureCache, BlockSizesPastTheEntrysRoomReplaceTheOldestAndStayCounted) {
    auto& cache = engine->images;
    eng::ImageEntry* e = cache.get("Egg.png");
    ASSERT_TRUE(e && !e->missing);
    ASSERT_NE(cache.texture(*e), nullptr);
    const size_t whole = cache.bytes();
    auto blockBytes = [&](int block) {
        size_t w = static_cast<size_t>((e->pw + block - 1) / block), h = static_cast<size_t>((e->ph + block - 1) / block);
        return w * h * 4;
    };
    const int sizes = eng::ImageEntry::kPixelated + 3;
    for (int block = 2; block < 2 + sizes; ++block) {
        SDL_Texture* t = cache.pixelatedTexture("Egg.png", *e, block);
        ASSERT_NE(t, nullptr);
        int tw = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, nullptr);
        EXPECT_EQ(tw, (e->pw + block - 1) / block) << block;
    }
    size_t held = whole;
    for (int block = 2 + sizes - eng::ImageEntry::kPixelated; block < 2 + sizes; ++block) held += blockBytes(block);
    EXPECT_EQ(cache.bytes(), held);
    // The first size went; asked for again it is made again in place of the oldest kept.
    SDL_Texture* again = cache.pixelatedTexture("Egg.png", *e, 2);
    ASSERT_NE(again, nullptr);
    held += blockBytes(2) - blockBytes(2 + sizes - eng::ImageEntry::kPixelated);
    EXPECT_EQ(cache.bytes(), held);
    EXPECT_EQ(cache.pixelatedTexture("Egg.png", *e, 2), again);
}
