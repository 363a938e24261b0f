// Targets cross the screen in two rows; most of them spin on the way. Shoot down three odd ones: the
// targets that do not spin. Hitting a spinning one costs a life; letting any target go costs nothing.
#include <string>

#include "audio/SoundManager.h"
#include "engine/anim/Easing.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

constexpr double kBeatMs = 700;       // each row spawns a target per beat
constexpr double kCrossingMs = 4000;  // one crossing, at constant speed
constexpr int kOddEvery = 5;          // every fifth spawn, counting both rows, is odd

std::string promptFor(int left) {
    return "Shoot " + std::to_string(left) + (left == 1 ? " odd target!" : " odd targets!");
}

eng::GroupPtr question44() {
    struct State {
        int oddLeft = 3;
        int spawned = 0;  // spawns since the last odd one, both rows together
    };
    auto st = std::make_shared<State>();
    auto q = Question::create(44, {promptFor(st->oddLeft), 390, 10}, Stray::Ignored);
    const double contentW = eng::engine().screen().visibleW();

    // One target per call: inserted on top of everything, the HUD included, crossing from x0 to x1.
    // Crossings are one-shot and not the frame's: a target still on its way when the question is
    // answered finishes its crossing and removes itself.
    auto spawn = [q, st](double x0, double x1, double y) {
        bool odd = ++st->spawned == kOddEvery;
        if (odd) st->spawned = 0;
        auto target = eng::newImage(q->g(), "Target.png", 94, 93, x0, y);
        target->name = odd ? "oddTarget" : "target";
        eng::Tween crossing{.x = x1, .time = kCrossingMs, .ease = eng::ease::linear,
                            .onComplete = [target] { target->removeSelf(); }};
        if (!odd) crossing.rotation = 90;  // ordinary targets turn a quarter on the way
        auto crossingHandle = std::make_shared<eng::TweenHandle>(eng::tweenTo(target, crossing));

        if (!odd) {
            // With the last life the frame cancels both spawn timers before the loss.
            q->onTap(target, [q] { q->wrong(); });
            return;
        }
        q->onTap(target, [q, st, t = target, crossingHandle] {
            if (q->answered()) return;
            crossingHandle->cancel();
            t->clearTouch();
            eng::tweenTo(t, {.xScale = 0.1, .yScale = 0.1, .rotation = 360, .alpha = 0, .time = 100,
                             .onComplete = [t] { t->removeSelf(); }});
            --st->oddLeft;
            q->prompt()->setText(promptFor(st->oddLeft));
            soundmanager.playSound();
            if (st->oddLeft == 0) q->right("-");  // cancels both spawn timers; the click has played
        });
    };

    // The upper row runs right to left, the lower row left to right, both from the start, without end.
    q->timer(kBeatMs, 0, [spawn, contentW] { spawn(contentW + 70, layout().minVisibleX - 70, HEIGHT / 2 - 60); });
    q->timer(kBeatMs, 0, [spawn, contentW] { spawn(layout().minVisibleX - 70, contentW + 70, HEIGHT / 2 + 42); });
    return q->finish();
}

BW_QUESTION(44, question44);

}  // namespace
}  // namespace bw
