#pragma once
// Makes the whole stage, or one object, tremble about its rest position. One shake at a time.
#include <memory>

#include "engine/anim/Scheduler.h"
#include "engine/display/DisplayObject.h"

namespace bw {

struct ShakeParams {
    double duration = 0;  // ms, as every time of the game
    double amount = 0;    // amplitude in content units
    bool autoSlowDown = false;
    double slowSpeed = 0.95;
    eng::ObjectPtr group;  // default: the stage
};

class ScreenShake {
public:
    void start(const ShakeParams& p);
    void cancel();
    // Stops a shake of the whole stage (before the stage itself is moved, e.g. by the mirror flip).
    void cancelStageShake();
    bool running() const { return running_; }
    int steps() const { return stepsTaken_; }

private:
    void step();
    void stop();

    std::weak_ptr<eng::DisplayObject> target_;
    double restX_ = 0, restY_ = 0;
    double n_ = 0;
    int counter_ = 1;
    double amp_ = 0, angle_ = 0;
    bool slow_ = false;
    double factor_ = 0.95;
    bool running_ = false;
    int stepsTaken_ = 0;
    eng::TimerHandle stepTimer_, endTimer_;
};

extern ScreenShake screenShake;

}  // namespace bw
