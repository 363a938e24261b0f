/*
 * Keeps the last finger state for each touch id in a map; an id never placed, or forgotten since,
 * reads as a raised finger at 0, 0.
 */
#include "shell/Fingers.h"

#include <map>

namespace bw {

namespace {
std::map<int, Finger> g_fingers;
int g_touchId = 0;
}  // namespace

Finger finger(int touchId) {
    auto it = g_fingers.find(touchId);
    return it == g_fingers.end() ? Finger{} : it->second;
}
void placeFinger(int touchId, Finger f) { g_fingers[touchId] = f; }
void forgetFinger(int touchId) { g_fingers.erase(touchId); }
void setGestureTouchId(int id) { g_touchId = id; }
int gestureTouchId() { return g_touchId; }

}  // namespace bw
