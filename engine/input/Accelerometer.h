#pragma once
// Accelerometer events: gravity along the device's axes in g, and a shake flag, set by the platform or
// by the shake detector from the readings themselves.
// Device axes (landscape game): held normally, gravity reads (-1, 0, 0); upside down (1, 0, 0);
// lying with the screen facing the floor (0, 0, 1); facing the sky (0, 0, -1).
// Listeners are entries of the engine's one handle type (engine/anim/Handle.h).
#include <functional>

#include "engine/anim/Handle.h"
#include "engine/input/ShakeDetector.h"

namespace eng {

struct AccelEvent {
    double xGravity = -1, yGravity = 0, zGravity = 0;
    bool isShake = false;
    double time = 0;  // ms on the engine's clock when the reading was taken
};

// What a listener waits for, so that a device without motion readings can offer stand-ins for just
// that (a page's on-screen buttons); a listener that only reads the gravity wants none.
enum Motion : unsigned { MotionNone = 0, MotionShake = 1, MotionUpsideDown = 2, MotionFaceDown = 4 };

class Accelerometer {
public:
    AccelHandle listen(Callback<void(const AccelEvent&)> fn, unsigned wants = MotionNone);
    void emit(const AccelEvent& e);
    void clear();
    size_t listeners() const;
    // The motions the live listeners wait for, together.
    unsigned wanted() const;

private:
    struct AccelListener : Listener<void(const AccelEvent&)> {
        AccelListener(Callback<void(const AccelEvent&)> f, unsigned w) : Listener(std::move(f)), wants(w) {}
        unsigned wants;
    };
    EntryList<AccelListener> list_;
    ShakeDetector shakes_;  // readings without the shake flag are checked for one
};

}  // namespace eng
