#pragma once
// Accelerometer events: gravity along the device's axes in g, and a shake flag.
// Device axes (landscape game): held normally, gravity reads (-1, 0, 0); upside down (1, 0, 0);
// lying with the screen facing the floor (0, 0, 1); facing the sky (0, 0, -1).
// Listeners are entries of the engine's one handle type (engine/anim/Handle.h).
#include <functional>

#include "engine/anim/Handle.h"

namespace eng {

struct AccelEvent {
    double xGravity = -1, yGravity = 0, zGravity = 0;
    bool isShake = false;
};

class Accelerometer {
public:
    AccelHandle listen(std::function<void(const AccelEvent&)> fn);
    void emit(const AccelEvent& e);
    void clear();
    size_t listeners() const;

private:
    EntryList<Listener<void(const AccelEvent&)>> list_;
};

}  // namespace eng
