#include "scenes/DemoLesson.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "shell/Fingers.h"
#include "toolkit/Hud.h"

namespace bw {

namespace {
constexpr double kShakeShownMs = 900;
constexpr double kGoAheadMs = 600;   // the end of a wait, when the finger may go to the press after it
constexpr double kKeyShownMs = 600;  // a key is shown this long before it is pressed
constexpr double kRecentMs = 1500;  // a press lately made keeps the caption clear of it this long
constexpr double kTouchHalf = 14;   // the least half-size of what a press touches
constexpr double kRubDrawn = 14;    // a rub's strokes are drawn this far to either side
constexpr double kHeldReach = 50;   // a held finger may move: the caption keeps this much clearer

eng::Bounds around(double x, double y, double hw, double hh) {
    eng::Bounds b;
    b.add(x - hw, y - hh);
    b.add(x + hw, y + hh);
    return b;
}

eng::Bounds goalOf(const Ahead& a) {
    return around(a.x, a.y, std::max(a.w / 2, kTouchHalf), std::max(a.h / 2, kTouchHalf));
}

// The box an object covers on the screen, from its corners as drawn.
eng::Bounds screenBox(const eng::DisplayObject& o) {
    eng::Bounds b;
    if (!o.shownOnStage()) return b;
    const eng::Affine t = o.worldTransform();
    const double w = o.width(), h = o.height();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
        auto p = t.apply(x, y);
        b.add(p.x, p.y);
    }
    return b;
}

// The picture of the device's motion now, if it moves.
std::string_view motionPicture(double shakeShownUntil) {
    auto pose = eng::engine().pose();
    if (pose == eng::Pose::UpsideDown) return "MotionUpsideDown.png";
    if (pose == eng::Pose::FaceDown) return "MotionFaceDown.png";
    if (eng::now() < shakeShownUntil) return "MotionShake.png";
    return {};
}
}  // namespace

DemoLesson::DemoLesson(eng::Group* layer, const std::string& script) : captions_(script), script_(script) {
    plate_ = std::make_unique<CaptionPlate>(layer);
    finger_ = std::make_unique<GhostFinger>(layer);
}

// The key of a `key` line as its cap shows it.
std::string DemoLesson::keyName(int line) const {
    std::istringstream in(script_);
    std::string raw;
    for (int i = 0; i <= line && std::getline(in, raw); ++i) {}
    std::istringstream words(raw);
    std::string command, name;
    words >> command >> name;
    return name;
}

void DemoLesson::follow(ScriptPlay& run) {
    run_ = &run;
    Pace pace;
    pace.hold = [this](const Ahead& a) { return hold(a); };
    pace.soon = [this](const Ahead& a) { soon(a); };
    pace.letterMs = kLetterMs;
    run.setPace(std::move(pace));
}

void DemoLesson::keepClearOf(std::weak_ptr<const eng::DisplayObject> control) { controls_.push_back(std::move(control)); }

bool DemoLesson::hold(const Ahead& a) {
    const Caption* c = captions_.at(a.line);
    const bool fast = c && c->fast;
    if (!pending_) {  // asked for the first time: the next press or shake of its caption
        pending_ = true;
        if (c != counted_) {
            counted_ = c;
            count_ = 0;
        }
        ++count_;
    }
    const double now = eng::now();
    if (a.kind == Ahead::Kind::Key) {  // its key is seen a moment before it is pressed
        if (keyAsked_ < 0) keyAsked_ = now;
        if (now - keyAsked_ < kKeyShownMs) return true;
        keyAsked_ = -1;
        pending_ = false;
        return false;
    }
    if (a.kind == Ahead::Kind::Shake) {
        if (!fast && now - lastShake_ < kShakePaceMs) return true;
        lastShake_ = now;
        shakeShownUntil_ = now + kShakeShownMs;
        pending_ = false;
        return false;
    }
    const eng::Point goal{a.x, a.y};
    finger_->aim(goal, fast);
    aimed_ = true;
    goal_ = goal;
    goalBox_ = goalOf(a);
    if (!fast && now - poseChanged_ < kShakePaceMs) return true;  // the device's turn is seen first
    if (!finger_->arrived(goal)) return true;
    if (!fast && now - lastPress_ < kPaceMs) return true;
    if (plate_->covers(around(a.x, a.y, kTouchHalf, kTouchHalf))) return true;  // it is on its way elsewhere
    lastPress_ = now;
    recent_.emplace_back(now, goalBox_);
    pending_ = false;
    return false;
}

