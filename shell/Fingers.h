#pragma once
// Where the automation's fingers are: the touch id that gestures use, and where each id's finger was
// left by the last gesture with it (a demonstration draws its finger there).

#include <array>

namespace bw {

struct Finger {
    bool down = false;
    double x = 0, y = 0;  // content units of the screen
};
Finger finger(int touchId);
// Where a finger held away from a thing goes (the `avoid` gesture): down first at the start, then to
// whichever corner is farthest from the thing, clear of the prompt at the top.
Finger keepAwayStart();
std::array<Finger, 4> keepAwayCorners();
void placeFinger(int touchId, Finger f);
void forgetFinger(int touchId);
// The touch id of the gestures made from now on (0, as the mouse, unless set): a demonstration makes
// its own with an id of its own, apart from the player's.
void setGestureTouchId(int id);
int gestureTouchId();

}  // namespace bw
