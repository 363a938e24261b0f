// What the renderer draws, read back from the screen: turned, scaled and translucent pictures land where
// their transform puts them, sampled smoothly, also when they are far larger than the screen and reach
// past its edges (where SDL's software triangles once read outside the picture). A still screen is not
// drawn again, and the picture cache keeps to its bound. A gradient takes a few calls, not one a row.
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/Api.h"
#include "engine/display/Renderer.h"
#include "shell/Layout.h"

using namespace bwtest;

namespace {

// A picture whose colour says where it was sampled: red climbs over its 8 rows, green over its
// 1024 columns. Smooth sampling reproduces both ramps exactly between texel centres.
constexpr int kTexW = 1024, kTexH = 8;

std::string writeRamp(const std::string& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kTexW, kTexH, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x) {
            auto r = static_cast<Uint8>(std::lround(y * 255.0 / (kTexH - 1)));
            auto g = static_cast<Uint8>(std::lround(x * 255.0 / (kTexW - 1)));
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = SDL_MapRGBA(s->format, r, g, 40, 255);
        }
    std::string path = dir + "/ramp.png";
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

struct Case {
    int screenW, screenH;
    double rotation, scale, alpha;
    eng::BlendMode blend;
    const char* what;
};

class Drawing : public GameTest {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
    }
};

}  // namespace

TEST_F(Drawing, LandWhereTheirTransformPutsThemSampledSmoothly) {
    const Case cases[] = {
        {2048, 1536, 30, 7, 0.7, eng::BlendMode::Normal, "huge, translucent, far past the edges"},
        {1920, 1280, -52, 5, 0.55, eng::BlendMode::Normal, "large, translucent, past the edges"},
        {960, 640, 90, 3, 1.0, eng::BlendMode::Screen, "a quarter turn, screen-blended"},
        {960, 640, 200, 2.5, 0.8, eng::BlendMode::Add, "turned past a half turn, added"},
        {480, 320, -15, 0.8, 1.0, eng::BlendMode::Normal, "small and inside the screen"},
    };
    const double bg = 0.25;  // the grey below the picture
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startGame({}, c.screenW, c.screenH);
        std::string ramp = writeRamp(tempDir);
        const auto& screen = engine->screen();
        auto layer = eng::newGroup(eng::stageGroup());
        auto back = eng::newRect(layer.get(), 240, 160, screen.visibleW(), screen.visibleH());
        back->setFill(eng::Color::grey(static_cast<float>(bg)));
        // 200 x 40 content units, turned about its centre.
        auto pic = eng::newImage(layer.get(), ramp, 200, 40, 240, 160);
        pic->rotation = c.rotation;
        pic->setScale(c.scale);
        pic->alpha = c.alpha;
        pic->blendMode = c.blend;

        std::string path = tempDir + "/drawn.png";
        ASSERT_TRUE(engine->capture(path));
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_EQ(shot->w, c.screenW);

        int checked = 0, worst = 0, wrong = 0;
        bool pastEdge = false;
        for (int py = 0; py < shot->h; py += 3)
            for (int px = 0; px < shot->w; px += 5) {
                // Where this pixel's centre lies on the picture, in texels.
                eng::Point local = pic->toLocal(screen.toContentX(px + 0.5), screen.toContentY(py + 0.5));
                double u = local.x / pic->width() * kTexW, v = local.y / pic->height() * kTexH;
                if (u < 1 || v < 1 || u > kTexW - 1 || v > kTexH - 1) continue;  // clear of the picture's edge
                double red = (v - 0.5) / (kTexH - 1), green = (u - 0.5) / (kTexW - 1), blue = 40 / 255.0;
                auto expect = [&](double s) {
                    double a = c.alpha;
                    double out = c.blend == eng::BlendMode::Add      ? s * a + bg
                                 : c.blend == eng::BlendMode::Screen ? s * a + bg * (1 - s * a)
                                                                     : s * a + bg * (1 - a);
                    return static_cast<int>(std::lround(std::min(1.0, out) * 255));
                };
                Uint32 p = static_cast<Uint32*>(shot->pixels)[py * shot->pitch / 4 + px];
                int got[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF)};
                int want[3] = {expect(red), expect(green), expect(blue)};
                for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(got[ch] - want[ch]));
                if ((std::abs(got[0] - want[0]) > 3 || std::abs(got[1] - want[1]) > 3) && ++wrong <= 3)
                    ADD_FAILURE() << "at pixel " << px << "," << py << " (texel " << u << "," << v << "): drawn "
                                  << got[0] << "," << got[1] << ", expected " << want[0] << "," << want[1];
                ++checked;
            }
        // The picture's corners: the large cases really do reach past the screen.
        for (auto [lx, ly] : {std::pair{0.0, 0.0}, {200.0, 0.0}, {0.0, 40.0}, {200.0, 40.0}}) {
            eng::Point q = pic->worldTransform().apply(lx, ly);
            double qx = screen.toPixelX(q.x), qy = screen.toPixelY(q.y);
            if (qx < 0 || qy < 0 || qx > c.screenW || qy > c.screenH) pastEdge = true;
        }
        EXPECT_EQ(pastEdge, c.scale > 1) << "the case does not test what it says";
        EXPECT_GT(checked, 100);
        EXPECT_LE(worst, 3) << wrong << " of " << checked << " pixels are off";
        SDL_FreeSurface(shot);
        layer->removeSelf();
    }
}

