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

inline Group* stageGroup() { return engine().stage.get(); }

template <class T>
std::shared_ptr<T> addTo(Group* parent, std::shared_ptr<T> obj) {
    if (parent) parent->insert(obj);
    return obj;
}

inline GroupPtr newGroup(Group* parent = nullptr) { return addTo(parent, std::make_shared<Group>()); }
inline std::shared_ptr<Image> newImage(Group* parent, const std::string& file, double w, double h, double x = 0,
                                       double y = 0) {
    auto img = std::make_shared<Image>(file, w, h);
    img->x = x;
    img->y = y;
    return addTo(parent, img);
}
inline std::shared_ptr<Text> newText(Group* parent, const std::string& text, const std::string& font, double size,
                                     double x = 0, double y = 0, double wrap = 0, Align align = Align::Center) {
    auto t = std::make_shared<Text>(text, font, size, wrap, align);
    t->x = x;
    t->y = y;
    return addTo(parent, t);
}
inline std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h) {
    auto r = std::make_shared<Rect>(w, h);
    r->x = x;
    r->y = y;
    return addTo(parent, r);
}
inline std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius) {
    auto c = std::make_shared<Circle>(radius);
    c->x = x;
    c->y = y;
    return addTo(parent, c);
}
// An invisible touch area: fully transparent, still takes touches.
inline std::shared_ptr<Rect> newTouchArea(Group* parent, double x, double y, double w, double h) {
    auto r = newRect(parent, x, y, w, h);
    r->alpha = 0;
    r->isHitTestable = true;
    return r;
}

inline double now() { return engine().now(); }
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
inline AccelHandle onAccelerometer(Callback<void(const AccelEvent&)> fn, unsigned wants = MotionNone) {
    return engine().accel.listen(std::move(fn), wants);
}
inline void setFocus(DisplayObject* obj, int id = 0) { engine().touches.setFocus(obj, id); }

}  // namespace eng
