/*
 * Moves the target about a recorded rest position on a 16 ms timer, until the step count, the end
 * timer or a faded amplitude stops it. Every ending goes through stop(), which cancels both timers
 * and puts the target back at rest. The target is held weakly, so a shake does not keep it alive.
 */
#include "toolkit/Shake.h"

#include <cmath>

#include "engine/Api.h"
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {

ScreenShake screenShake;

void ScreenShake::start(const ShakeParams& p) {
    if (p.duration == 0) return;
    // The old target must be back at rest before a position is recorded below, or its offset would
    // become the new rest.
    if (running_) stop();
    n_ = p.duration * 60.0 / 1000.0;  // frames at 60 a second
    counter_ = 1;
    amp_ = p.amount;
    angle_ = randomInt(1, 360);
    slow_ = p.autoSlowDown;
    factor_ = p.slowSpeed;
    stepsTaken_ = 0;
    eng::ObjectPtr t = p.group ? p.group : eng::ObjectPtr(eng::engine().stage);
    if (!t) return;
    target_ = t;
    restX_ = t->x;
    restY_ = t->y;
    running_ = true;
    stepTimer_ = eng::timer(16, 0, [this] { step(); });
    endTimer_ = eng::after(p.duration, [this] { stop(); });
}

void ScreenShake::step() {
    if (!running_) return;
    ++counter_;
    auto t = target_.lock();
    if (!t) {
        stop();
        return;
    }
    // 500 ms gives n_ = 30: counter_ runs from 2 to 29 here, so at most 28 moves.
    if (counter_ < n_) {
        t->x = restX_ + std::sin(angle_) * amp_;
        t->y = restY_ + std::cos(angle_) * amp_;
        ++stepsTaken_;
        if (slow_) {
            amp_ *= factor_;
            if (amp_ < 0.3) {
                stop();
                return;
            }
        }
        angle_ += 180 + randomInt(1, 60);
    } else {
        stop();
    }
}

void ScreenShake::stop() {
    stepTimer_.cancel();
    endTimer_.cancel();
    if (auto t = target_.lock()) {
        t->x = restX_;
        t->y = restY_;
    }
    running_ = false;
}

void ScreenShake::cancel() {
    if (running_) stop();
}

}  // namespace bw

namespace bw {
void ScreenShake::cancelStageShake() {
    if (running_ && target_.lock() == eng::ObjectPtr(eng::engine().stage)) stop();
}
}  // namespace bw
