#pragma once
// The rainbow overlay: a translucent cover over the whole screen and a frame of four corner pictures,
// tinted with colours picked at random from a palette and blended from one to the next. It lies on the
// stage over every scene and ends after its lifetime in frames.
#include <cstdint>
#include <memory>

#include "engine/anim/Scheduler.h"
#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "engine/display/Shapes.h"

namespace bw {

struct RainbowOptions {
    double duration = 300;  // lifetime in frames (may be huge: counted in 64 bits)
    double colorChangeTime = 150;
    double screenCoverAlpha = 0.25;
    double outerGlowAlpha = 0.8;
};

class RainbowScreen {
public:
    void start(const RainbowOptions& o = {});
    void stop();
    void pause();
    void resume();
    bool running() const { return running_; }
    int lastPick() const { return lastPick_; }
    std::int64_t frameCounter() const { return counter_; }
    void reset();  // application exit
    static eng::Color paletteColour(int index);  // 1..9

private:
    void build();
    void pick();
    void frame();

    std::shared_ptr<eng::Rect> cover_;
    eng::GroupPtr frameGroup_;
    std::shared_ptr<eng::Image> corners_[4];
    eng::Color coverColour_{1, 1, 1, 1}, frameColour_{1, 1, 1, 1};
    int lastPick_ = 0;
    bool running_ = false;
    std::int64_t counter_ = 0, lifetime_ = 300;
    double period_ = 150;
    eng::TimerHandle colourTimer_;
    eng::FrameHandle perFrame_;
    eng::TweenHandle blend_, coverFade_, frameFade_;
    bool paused_ = false;
};

extern RainbowScreen rainbowscreen;

}  // namespace bw
