// Don't litter: for eight seconds paper balls fall from the top; tap each one before it hits the floor.
// Every ball that lands costs a life; touches that miss the balls do nothing.
#include <cmath>
#include <string>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

std::string keepClean(int seconds) {
    return "Keep the floor free of rubbish for " + std::to_string(seconds) + (seconds == 1 ? " second!" : " seconds!");
}

eng::GroupPtr question28() {
    auto q = Question::create(28, {keepClean(8), 390, 4}, Stray::Ignored);
    // The falling balls: above the prompt, below the HUD.
    auto balls = eng::newGroup(q->g());
    balls->name = "paperBalls";

    struct State {
        int secondsLeft = 8;
        bool finished = false;
        eng::TimerHandle spawn, countdown;
    };
    auto st = std::make_shared<State>();

    // Every ball still falling stops where it is and goes.
    auto clearBalls = [balls] {
        while (balls->numChildren() > 0) {
            auto ball = balls->child(balls->numChildren() - 1);
            eng::cancelTweens(ball);
            ball->removeSelf();
        }
    };
    // The last-life rule and the scene's end stop the timers through the frame; the balls go with them.
    q->onStop(clearBalls);

    int left = static_cast<int>(std::ceil(layout().minVisibleX + 80)), right = static_cast<int>(std::floor(layout().maxVisibleX - 80));
    st->spawn = q->timer(250, 0, [q, st, balls, left, right] {
        auto ball = eng::newImage(balls.get(), "CrumpledPaper.png", 100, 100, randomInt(left, right), layout().minVisibleY - 80);
        ball->rotation = randomInt(1, 360);
        q->onTap(ball, [b = ball] {
            soundmanager.playSound();
            eng::cancelTweens(b);
            b->removeSelf();
        });
        q->tween(ball, {.y = layout().maxVisibleY - 80,
                        .rotation = ball->rotation + 180,
                        .time = static_cast<double>(randomInt(1500, 2000)),
                        .ease = eng::ease::inQuad,
                        .onComplete = [q, st, ball] {
                            if (st->finished) return;
                            ball->removeSelf();
                            q->wrong();  // with the last life the frame stops the timers and the balls first
                        }});
    });

    st->countdown = q->timer(1000, 8, [q, st, clearBalls] {
        --st->secondsLeft;
        q->prompt()->setText(keepClean(st->secondsLeft));
        if (st->secondsLeft > 0) return;
        st->spawn.cancel();
        st->countdown.cancel();
        clearBalls();
        st->finished = true;
        q->prompt()->setText("Well done!");
        q->prompt()->setTextSize(layout().questionTextSize + 20);
        // The prompt's anchor is its top edge.
        q->tween(q->prompt(), {.y = HEIGHT / 2 - 15, .time = 500, .ease = eng::ease::outBack});
        q->after(1500, [q] { q->right("-"); });
    });
    return q->finish();
}

BW_QUESTION(28, question28);

}  // namespace
}  // namespace bw
