// The spinning creature: it turns only while a finger is held down, and it walks towards that finger.
// Five full turns win; letting it reach the finger costs a life, at most one a second.
#include <cmath>
#include <string>

#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

std::string spinMe(int turns) {
    return "Make me spin " + std::to_string(turns) + (turns == 1 ? " time!" : " times!");
}

eng::GroupPtr question29() {
    auto q = Question::create(29, {spinMe(5), 390, 10}, Stray::Ignored);
    auto creature = eng::newImage(q->g(), "SpikeEnemyNew.png", 131.4, 131.4, WIDTH / 2, HEIGHT / 2);

    struct State {
        double targetX = WIDTH / 2, targetY = HEIGHT / 2;
        bool fingerDown = false;
        int framesLeft = 72;  // a turn is 360 degrees in steps of 5
        int turnsLeft = 5;
        double lastHit = eng::now();
    };
    auto st = std::make_shared<State>();

    // The finger: the background holds one touch wherever it goes; the creature walks to where it was
    // last. The win and the last-life rule let go of it.
    auto follow = [st](const eng::TouchEvent& e) {
        st->targetX = std::floor(e.x);
        st->targetY = std::floor(e.y);
    };
    q->hold(q->background(), {.onBegin = [st, follow](const eng::TouchEvent& e) {
                                  st->fingerDown = true;
                                  follow(e);
                              },
                              .onMove = follow,
                              .onRelease = [st, follow](const eng::TouchEvent& e) {
                                  st->fingerDown = false;
                                  follow(e);
                              }});

    q->onFrame([q, st, creature] {
        // Spin while the finger is down.
        if (st->fingerDown) {
            creature->rotation += 5;
            if (--st->framesLeft <= 0) {
                --st->turnsLeft;
                st->framesLeft = 72;
                q->prompt()->setText(spinMe(st->turnsLeft));
            }
            if (st->turnsLeft <= 0) {
                q->right();  // lets go of the finger and stops this work
                return;
            }
        }
        // Chase the last touch point, 5 units a frame on each axis.
        auto step = [](double& v, double target) {
            if (v < target - 5)
                v += 5;
            else if (v > target + 5)
                v -= 5;
        };
        step(creature->x, st->targetX);
        step(creature->y, st->targetY);
        // A hit, at most one a second, only while the finger is down.
        if (st->fingerDown &&
            toolkit.distanceBetweenPoints(creature->x, creature->y, st->targetX, st->targetY) < 45 &&
            eng::now() - st->lastHit >= 1000) {
            st->lastHit = eng::now();
            q->wrong();  // with the last life the frame stops this work and lets go of the finger first
        }
    });
    return q->finish();
}

BW_QUESTION(29, question29);

}  // namespace
}  // namespace bw
