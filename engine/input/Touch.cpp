/*
 * Routes each phase of a touch to the object that should handle it. The dispatcher keeps one
 * record per finger, holding where it began and which object, if one, has captured it; Ended or
 * Cancelled drops the record. A captured touch goes straight to its object, and another one walks
 * the display tree from front to back, children before their group, until a handler takes it.
 * Handlers may change the tree, the captures and the finger records while they run, so the walk
 * and the clean-up hold on to no iterator or record across a call.
 */
#include "engine/input/Touch.h"

#include <algorithm>

#include "engine/input/Replay.h"
#include "engine/platform/Errors.h"

namespace eng {

TouchDispatcher::Active* TouchDispatcher::find(int id) {
    for (auto& a : active_)
        if (a.id == id) return &a;
    return nullptr;
}

// Capturing a finger that has no record makes one with its start at (0, 0), since only Began sets
// the start. A removed object releases the capture just as nullptr does.
void TouchDispatcher::setFocus(DisplayObject* obj, int id) {
    Active* a = find(id);
    if (!a) {
        if (!obj) return;
        active_.push_back(Active{id, 0, 0, {}, false});
        a = &active_.back();
    }
    if (obj && !obj->removed()) {
        a->focus = obj->weak_from_this();
        a->hasFocus = true;
    } else {
        a->focus.reset();
        a->hasFocus = false;
    }
}

void TouchDispatcher::releaseAll() { active_.clear(); }

bool TouchDispatcher::call(DisplayObject& obj, TouchEvent& ev) {
    if (!obj.hasTouch()) return false;
    ev.target = &obj;
    bool taken = true;
    auto handler = obj.touchHandler();  // the handler may clear itself
    // Holds the object until the handler returns, even if the handler drops the last other
    // reference to it.
    auto keep = obj.shared_from_this();
    // A handler that guarded() reports as failed counts as having taken the touch, so nothing
    // behind it receives the same touch.
    if (!guarded("touch", [&] { taken = handler(ev); })) taken = true;
    if (taken) lastTaker_ = &obj;
    return taken;
}

bool TouchDispatcher::deliver(DisplayObject& obj, TouchEvent& ev, double sx, double sy, double alpha, bool& hit) {
    if (!obj.isVisible || obj.removed()) return false;
    double a = alpha * obj.alpha;
    if (obj.kind() == DisplayObject::Kind::Group) {
        auto& g = static_cast<Group&>(obj);
        if (g.clip) {  // nothing outside the clip can be touched
            Point p = g.toLocal(sx, sy);
            if (p.x < g.clip->x0 || p.x > g.clip->x1 || p.y < g.clip->y0 || p.y > g.clip->y1) return false;
        }
        bool childHit = false;
        // A handler may remove or add objects anywhere: walk the children as they were when the walk
        // reached this group, each kept alive while it is called. The snapshots of nested groups stack
        // up in one buffer that keeps its room, so a touch allocates nothing.
        const size_t base = walk_.size();
        walk_.insert(walk_.end(), g.children().begin(), g.children().end());
        bool taken = false;
        // The last child is drawn on top, so the walk runs backwards. It uses an index and a
        // copied pointer because a nested group's insert can reallocate walk_.
        for (size_t i = walk_.size(); i-- > base && !taken;) {
            ObjectPtr c = walk_[i];
            taken = deliver(*c, ev, sx, sy, a, childHit);
        }
        walk_.resize(base);
        if (taken) return true;
        // A group's own handler is asked only when something inside it was hit and nothing there
        // took the touch; empty space within the group does not count.
        if (childHit) {
            hit = true;
            if (call(obj, ev)) return true;
        }
        return false;
    }
    // Alpha multiplies down the tree: 0.02 in a group of 0.02 gives 0.0004, too faint to touch
    // unless isHitTestable is set.
    if (a <= 0.0005 && !obj.isHitTestable) return false;
    Point p = obj.toLocal(sx, sy);
    const bool taken = obj.hitsFullWidth ? p.y >= 0 && p.y <= obj.height() : obj.containsLocal(p.x, p.y);
    if (!taken) return false;
    hit = true;
    return call(obj, ev);
}

void TouchDispatcher::dispatch(TouchEvent::Phase phase, double sx, double sy, int id) {
    // Noted before the stage check, so a recording also has the touches that arrive while no stage
    // is set.
    noteTouch(phase, sx, sy, id);
    if (!stage_) return;
    lastTaker_ = nullptr;
    Active* a = find(id);
    if (phase == TouchEvent::Began) {
        if (a) {
            a->focus.reset();
            a->hasFocus = false;
        } else {
            active_.push_back(Active{id, 0, 0, {}, false});
            a = &active_.back();
        }
    }
    Point local = stage_->localTransform().inverse().apply(sx, sy);
    TouchEvent ev;
    ev.phase = phase;
    ev.x = local.x;
    ev.y = local.y;
    ev.id = id;
    if (phase == TouchEvent::Began && a) {
        a->xStart = local.x;
        a->yStart = local.y;
    }
    if (a) {
        ev.xStart = a->xStart;
        ev.yStart = a->yStart;
    } else {
        // With no record, as for a Moved after releaseAll(), the touch's current position serves
        // as its start.
        ev.xStart = local.x;
        ev.yStart = local.y;
    }
    bool captured = false;
    // hasFocus stays true after the captured object is gone, so the rest of that touch is
    // swallowed instead of falling to whatever lies behind.
    if (a && a->hasFocus) {
        captured = true;
        if (auto f = a->focus.lock(); f && !f->removed()) call(*f, ev);
    }
    if (!captured) {
        bool hit = false;
        ObjectPtr keep = stage_->shared_from_this();
        deliver(*stage_, ev, sx, sy, 1.0, hit);
    }
    if (phase == TouchEvent::Ended || phase == TouchEvent::Cancelled) {
        // Looks the finger up again by id, because a handler may have added or cleared records and
        // left the earlier pointer dangling.
        std::erase_if(active_, [id](const Active& x) { return x.id == id; });
    }
}

}  // namespace eng
