// Lift off: tap the helicopter 25 times before the five-second bomb goes off. Each tap swaps the
// rotor frame and fills the bar; at the 25th the bomb stops, the rotor spins by itself and the
// helicopter flies off past the top-right corner. Touches elsewhere do nothing.
#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"
#include "toolkit/ProgressBar.h"

namespace bw {
namespace {

eng::GroupPtr question39() {
    auto q = Question::create(39, {"Help it take off!", 390, 10}, Stray::Ignored);
    auto bar = ProgressBar::create({.barW = 300, .barH = 20, .barCurrentProgress = 0});
    bar->x = WIDTH / 2;
    bar->y = 75;
    q->g()->insert(bar);

    struct State {
        int taps = 0;
        const int needed = 25;
        eng::TimerHandle rotor;
    };
    auto st = std::make_shared<State>();
    // Five seconds without 25 taps: every remaining life (loseAll also cancels a running rotor).
    auto bomb = q->bomb(5, [q] { q->loseAll(); });

    auto heli = eng::newGroup();
    heli->anchorChildren = true;
    heli->x = WIDTH / 2;
    heli->y = HEIGHT / 2;
    auto frameA = eng::newImage(heli.get(), "Helicopter1.png", 293, 108);
    auto frameB = eng::newImage(heli.get(), "Helicopter2.png", 293, 108);
    frameB->isVisible = false;
    auto swap = [frameA, frameB] {
        frameA->isVisible = !frameA->isVisible;
        frameB->isVisible = !frameA->isVisible;
    };

    q->onTap(heli, [q, st, bar, bomb, h = heli, swap] {
        ++st->taps;
        swap();
        bar->setProgress(static_cast<double>(st->taps) / st->needed * 100);
        soundmanager.playSound("clicksecondary");
        if (st->taps < st->needed) return;
        bomb->stopBomb();
        h->clearTouch();  // the flight takes no more taps
        st->rotor = q->timer(20, 0, swap);
        q->tween(h, {.x = layout().maxVisibleX - 100, .y = layout().minVisibleY - 80, .time = 3000, .ease = eng::ease::linear,
                     .onComplete = [q, st] {
                         st->rotor.cancel();
                         q->right();
                     }});
    });

    auto group = q->finish();
    // The helicopter flies over the HUD.
    q->g()->insert(heli);
    return group;
}

BW_QUESTION(39, question39);

}  // namespace
}  // namespace bw
