#pragma once
// The ghost finger of a demonstration: a fingertip picture that glides along an eased path from where
// it is to where the next touch lands (never a jump), dips and leaves a ripple when it presses,
// strokes to and fro over a thing it rubs, slides after a held finger that has to move, rests aside
// when its hands are off, and turns at the edges of the screen so its tip and the touch point stay in
// view. It only draws: the touches are the solution's own, and it never sends one.
#include <memory>

#include "engine/Api.h"
#include "shell/Fingers.h"

namespace bw {

class GhostFinger {
public:
    // How quickly it glides: to be followed, as a held finger slides, or as quickly as a question needs.
    enum class Speed { Follow, Slide, Flick };

    explicit GhostFinger(eng::Group* layer);
    // Takes its picture off the layer: a lesson made afresh draws one finger, not two.
    ~GhostFinger();
    GhostFinger(const GhostFinger&) = delete;
    GhostFinger& operator=(const GhostFinger&) = delete;

    // This frame, glide towards a press to come at `goal` (followed if it moves); `fast` glides as
    // quickly as the question needs, still along a path.
    void aim(eng::Point goal, bool fast);
    // The tip stands on the goal: the press may go down.
    bool arrived(eng::Point goal) const;
    // This frame, with the finger lifted, keep aside: nothing is to be touched for a while.
    void rest();
    // Once a frame, after the solution's step: where its finger is, and the half-width of a rub's
    // strokes while one runs (0 otherwise).
    void frame(const Finger& real, double rubStroke);

    eng::Point tip() const { return pos_; }
    bool shown() const;
    // The box the picture covers now, in content units of the screen.
    eng::Bounds box() const;
    eng::DisplayObject& picture() { return *picture_; }

private:
    void glideTowards(eng::Point goal, Speed speed);
    void ripple(eng::Point at);
    void turnAtEdges();

    eng::Group* layer_;
    std::shared_ptr<eng::Image> picture_;
    eng::Point pos_;
    bool started_ = false;
    // The glide under way: from where, since when, how long, towards what.
    bool gliding_ = false;
    eng::Point from_, glideGoal_;
    double glideStart_ = 0, glideMs_ = 0;
    Speed glideSpeed_ = Speed::Follow;
    // This frame's wishes.
    bool aimed_ = false, aimFast_ = false, resting_ = false;
    eng::Point aim_;
    bool wasDown_ = false;
    eng::Point lastReal_;
    double rubPhase_ = 0;
    bool turnedDown_ = false, mirrored_ = false;
    double scale_ = 1, alpha_ = 0;
};

}  // namespace bw
