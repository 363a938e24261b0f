// Give the fish some fish food: slide the bowl under the food in the prompt, then shake the device
// so that the flakes fall out of the words and into the bowl.
#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Stage.h"

namespace bw {
namespace {

eng::GroupPtr question11() {
    auto q = Question::create(11, {"Give the fish some fish food.", 390, 4}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    // The flakes fall from behind the prompt's words, so their group lies just below the prompt.
    auto flakes = eng::newGroup();
    q->g()->insert(1, flakes);
    auto bowl = eng::newImage(q->g(), "FishBowl.png", 139, 125, cx - 80, cy + 25);
    // The bowl slides sideways only, and never further than half its width from a visible edge.
    auto slide = q->drag(bowl, {.along = Axis::X, .within = visibleArea()});

    struct State {
        bool fed = false;
        eng::AccelHandle shakeListener;
    };
    auto st = std::make_shared<State>();

    auto dropFlake = [q, flakes, bowl, cx] {
        if (flakes->removed()) return;
        auto flake = eng::newImage(flakes.get(), "FishFood.png", 55, 34, cx + 95, layout().questionTitlePosition + 15);
        flake->setScale(0.6);
        flake->rotation = randomInt(1, 360);
        showPop(flake);
        q->tween(flake, {.x = bowl->x + 40,
                         .y = bowl->y,
                         .xScale = 0.2,
                         .yScale = 0.2,
                         .rotation = flake->rotation + 180,
                         .time = 400,
                         .onComplete = [flake] { flake->removeSelf(); }});
    };

    // A shake feeds the fish only with the bowl under the food; anywhere else it does nothing.
    st->shakeListener = q->onAccelerometer([q, st, bowl, slide, dropFlake](const eng::AccelEvent& e) mutable {
        if (!e.isShake || st->fed) return;
        if (bowl->x < 296 || bowl->x > 400) return;
        st->fed = true;
        st->shakeListener.cancel();
        slide.cancel();  // the bowl lets go of the finger and stays
        q->background()->clearTouch();
        soundmanager.playSound();
        q->timer(50, 20, dropFlake);
        q->after(2500, [q] { q->right(); });
    }, eng::MotionShake);
    // The background's stray-touch handler (the frame's) costs a life; with the last life the frame
    // detaches the shake listener first.
    return q->finish();
}

BW_QUESTION(11, question11);

}  // namespace
}  // namespace bw