// A still screen is not drawn again; any change that shows is.
TEST_F(Drawing, AStillScreenIsNotDrawnAgainAndEveryVisibleChangeIs) {
    startGame();
    d.wait(1500);  // the sounds screen settles
    auto layer = eng::newGroup(eng::stageGroup());
    auto box = eng::newRect(layer.get(), 100, 100, 40, 40);
    auto word = eng::newText(layer.get(), "still", bw::layout().font, 20, 300, 100);
    auto pic = eng::newImage(layer.get(), "Egg.png", 50, 60, 200, 200);
    ASSERT_TRUE(engine->drawIfChanged());
    d.wait(500);  // nothing runs on this screen any more
    EXPECT_FALSE(engine->drawIfChanged());
    EXPECT_FALSE(engine->drawIfChanged());
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"moved", [&] { box->x += 0.5; }},
        {"turned", [&] { pic->rotation = 3; }},
        {"faded", [&] { pic->alpha = 0.9; }},
        {"tinted", [&] { box->tint = {1, 0.5f, 0.5f, 1}; }},
        {"recoloured", [&] { box->setFill({0, 0, 1, 1}); }},
        {"new text", [&] { word->setText("moving"); }},
        {"new picture", [&] { pic->setFile("Soap_bar.png"); }},
        {"hidden", [&] { pic->isVisible = false; }},
        {"added", [&] { eng::newRect(layer.get(), 10, 10, 5, 5); }},
        {"removed", [&] { box->removeSelf(); }},
    };
    for (auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(engine->drawIfChanged()) << what;
        EXPECT_FALSE(engine->drawIfChanged()) << what << ", a second time";
    }
}

// Pictures let go past the cache's bound are the ones drawn longest ago, never one of this frame, and
// come back when drawn again.
TEST_F(Drawing, ThePictureCacheStaysWithinItsBoundAndKeepsWhatIsOnScreen) {
    startGame({}, 960, 640);
    auto& cache = engine->images;
    const char* files[] = {"Egg.png", "Soap_bar.png", "BoxingGloves.png", "Siren_base.png"};
    size_t size[4] = {0, 0, 0, 0};
    cache.clear();
    for (int i = 0; i < 4; ++i) size[i] = cache.get(files[i])->bytes;
    ASSERT_GT(size[0] * size[1] * size[2] * size[3], 0u);
    cache.clear();
    cache.setByteLimit(size[0] + size[1] + size[2] - 1);  // room for two or three of them
    for (int i = 0; i < 3; ++i) {
        cache.nextFrame();
        cache.get(files[i]);
    }
    // The third did not fit: the first, drawn longest ago, went.
    EXPECT_EQ(cache.decodedCount(), 2u);
    EXPECT_LT(cache.bytes(), size[0] + size[1] + size[2]);
    // One frame that shows the second and the fourth: the third goes, the second stays although it is old.
    cache.setByteLimit(size[1] + size[3]);
    cache.nextFrame();
    auto* second = cache.get(files[1]);
    cache.get(files[3]);
    EXPECT_EQ(cache.get(files[1]), second);
    EXPECT_EQ(cache.bytes(), size[1] + size[3]);
    // The first comes back, decoded again.
    cache.nextFrame();
    auto* first = cache.get(files[0]);
    ASSERT_TRUE(first && !first->missing);
    EXPECT_EQ(first->bytes, size[0]);
    EXPECT_NE(cache.texture(*first), nullptr);
}

