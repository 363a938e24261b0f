/*
 * Turns touches and device movements into step functions that a caller plays one frame at a time.
 * Building a gesture sends nothing; each call of its steps performs one action and says through
 * Tick whether a frame follows and whether more is to come. Touches pass through send, which
 * places the finger, writes the trace and then tells the engine. Progress lives inside the steps,
 * so a gesture plays once and must be built anew to be repeated.
 */
#include "app/Gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/Selector.h"
#include "engine/Api.h"
#include "shell/Globals.h"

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

double gestureClock() { return eng::engine().clockMs(); }

void runFrames(int n) {
    // The quit request is looked at before each frame, so a frame that asks to quit is the last
    // one run.
    for (int i = 0; i < n && !eng::engine().quitRequested(); ++i) eng::engine().frame();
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

Steps drag(double x1, double y1, double x2, double y2, double ms) {
    // At least one move is made, even for 0 ms, so the finger reaches the end point and the
    // division below never has a zero divisor.
    int n = std::max(1, framesFor(ms));
    auto i = std::make_shared<int>(-1);
    const int id = gestureTouchId();
    return [=]() -> Tick {
        // Step 0 presses, steps 1 to n move and step n + 1 lifts. From x 0 to 90 in 50 ms there
        // are 3 moves, to 30, 60 and 90, then the lift at 90: five frames in all.
        int k = ++*i;
        if (k == 0) {
            send(eng::TouchEvent::Began, x1, y1, id);
        } else if (k <= n) {
            double t = static_cast<double>(k) / n;
            send(eng::TouchEvent::Moved, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, id);
        } else {
            send(eng::TouchEvent::Ended, x2, y2, id);
            return Tick::Last;
        }
        return Tick::Again;
    };
}

Steps rub(std::weak_ptr<const eng::DisplayObject> target, double ms, double stroke) {
    int n = std::max(1, framesFor(ms));
    struct State {
        int i = -1;
        double x = 0, y = 0;
    };
    auto st = std::make_shared<State>();
    const int id = gestureTouchId();
    return [=]() -> Tick {
        auto t = target.lock();
        auto seen = t ? seenNow(*t) : std::nullopt;
        // The last place seen is kept, so the finger still has somewhere to lift when the object
        // has gone.
        if (seen) {
            st->x = seen->x;
            st->y = seen->y;
        }
        int k = ++st->i;
        if (k == 0) {
            // Nothing has been pressed yet, so there is no touch to end and the gesture stops
            // without a frame.
            if (!seen) return Tick::Done;
            send(eng::TouchEvent::Began, st->x, st->y, id);
            return Tick::Again;
        }
        if (k <= n && seen) {
            // Odd steps go to one side and even steps to the other. With a stroke of 1 the finger
            // shifts by 2 units between moves, so the touch moves even over an object that stands
            // still.
            send(eng::TouchEvent::Moved, st->x + ((k - 1) % 2 == 0 ? stroke : -stroke), st->y, id);
            return Tick::Again;
        }
        send(eng::TouchEvent::Ended, st->x, st->y, id);
        return Tick::Last;
    };
}

Steps avoid(std::weak_ptr<const eng::DisplayObject> target, double distance, double ms, std::function<bool()> stop) {
    int n = std::max(1, framesFor(ms));
    struct State {
        int i = -1;
        double x = 0, y = 0;
    };
    auto st = std::make_shared<State>();
    const int id = gestureTouchId();
    return [=]() -> Tick {
        int k = ++st->i;
        if (k == 0) {
            st->x = minVisibleX + 40;
            st->y = (minVisibleY + maxVisibleY) / 2;
            send(eng::TouchEvent::Began, st->x, st->y, id);
            return Tick::Again;
        }
        auto t = target.lock();
        auto seen = t ? seenNow(*t) : std::nullopt;
        // The order matters: an object that has gone must end the gesture before its position is
        // read below. Each of these endings lifts the finger, so no touch is left down.
        if (k > n || !seen || (stop && stop())) {
            send(eng::TouchEvent::Ended, st->x, st->y, id);
            return Tick::Last;
        }
        if (std::hypot(seen->x - st->x, seen->y - st->y) < distance) {
            // The corners, clear of the prompt at the top.
            const std::vector<eng::Point> corners = {{minVisibleX + 40, minVisibleY + 70},
                                                     {maxVisibleX - 40, minVisibleY + 70},
                                                     {minVisibleX + 40, maxVisibleY - 30},
                                                     {maxVisibleX - 40, maxVisibleY - 30}};
            eng::Point best = corners[0];
            // The comparison is strict, so of two equally distant corners the earlier in the list
            // wins and the choice is the same on each run.
            for (const auto& c : corners)
                if (std::hypot(c.x - seen->x, c.y - seen->y) > std::hypot(best.x - seen->x, best.y - seen->y)) best = c;
            st->x = best.x;
            st->y = best.y;
            send(eng::TouchEvent::Moved, st->x, st->y, id);
            return Tick::Again;
        }
        return Tick::Again;  // a frame with the finger held still
    };
}

Steps shake() {
    return once([] {
        trace("shake");
        eng::engine().shake();
    });
}

Steps pose(eng::Pose p, double gx, double gy, double gz) {
    return once([=] {
        // The three named poses are traced by name alone; the gravity numbers are written only for
        // a custom pose, which needs them to be repeated.
        trace(p == eng::Pose::Normal       ? "pose normal"
              : p == eng::Pose::UpsideDown ? "pose upside-down"
              : p == eng::Pose::FaceDown   ? "pose face-down"
                                           : "gravity " + num(gx) + " " + num(gy) + " " + num(gz));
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
