#pragma once
// The frame every question scene is built on. A question file reads like its description: what it
// draws, what each touch does, and what it stops; the frame does the rest:
//   - background and prompt at the standard places, HUD on top, the mirror flip last (finish());
//   - stray touches punished through the background or a catch area, or ignored;
//   - right(): stops everything the question started, plays the click, moves on;
//   - wrong(): the last-life rule (everything stops first when one life is left), then one life;
//   - timers, tweens, frame and device listeners, bombs and the alarm started through the frame are
//     stopped by right(), by the last-life rule and when the scene is destroyed.
//
// The capture rule: a closure holds what it uses by value - the question `q`, the scene's objects, a
// shared state - and never a weak_ptr to them. It is safe because everything lets go when the scene
// goes: what the frame stops drops its closures (an ended handle keeps nothing), removing the scene
// drops every touch handler, button action and remove hook in it, an object outside the scene (a text
// field on the stage) is removed by an onStop, and a closure kept in a shared state is emptied by the
// onStop that ends it. Only a function that holds itself (one that schedules itself again) holds that
// one link weakly.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Helper.h"

namespace bw {

enum class Stray { Ignored, Background, CatchArea };

struct Prompt {
    std::string text;
    double width = 390;
    double sizeOffset = 0;  // added to questionTextSize
};

class Question;
using Q = std::shared_ptr<Question>;

class Question : public std::enable_shared_from_this<Question> {
public:
    // Builds the scene group with its background and prompt.
    static Q create(int number, const Prompt& prompt, Stray stray);

    int number() const { return number_; }
    eng::Group* g() const { return group_.get(); }
    const eng::GroupPtr& group() const { return group_; }
    const std::shared_ptr<eng::Image>& background() const { return background_; }
    const std::shared_ptr<eng::Text>& prompt() const { return prompt_; }

    // A touch that begins on `obj` runs `fn` and is taken.
    void onTap(const eng::ObjectPtr& obj, std::function<void()> fn);
    // The invisible full-screen area whose touch costs a life; it lies above what was built so far and
    // below what is built after it.
    std::shared_ptr<eng::Rect> catchArea();
    // The four answer arms of a multiple choice, top-left, bottom-left, top-right, bottom-right;
    // `right` is the index (0..3) of the right one. scale/edge: 0.8 and 60 in some questions.
    std::vector<SliderPtr> answerArms(const std::vector<std::string>& labels, int right, double scale = 1,
                                      double edge = -1);

    // Machinery that the frame stops.
    eng::TimerHandle timer(double ms, int iterations, std::function<void()> fn);
    eng::TimerHandle after(double ms, std::function<void()> fn) { return timer(ms, 1, std::move(fn)); }
    eng::TweenHandle tween(const eng::ObjectPtr& obj, eng::Tween t);
    eng::FrameHandle onFrame(std::function<void()> fn);
    eng::AccelHandle onAccelerometer(std::function<void(const eng::AccelEvent&)> fn);
    // A countdown bomb at (x, y) (the usual place by default); its expiry runs `atZero`.
    BombPtr bomb(int seconds, std::function<void()> atZero, bool explode = true, double x = -1e9, double y = -1e9);
    void playAlarm();
    // Something else to stop with the rest (a physics world, a listener of another kind).
    void onStop(std::function<void()> fn) { stoppers_.push_back(std::move(fn)); }
    void stopAll();

    // Outcomes.
    void right(const std::string& sound = "");  // sound "-" plays nothing
    void wrong();
    void loseAll();  // every remaining life at once (an expired bomb)
    bool answered() const { return answered_; }

    // Inserts the HUD on top, mirrors the stage in a mirror run, and returns the scene group.
    eng::GroupPtr finish();

private:
    Question() = default;
    int number_ = 0;
    eng::GroupPtr group_;
    std::shared_ptr<eng::Image> background_;
    std::shared_ptr<eng::Text> prompt_;
    std::vector<eng::TimerHandle> timers_;
    std::vector<eng::TweenHandle> tweens_;
    std::vector<eng::FrameHandle> frames_;
    std::vector<eng::AccelHandle> accels_;
    std::vector<BombPtr> bombs_;
    std::vector<std::function<void()>> stoppers_;
    bool alarm_ = false;
    bool answered_ = false;
};

// Registers question N's constructor as scene "QuestionN".
#define BW_QUESTION(n, factory) BW_SCENE("Question" #n, factory)

}  // namespace bw