namespace {

struct GradientCase {
    int screenW, screenH;
    double x, y, w, h, yScale, scale, alpha;
    eng::Color top, bottom, tint;
    const char* what;
};

// The colour a gradient box should show at a pixel centre `t` of the way down it, over grey `bg`.
int gradientChannel(float top, float bottom, float topA, float bottomA, float tint, double alpha, double t, double bg) {
    double c = (top + (bottom - top) * t) * tint;
    double a = (topA + (bottomA - topA) * t) * alpha;
    return static_cast<int>(std::lround((c * a + bg * (1 - a)) * 255));
}

// Pixel centres clear of the box's edges by a pixel show the ramp `c` asks for over a grey of `bg`; a pixel
// beyond an edge shows the grey.
void expectRampPixels(const GradientCase& c, const eng::DisplayObject& box, SDL_Surface* shot,
                      const eng::Screen& screen, double bg) {
    int checked = 0, worst = 0, wrong = 0;
    const double edge = 1.5 / screen.k;
    for (int py = 0; py < shot->h; py += 2)
        for (int px = 0; px < shot->w; px += 7) {
            eng::Point local = box.toLocal(screen.toContentX(px + 0.5), screen.toContentY(py + 0.5));
            bool inside = local.x > edge && local.y > edge && local.x < c.w - edge && local.y < c.h - edge;
            bool outside = local.x < -edge || local.y < -edge || local.x > c.w + edge || local.y > c.h + edge;
            if (!inside && !outside) continue;
            double t = local.y / c.h;
            int want[3];
            if (inside) {
                want[0] = gradientChannel(c.top.r, c.bottom.r, c.top.a, c.bottom.a, c.tint.r, c.alpha, t, bg);
                want[1] = gradientChannel(c.top.g, c.bottom.g, c.top.a, c.bottom.a, c.tint.g, c.alpha, t, bg);
                want[2] = gradientChannel(c.top.b, c.bottom.b, c.top.a, c.bottom.a, c.tint.b, c.alpha, t, bg);
            } else {
                want[0] = want[1] = want[2] = static_cast<int>(std::lround(bg * 255));
            }
            Uint32 p = static_cast<Uint32*>(shot->pixels)[py * shot->pitch / 4 + px];
            int got[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>(p & 0xFF)};
            int off = 0;
            for (int ch = 0; ch < 3; ++ch) off = std::max(off, std::abs(got[ch] - want[ch]));
            worst = std::max(worst, off);
            if (off > 3 && ++wrong <= 3)
                ADD_FAILURE() << (inside ? "inside" : "outside") << " at pixel " << px << "," << py << ": drawn "
                              << got[0] << "," << got[1] << "," << got[2] << ", expected " << want[0] << ","
                              << want[1] << "," << want[2];
            checked += inside;
        }
    EXPECT_GT(checked, 500);
    EXPECT_LE(worst, 3) << wrong << " pixels are off";
}
}  // namespace

