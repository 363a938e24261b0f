// Give the fish some fish food: slide the bowl under the food in the prompt, then shake the device
// so that the flakes fall out of the words and into the bowl.
#include <algorithm>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Globals.h"
#include "shell/Stage.h"

namespace bw {
namespace {

eng::GroupPtr question11() {
    auto q = Question::create(11, {"Give the fish some fish food.", 390, 4}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    // The flakes fall from behind the prompt's words, so their group lies just below the prompt.
    auto flakes = eng::newGroup();
    q->g()->insert(1, flakes);
    auto bowl = eng::newImage(q->g(), "FishBowl.png", 139, 125, cx - 80, cy + 25);
    const double halfWidth = 139 / 2.0;

    struct State {
        bool dragging = false;
        int touchId = 0;
        double offset = 0;  // finger x less bowl x, kept from the start of the drag
        bool fed = false;
        eng::AccelHandle shakeListener;
    };
    auto st = std::make_shared<State>();

    // The bowl slides sideways only, and never further than half its width from a visible edge.
    bowl->onTouch([st, bowl, halfWidth](const eng::TouchEvent& e) {
        if (e.began()) {
            st->dragging = true;
            st->touchId = e.id;
            st->offset = e.x - bowl->x;
            eng::setFocus(bowl.get(), e.id);
        } else if (e.moved()) {
            if (st->dragging && e.id == st->touchId)
                bowl->x = std::clamp(e.x - st->offset, minVisibleX + halfWidth, maxVisibleX - halfWidth);
        } else if (st->dragging && e.id == st->touchId) {
            st->dragging = false;
            eng::setFocus(nullptr, e.id);
        }
        return true;
    });

    auto dropFlake = [q, flakes, bowl, cx] {
        if (flakes->removed()) return;
        auto flake = eng::newImage(flakes.get(), "FishFood.png", 55, 34, cx + 95, questionTitlePosition + 15);
        flake->setScale(0.6);
        flake->rotation = mRand(1, 360);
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
    st->shakeListener = q->onAccelerometer([q, st, bowl, dropFlake](const eng::AccelEvent& e) {
        if (!e.isShake || st->fed) return;
        if (bowl->x < 296 || bowl->x > 400) return;
        st->fed = true;
        st->shakeListener.cancel();
        bowl->clearTouch();
        if (st->dragging) eng::setFocus(nullptr, st->touchId);
        st->dragging = false;
        q->background()->clearTouch();
        soundmanager.playSound();
        q->timer(50, 20, dropFlake);
        q->after(2500, [q] { q->right(); });
    });
    // The background's stray-touch handler (the frame's) costs a life; with the last life the frame
    // detaches the shake listener first.
    return q->finish();
}

BW_QUESTION(11, question11);

}  // namespace
}  // namespace bw