// The finger goes ahead to a press after a wait: in the last moments of a timed wait, or all through
// a wait for a press that must come quickly. Otherwise it keeps aside while nothing is to be touched.
void DemoLesson::soon(const Ahead& a) {
    if (a.kind != Ahead::Kind::Press || !run_) return;
    const Caption* c = captions_.at(a.line);
    const bool timed = captions_.command(run_->line()) == "wait";
    if (!(c && c->fast) && !(timed && run_->waitLeftMs() <= kGoAheadMs)) return;
    finger_->aim({a.x, a.y}, false);
    aimed_ = true;
    goal_ = {a.x, a.y};
    goalBox_ = goalOf(a);
}

void DemoLesson::caption(const ScriptPlay* run) {
    const int line = run ? run->line() : -1;
    const Caption* c = run ? captions_.at(line) : nullptr;
    const std::string_view picture = motionPicture(shakeShownUntil_);
    // The words are made when the step or its count changes, not every frame.
    const int n = std::max(1, c == counted_ ? count_ : 1);
    if (c != shownCaption_ || n != shownCount_) {
        if (c != shownCaption_) plate_->newStep();
        shownCaption_ = c;
        shownCount_ = n;
        words_ = c ? captionWords(*c, n) : std::string();
    }
    plate_->say(words_, c && c->fast ? kFastNote : "", words_.empty() ? std::string_view() : picture);
    // A key the solution presses is drawn as a key, pressed when it goes.
    const bool onKey = run && captions_.command(line) == "key";
    if (onKey && line != keyLine_) {
        keyLine_ = line;
        key_ = keyName(line);
    }
    plate_->key(onKey ? std::string_view(key_) : std::string_view(), onKey && keyAsked_ < 0);

    // A wait's countdown, out of the whole wait.
    const double left = run ? run->waitLeftMs() : 0;
    if (line != waitLine_ || left <= 0) {
        waitLine_ = left > 0 ? line : -1;
        waitWhole_ = left;
    }
    waitWhole_ = std::max(waitWhole_, left);
    plate_->countdown(waitWhole_ >= kCountFromMs ? left : 0, waitWhole_);
}

void DemoLesson::frame(const ScriptPlay* run) {
    if (!run) run_ = nullptr;
    if (eng::engine().pose() != pose_) {
        pose_ = eng::engine().pose();
        poseChanged_ = eng::now();
    }
    const Finger real = finger(kTouchId);
    const std::string_view command = run ? captions_.command(run->line()) : std::string_view();
    const bool waiting = command == "wait" || command == "waitfor" || !run;
    if (waiting && !aimed_ && !real.down) finger_->rest();
    finger_->frame(real, real.down && command == "rub" ? kRubDrawn : 0);
    caption(run);

    // Where the lesson is: the finger, the press to come, the presses lately made, a held finger's
    // reach, and the controls.
    const double now = eng::now();
    std::erase_if(recent_, [now](const auto& r) { return now - r.first > kRecentMs; });
    auto& must = must_;  // kept from frame to frame: the frame loop makes no containers
    auto& rather = rather_;
    must.clear();
    rather.clear();
    must.push_back(finger_->box());
    if (aimed_ || pending_) {
        must.push_back(around(goal_.x, goal_.y, kTouchHalf, kTouchHalf));
        rather.push_back(goalBox_);
    }
    for (const auto& r : recent_) rather.push_back(r.second);
    if (real.down) {
        must.push_back(around(real.x, real.y, kHeldReach, kHeldReach));
    }
    for (const auto& weak : controls_)
        if (auto c = weak.lock()) must.push_back(screenBox(*c));
    if (command == "avoid")  // the held finger may go to any of its corners
        for (const Finger& c : keepAwayCorners()) must.push_back(around(c.x, c.y, kTouchHalf, kTouchHalf));
    // The run's clock and lives show through a demonstration: a caption stands clear of them where it can.
    hud_.clear();
    hud_.push_back(hudClockBounds());
    hud_.push_back(hudLivesBounds());
    plate_->keepClear(must, hud_, rather);
    aimed_ = false;
}

}  // namespace bw
