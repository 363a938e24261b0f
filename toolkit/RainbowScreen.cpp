/*
 * Lays a tinted cover and a four-cornered frame over the stage, fades them in, cycles their
 * colours and fades them out again. A timer starts a blend to a new palette colour each period;
 * the blend writes only the two shared colours, and the per-frame callback copies them onto the
 * pictures and counts frames towards the lifetime. Stopping leaves the faded objects on the stage
 * for the next start to reuse, while reset removes them and returns the colours to white.
 */
#include "toolkit/RainbowScreen.h"

#include <cmath>
#include <limits>

#include "engine/Api.h"
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {

RainbowScreen rainbowscreen;

namespace {
const int kPalette[9][3] = {{170, 244, 8},  {127, 229, 255}, {250, 156, 60}, {236, 63, 58},  {255, 237, 46},
                            {191, 136, 244}, {244, 105, 194}, {38, 198, 182}, {252, 186, 99}};
std::int64_t framesFrom(double d) {
    // Written as a negated test so that NaN, for which the comparison is false, also gives 0
    // frames.
    if (!(d > 0)) return 0;
    // Converting a double outside the 64-bit range is undefined behaviour, so a huge duration
    // becomes the largest count instead.
    if (d >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}
}  // namespace

eng::Color RainbowScreen::paletteColour(int i) {
    const int* c = kPalette[(i - 1) % 9];
    return eng::Color::rgb255(c[0], c[1], c[2]);
}

void RainbowScreen::build() {
    // The cover stands for the whole set, since cover and frame are built together and removed
    // together.
    if (cover_ && !cover_->removed()) return;
    auto* stage = eng::stageGroup();
    const auto& s = eng::engine().screen();
    cover_ = eng::newRect(stage, WIDTH / 2, HEIGHT / 2, s.visibleW() + 20, s.visibleH() + 20);
    cover_->name = "rainbowCover";
    cover_->setFill(coverColour_);
    cover_->alpha = 0;
    frameGroup_ = eng::newGroup(stage);
    frameGroup_->name = "rainbowFrame";
    frameGroup_->alpha = 0;
    // Bottom left as drawn; the others flipped into their corners, each pushed 5 units outward.
    struct Corner {
        // x and y are the picture's centre: half of 256 by 192 is 128 by 96, so the left pictures
        // begin at minVisibleX - 5.
        double x, y, sx, sy;
    } corners[4] = {
        {layout().minVisibleX + 128 - 5, layout().maxVisibleY - 96 + 5, 1, 1},
        {layout().minVisibleX + 128 - 5, layout().minVisibleY + 96 - 5, 1, -1},
        {layout().maxVisibleX - 128 + 5, layout().minVisibleY + 96 - 5, -1, -1},
        {layout().maxVisibleX - 128 + 5, layout().maxVisibleY - 96 + 5, -1, 1},
    };
    for (int i = 0; i < 4; ++i) {
        corners_[i] = eng::newImage(frameGroup_.get(), "border-freeze.png", 256, 192, corners[i].x, corners[i].y);
        corners_[i]->xScale = corners[i].sx;
        corners_[i]->yScale = corners[i].sy;
        corners_[i]->tint = frameColour_;
    }
}

void RainbowScreen::start(const RainbowOptions& o) {
    lifetime_ = framesFrom(o.duration);
    period_ = o.colorChangeTime;
    if (running_) {
        counter_ = 1;  // prolonged: no second fade-in, no second colour timer
        return;
    }
    build();
    counter_ = 1;
    running_ = true;
    paused_ = false;
    // A fade-out left from an earlier stop would pull alpha towards 0 against the new fade-in.
    coverFade_.cancel();
    frameFade_.cancel();
    coverFade_ = eng::tweenTo(cover_, {.alpha = o.screenCoverAlpha, .time = 1000});
    frameFade_ = eng::tweenTo(frameGroup_, {.alpha = o.outerGlowAlpha, .time = 1000});
    perFrame_ = eng::onFrame([this] { frame(); });
    colourTimer_ = eng::timer(period_, 0, [this] { pick(); });
}

void RainbowScreen::pick() {
    // Redrawn until it differs from the last pick, so each blend changes colour; lastPick_ starts
    // at 0, which no draw equals.
    int i = randomInt(1, 9);
    while (i == lastPick_) i = randomInt(1, 9);
    lastPick_ = i;
    // Taken from the colours as they are now, so a blend cut short goes on without a jump.
    eng::Color fromC = coverColour_, fromF = frameColour_, to = paletteColour(i);
    blend_.cancel();
    blend_ = eng::tweenValue(period_, 0, eng::ease::linear, [this, fromC, fromF, to](double t) {
        auto mix = [t](eng::Color a, eng::Color b) {
            return eng::Color{static_cast<float>(a.r + (b.r - a.r) * t), static_cast<float>(a.g + (b.g - a.g) * t),
                              static_cast<float>(a.b + (b.b - a.b) * t), 1};
        };
        coverColour_ = mix(fromC, to);
        frameColour_ = mix(fromF, to);
    });
}

void RainbowScreen::frame() {
    if (paused_) return;
    ++counter_;
    // counter_ starts at 1 and is raised before this test, so a lifetime of 300 ends on the 299th
    // unpaused frame.
    if (counter_ >= lifetime_) {
        stop();
        return;
    }
    if (cover_) cover_->fill = coverColour_;
    for (auto& c : corners_)
        if (c) c->tint = frameColour_;
}

void RainbowScreen::stop() {
    if (!running_) return;
    perFrame_.cancel();
    colourTimer_.cancel();
    coverFade_.cancel();
    frameFade_.cancel();
    if (cover_) coverFade_ = eng::tweenTo(cover_, {.alpha = 0.0, .time = 1000});
    if (frameGroup_) frameFade_ = eng::tweenTo(frameGroup_, {.alpha = 0.0, .time = 1000});
    running_ = false;
}

void RainbowScreen::pause() {
    if (!running_) return;
    paused_ = true;
    colourTimer_.pause();
    blend_.pause();
}

void RainbowScreen::resume() {
    if (!running_) return;
    paused_ = false;
    colourTimer_.resume();
    blend_.resume();
}

void RainbowScreen::reset() {
    perFrame_.cancel();
    colourTimer_.cancel();
    blend_.cancel();
    if (cover_) cover_->removeSelf();
    if (frameGroup_) frameGroup_->removeSelf();
    cover_.reset();
    frameGroup_.reset();
    for (auto& c : corners_) c.reset();
    coverColour_ = frameColour_ = {1, 1, 1, 1};
    lastPick_ = 0;
    running_ = false;
    counter_ = 0;
}

}  // namespace bw
