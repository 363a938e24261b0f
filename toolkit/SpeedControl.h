#pragma once
// The speed control of what plays by itself (a demonstration; a replay): one square button that
// shows the speed in use ("1x", "0.5x") and, at each touch, goes on to the next of the speeds it was
// given, round. One control, one look, wherever a speed is chosen. It changes no speed itself: it
// tells its owner, who sets it.
#include <functional>
#include <string>
#include <vector>

#include "engine/display/Group.h"
#include "engine/display/DisplayObject.h"

namespace bw {

// "1x", "0.5x", "2x".
std::string speedLabel(double speed);

struct SpeedChoices {
    std::vector<double> speeds;                       // in the order a touch goes through them
    std::function<void(double speed)> chosen;         // a touch chose this one
    std::function<bool(const eng::TouchEvent&)> passes;  // a touch that goes through it (empty: none)
};
// The control at (x, y) in `parent`, showing the first speed; named "speedControl".
eng::GroupPtr speedControl(eng::Group* parent, SpeedChoices choices, double x, double y);

}  // namespace bw
