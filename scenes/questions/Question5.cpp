// Go on carefully: tap the yellow lamp of the traffic light while it is lit.
#include "scenes/questions/Question.h"
#include "shell/Globals.h"
#include "shell/Hud.h"

namespace bw {
namespace {

eng::GroupPtr question5() {
    auto q = Question::create(5, {"Proceed with caution.", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto housing = eng::newImage(q->g(), "TrafficLight_light.png", 112, 216, cx, cy);
    auto red = eng::newImage(q->g(), "TrafficLight_red.png", 70, 70, cx, cy - 62);
    auto green = eng::newImage(q->g(), "TrafficLight_green.png", 70, 70, cx, cy + 62);
    auto yellow = eng::newImage(q->g(), "TrafficLight_yellow.png", 70, 70, cx, cy);
    const eng::Color off = eng::Color::grey(0.6f), on{1, 1, 1, 1};
    yellow->tint = off;
    green->tint = off;

    // Red 4 s, yellow 1 s, green 4 s, and round again, starting on red.
    struct State {
        int phase = 1;
        eng::TimerHandle cycle;
    };
    auto st = std::make_shared<State>();
    auto advance = std::make_shared<std::function<void()>>();
    *advance = [q, st, red, yellow, green, off, on, advance] {
        ++st->phase;
        red->tint = yellow->tint = green->tint = off;
        double next = 4000;
        if (st->phase == 1) red->tint = on;
        if (st->phase == 2) {
            yellow->tint = on;
            next = 1000;
        }
        if (st->phase == 3) {
            green->tint = on;
            st->phase = 0;
        }
        std::weak_ptr<std::function<void()>> again = advance;
        st->cycle = q->after(next, [again] {
            if (auto f = again.lock()) (*f)();
        });
    };
    st->cycle = q->after(4000, [advance] { (*advance)(); });
    // The cycle function lives as long as the scene.
    q->onStop([advance] { *advance = nullptr; });

    auto miss = [q, st] {
        if (getLives() == 1) st->cycle.cancel();
        q->wrong();
    };
    q->onTap(yellow, [q, st, miss] {
        if (st->phase == 2)
            q->right();
        else
            miss();
    });
    // The red and green lamps have no handler: touches on them reach the housing.
    q->onTap(housing, miss);
    return q->finish();
}

BW_QUESTION(5, question5);

}  // namespace
}  // namespace bw
