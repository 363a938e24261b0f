#pragma once
// What a demonstration shows of the solution it plays, as a teacher would show it: the pace (a press
// at least kPaceMs after the one before, the finger gliding there first, shakes one by one), the
// caption of each step from the solution's own `#:` lines (shell/Captions.h) with the picture of the
// device's motion and a countdown while it waits, and the placing of the caption away from the finger
// and what it touches. It paces when a step of the solution starts, never what the step does; a
// caption marked `fast` plays at the solution's own speed, and its plate says so.
// It never touches the question itself: the solution's touches are the script's (shell/ScriptPlay.h).
#include <memory>
#include <string>
#include <vector>

#include "engine/Api.h"
#include "shell/Captions.h"
#include "shell/ScriptPlay.h"
#include "toolkit/CaptionPlate.h"
#include "toolkit/GhostFinger.h"

namespace bw {

class DemoLesson {
public:
    static constexpr int kTouchId = 1000;        // the demonstration's finger, apart from the player's
    static constexpr double kPaceMs = 350;       // from one press to the next, at the least
    static constexpr double kShakePaceMs = 900;  // from one shake to the next, at the least
    static constexpr double kLetterMs = 160;     // one typed letter to the next
    static constexpr double kCountFromMs = 1000; // a wait this long or longer shows its countdown
    static constexpr const char* kFastNote = "Shown at the speed the question needs";

    DemoLesson(eng::Group* layer, const std::string& script);
    DemoLesson(const DemoLesson&) = delete;
    DemoLesson& operator=(const DemoLesson&) = delete;

    // Paces the play of the solution from now on (the lesson must outlive its pacing of `run`).
    void follow(ScriptPlay& run);
    // The caption keeps clear of this control as well.
    void keepClearOf(std::weak_ptr<const eng::DisplayObject> control);
    // Once a frame, after the solution's step; nullptr once the solution is over.
    void frame(const ScriptPlay* run);

private:
    bool hold(const Ahead& a);
    void soon(const Ahead& a);
    void caption(const ScriptPlay* run);

    std::string keyName(int line) const;

    Captions captions_;
    std::string script_;
    double keyAsked_ = -1;  // when a key line was first held back
    // What the plate says now, made when it changes.
    const Caption* shownCaption_ = nullptr;
    int shownCount_ = 0;
    std::string words_;
    std::vector<eng::Bounds> must_, hud_, rather_;  // what the caption keeps clear of this frame
    int keyLine_ = -1;
    std::string key_;
    const ScriptPlay* run_ = nullptr;  // the play being paced, while it runs
    eng::Pose pose_ = eng::Pose::None;
    double poseChanged_ = -1e9;
    std::unique_ptr<GhostFinger> finger_;
    std::unique_ptr<CaptionPlate> plate_;
    std::vector<std::weak_ptr<const eng::DisplayObject>> controls_;
    // The press being held back (its goal box), and the presses lately made.
    bool pending_ = false;
    bool aimed_ = false;  // a press was aimed at or told of this frame
    eng::Point goal_;
    eng::Bounds goalBox_;  // what is pressed there
    std::vector<std::pair<double, eng::Bounds>> recent_;  // when, where
    double lastPress_ = -1e9, lastShake_ = -1e9, shakeShownUntil_ = -1e9;
    // Counting the presses and shakes of a caption for its {n}.
    const Caption* counted_ = nullptr;
    int count_ = 0;
    // The wait that runs, to show its countdown out of its whole.
    int waitLine_ = -1;
    double waitWhole_ = 0;
};

}  // namespace bw
