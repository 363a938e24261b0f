/*
 * Runs callbacks and property changes over time from a clock that step() moves. Timers, tweens and
 * frame listeners are pooled entries in three lists, and the caller gets a handle that can end or
 * pause its entry. step() sets the new time, then walks frame listeners, timers and tweens in that
 * order, so a timer started by a frame listener is looked at in the same frame, while one started
 * by a timer waits for the next.
 */
#include "engine/anim/Scheduler.h"

#include <algorithm>

#include "engine/anim/Pool.h"
#include "engine/platform/Errors.h"

namespace eng {

// In milliseconds. Frame times such as 1000/60 add up with rounding error; without this slack a
// 100 ms timer could miss its sixth frame and fire one frame late.
constexpr double kEps = 1e-6;

struct TimerEntry : Listener<void()> {
    using Listener::Listener;
    double due = 0, delay = 0;
    int iterations = 1;  // 0 = without end
    int fired = 0;
};

struct TweenEntry : Entry {
    std::weak_ptr<DisplayObject> target;
    bool hasTarget = false;
    Tween props;
    double start = 0;  // when the delay ends
    bool begun = false;
    // start values for object tweens
    double from[8] = {};
    double to[8] = {};
    bool use[8] = {};
    Callback<void(double)> onUpdate;

protected:
    void release() override {
        onUpdate = nullptr;
        props.onComplete = nullptr;
    }
};

// Room in the pool for as many tweens and timers at once as a busy scene runs (a siren, a bomb, pops).
Scheduler::Scheduler() {
    reservePooled<TweenEntry>(64);
    reservePooled<TimerEntry>(64, Callback<void()>());
    reservePooled<Listener<void()>>(8, Callback<void()>());
}
Scheduler::~Scheduler() { clear(); }

TimerHandle Scheduler::timer(double delayMs, int iterations, Callback<void()> fn) {
    auto t = makePooled<TimerEntry>(std::move(fn));
    t->delay = std::max(0.0, delayMs);
    t->due = now_ + t->delay;
    // A negative count becomes 0 and so repeats without end.
    t->iterations = std::max(0, iterations);
    return timers_.add(std::move(t));
}

namespace {
enum Prop { PX, PY, PXS, PYS, PROT, PALPHA, PW, PH };
double get(const DisplayObject& o, int p) {
    switch (p) {
        case PX: return o.x;
        case PY: return o.y;
        case PXS: return o.xScale;
        case PYS: return o.yScale;
        case PROT: return o.rotation;
        case PALPHA: return o.alpha;
        case PW: return o.width();
        default: return o.height();
    }
}
void set(DisplayObject& o, int p, double v) {
    switch (p) {
        case PX: o.x = v; break;
        case PY: o.y = v; break;
        case PXS: o.xScale = v; break;
        case PYS: o.yScale = v; break;
        case PROT: o.rotation = v; break;
        case PALPHA: o.alpha = v; break;
        case PW: o.setWidth(v); break;
        default: o.setHeight(v); break;
    }
}
}  // namespace

TweenHandle Scheduler::tweenTo(const ObjectPtr& obj, Tween props) {
    auto t = makePooled<TweenEntry>();
    t->target = obj;
    t->hasTarget = true;
    // Same order as Prop, so one index picks the property in use, from, to, get() and set().
    const std::optional<double>* to[8] = {&props.x,        &props.y,     &props.xScale, &props.yScale,
                                          &props.rotation, &props.alpha, &props.width,  &props.height};
    for (int i = 0; i < 8; ++i) {
        t->use[i] = to[i]->has_value();
        if (t->use[i]) t->to[i] = **to[i];
    }
    if (!props.ease) props.ease = ease::linear;
    t->start = now_ + std::max(0.0, props.delay);
    t->props = std::move(props);
    // The entry goes in already ended: its handle is inactive, onComplete never runs, and the next
    // walk drops it.
    if (!obj || obj->removed()) t->end();
    return tweens_.add(std::move(t));
}

TweenHandle Scheduler::tweenValue(double timeMs, double delayMs, Easing e, Callback<void(double)> onUpdate,
                                  Callback<void()> onComplete) {
    auto t = makePooled<TweenEntry>();
    t->props.time = timeMs;
    t->props.delay = delayMs;
    t->props.ease = e ? e : ease::linear;
    t->props.onComplete = std::move(onComplete);
    t->onUpdate = std::move(onUpdate);
    t->start = now_ + std::max(0.0, delayMs);
    return tweens_.add(std::move(t));
}

void Scheduler::cancelTweensOf(const DisplayObject* obj) {
    tweens_.each([obj](TweenEntry& t) {
        // A value tween's target is empty and would match a null obj without the hasTarget test.
        if (t.hasTarget && t.target.lock().get() == obj) t.end();
    });
}

FrameHandle Scheduler::onFrame(Callback<void()> fn) {
    return frames_.add(makePooled<Listener<void()>>(std::move(fn)));
}

void Scheduler::step(double nowMs) {
    double dt = nowMs - now_;
    now_ = nowMs;
    frames_.each([](Listener<void()>& f) {
        if (f.paused()) return;
        Entry::Hold hold(f);
        guarded("frame", [&] { f.fn(); });
    });
    timers_.each([&](TimerEntry& t) { stepTimer(t, dt); });
    tweens_.each([&](TweenEntry& t) { stepTween(t, dt); });
}

// Each timer fires at most once per frame.
void Scheduler::stepTimer(TimerEntry& t, double dt) {
    if (t.paused()) {
        t.due += dt;  // hold the remaining time
        return;
    }
    if (now_ + kEps < t.due) return;
    // Without the hold, end() on the last round would empty fn before it is called.
    Entry::Hold hold(t);
    ++t.fired;
    if (t.iterations != 0 && t.fired >= t.iterations) t.end();  // inactive inside its last call
    // Counted from the due time, not from now: a 50 ms timer reached at 66 is next due at 100. A
    // zero delay steps by 1 ms.
    t.due += t.delay > 0 ? t.delay : 1;
    guarded("timer", [&] { t.fn(); });
}

void Scheduler::stepTween(TweenEntry& t, double dt) {
    if (t.paused()) {
        t.start += dt;
        return;
    }
    if (now_ + kEps < t.start) return;
    std::shared_ptr<DisplayObject> obj;
    if (t.hasTarget) {
        obj = t.target.lock();
        if (!obj || obj->removed()) {
            t.end();  // the object is gone: nothing more happens, no completion
            return;
        }
        // Start values are read after the delay, so changes made meanwhile count. This must happen
        // once: a delta of 5 on x = 10 makes the target 15, and a second pass would add again.
        if (!t.begun) {
            for (int p = 0; p < 8; ++p)
                if (t.use[p]) {
                    t.from[p] = get(*obj, p);
                    if (t.props.delta) t.to[p] += t.from[p];
                }
        }
    }
    t.begun = true;
    Entry::Hold hold(t);
    // With start 1000 and time 500, now 1250 gives 0.5; a time of zero or less finishes on the
    // first run.
    double progress = t.props.time <= 0 ? 1.0 : std::min(1.0, (now_ - t.start) / t.props.time);
    if (progress >= 1.0 - 1e-9) progress = 1.0;
    double e = progress >= 1.0 ? 1.0 : t.props.ease(progress);
    if (obj) {
        for (int p = 0; p < 8; ++p)
            if (t.use[p]) set(*obj, p, t.from[p] + (t.to[p] - t.from[p]) * e);
    }
    if (t.onUpdate) guarded("tween", [&] { t.onUpdate(e); });
    // onUpdate may have cancelled the tween, and then no completion runs. Ending first makes the
    // handle inactive inside onComplete, which the hold keeps alive.
    if (progress >= 1.0 && t.live()) {
        t.end();
        if (t.props.onComplete) guarded("tween", [&] { t.props.onComplete(); });
    }
}

void Scheduler::clear() {
    frames_.clear();
    timers_.clear();
    tweens_.clear();
}

// Paused entries count; ended ones don't, even before their list is compacted.
size_t Scheduler::liveTimers() const { return timers_.live(); }
size_t Scheduler::liveTweens() const { return tweens_.live(); }
size_t Scheduler::liveFrameListeners() const { return frames_.live(); }

}  // namespace eng
