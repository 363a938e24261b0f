/*
 * Passes each accelerometer reading to the listeners that are not paused, after the shake detector
 * has had its chance to flag it.
 */
#include "engine/input/Accelerometer.h"

#include "engine/platform/Errors.h"

namespace eng {

AccelHandle Accelerometer::listen(Callback<void(const AccelEvent&)> fn) {
    return list_.add(std::make_shared<Listener<void(const AccelEvent&)>>(std::move(fn)));
}

void Accelerometer::emit(const AccelEvent& reading) {
    AccelEvent e = reading;
    // A reading that arrives already flagged keeps its flag and is not fed to the detector.
    if (!e.isShake) e.isShake = shakes_.feed(e.time, e.xGravity, e.yGravity, e.zGravity);
    list_.each([&](Listener<void(const AccelEvent&)>& l) {
        if (l.paused()) return;
        Entry::Hold hold(l);
        guarded("accelerometer", [&] { l.fn(e); });
    });
}

void Accelerometer::clear() { list_.clear(); }

size_t Accelerometer::listeners() const { return list_.live(); }

}  // namespace eng