// A vertical gradient looks as its colours say at every pixel row, drawn either way the renderer has
// (a stretched texture, as on a GPU, or bands of rows, as on the software renderer): ramps, fades,
// tints, flips, fractional edges and a box far past the screen. It takes no more calls than the
// distinct colours it shows, never one a pixel row.
TEST_F(Drawing, GradientsRampSmoothlyBetweenTheirColoursInFewCalls) {
    const eng::Color warm = eng::Color::rgb255(250, 220, 149), deep = eng::Color::rgb255(30, 60, 200);
    const eng::Color white{1, 1, 1, 1};
    const GradientCase cases[] = {
        {960, 640, 240, 160, 470, 310, 1, 1, 1, warm, deep, white, "nearly the whole screen, opaque"},
        {1920, 1280, 240, 160, 470, 310, 1, 1, 1, warm, eng::Color::rgb255(234, 201, 136), white,
         "the backdrop's gentle ramp at @4x"},
        {1920, 1280, 140.3, 90.7, 200.4, 150.6, 1, 1, 1, deep, warm, white, "fractional edges at @4x"},
        {960, 640, 240, 160, 300, 200, -1, 1, 1, warm, deep, white, "upside down: the bottom colour on top"},
        {960, 640, 200, 150, 250, 180, 1, 1, 0.6, deep, warm, white, "translucent over grey"},
        {960, 640, 240, 160, 300, 200, 1, 1, 1, warm, deep, eng::Color{0.5f, 1, 0.8f, 1}, "tinted"},
        {960, 640, 240, 160, 300, 200, 1, 1, 1, eng::Color{0.9f, 0.2f, 0.1f, 0.2f}, deep, white,
         "its own colours fade from nearly clear"},
        {960, 640, 240, 160, 480, 320, 1, 4, 1, warm, deep, white, "far past the edges of the screen"},
    };
    const double bg = 0.25;
    for (bool textures : {false, true})
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (textures ? ", as a texture" : ", in bands"));
        startGame({}, c.screenW, c.screenH);
        engine->renderer()->useGradientTextures(textures);
        const auto& screen = engine->screen();
        auto layer = eng::newGroup(eng::stageGroup());
        eng::newRect(layer.get(), 240, 160, screen.visibleW(), screen.visibleH())->setFill(eng::Color::grey(0.25f));
        auto box = eng::newRect(layer.get(), c.x, c.y, c.w, c.h);
        box->gradient = eng::Gradient{c.top, c.bottom};
        box->setScale(c.scale);
        box->yScale *= c.yScale;
        box->alpha = c.alpha;
        box->tint = c.tint;

        std::vector<eng::DrawCall> calls;
        engine->renderer()->setRecorder(&calls);
        engine->renderToScreen();
        engine->renderer()->setRecorder(nullptr);
        SDL_RenderFlush(engine->sdlRenderer());
        SDL_Surface* shot = engine->renderer()->target();
        ASSERT_NE(shot, nullptr);
        // The calls that draw the box: within its pixels, as wide as it is.
        eng::Point a = box->worldTransform().apply(0, 0), b = box->worldTransform().apply(c.w, c.h);
        double left = screen.toPixelX(std::min(a.x, b.x)), right = screen.toPixelX(std::max(a.x, b.x));
        double top = screen.toPixelY(std::min(a.y, b.y)), bottom = screen.toPixelY(std::max(a.y, b.y));
        long boxCalls = std::count_if(calls.begin(), calls.end(), [&](const eng::DrawCall& d) {
            return (d.fill || d.copy) && std::fabs(d.dst.x - left) < 2 && std::fabs(d.dst.x + d.dst.w - right) < 2 &&
                   d.dst.y > top - 2 && d.dst.y + d.dst.h < bottom + 2;
        });
        int levels = 0;
        for (auto [from, to] : {std::pair{c.top.r, c.bottom.r}, {c.top.g, c.bottom.g}, {c.top.b, c.bottom.b},
                                {c.top.a, c.bottom.a}})
            levels += static_cast<int>(std::lround(std::fabs(to - from) * 255));  // each step of each channel
        EXPECT_GE(boxCalls, 1);
        EXPECT_LE(boxCalls, levels + 1) << "more calls than the colours the ramp can show (" << levels << " levels)";

        expectRampPixels(c, *box, shot, screen, bg);
        layer->removeSelf();
    }
}

