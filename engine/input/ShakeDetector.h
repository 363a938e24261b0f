#pragma once
// Tells a shake from raw accelerometer readings, as phones do: a shake is a run of strong jolts (a
// reading well above the 1 g that gravity alone gives) close together, and one shake is reported
// once however long the hand goes on. Holding the device, turning it however fast (the poses the game
// asks for) and walking with it never count: turning changes the direction of the reading, not its
// size. A single knock (the device put down) is one jolt, not a shake.
// It knows no platform: the desktop's sensor and the web build's motion events feed it alike.
namespace eng {

class ShakeDetector {
public:
    static constexpr double kJoltG = 2.0;     // a reading at least this strong (in g) starts a jolt
    static constexpr double kRearmG = 1.5;    // ...which ends once the reading falls below this
    static constexpr int kJoltsNeeded = 3;    // jolts that make a shake (a stroke there, back, there)
    static constexpr double kWithinMs = 400;  // the longest time from one jolt of a shake to the next
    static constexpr double kQuietMs = 750;   // the least time between two reported shakes

    // One reading: gravity and the device's own acceleration, in g along its axes, taken at `ms`
    // (milliseconds of any steady clock). True when this reading completes a shake.
    bool feed(double ms, double x, double y, double z);
    void reset();

private:
    bool inJolt_ = false;
    int jolts_ = 0;
    double lastJoltMs_ = 0, lastShakeMs_ = 0, lastMs_ = 0;
    bool shaken_ = false, started_ = false;
};

}  // namespace eng
