// Take the lift to floor 8. The lift never stops by itself: up and down only set the direction, and
// the stop button must be pressed while 8 is showing. Stop at any other floor costs a life and the
// ride goes on; the background (the lift picture around the buttons included) costs a life too.
#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

constexpr int kTargetFloor = 8;
constexpr double kTickMs = 150;

eng::GroupPtr question46() {
    auto q = Question::create(46, {"Take the lift to floor " + std::to_string(kTargetFloor) + ".", 390, 8},
                              Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    // The lift has no handler: touches on it reach the background.
    eng::newImage(q->g(), "Elevator.png", 233, 200, cx, cy);
    auto shown = eng::newText(q->g(), "1", layout().font, 20, cx, cy - 82);
    shown->color = {1, 1, 1, 1};

    struct State {
        int floor = 1;
        int direction = 0;  // +1 going up, -1 going down, 0 standing
    };
    auto st = std::make_shared<State>();

    // The floor timer, from the start and without end. wrong() cancels it before the last life,
    // right() before moving on.
    q->timer(kTickMs, 0, [st, shown] {
        st->floor += st->direction;
        if (st->floor <= 1) st->floor = 1;
        shown->setText(std::to_string(st->floor));
    });

    // The three buttons of the panel, 83 units right of the lift's centre.
    double bx = cx + 83;
    auto up = eng::newTouchArea(q->g(), bx, cy - 38, 40, 40);
    auto stop = eng::newTouchArea(q->g(), bx, cy + 10, 40, 40);
    auto down = eng::newTouchArea(q->g(), bx, cy + 56, 40, 40);
    up->name = "up";
    stop->name = "stop";
    down->name = "down";
    q->onTap(up, [st] {
        soundmanager.playSound();
        st->direction = 1;
    });
    q->onTap(down, [st] {
        soundmanager.playSound();
        st->direction = -1;
    });
    q->onTap(stop, [q, st] {
        if (st->floor == kTargetFloor)
            q->right();
        else
            q->wrong();
    });
    return q->finish();
}

BW_QUESTION(46, question46);

}  // namespace
}  // namespace bw
