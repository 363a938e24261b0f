#pragma once
// The caption of a demonstration: one line in the game's voice on a light plate, with the picture of
// the device's motion at its left when the device moves, a note under it when the question is shown
// at the speed it needs, and a countdown of its own (a ring with the seconds left, and a bar that
// shrinks) while it waits. The plate stands inside the visible area and goes where the lesson is not:
// given the boxes to keep clear (the finger, what it touches), it takes the first of its places that
// covers none of them.
// It only draws and places itself; what it says is the demonstration's.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Api.h"

namespace bw {

class CaptionPlate {
public:
    explicit CaptionPlate(eng::Group* layer);
    // Takes the plate off the layer: a lesson made afresh draws one plate, not two.
    ~CaptionPlate();
    CaptionPlate(const CaptionPlate&) = delete;
    CaptionPlate& operator=(const CaptionPlate&) = delete;

    // The words (empty: no plate), the note under them (empty: none) and the device's picture (empty: none).
    void say(std::string_view words, std::string_view note, std::string_view picture);
    // A new step begins (not a new count of the same): its place is chosen afresh.
    void newStep();
    // A key drawn at the plate's left, its cap down while `pressed` (empty: none).
    void key(std::string_view name, bool pressed);
    // The milliseconds left of a wait out of its whole (left <= 0: no countdown).
    void countdown(double left, double whole);
    // Moves to the first of its places that covers none of the boxes (inflated by a margin), or stays
    // where it is when that place is clear; it moves at once and fades in. Where no place is clear of all,
    // one clear of `must` and `hud` (the run's clock and lives) does, then one clear of `must`; where none
    // is clear of `must`, the plate stands aside until one is.
    void keepClear(const std::vector<eng::Bounds>& must, const std::vector<eng::Bounds>& hud,
                   const std::vector<eng::Bounds>& rather);
    // Whether the plate, as drawn now, covers any part of the box.
    bool covers(const eng::Bounds& box) const;
    bool shown() const;
    // The box the plate covers now, in content units of the screen.
    eng::Bounds box() const;

private:
    void layOut();
    eng::Bounds boxAt(double x, double y) const;

    eng::GroupPtr group_;
    std::shared_ptr<eng::Rect> plate_, bar_;
    std::shared_ptr<eng::Text> words_, note_, seconds_;
    std::shared_ptr<eng::Circle> ring_;
    std::shared_ptr<eng::Image> picture_;
    std::string pictureFile_;
    eng::GroupPtr key_;
    std::shared_ptr<eng::Text> keyName_;
    double w_ = 0, h_ = 0;
    bool counting_ = false;
    bool placed_ = false;
    bool noRoom_ = false;
    bool stale_ = false;
    int placeIndex_ = 0;    // which of its places it stands at, since when
    double placedAt_ = 0;   // the words changed since the place was chosen  // no place is clear of the lesson: the plate stands aside
    double goalX_ = 0, goalY_ = 0;
    eng::TweenHandle fade_;
};

}  // namespace bw
