#include "toolkit/GhostFinger.h"

#include <algorithm>
#include <cmath>

#include "shell/Layout.h"

namespace bw {

namespace {
constexpr double kW = 46, kH = 60;                  // the picture's size
constexpr double kTipX = 0.32, kTipY = 0.06;        // where its tip is, as a fraction of it
constexpr double kFollow = 24;                      // a held finger this close is followed, farther glided to
constexpr double kNewGoal = 30;                     // a goal that jumps this far starts a new glide
constexpr double kArrived = 12;                     // a tip this close to its goal is on it
constexpr double kRubStroke = 14;                   // a rub is drawn at least this far to either side
constexpr double kRubMs = 320;                      // one stroke there and back
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kFlickPerFrame = 60;              // units a frame, where a question needs the speed

double distance(eng::Point a, eng::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
double approach(double v, double target, double rate) { return v + (target - v) * rate; }
// Following the lesson: long enough for a person to follow, about 2 ms a unit, from a quarter to half a
// second, eased in and out (its peak under 20 units a frame). A held finger's slide: 1 ms a unit, eased
// (under 30). A flick, where the question needs the speed: an even 60 units a frame, two frames at the
// least, still drawn along its path.
double glideMs(double units, GhostFinger::Speed speed) {
    switch (speed) {
        case GhostFinger::Speed::Flick: return std::max(2 * kFrameMs, units / kFlickPerFrame * kFrameMs);
        case GhostFinger::Speed::Slide: return std::max(6 * kFrameMs, units);
        case GhostFinger::Speed::Follow: break;
    }
    return std::clamp(units * 2.0, 250.0, 500.0);
}
}  // namespace

GhostFinger::GhostFinger(eng::Group* layer) : layer_(layer) {
    picture_ = eng::newImage(layer, "GhostFinger.png", kW, kH);
    picture_->name = "demoFinger";
    picture_->anchorX = kTipX;  // the fingertip is where the touch is
    picture_->anchorY = kTipY;
    picture_->isVisible = false;
}

void GhostFinger::aim(eng::Point goal, bool fast) {
    aimed_ = true;
    aimFast_ = fast;
    aim_ = goal;
}

// A goal that moves on (a bouncing box) is a few units on from where the tip stood a frame ago.
GhostFinger::~GhostFinger() { picture_->removeSelf(); }

bool GhostFinger::arrived(eng::Point goal) const { return started_ && !gliding_ && distance(pos_, goal) <= kArrived; }

void GhostFinger::rest() { resting_ = true; }

bool GhostFinger::shown() const { return picture_->isVisible; }

eng::Bounds GhostFinger::box() const {
    eng::Bounds b;
    if (!shown()) return b;
    // The picture about its tip, turned as it is drawn.
    const double left = kW * kTipX, right = kW - left, up = kH * kTipY, down = kH - up;
    double x0 = mirrored_ ? -right : -left, x1 = mirrored_ ? left : right;
    double y0 = -up, y1 = down;
    if (turnedDown_) {
        std::swap(x0, x1);
        x0 = -x0;
        x1 = -x1;
        std::swap(y0, y1);
        y0 = -y0;
        y1 = -y1;
    }
    b.add(pos_.x + x0, pos_.y + y0);
    b.add(pos_.x + x1, pos_.y + y1);
    return b;
}

void GhostFinger::glideTowards(eng::Point goal, Speed speed) {
    if (!gliding_ && distance(pos_, glideGoal_) < 0.5 && distance(goal, glideGoal_) <= kArrived) {
        pos_ = glideGoal_ = goal;  // on a goal that moves a little: it stays on it
        return;
    }
    if (!gliding_ || distance(goal, glideGoal_) > kNewGoal) {
        if (distance(pos_, goal) < 0.5) {
            pos_ = goal;
            gliding_ = false;
            return;
        }
        gliding_ = true;
        from_ = pos_;
        glideStart_ = eng::now();
        glideMs_ = glideMs(distance(pos_, goal), speed);
        glideSpeed_ = speed;
    }
    glideGoal_ = goal;  // a goal that moves a little is followed by the same glide
    const double t = std::clamp((eng::now() - glideStart_ + kFrameMs) / glideMs_, 0.0, 1.0);
    const double e = glideSpeed_ == Speed::Flick ? t : eng::ease::inOutSine(t);
    pos_ = {from_.x + (goal.x - from_.x) * e, from_.y + (goal.y - from_.y) * e};
    if (t >= 1) gliding_ = false;
}

void GhostFinger::ripple(eng::Point at) {
    auto ring = eng::newCircle(layer_, at.x, at.y, 12);
    ring->name = "demoRipple";
    ring->fill = {1, 1, 1, 0};
    ring->strokeWidth = 3;
    ring->stroke = {1, 1, 1, 1};
    ring->alpha = 0.85;
    eng::tweenTo(ring, {.xScale = 2.4, .yScale = 2.4, .alpha = 0.0, .time = 420,
                        .onComplete = [weak = std::weak_ptr<eng::Circle>(ring)] {
                            if (auto r = weak.lock()) r->removeSelf();
                        }});
}

void GhostFinger::frame(const Finger& real, double rubStroke) {
    const eng::Point at{real.x, real.y};
    if (!started_ && (aimed_ || real.down)) {
        // It comes in from the nearer side, a little below its first touch, inside the screen (and clear
        // of a caption at the bottom).
        const auto& l = layout();
        eng::Point goal = aimed_ ? aim_ : at;
        const bool left = goal.x < (l.minVisibleX + l.maxVisibleX) / 2;
        pos_ = {std::clamp(goal.x + (left ? -70 : 70), l.minVisibleX + 20, l.maxVisibleX - 40),
                std::clamp(goal.y + 30, l.minVisibleY + 10, l.maxVisibleY - 70)};
        started_ = true;
        if (real.down) pos_ = at;
    }
    if (!started_) return;

    if (real.down) {
        if (!wasDown_) {
            pos_ = at;  // the press went down where the glide arrived
            gliding_ = false;
            ripple(at);
            rubPhase_ = 0;
        } else if (rubStroke > 0) {
            // The rub's own finger swaps sides every frame; its middle is where the stroke is drawn about.
            const eng::Point middle = wasDown_ ? eng::Point{(at.x + lastReal_.x) / 2, (at.y + lastReal_.y) / 2} : at;
            rubPhase_ += kFrameMs / kRubMs;
            pos_ = {middle.x + std::max(rubStroke, kRubStroke) * std::sin(2 * M_PI * rubPhase_), middle.y};
        } else if (gliding_ || distance(pos_, at) > kFollow) {
            glideTowards(at, Speed::Slide);  // a held finger that must move slides there
        } else {
            pos_ = at;
        }
    } else if (aimed_) {
        glideTowards(aim_, aimFast_ ? Speed::Flick : Speed::Follow);
    } else if (resting_) {
        const auto& l = layout();
        const double mid = (l.minVisibleX + l.maxVisibleX) / 2;
        const eng::Point aside{pos_.x < mid ? l.minVisibleX + 26 : l.maxVisibleX - 40,
                               std::clamp(pos_.y, l.minVisibleY + 80, l.maxVisibleY - 70)};
        glideTowards(aside, Speed::Follow);
    } else if (gliding_) {
        glideTowards(glideGoal_, glideSpeed_);
    }
    wasDown_ = real.down;
    lastReal_ = at;

    picture_->isVisible = true;
    picture_->x = pos_.x;
    picture_->y = pos_.y;
    scale_ = approach(scale_, real.down ? 0.84 : 1.0, 0.45);  // the dip of a press
    alpha_ = approach(alpha_, real.down ? 1.0 : resting_ ? 0.35 : 0.8, 0.2);
    picture_->alpha = alpha_;
    turnAtEdges();
    aimed_ = resting_ = false;
}

// Pointing up from below is the picture's own way; near the bottom edge it points down from above,
// and near a side it faces the other way, so the tip and what it touches are in view.
void GhostFinger::turnAtEdges() {
    const auto& l = layout();
    const double down = kH * (1 - kTipY), right = kW * (1 - kTipX);
    if (!turnedDown_ && pos_.y + down > l.maxVisibleY - 2) turnedDown_ = true;
    if (turnedDown_ && pos_.y + down + 14 < l.maxVisibleY) turnedDown_ = false;
    // Turned down, the picture reaches to the left of the tip; upright, to its right.
    const bool nearEdge = turnedDown_ ? pos_.x - right < l.minVisibleX + 2 : pos_.x + right > l.maxVisibleX - 2;
    const bool clear = turnedDown_ ? pos_.x - right > l.minVisibleX + 14 : pos_.x + right < l.maxVisibleX - 14;
    if (nearEdge) mirrored_ = true;
    if (clear) mirrored_ = false;
    picture_->rotation = turnedDown_ ? 180 : 0;
    picture_->xScale = scale_ * (mirrored_ ? -1 : 1);
    picture_->yScale = scale_;
}

}  // namespace bw
