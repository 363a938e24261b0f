/*
 * Notes each motion reading for a recording, settles its shake flag, then hands it to the
 * listeners that aren't paused.
 */
#include "engine/input/Accelerometer.h"

#include "engine/input/Replay.h"
#include "engine/platform/Errors.h"

namespace eng {

AccelHandle Accelerometer::listen(Callback<void(const AccelEvent&)> fn, unsigned wants) {
    return list_.add(std::make_shared<AccelListener>(std::move(fn), wants));
}

void Accelerometer::emit(const AccelEvent& reading) {
    // Noted before the detector runs, so a recording keeps the flag as it came in.
    noteMotion(reading);
    AccelEvent e = reading;
    if (!e.isShake) e.isShake = shakes_.feed(e.time, e.xGravity, e.yGravity, e.zGravity);
    list_.each([&](AccelListener& l) {
        if (l.paused()) return;
        Entry::Hold hold(l);
        guarded("accelerometer", [&] { l.fn(e); });
    });
}

void Accelerometer::clear() { list_.clear(); }

size_t Accelerometer::listeners() const { return list_.live(); }

unsigned Accelerometer::wanted() const {
    unsigned w = MotionNone;
    // One listener wanting MotionShake (1) and another MotionFaceDown (4) give 5.
    list_.eachLive([&](const AccelListener& l) { w |= l.wants; });
    return w;
}

}  // namespace eng