// A gradient's texture is made once: moving, fading or tinting it makes no new one; one that is no
// longer drawn is let go, and a new height gets a texture of its own in place of the old.
TEST_F(Drawing, AGradientsTextureIsMadeOnceAndLetGoWhenItIsNoLongerDrawn) {
    startGame({}, 960, 640);
    engine->renderer()->useGradientTextures(true);  // as on a GPU
    auto box = eng::newRect(eng::stageGroup(), 200, 150, 120, 90.3);  // not a whole number of pixels high
    box->gradient = eng::Gradient{eng::Color{1, 0, 0, 1}, eng::Color{0, 0, 1, 1}};
    auto textureOfBox = [&] {
        std::vector<eng::DrawCall> calls;
        engine->renderer()->setRecorder(&calls);
        engine->renderToScreen();
        engine->renderer()->setRecorder(nullptr);
        SDL_Texture* found = nullptr;
        int w = 0, h = 0;
        for (auto& c : calls)
            if (c.copy && c.texture && SDL_QueryTexture(c.texture, nullptr, nullptr, &w, &h) == 0 &&
                h == static_cast<int>(std::lround(box->height() * engine->screen().k)))
                found = c.texture;
        return found;
    };
    SDL_Texture* first = textureOfBox();
    ASSERT_NE(first, nullptr);
    const size_t kept = engine->renderer()->gradients().size();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"moved", [&] { box->x += 3; }},
        {"moved by part of a pixel", [&] { box->y += 0.3; }},
        {"moved by part of a pixel again", [&] { box->y += 0.3; }},
        {"faded", [&] { box->alpha = 0.5; }},
        {"tinted", [&] { box->tint = {0.5f, 1, 1, 1}; }},
    };
    for (auto& [what, change] : changes) {
        change();
        EXPECT_EQ(textureOfBox(), first) << what;
        EXPECT_EQ(engine->renderer()->gradients().size(), kept) << what;
    }
    box->setSize(120, 60);
    SDL_Texture* resized = textureOfBox();
    EXPECT_NE(resized, nullptr);
    engine->renderToScreen();
    EXPECT_EQ(engine->renderer()->gradients().size(), kept) << "the old size's texture is kept";
    box->removeSelf();
    engine->renderToScreen();
    engine->renderToScreen();
    EXPECT_EQ(engine->renderer()->gradients().size(), kept - 1) << "a gradient no longer drawn keeps its texture";
}

// A picture hidden (or see-through) when its scene is drawn is decoded then, so that the frame that
// shows it (a blink, a mouth, a fade in) decodes nothing; a hidden group's pictures wait until shown.
TEST_F(Drawing, PicturesPassedOverHiddenAreDecodedBeforeTheyShow) {
    startGame({}, 960, 640);
    showScene("menu");
    auto g = eng::newGroup(engine->stage.get());
    auto hidden = eng::newImage(g.get(), "Egg.png", 50, 50, 100, 100);
    hidden->isVisible = false;
    auto clear = eng::newImage(g.get(), "Soap_bar.png", 50, 50, 200, 100);
    clear->alpha = 0;
    auto inHiddenGroup = eng::newGroup(g.get());
    inHiddenGroup->isVisible = false;
    eng::newImage(inHiddenGroup.get(), "BoxingGloves.png", 50, 50, 300, 100);
    engine->images.clear();
    engine->renderToScreen();
    size_t decoded = engine->images.decodedCount();
    EXPECT_TRUE(engine->images.has("Egg.png"));
    EXPECT_TRUE(engine->images.has("Soap_bar.png"));
    EXPECT_FALSE(engine->images.has("BoxingGloves.png"));
    hidden->isVisible = true;
    clear->alpha = 1;
    engine->renderToScreen();
    EXPECT_EQ(engine->images.decodedCount(), decoded);
    g->removeSelf();
}
