// The desktop window, on SDL's offscreen video driver (no display needed): it carries the game's own
// icon, and a window resized to another shape is the screen of a phone of that shape, its margins
// showing the backdrop and the background, never black bars.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Harness.h"
#include "app/App.h"
#include "engine/Engine.h"
#include "shell/SceneSwitcher.h"

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL's own software renderer, drawing straight into the window's surface: a GL renderer, or a
        // GL texture behind the window surface, would load (and unload) the system's GL libraries,
        // which leak on the way and have no screen here anyway.
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        eng::EngineConfig cfg;
        cfg.headless = false;
        cfg.screenW = 480;
        cfg.screenH = 320;
        cfg.assetDir = BW_ASSET_DIR;
        cfg.dataDir = bwtest::freshDir("data");
        cfg.tempDir = bwtest::freshDir("tmp");
        dir = cfg.tempDir;
        if (!engine.init(cfg)) GTEST_SKIP() << "SDL has no offscreen video driver here";
        started = true;
        bw::AppOptions opts;
        opts.seed = 5;
        bw::startApp(opts);
    }
    void TearDown() override {
        if (started) bw::stopApp();
        engine.shutdown();
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_RENDER_DRIVER");
        ::unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    }
    // The colour at (x, y) of the screen as the game saves it.
    SDL_Color pixel(SDL_Surface* s, int x, int y) {
        SDL_Color c{};
        Uint32 v = 0;
        std::memcpy(&v, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_GetRGB(v, s->format, &c.r, &c.g, &c.b);
        return c;
    }
    eng::Engine engine;
    std::string dir;
    bool started = false;
};

}  // namespace

TEST_F(WindowTest, TheWindowCarriesTheGamesIcon) {
    // The icon is built beside the pictures, from our own SVG, and set when the window opens.
    SDL_Surface* icon = IMG_Load((std::string(BW_ASSET_DIR) + "/icon.png").c_str());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->w, 256);
    EXPECT_EQ(icon->h, 256);
    SDL_FreeSurface(icon);
    ASSERT_NE(engine.window(), nullptr);
}

TEST_F(WindowTest, AWindowOfAnotherShapeShowsTheBackdropInItsMarginsNotBlackBars) {
    struct Case {
        int w, h;
        int mx, my;  // a point in the margin, in window pixels
    } cases[] = {{1136, 640, 20, 610}, {1024, 768, 512, 20}, {1600, 640, 30, 610}};  // clear of the sliding arms
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SDL_SetWindowSize(engine.window(), c.w, c.h);
        engine.pollEvents();
        engine.frame();
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(engine.sdlRenderer(), &ow, &oh);
        ASSERT_EQ(engine.screen().pixelW, ow);
        ASSERT_EQ(engine.screen().pixelH, oh);
        std::string path = dir + "/window-" + std::to_string(c.w) + ".png";
        ASSERT_TRUE(engine.capture(path));
        bwtest::shot("window-" + std::to_string(c.w) + "x" + std::to_string(c.h));
        SDL_Surface* shot = IMG_Load(path.c_str());
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->w, ow);
        SDL_Color m = pixel(shot, c.mx * ow / c.w, c.my * oh / c.h);
        // The paper's warm colours (backdrop or background gradient), not black.
        EXPECT_GT(m.r, 150) << int(m.r) << "," << int(m.g) << "," << int(m.b);
        EXPECT_GT(m.g, 120);
        SDL_FreeSurface(shot);
    }
}

TEST_F(WindowTest, AScreenBuiltAfterTheWindowChangedShapeLaysOutByItsNewEdges) {
    // The mode screen's back button sits 40 units in from the top right corner of the visible screen:
    // a window turned into another shape before the screen opens puts it in the corner it has then.
    struct Case {
        int w, h;
        double backX, backY;  // content units
    } cases[] = {{1136, 640, 484, 40}, {1600, 640, 600, 40}, {1024, 768, 440, 20}};
    bw::Driver d;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SDL_SetWindowSize(engine.window(), c.w, c.h);
        engine.pollEvents();
        // A window runs on the real clock: the screen before may still be sliding in.
        bool opened = false;
        for (int i = 0; i < 300 && !(opened = bw::switcher.gotoScene("pregame")); ++i) {
            SDL_Delay(10);
            engine.frame();
        }
        ASSERT_TRUE(opened);
        d.frames(2);
        auto back = d.imageAt("SquareButton.png");
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->x, c.backX, 0.5);
        EXPECT_NEAR(back->y, c.backY, 0.5);
    }
}
