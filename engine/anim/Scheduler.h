#pragma once
// Timers, tweens and per-frame listeners, all driven by the one game clock. Each is an entry of the
// one handle type (engine/anim/Handle.h, which also says what a callback may safely do): cancelling a
// finished or cancelled handle does nothing, and an entry that ends drops its callables at once. Entries
// come from the engine's pool and keep their closures inside (engine/anim/Callback.h): starting a tween
// or a timer in a steady frame allocates nothing.
#include <memory>
#include <optional>

#include "engine/anim/Easing.h"
#include "engine/anim/Handle.h"
#include "engine/display/DisplayObject.h"

namespace eng {

// Targets of an object tween; unset fields are left alone. With `delta`, targets are offsets from the
// values the object has when the tween starts (after its delay).
struct Tween {
    std::optional<double> x, y, xScale, yScale, rotation, alpha, width, height;
    double time = 500;  // the platform's default tween time
    double delay = 0;
    Easing ease = ease::linear;
    bool delta = false;
    Callback<void()> onComplete;
};

struct TimerEntry;
struct TweenEntry;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    double now() const { return now_; }

    // Fires after `delayMs`, `iterations` times in all (0 = without end).
    TimerHandle timer(double delayMs, int iterations, Callback<void()> fn);
    TweenHandle tweenTo(const ObjectPtr& obj, Tween props);
    // A tween of a plain value: onUpdate gets the eased progress 0..1.
    TweenHandle tweenValue(double timeMs, double delayMs, Easing e, Callback<void(double)> onUpdate,
                           Callback<void()> onComplete = {});
    void cancelTweensOf(const DisplayObject* obj);
    FrameHandle onFrame(Callback<void()> fn);

    // Advances the clock to `nowMs` and runs everything that is due, in the order: frame listeners,
    // timers, tweens.
    void step(double nowMs);
    // Ends every timer, tween and frame listener.
    void clear();

    size_t liveTimers() const;
    size_t liveTweens() const;
    size_t liveFrameListeners() const;

private:
    void stepTimer(TimerEntry& t, double dt);
    void stepTween(TweenEntry& t, double dt);

    double now_ = 0;
    EntryList<TimerEntry> timers_;
    EntryList<TweenEntry> tweens_;
    EntryList<Listener<void()>> frames_;
};

}  // namespace eng
