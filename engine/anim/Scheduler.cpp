#include "engine/anim/Scheduler.h"

#include <algorithm>

#include "engine/platform/Errors.h"

namespace eng {

constexpr double kEps = 1e-6;

struct TimerState {
    double due = 0, delay = 0;
    int iterations = 1;  // 0 = without end
    int fired = 0;
    bool dead = false;
    bool paused = false;
    double pausedLeft = 0;
    std::function<void()> fn;
};

struct TweenState {
    std::weak_ptr<DisplayObject> target;
    bool hasTarget = false;
    Tween props;
    double start = 0;  // when the delay ends
    bool begun = false, dead = false, paused = false;
    double pausedAt = 0;
    // start values for object tweens
    double from[8] = {};
    double to[8] = {};
    bool use[8] = {};
    std::function<void(double)> onUpdate;
};

struct FrameState {
    bool dead = false;
    std::function<void()> fn;
};

// ---- handles ----
void TimerHandle::cancel() {
    if (s_) s_->dead = true;
}
void TimerHandle::pause() {
    if (s_ && !s_->dead && !s_->paused) {
        s_->paused = true;
        s_->pausedLeft = s_->due;  // stored as absolute; converted on resume
    }
}
void TimerHandle::resume() {
    if (s_ && s_->paused) s_->paused = false;
}
bool TimerHandle::active() const { return s_ && !s_->dead; }
int TimerHandle::fired() const { return s_ ? s_->fired : 0; }

void TweenHandle::cancel() {
    if (s_) s_->dead = true;
}
void TweenHandle::pause() {
    if (s_) s_->paused = true;
}
void TweenHandle::resume() {
    if (s_) s_->paused = false;
}
bool TweenHandle::active() const { return s_ && !s_->dead; }

void FrameHandle::cancel() {
    if (s_) s_->dead = true;
}
bool FrameHandle::active() const { return s_ && !s_->dead; }

// ---- scheduler ----
TimerHandle Scheduler::timer(double delayMs, int iterations, std::function<void()> fn) {
    auto s = std::make_shared<TimerState>();
    s->delay = std::max(0.0, delayMs);
    s->due = now_ + s->delay;
    s->iterations = std::max(0, iterations);
    s->fn = std::move(fn);
    timers_.push_back(s);
    return TimerHandle(s);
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
    auto s = std::make_shared<TweenState>();
    s->target = obj;
    s->hasTarget = true;
    const std::optional<double>* t[8] = {&props.x,        &props.y,     &props.xScale, &props.yScale,
                                         &props.rotation, &props.alpha, &props.width,  &props.height};
    for (int i = 0; i < 8; ++i) {
        s->use[i] = t[i]->has_value();
        if (s->use[i]) s->to[i] = **t[i];
    }
    s->start = now_ + std::max(0.0, props.delay);
    s->props = std::move(props);
    if (!obj || obj->removed()) s->dead = true;
    tweens_.push_back(s);
    return TweenHandle(s);
}

TweenHandle Scheduler::tweenValue(double timeMs, double delayMs, Easing e, std::function<void(double)> onUpdate,
                                  std::function<void()> onComplete) {
    auto s = std::make_shared<TweenState>();
    s->props.time = timeMs;
    s->props.delay = delayMs;
    s->props.ease = e ? e : ease::linear;
    s->props.onComplete = std::move(onComplete);
    s->onUpdate = std::move(onUpdate);
    s->start = now_ + std::max(0.0, delayMs);
    tweens_.push_back(s);
    return TweenHandle(s);
}

void Scheduler::cancelTweensOf(const DisplayObject* obj) {
    for (auto& t : tweens_)
        if (t->hasTarget && t->target.lock().get() == obj) t->dead = true;
}

FrameHandle Scheduler::onFrame(std::function<void()> fn) {
    auto s = std::make_shared<FrameState>();
    s->fn = std::move(fn);
    frames_.push_back(s);
    return FrameHandle(s);
}

void Scheduler::step(double nowMs) {
    double dt = nowMs - now_;
    now_ = nowMs;

    // Frame listeners (only those that existed when the frame began).
    for (size_t i = 0, n = frames_.size(); i < n; ++i) {
        auto& f = frames_[i];
        if (f->dead) continue;
        auto keep = f;
        guarded("frame", [&] { keep->fn(); });
    }

    // Timers: each fires at most once per frame.
    for (size_t i = 0, n = timers_.size(); i < n; ++i) {
        TimerState* t = timers_[i].get();
        if (t->dead) continue;
        if (t->paused) {
            t->due += dt;  // hold the remaining time
            continue;
        }
        if (now_ + kEps < t->due) continue;
        auto keep = timers_[i];
        ++t->fired;
        if (t->iterations != 0 && t->fired >= t->iterations) t->dead = true;
        t->due += t->delay > 0 ? t->delay : 1;
        guarded("timer", [&] { keep->fn(); });
    }

    // Tweens.
    for (size_t i = 0, n = tweens_.size(); i < n; ++i) {
        TweenState* t = tweens_[i].get();
        if (t->dead) continue;
        if (t->paused) {
            t->start += dt;
            continue;
        }
        if (now_ + kEps < t->start) continue;
        auto keep = tweens_[i];
        std::shared_ptr<DisplayObject> obj;
        if (t->hasTarget) {
            obj = t->target.lock();
            if (!obj || obj->removed()) {
                t->dead = true;  // the object is gone: nothing more happens, no completion
                continue;
            }
            if (!t->begun) {
                for (int p = 0; p < 8; ++p)
                    if (t->use[p]) {
                        t->from[p] = get(*obj, p);
                        if (t->props.delta) t->to[p] += t->from[p];
                    }
            }
        }
        t->begun = true;
        double progress = t->props.time <= 0 ? 1.0 : std::min(1.0, (now_ - t->start) / t->props.time);
        if (progress >= 1.0 - 1e-9) progress = 1.0;
        double e = progress >= 1.0 ? 1.0 : t->props.ease(progress);
        if (obj) {
            for (int p = 0; p < 8; ++p)
                if (t->use[p]) set(*obj, p, t->from[p] + (t->to[p] - t->from[p]) * e);
        }
        if (t->onUpdate) guarded("tween", [&] { keep->onUpdate(e); });
        if (progress >= 1.0 && !t->dead) {
            t->dead = true;
            if (t->props.onComplete) guarded("tween", [&] { keep->props.onComplete(); });
        }
    }

    std::erase_if(timers_, [](const auto& t) { return t->dead; });
    std::erase_if(tweens_, [](const auto& t) { return t->dead; });
    std::erase_if(frames_, [](const auto& f) { return f->dead; });
}

void Scheduler::clear() {
    for (auto& t : timers_) t->dead = true;
    for (auto& t : tweens_) t->dead = true;
    for (auto& f : frames_) f->dead = true;
    timers_.clear();
    tweens_.clear();
    frames_.clear();
}

size_t Scheduler::liveTimers() const {
    return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->dead; }));
}
size_t Scheduler::liveTweens() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return !t->dead; }));
}
size_t Scheduler::liveFrameListeners() const {
    return static_cast<size_t>(std::count_if(frames_.begin(), frames_.end(), [](auto& f) { return !f->dead; }));
}

}  // namespace eng
