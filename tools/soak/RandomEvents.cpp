/*
 * Builds each command from a seeded generator and the state of the game at that moment. An open
 * alert is considered first, then a finger held down, then a weighted draw over all the other
 * inputs; points come either from the objects drawn now or from anywhere on the screen. The finger
 * and suspend flags carry over between calls, so a command should be run before the next is asked
 * for. Since every choice draws from the same generator, adding, removing or reordering a draw
 * changes all the later commands of a seed.
 */
#include "RandomEvents.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/Driver.h"
#include "app/Gestures.h"
#include "engine/Api.h"
#include "shell/Layout.h"

namespace soak {

// Commands are run from their text, so the number as written here is the one the game gets, both
// in the case and in its replay.
std::string num(double v) { return bw::scriptNumber(v, 2); }

namespace {

// The drawn pictures and texts a finger could reach: visible, centre on the screen.
std::vector<bw::SeenObject> controls() {
    std::vector<bw::SeenObject> out;
    for (auto& s : bw::Driver().seen())
        if (s.alpha > 0.01 && s.x >= bw::layout().minVisibleX && s.x <= bw::layout().maxVisibleX && s.y >= bw::layout().minVisibleY &&
            s.y <= bw::layout().maxVisibleY)
            out.push_back(s);
    return out;
}

// Image names go into commands unquoted: a space would split the name and a # would start a note.
// The cast is needed because isspace is undefined for negative char values.
bool scriptSafe(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '#') return false;
    return true;
}

std::string point(const char* command, double x, double y) { return std::string(command) + " " + num(x) + " " + num(y); }

}  // namespace

// x is drawn before y here and in onControl, as braced initialisers are evaluated from left to
// right.
RandomEvents::Point RandomEvents::anywhere() {
    double x0 = bw::layout().minVisibleX, x1 = bw::layout().maxVisibleX, y0 = bw::layout().minVisibleY, y1 = bw::layout().maxVisibleY;
    if (rng_.chance(0.005)) {
        // Far outside anything drawn, up to the farthest point a script may name.
        static const double far[] = {-100000, -5000, 5000, 100000};
        return {rng_.pick(far), rng_.pick(far)};
    }
    // Up to 40 units past each visible edge, to try touches that just miss the screen.
    if (rng_.chance(0.08)) return {rng_.real(x0 - 40, x1 + 40), rng_.real(y0 - 40, y1 + 40)};
    return {rng_.real(x0, x1), rng_.real(y0, y1)};
}

RandomEvents::Point RandomEvents::onControl() {
    auto list = controls();
    // Also keeps below() from being called with 0, which would divide by zero.
    if (list.empty()) return anywhere();
    const auto& o = list[static_cast<size_t>(rng_.below(static_cast<int>(list.size())))];
    double roll = rng_.real(0, 1);
    if (roll < 0.6) return {o.x, o.y};
    // The size may carry a sign; only its extent matters here.
    double hw = std::fabs(o.w) / 2, hh = std::fabs(o.h) / 2;
    if (roll < 0.9) return {o.x + rng_.real(-hw, hw), o.y + rng_.real(-hh, hh)};
    // Just on or past its edge.
    double sx = rng_.chance(0.5) ? 1 : -1, sy = rng_.chance(0.5) ? 1 : -1;
    // Near one of the four corners, from 2 units inside to 4 outside on both axes: for x 200 and
    // width 100 on the right side, x falls between 248 and 254.
    return {o.x + sx * (hw + rng_.real(-2, 4)), o.y + sy * (hh + rng_.real(-2, 4))};
}

// Of the rolls, 70% move, 27% lift and 3% press again. Only the lift clears fingerDown_, so next()
// keeps coming back here until then.
std::string RandomEvents::touchPhase() {
    // A finger that is down moves, lifts, or (rarely) comes down again without lifting.
    double roll = rng_.real(0, 1);
    if (roll < 0.7) {
        Point p = rng_.chance(0.3) ? onControl() : anywhere();
        return point("move", p.x, p.y);
    }
    if (roll < 0.97) {
        fingerDown_ = false;
        Point p = rng_.chance(0.5) ? onControl() : anywhere();
        return point("up", p.x, p.y);
    }
    Point p = onControl();
    return point("down", p.x, p.y);
}

std::string RandomEvents::text() {
    // Plain answers, number-like words, text outside ASCII, blanks, and characters that parsers or
    // format strings treat specially.
    static const char* words[] = {"yes",   "no",     "hello", "brain", "warp", "dog",    "cat",   "egg",
                                  "0",     "1",      "12",    "-1",    "99999", "3.5",   "NaN",   "inf",
                                  "ñandú", "日本語", "😀👍",  "a b c", "  ",    "\"q\"", "%s%n", "'; --"};
    if (rng_.chance(0.01)) {
        // Long text, well past any sensible answer.
        std::string s;
        int n = rng_.between(100, 400);
        for (int i = 0; i < n; ++i) s += static_cast<char>('a' + rng_.below(26));
        return s;
    }
    if (rng_.chance(0.4)) {
        std::string s;
        int n = rng_.between(1, 12);
        for (int i = 0; i < n; ++i) s += static_cast<char>('a' + rng_.below(26));
        return s;
    }
    return rng_.pick(words);
}

