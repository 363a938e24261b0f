#pragma once
// Random input for the soak: one automation-script command at a time, chosen from what is on the
// screen now (taps on the drawn controls and beside them, drags, touches in phases, shakes, poses,
// gravity, typing, keys, suspend and resume, answers to open alerts, screenshots). Each command is
// run through the script runner, so the commands of a case are the script that replays it.
#include <cstdint>
#include <string>

#include "Rng.h"

namespace soak {

class RandomEvents {
public:
    explicit RandomEvents(std::uint64_t seed) : rng_(seed) {}
    // The next command for the game as it stands.
    std::string next();

private:
    struct Point {
        double x, y;
    };
    Point anywhere();
    Point onControl();
    std::string touchPhase();
    std::string text();
    std::string keyName();
    std::string gravity();

    Rng rng_;
    bool fingerDown_ = false;
    bool suspended_ = false;
    int shots_ = 0;
};

// A number as scripts write it: at most two decimals, no trailing zeros.
std::string num(double v);

}  // namespace soak
