/*
 * Keeps the last placed finger of each touch id in one map, and takes the points for a held-away
 * finger from the layout's visible edges at each call, so they follow a change of screen shape.
 */
#include "shell/Fingers.h"

#include <map>

#include "shell/Layout.h"

namespace bw {

namespace {
std::map<int, Finger> g_fingers;
int g_touchId = 0;
}  // namespace

// An id with no entry gives a default Finger, not down and at 0, 0; find is used so that asking
// adds no entry.
Finger finger(int touchId) {
    auto it = g_fingers.find(touchId);
    return it == g_fingers.end() ? Finger{} : it->second;
}
Finger keepAwayStart() {
    const auto& l = layout();
    return {true, l.minVisibleX + 40, (l.minVisibleY + l.maxVisibleY) / 2};
}
std::array<Finger, 4> keepAwayCorners() {
    const auto& l = layout();
    return {Finger{true, l.minVisibleX + 40, l.minVisibleY + 70}, Finger{true, l.maxVisibleX - 40, l.minVisibleY + 70},
            Finger{true, l.minVisibleX + 40, l.maxVisibleY - 30}, Finger{true, l.maxVisibleX - 40, l.maxVisibleY - 30}};
}
void placeFinger(int touchId, Finger f) { g_fingers[touchId] = f; }
void forgetFinger(int touchId) { g_fingers.erase(touchId); }
void setGestureTouchId(int id) { g_touchId = id; }
int gestureTouchId() { return g_touchId; }

}  // namespace bw
