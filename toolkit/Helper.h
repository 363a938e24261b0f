#pragma once
// The question toolkit: hit tests, the countdown bomb, the single button slider (answer arms) and the
// pop that gives feedback on a touched object.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Scheduler.h"
#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "engine/display/Text.h"
#include "engine/widgets/ImageButton.h"

namespace bw {

class Bomb : public eng::Group {
public:
    // Stops the countdown, the jitter and the fuse where they are; after zero it does nothing.
    void stopBomb();
    int secondsLeft() const { return left_; }
    bool counting() const { return counting_; }

private:
    friend class Toolkit;
    eng::GroupPtr inner_;
    std::shared_ptr<eng::Image> wick_, body_, spark_;
    std::shared_ptr<eng::Text> count_;
    eng::TimerHandle countdown_, jitter_;
    eng::TweenHandle wickTween_, sparkTween_;
    int left_ = 0;
    bool counting_ = false;
};
using BombPtr = std::shared_ptr<Bomb>;

class Slider : public eng::Group {
public:
    enum class Side { Left, Right };
    void customScale(double f);
    void setEdgeOffset(double d);
    void animateOff();
    eng::ButtonPtr btn;
    std::shared_ptr<eng::Text> label;
    Side side() const { return side_; }

private:
    friend class Toolkit;
    double offX() const;
    Side side_ = Side::Left;
    double homeX_ = 0;
    eng::TweenHandle slide_;
    double slideStart_ = 0;  // when the slide-in begins
};
using SliderPtr = std::shared_ptr<Slider>;

// An arm's label at the largest size (up to `maxSize`, 0 for the arm's own largest) at which it lies
// on the arm's face with no word broken; returns the size.
double fitArmLabel(eng::Text& label, double maxSize = 0);
// A set of arms reads at one size: the smallest their labels fit at.
void sameArmLabelSize(const std::vector<SliderPtr>& arms);

class Toolkit {
public:
    static constexpr unsigned kPopping = 1u << 0;

    bool pointInObject(double x, double y, const eng::DisplayObject& obj, double inset = 0) const;
    double distanceBetweenPoints(double x1, double y1, double x2, double y2) const;
    // A countdown bomb, already counting; `atZero` runs once when it reaches 0.
    BombPtr makeNewBomb(int seconds, std::function<void()> atZero, bool explode = true);
    SliderPtr makeNewSingleButtonSlider(const std::string& label, Slider::Side side,
                                        std::function<void(eng::ImageButton&)> onRelease, bool slideIn = false,
                                        double slideDelay = 0);
    // Grows the object by `amount` over 50 ms and back over 50 ms; a second pop while one runs does nothing.
    void showPop(const eng::ObjectPtr& obj, std::function<void()> done = {}, double amount = 0.2);
};

extern Toolkit toolkit;

}  // namespace bw
