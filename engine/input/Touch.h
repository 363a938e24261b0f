#pragma once
// Touch dispatch: a touch goes to the topmost object under the finger that has a handler, down the
// drawing order, until a handler takes it. A captured touch goes only to the object that captured it.
// Positions reach handlers in the stage's own content coordinates (letterbox and mirror undone).
#include <memory>
#include <vector>

#include "engine/display/Group.h"

namespace eng {

class TouchDispatcher {
public:
    void setStage(Group* stage) { stage_ = stage; }
    // (sx, sy): the touch in content units of the screen as the player sees it.
    void dispatch(TouchEvent::Phase phase, double sx, double sy, int id = 0);
    // Capture every later phase of touch `id` for `obj`; nullptr releases it.
    void setFocus(DisplayObject* obj, int id = 0);
    void releaseAll();
    bool touching() const { return !active_.empty(); }

    // The object that took the last dispatched touch (tests use it).
    const DisplayObject* lastTaker() const { return lastTaker_; }

private:
    struct Active {
        int id = 0;
        double xStart = 0, yStart = 0;
        std::weak_ptr<DisplayObject> focus;
        bool hasFocus = false;
    };
    Active* find(int id);
    bool deliver(DisplayObject& obj, TouchEvent& ev, double sx, double sy, double alpha, bool& hit);
    bool call(DisplayObject& obj, TouchEvent& ev);

    Group* stage_ = nullptr;
    std::vector<Active> active_;
    std::vector<ObjectPtr> walk_;  // the children being walked, a stack of snapshots
    const DisplayObject* lastTaker_ = nullptr;
};

}  // namespace eng
