#include "engine/input/ShakeDetector.h"

#include <cmath>

namespace eng {

void ShakeDetector::reset() { *this = ShakeDetector(); }

bool ShakeDetector::feed(double ms, double x, double y, double z) {
    if (!std::isfinite(ms)) return false;
    if (started_ && ms < lastMs_) reset();  // the clock went back: start over rather than misjudge gaps
    started_ = true;
    lastMs_ = ms;
    const double g = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(g) || g < kJoltG) {
        // A broken reading is no jolt; below the re-arm level the next strong reading is a new jolt.
        if (!std::isfinite(g) || g < kRearmG) inJolt_ = false;
        return false;
    }
    if (inJolt_) return false;  // the same jolt goes on
    inJolt_ = true;
    jolts_ = jolts_ > 0 && ms - lastJoltMs_ <= kWithinMs ? jolts_ + 1 : 1;
    lastJoltMs_ = ms;
    // While the hand goes on shaking, the run of jolts goes on too; the next shake is reported at the
    // first jolt after the quiet time.
    if (jolts_ < kJoltsNeeded || (shaken_ && ms - lastShakeMs_ < kQuietMs)) return false;
    shaken_ = true;
    lastShakeMs_ = ms;
    return true;
}

}  // namespace eng