std::string RandomEvents::keyName() {
    // Return and BackSpace stand twice to double their weight: each comes up in 2 of 5 common
    // picks, about 26% of all keys.
    static const char* common[] = {"Return", "Return", "BackSpace", "BackSpace", "Escape"};
    static const char* rare[] = {"Space", "Tab", "Left", "Right", "Up", "Down", "Delete", "Home", "F11", "AC_Back"};
    double roll = rng_.real(0, 1);
    if (roll < 0.65) return rng_.pick(common);
    if (roll < 0.9) return std::string(1, static_cast<char>('a' + rng_.below(26)));
    return rng_.pick(rare);
}

std::string RandomEvents::gravity() {
    // Half the time an axis is at rest or at one full unit, as for a device held square; otherwise
    // it is mostly a value within 3, and rarely an extreme one.
    auto component = [&]() -> double {
        double roll = rng_.real(0, 1);
        if (roll < 0.5) return rng_.pick<double>({-1.0, 0.0, 0.0, 1.0});
        if (roll < 0.95) return rng_.real(-3, 3);
        return rng_.pick<double>({-50.0, 50.0, 1e-9, -1e-9});
    };
    // Separate declarators run in order, so x, y and z take their draws in that order with any
    // compiler.
    double x = component(), y = component(), z = component();
    return "gravity " + num(x) + " " + num(y) + " " + num(z);
}

std::string RandomEvents::next() {
    auto& e = eng::engine();
    if (e.alerts.open() && rng_.chance(0.5)) {
        // Buttons are numbered from 1 in the command. An alert without buttons falls through to
        // the other input.
        int n = static_cast<int>(e.alerts.current()->buttons.size());
        if (n > 0) return "alert " + std::to_string(rng_.between(1, n));
    }
    // One time in five the finger stays down while some other input comes in between.
    if (fingerDown_ && rng_.chance(0.8)) return touchPhase();

    // Each in(width) takes its share of the 1000 off the roll, and the first to bring it below 0
    // wins: 400 becomes 110, then 20, then -50, which is a drag. Shares are thus per thousand, and
    // rolls from 872 up reach the last wait.
    int roll = rng_.below(1000);
    auto in = [&](int width) {
        roll -= width;
        return roll < 0;
    };
    if (in(290)) {
        Point p = onControl();
        return point("tap", p.x, p.y);
    }
    if (in(90)) {
        Point p = anywhere();
        return point("tap", p.x, p.y);
    }
    if (in(70)) {
        Point a = rng_.chance(0.6) ? onControl() : anywhere();
        Point b = rng_.chance(0.4) ? onControl() : anywhere();
        // One drag in ten takes no time at all.
        return "drag " + num(a.x) + " " + num(a.y) + " " + num(b.x) + " " + num(b.y) + " " +
               num(rng_.chance(0.1) ? 0 : rng_.real(16, 1200));
    }
    if (in(45)) {
        fingerDown_ = true;
        Point p = rng_.chance(0.7) ? onControl() : anywhere();
        return point("down", p.x, p.y);
    }
    if (in(15)) {
        // A move or a lift with no finger down.
        Point p = anywhere();
        return point(rng_.chance(0.5) ? "move" : "up", p.x, p.y);
    }
    if (in(120)) return "wait " + num(rng_.chance(0.2) ? 0 : rng_.real(16, 500));
    if (in(35)) return "wait " + num(rng_.real(500, 5000));
    if (in(4)) return "wait " + num(rng_.real(5000, 20000));
    if (in(25)) return "shake";
    if (in(25)) {
        static const char* poses[] = {"normal", "normal", "upside-down", "face-down"};
        return std::string("pose ") + rng_.pick(poses);
    }
    if (in(20)) return gravity();
    if (in(30)) return "type " + text();
    if (in(35)) return "key " + keyName();
    if (in(15)) {
        // Mostly a suspend followed later by its resume; now and then one twice.
        bool resume = suspended_ ? rng_.chance(0.9) : rng_.chance(0.1);
        // Holds what was last sent: after a suspend, nine in ten of these commands resume and the
        // tenth suspends again.
        suspended_ = !resume;
        return resume ? "resume" : "suspend";
    }
    if (in(50)) {
        std::vector<bw::SeenObject> images;
        for (auto& s : controls())
            if (!s.isText && scriptSafe(s.image)) images.push_back(s);
        if (!images.empty()) {
            const auto& o = images[static_cast<size_t>(rng_.below(static_cast<int>(images.size())))];
            int kind = rng_.below(5);
            if (kind < 3) return "tapon " + o.image;
            if (kind == 3) return "tapany " + o.image;
            return "rub " + o.image + " " + num(rng_.real(50, 1500));
        }
    }
    // Four names in turn, so the fifth shot is soak-0 again and a long case does not pile up
    // pictures.
    if (in(3)) return "shot soak-" + std::to_string(shots_++ % 4);
    return "wait 16.67";
}

}  // namespace soak
