#pragma once
// What a player does with the device, frame by frame: each gesture is a list of steps, and after each
// step one frame passes. The same steps are played at once by the script runner and the test driver
// (a step, a frame, a step, ...) and over real frames by a demonstration, so a touch lands in the same
// frame whoever plays it. A gesture only touches and moves the device; it never reads game state.
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "shell/Fingers.h"

namespace bw {

// Again: a frame passes and the step runs once more. Last: a frame passes and the gesture is over.
// Done: the gesture is over with no further frame.
enum class Tick { Again, Last, Done };
using Steps = std::function<Tick()>;

// Where the player's gestures (touch id 0) go as the script commands that repeat them exactly, one a
// line ("down X Y", "shake", ...; each stands for its action and the one frame after it), and each
// script line as it starts, as a comment. The whole-run recording is written from it.
// A number as the script commands write it: at most `decimals` places, no trailing zeros, never "-0".
std::string scriptNumber(double v, int decimals = 3);

void setGestureTrace(std::function<void(const std::string& line, bool action)> sink);

namespace gesture {
Steps wait(double ms);
Steps down(double x, double y);
Steps move(double x, double y);
Steps up(double x, double y);
Steps tap(double x, double y);
Steps drag(double x1, double y1, double x2, double y2, double ms);
// A finger that goes down on the object's centre and, one move a frame for `ms`, stays on its
// centre as it moves, `stroke` units to alternate sides; it lifts where it is when the time is up
// or when the object has gone.
Steps rub(std::weak_ptr<const eng::DisplayObject> target, double ms, double stroke = 1);
// A finger held down (first at the left edge, halfway down) that keeps away from the object: when the
// object comes within `distance`, the finger moves to the visible corner farthest from it. It lifts
// when `ms` is over, when the object has gone or when `stop` says so.
Steps avoid(std::weak_ptr<const eng::DisplayObject> target, double distance, double ms, std::function<bool()> stop);
Steps shake();
Steps type(const std::string& text);
Steps key(const std::string& name);
Steps pose(eng::Pose p, double gx = 0, double gy = 0, double gz = 0);
// A comment for the trace (the script line a gesture comes from).
void note(const std::string& line);
// Runs both, one after the other.
Steps then(Steps first, Steps second);
}  // namespace gesture

// The clock a gesture's waits and a script's deadlines run by: the device's, which goes on while the
// game is in the background (the game's own clock holds there).
double gestureClock();

// Plays the steps now: each step, then one frame (the script runner and the test driver).
void playNow(Steps steps);
// Runs n frames (fewer if the game is quitting).
void runFrames(int n);
int framesFor(double ms);

}  // namespace bw
