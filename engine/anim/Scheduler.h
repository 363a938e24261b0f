#pragma once
// Timers, tweens and per-frame listeners, all driven by the one game clock. Every one is a handle:
// cancelling a finished or cancelled handle does nothing.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/Easing.h"
#include "engine/display/DisplayObject.h"

namespace eng {

struct TimerState;
struct TweenState;
struct FrameState;

class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<TimerState> s) : s_(std::move(s)) {}
    void cancel();
    void pause();
    void resume();
    bool active() const;  // scheduled and not yet finished or cancelled
    int fired() const;    // how many times it has fired

private:
    std::shared_ptr<TimerState> s_;
};

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}
    void cancel();
    void pause();
    void resume();
    bool active() const;

private:
    std::shared_ptr<TweenState> s_;
};

class FrameHandle {
public:
    FrameHandle() = default;
    explicit FrameHandle(std::shared_ptr<FrameState> s) : s_(std::move(s)) {}
    void cancel();
    bool active() const;

private:
    std::shared_ptr<FrameState> s_;
};

// Targets of an object tween; unset fields are left alone. With `delta`, targets are offsets from the
// values the object has when the tween starts (after its delay).
struct Tween {
    std::optional<double> x, y, xScale, yScale, rotation, alpha, width, height;
    double time = 500;  // the platform's default tween time
    double delay = 0;
    Easing ease = ease::linear;
    bool delta = false;
    std::function<void()> onComplete;
};

class Scheduler {
public:
    double now() const { return now_; }

    // Fires after `delayMs`, `iterations` times in all (0 = without end).
    TimerHandle timer(double delayMs, int iterations, std::function<void()> fn);
    TweenHandle tweenTo(const ObjectPtr& obj, Tween props);
    // A tween of a plain value: onUpdate gets the eased progress 0..1.
    TweenHandle tweenValue(double timeMs, double delayMs, Easing e, std::function<void(double)> onUpdate,
                           std::function<void()> onComplete = {});
    void cancelTweensOf(const DisplayObject* obj);
    FrameHandle onFrame(std::function<void()> fn);

    // Advances the clock to `nowMs` and runs everything that is due, in the order: frame listeners,
    // timers, tweens.
    void step(double nowMs);
    void clear();

    size_t liveTimers() const;
    size_t liveTweens() const;
    size_t liveFrameListeners() const;

private:
    double now_ = 0;
    std::vector<std::shared_ptr<TimerState>> timers_;
    std::vector<std::shared_ptr<TweenState>> tweens_;
    std::vector<std::shared_ptr<FrameState>> frames_;
};

}  // namespace eng
