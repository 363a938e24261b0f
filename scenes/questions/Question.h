#pragma once
// The frame every question scene is built on. A question file reads like its description: what it
// draws, what each touch does, and what it stops; the frame does the rest:
//   - background and prompt at the standard places, HUD on top, the mirror flip last (finish());
//   - stray touches punished through the background or a catch area, or ignored;
//   - right(): stops everything the question started, plays the click, moves on;
//   - wrong(): the last-life rule (everything stops first when one life is left), then one life;
//   - timers, tweens, frame and device listeners, held and dragged touches, repeated and chained
//     steps, bombs and the alarm started through the frame are stopped by right(), by the last-life
//     rule and when the scene is destroyed; a question does not cancel them itself for these.
//
// The capture rule: a closure holds what it uses by value - the question `q`, the scene's objects, a
// shared state - and never a weak_ptr to them. It is safe because everything lets go when the scene
// goes: what the frame stops drops its closures (an ended handle keeps nothing), removing the scene
// drops every touch handler, button action and remove hook in it, an object outside the scene (a text
// field on the stage) is removed by an onStop, and a closure kept in a shared state is emptied by the
// onStop that ends it. A step that comes again is a repeat(), sequence() or chain() of the frame, never
// a function that holds itself.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Helper.h"

namespace bw {

enum class Stray { Ignored, Background, CatchArea };

struct Prompt {
    std::string text;
    double width = 390;
    double sizeOffset = 0;  // added to layout().questionTextSize
};

// What a held touch runs. The touch begins on the object, which keeps every later phase of it wherever
// the finger goes (the capture) until the finger lifts. One touch at a time: a touch that begins on the
// object later takes it over, and the earlier one is ignored. With `passing`, the moves of a touch that
// began elsewhere and passes over the object run onMove too (a rub).
using TouchStep = std::function<void(const eng::TouchEvent&)>;
struct Hold {
    TouchStep onBegin, onMove, onRelease;
    bool passing = false;
};

enum class Axis { Both, X, Y };
// A held touch that moves its object: the object keeps the offset from the finger that it had when
// onBegin had run, along `along`, in its parent's coordinates (so in mirror mode too). With `within`,
// its box (its width and height about its position) stays inside those bounds. onMove runs after the
// object moved.
struct Drag {
    Axis along = Axis::Both;
    std::optional<eng::Bounds> within;
    TouchStep onBegin, onMove, onRelease;
};

// The visible screen in content units, less a band of `foot` units at its bottom edge.
eng::Bounds visibleArea(double foot = 0);

// One step of a sequence: `run` comes `wait` ms after the step before it (or the start).
struct Step {
    double wait;
    std::function<void()> run;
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
    eng::TimerHandle timer(double ms, int iterations, eng::Callback<void()> fn);
    eng::TimerHandle after(double ms, eng::Callback<void()> fn) { return timer(ms, 1, std::move(fn)); }
    eng::TweenHandle tween(const eng::ObjectPtr& obj, eng::Tween t);
    eng::FrameHandle onFrame(eng::Callback<void()> fn);
    // `wants` (eng::Motion bits) says what the question waits for: a device without motion readings
    // offers stand-ins for it while the listener lives.
    eng::AccelHandle onAccelerometer(eng::Callback<void(const eng::AccelEvent&)> fn, unsigned wants);
    // Touches held and dragged. The handle's cancel() lets go of the finger and takes no more touches
    // (they reach what lies below); stopping does the same.
    eng::Handle hold(const eng::ObjectPtr& obj, Hold h);
    eng::Handle drag(const eng::ObjectPtr& obj, Drag d);
    // Steps that come again: `step` runs after `firstMs`, then again as many ms after each run as it
    // returns; a negative number ends it.
    eng::Handle repeat(double firstMs, std::function<double()> step);
    // The steps in order, each after its wait; with `loop`, from the first again after the last.
    eng::Handle sequence(std::vector<Step> steps, bool loop = false);
    // Tweens of `obj` one after another, without end: `next` gives each one as the one before ends
    // (that one's onComplete runs first), from where the object is then.
    eng::Handle chain(const eng::ObjectPtr& obj, std::function<eng::Tween()> next);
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

    // Notes a handle to stop with the rest (and forgets those that ended meanwhile).
    eng::Handle keep(eng::Handle h);
    // A hold (moves false) or a drag on `obj`.
    eng::Handle grip(const eng::ObjectPtr& obj, Drag d, bool moves, bool passing);

    std::vector<eng::Handle> running_;
    std::vector<BombPtr> bombs_;
    std::vector<std::function<void()>> stoppers_;
    bool alarm_ = false;
    bool answered_ = false;
};

// Registers question N's constructor as scene "QuestionN".
#define BW_QUESTION(n, factory) BW_SCENE("Question" #n, factory)

}  // namespace bw
