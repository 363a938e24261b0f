// The caged ghost: rub the cage bars away, then rub the ghost itself away to set it free. The ghost
// bobs and paces inside the cage, and across almost the whole screen once the cage is gone.
#include <utility>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

constexpr double kRubs = 150;  // move events that rub the bars away, and as many for the ghost

eng::GroupPtr question32() {
    auto q = Question::create(32, {"Free the caged ghost.", 390, 10}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2 - 5;
    auto ghost = eng::newImage(q->g(), "Ghost.png", 84.7, 103.6, cx, cy);
    auto bars = eng::newImage(q->g(), "Cage_bars.png", 212, 178, cx, cy);
    auto frame = eng::newImage(q->g(), "Cage_frame.png", 212, 178, cx, cy);

    struct State {
        double left = WIDTH / 2 - 40, right = WIDTH / 2 + 40;  // the ghost's pacing bounds
        double barsLeft = kRubs, ghostLeft = kRubs;
    };
    auto st = std::make_shared<State>();
    // Bobbing: down when above the middle, up otherwise, each leg 1.5 s.
    q->chain(ghost, [ghost] {
        double to = ghost->y < HEIGHT / 2 ? HEIGHT / 2 + 15 : HEIGHT / 2 - 20;
        return eng::Tween{.y = to, .time = 1500, .ease = eng::ease::inOutBack};
    });
    // Pacing: from the right half it turns and walks to the left bound, otherwise to the right one. The
    // first leg, from the middle to the right, takes half the time and no turn.
    q->chain(ghost, [q, ghost, st, first = true]() mutable {
        bool goLeft = ghost->x > WIDTH / 2;
        double time = 1000;
        if (!std::exchange(first, false)) {
            q->tween(ghost, {.xScale = goLeft ? -1.0 : 1.0, .time = 250});
            time = 2000;
        }
        return eng::Tween{.x = goLeft ? st->left : st->right, .time = time};
    });

    // The ghost takes touches only once the bars are gone; every move over it rubs it a little away.
    auto rubGhost = [q, st, ghost](const eng::TouchEvent& e) {
        if (!e.moved() || st->ghostLeft < 1) return true;
        st->ghostLeft -= 1;
        ghost->alpha = st->ghostLeft / kRubs;
        if (st->ghostLeft < 1) {
            ghost->clearTouch();
            q->right();  // the ghost stops with the rest
        }
        return true;
    };
    // Every move over the bars rubs them, wherever the touch began; a tap does nothing.
    bars->onTouch([q, st, bars, frame, ghost, rubGhost](const eng::TouchEvent& e) {
        if (!e.moved() || st->barsLeft < 1) return true;
        st->barsLeft -= 1;
        bars->alpha = st->barsLeft / kRubs;
        if (st->barsLeft < 1) {
            bars->clearTouch();
            q->tween(frame, {.yScale = 0.05, .alpha = 0.0, .time = 200});
            q->tween(ghost, {.width = 84.7 * 1.45, .height = 103.6 * 1.45, .time = 200});
            st->left = layout().minVisibleX + 60;
            st->right = layout().maxVisibleX - 60;
            ghost->onTouch(rubGhost);
            soundmanager.playSound();
        }
        return true;
    });

    return q->finish();
}

BW_QUESTION(32, question32);

}  // namespace
}  // namespace bw
