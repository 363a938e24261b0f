#pragma once
// What a player does with the device, frame by frame: each gesture is a list of steps, and after each
// step one frame passes. The same steps are played at once by the script runner and the test driver
// (a step, a frame, a step, ...) and over real frames by a demonstration, so a touch lands in the same
// frame whoever plays it. A gesture only touches and moves the device; it never reads game state.
#include <functional>
#include <memory>
#include <optional>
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

// The gestures a script line or a test makes, each with its parameters and the arguments it passes on:
// gesture::NAME(...) gives its steps, and the test driver's Driver::NAME(...) (app/Driver.h) plays them
// now. One list, so the two vocabularies cannot drift apart.
#define BW_GESTURES(G)                                                                     \
    G(down, (double x, double y), (x, y))                                                  \
    G(move, (double x, double y), (x, y))                                                  \
    G(up, (double x, double y), (x, y))                                                    \
    G(tap, (double x, double y), (x, y))                                                   \
    /* one move a frame in a straight line, reaching (x2, y2) after `ms`, and up there */ \
    G(drag, (double x1, double y1, double x2, double y2, double ms), (x1, y1, x2, y2, ms)) \
    G(shake, (), ())                                                                       \
    G(type, (const std::string& text), (text))                                             \
    G(key, (const std::string& name), (name))                                              \
    /* from now on a reading every frame: the pose's, or (gx, gy, gz) for Pose::Custom */  \
    G(pose, (eng::Pose p, double gx = 0, double gy = 0, double gz = 0), (p, gx, gy, gz))

namespace gesture {
#define BW_GESTURE_STEPS(name, params, args) Steps name params;
BW_GESTURES(BW_GESTURE_STEPS)
#undef BW_GESTURE_STEPS
Steps wait(double ms);
// A finger that goes down on the object's centre and, one move a frame for `ms`, stays on its
// centre as it moves, `stroke` units to alternate sides; it lifts where it is when the time is up
// or when the object has gone.
Steps rub(std::weak_ptr<const eng::DisplayObject> target, double ms, double stroke = 1);
// A finger held down (first at the left edge, halfway down) that keeps away from the object: when the
// object comes within `distance`, the finger moves to the visible corner farthest from it. It lifts
// when `ms` is over, when the object has gone or when `stop` says so.
Steps avoid(std::weak_ptr<const eng::DisplayObject> target, double distance, double ms, std::function<bool()> stop);
// Where `avoid` first puts its finger down.
eng::Point avoidStart();
// A comment for the trace (the script line a gesture comes from).
void note(const std::string& line);
// Runs both, one after the other.
Steps then(Steps first, Steps second);
}  // namespace gesture

// The poses by the names the script and the trace give them: normal, upside-down, face-down.
std::optional<eng::Pose> poseNamed(const std::string& name);

// The clock a gesture's waits and a script's deadlines run by: the device's, which goes on while the
// game is in the background (the game's own clock holds there); or, while a GameTimeGestures lives,
// the game's own clock: a script played inside the game (a demonstration) holds with the game.
double gestureClock();
struct GameTimeGestures {
    GameTimeGestures();
    ~GameTimeGestures();
    GameTimeGestures(const GameTimeGestures&) = delete;
    GameTimeGestures& operator=(const GameTimeGestures&) = delete;
    bool before;
};

// Plays the steps now: each step, then one frame (the script runner and the test driver).
void playNow(Steps steps);
// Runs n frames (fewer if the game is quitting).
void runFrames(int n);
int framesFor(double ms);

}  // namespace bw
