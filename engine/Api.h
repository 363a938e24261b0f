/*
 * Thin inline wrappers that hand their work to the engine that engine() returns. The object makers
 * pass a new shared object and its position to placed, the timing calls go to the scheduler, and
 * the listener and focus calls go to their dispatchers. Anything scheduled before Engine::init
 * lands on a fallback engine, not on the clock the real one steps.
 */
#pragma once
// The short calls that game code uses to build screens and run things on the clock.
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

namespace eng {

// Borrowed pointer: Engine::init makes the stage and shutdown drops it.
inline Group* stageGroup() { return engine().stage.get(); }

inline GroupPtr newGroup(Group* parent = nullptr) { return placed(parent, std::make_shared<Group>(), 0, 0); }
inline std::shared_ptr<Image> newImage(Group* parent, const std::string& file, double w, double h, double x = 0,
                                       double y = 0) {
    return placed(parent, std::make_shared<Image>(file, w, h), x, y);
}
inline std::shared_ptr<Text> newText(Group* parent, const std::string& text, const std::string& font, double size,
                                     double x = 0, double y = 0, double wrap = 0, Align align = Align::Center) {
    return placed(parent, std::make_shared<Text>(text, font, size, wrap, align), x, y);
}
inline std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h) {
    return placed(parent, std::make_shared<Rect>(w, h), x, y);
}
inline std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius) {
    return placed(parent, std::make_shared<Circle>(radius), x, y);
}
// An invisible touch area: fully transparent, still takes touches.
inline std::shared_ptr<Rect> newTouchArea(Group* parent, double x, double y, double w, double h) {
    auto r = newRect(parent, x, y, w, h);
    r->alpha = 0;
    r->isHitTestable = true;
    return r;
}

inline double now() { return engine().now(); }
// Outside a replay this counts game time, which stands still during suspension and file waits; at
// a time scale of 0.5, 1000 ms take 2000 real ones.
inline TimerHandle timer(double ms, int iterations, Callback<void()> fn) {
    return engine().sched.timer(ms, iterations, std::move(fn));
}
inline TimerHandle after(double ms, Callback<void()> fn) { return timer(ms, 1, std::move(fn)); }
inline TweenHandle tweenTo(const ObjectPtr& obj, Tween props) { return engine().sched.tweenTo(obj, std::move(props)); }
inline TweenHandle tweenValue(double ms, double delay, Easing e, Callback<void(double)> update,
                              Callback<void()> done = {}) {
    return engine().sched.tweenValue(ms, delay, e, std::move(update), std::move(done));
}
inline void cancelTweens(const ObjectPtr& obj) { engine().sched.cancelTweensOf(obj.get()); }
inline FrameHandle onFrame(Callback<void()> fn) { return engine().sched.onFrame(std::move(fn)); }
// A shake arrives as a reading of its own with isShake set, among the ordinary pose readings.
inline AccelHandle onAccelerometer(Callback<void(const AccelEvent&)> fn, unsigned wants = MotionNone) {
    return engine().accel.listen(std::move(fn), wants);
}
// The default id 0 is the one pointerAt gives the mouse; page touches carry their own ids.
inline void setFocus(DisplayObject* obj, int id = 0) { engine().touches.setFocus(obj, id); }

}  // namespace eng
