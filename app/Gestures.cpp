#include "app/Gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/Selector.h"
#include "engine/Api.h"
#include "shell/Layout.h"

namespace bw {

// With three decimals 12.5 is printed as 12.500 and trimmed to 12.5, and 40.000 loses its zeros
// and then its point. A value such as -0.0004 rounds to -0.000, trims to -0 and is written as 0.
std::string scriptNumber(double v, int decimals) {
    char b[48];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    std::string s = b;
    // Zeros are trimmed only behind a decimal point; with no decimals asked for, 100 must keep its
    // zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

namespace {
// Empty while nothing is being traced. The flag is true for a command that repeats an action and
// false for a comment.
std::function<void(const std::string&, bool)> g_trace;

const std::pair<const char*, eng::Pose> kPoseNames[] = {
    {"normal", eng::Pose::Normal}, {"upside-down", eng::Pose::UpsideDown}, {"face-down", eng::Pose::FaceDown}};

const char* poseName(eng::Pose p) {
    for (const auto& [name, pose] : kPoseNames)
        if (pose == p) return name;
    return nullptr;
}

std::string num(double v) { return scriptNumber(v); }

// Touches with another id than 0 are not the player's and leave no trace.
void trace(const std::string& line, int id = 0) {
    if (g_trace && id == 0) g_trace(line, true);
}

// The finger's place and the trace line are set before the engine gets the touch, so whatever the
// touch sets off comes after both. A phase other than Began or Moved counts as a lift.
void send(eng::TouchEvent::Phase phase, double x, double y, int id) {
    placeFinger(id, {phase == eng::TouchEvent::Began || phase == eng::TouchEvent::Moved, x, y});
    const char* cmd = phase == eng::TouchEvent::Began ? "down" : phase == eng::TouchEvent::Moved ? "move" : "up";
    trace(std::string(cmd) + " " + num(x) + " " + num(y), id);
    eng::engine().touch(phase, x, y, id);
}

// One action, then one frame.
Steps once(std::function<void()> act) {
    return [act = std::move(act)] {
        act();
        return Tick::Last;
    };
}
}  // namespace

void setGestureTrace(std::function<void(const std::string&, bool)> sink) { g_trace = std::move(sink); }


int framesFor(double ms) {
    // Not NaN, and no cast past what an int holds: a caller's day-long wait is a day, not undefined.
    if (!(ms > 0)) return 0;
    // The cap is applied while the value is still a double, before the cast. 100 ms gives 6; 5 ms
    // rounds to 0 and the next line raises it to 1, so a positive time never vanishes.
    const double frames = std::min(std::round(ms * 60.0 / 1000.0), 1e9);
    return std::max(1, static_cast<int>(frames));
}

std::optional<eng::Pose> poseNamed(const std::string& name) {
    for (const auto& [n, pose] : kPoseNames)
        if (name == n) return pose;
    return std::nullopt;
}

namespace {
bool g_gameTime = false;
}  // namespace

double gestureClock() { return g_gameTime ? eng::now() : eng::engine().clockMs(); }
GameTimeGestures::GameTimeGestures() : before(g_gameTime) { g_gameTime = true; }
GameTimeGestures::~GameTimeGestures() { g_gameTime = before; }

void runFrames(int n) {
    auto& e = eng::engine();
    // In a window (a script played in real time) each frame takes the display's time, as a player's does.
    for (int i = 0; i < n && !e.quitRequested(); ++i)
        if (e.headless())
            e.turn();  // a displayed frame: a replay watched faster runs several
        else
            e.windowFrame();
}

void playNow(Steps steps) {
    // Calling an empty std::function throws, so no steps simply means nothing to play.
    if (!steps) return;
    for (;;) {
        // Done returns without a frame, Last runs its frame and returns, and Again runs a frame
        // and asks for the next step.
        Tick t = steps();
        if (t == Tick::Done) return;
        runFrames(1);
        if (t == Tick::Last || eng::engine().quitRequested()) return;
    }
}

namespace gesture {

Steps wait(double ms) {
    // Whole frames of game time: headless exactly framesFor(ms) frames; in a window the same time by
    // the clock, whatever the display's rate.
    const int n = framesFor(ms);
    // The end is fixed when the wait is built, not at its first step, so build it just before it
    // is played; time spent in between counts as waited.
    const double frame = 1000.0 / 60, end = gestureClock() + n * frame;
    return [n, frame, end] {
        if (n <= 0) return Tick::Done;
        // Asks whether the frame about to run will reach the end. For six frames the first five
        // calls answer Again and the sixth Last. The small tolerance absorbs rounding in the
        // clock, which could otherwise add a frame.
        return gestureClock() + frame >= end - 1e-6 ? Tick::Last : Tick::Again;
    };
}

// The touch id is read when the gesture is built and kept, so the press and the lift of one
// gesture belong to the same finger whoever is playing when they run.
Steps down(double x, double y) { return once([x, y, id = gestureTouchId()] { send(eng::TouchEvent::Began, x, y, id); }); }
Steps move(double x, double y) { return once([x, y, id = gestureTouchId()] { send(eng::TouchEvent::Moved, x, y, id); }); }
Steps up(double x, double y) { return once([x, y, id = gestureTouchId()] { send(eng::TouchEvent::Ended, x, y, id); }); }
Steps tap(double x, double y) { return then(down(x, y), up(x, y)); }

Steps then(Steps first, Steps second) {
    // Held through a shared pointer because a std::function may be copied; the copies then share
    // one position in the pair.
    struct State {
        Steps a, b;
        bool onSecond = false;
    };
    auto st = std::make_shared<State>(State{std::move(first), std::move(second)});
    return [st]() -> Tick {
        if (!st->onSecond) {
            // An empty or finished first part costs no frame: control falls through and the second
            // part starts in this same call.
            Tick t = st->a ? st->a() : Tick::Done;
            if (t == Tick::Again) return Tick::Again;
            st->onSecond = true;
            if (t == Tick::Last) return Tick::Again;  // the frame after the first, then the second
        }
        return st->b ? st->b() : Tick::Done;
    };
}

namespace {
// What a held finger does in one frame: moves to where it is now, stays still, or lifts.
enum class Finger { Moved, Still, Lift };

// One finger over the frames of `ms`: down in the first frame (k = 0), one frame each for k = 1..n,
// and up in the frame after (k = n + 1), or earlier where `place` says Lift. `place(k, n, at)` sets where
// the finger is in frame k; a Lift at k = 0 is no touch at all and takes no frame.
Steps finger(double ms, std::function<Finger(int k, int n, eng::Point& at)> place) {
    struct State {
        int k = -1;
        eng::Point at;
    };
    auto st = std::make_shared<State>();
    const int n = std::max(1, framesFor(ms)), id = gestureTouchId();
    return [st, n, id, place = std::move(place)]() -> Tick {
        const int k = ++st->k;
        const Finger f = place(k, n, st->at);
        if (k == 0) {
            if (f == Finger::Lift) return Tick::Done;
            send(eng::TouchEvent::Began, st->at.x, st->at.y, id);
            return Tick::Again;
        }
        if (f == Finger::Lift || k > n) {
            send(eng::TouchEvent::Ended, st->at.x, st->at.y, id);
            return Tick::Last;
        }
        if (f == Finger::Moved) send(eng::TouchEvent::Moved, st->at.x, st->at.y, id);
        return Tick::Again;
    };
}
}  // namespace

Steps drag(double x1, double y1, double x2, double y2, double ms) {
    return finger(ms, [=](int k, int n, eng::Point& at) {
        if (k > n) {
            at = {x2, y2};
            return Finger::Lift;
        }
        const double t = static_cast<double>(k) / n;
        at = {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t};
        return Finger::Moved;
    });
}

Steps rub(std::weak_ptr<const eng::DisplayObject> target, double ms, double stroke) {
    auto centre = std::make_shared<eng::Point>();  // where the object was last seen
    return finger(ms, [=](int k, int n, eng::Point& at) {
        auto t = target.lock();
        auto seen = t ? seenNow(*t) : std::nullopt;
        if (seen) *centre = {seen->x, seen->y};
        at = *centre;
        if (k == 0) return seen ? Finger::Moved : Finger::Lift;
        if (k > n || !seen) return Finger::Lift;
        at.x += (k - 1) % 2 == 0 ? stroke : -stroke;
        return Finger::Moved;
    });
}

eng::Point avoidStart() { return {keepAwayStart().x, keepAwayStart().y}; }

Steps avoid(std::weak_ptr<const eng::DisplayObject> target, double distance, double ms, std::function<bool()> stop) {
    return finger(ms, [=](int k, int n, eng::Point& at) {
        if (k == 0) {
            at = avoidStart();
            return Finger::Moved;
        }
        auto t = target.lock();
        auto seen = t ? seenNow(*t) : std::nullopt;
        if (k > n || !seen || (stop && stop())) return Finger::Lift;
        if (std::hypot(seen->x - at.x, seen->y - at.y) >= distance) return Finger::Still;
        const auto corners = keepAwayCorners();
        bw::Finger best = corners[0];
        for (const auto& c : corners)
            if (std::hypot(c.x - seen->x, c.y - seen->y) > std::hypot(best.x - seen->x, best.y - seen->y)) best = c;
        at = {best.x, best.y};
        return Finger::Moved;
    });
}

Steps shake() {
    return once([] {
        trace("shake");
        eng::engine().shake();
    });
}

Steps pose(eng::Pose p, double gx, double gy, double gz) {
    return once([=] {
        const char* named = poseName(p);
        trace(named ? std::string("pose ") + named : "gravity " + num(gx) + " " + num(gy) + " " + num(gz));
        eng::engine().setPose(p, gx, gy, gz);
    });
}

Steps type(const std::string& text) {
    return once([text] {
        trace("type " + text);
        eng::engine().typeText(text);
    });
}

Steps key(const std::string& name) {
    return once([name] {
        trace("key " + name);
        eng::engine().pressKey(name);
    });
}

void note(const std::string& line) {
    // Lines of a script played with another touch id, such as a demonstration's, stay out of the
    // trace along with their touches.
    if (g_trace && gestureTouchId() == 0) g_trace(line, false);
}

}  // namespace gesture
}  // namespace bw
