// Poke each of the three creatures in the eye while its eyes are shut. Each blinks on its own beat
// for a quarter of a second; a poke while the eyes are open costs a life. A poked creature spins
// away and takes no more touches. The background ignores touches.
#include <array>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

constexpr double kBlinkMs = 250;

struct CreatureLayout {
    double scale, dx, dy, periodMs;
};
// Drawn in this order, each later one over the earlier where they overlap.
constexpr std::array<CreatureLayout, 3> kCreatures = {{
    {0.9, 0, -20, 2410},    // middle
    {0.7, -155, 15, 1614},  // left
    {0.8, 155, 15, 945},    // right
}};

eng::GroupPtr question48() {
    auto q = Question::create(48, {"Poke them in the eye while their eyes are shut!", 390, 6}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    struct State {
        int poked = 0;
        std::array<eng::TimerHandle, 3> blinks, reverts;  // the six timers
    };
    auto st = std::make_shared<State>();
    auto stopTimers = [st] {
        for (auto& t : st->blinks) t.cancel();
        for (auto& t : st->reverts) t.cancel();
    };
    // right() and the last-life rule in wrong() stop them, and so does the end of the scene.
    q->onStop(stopTimers);

    for (size_t i = 0; i < kCreatures.size(); ++i) {
        const auto& layout = kCreatures[i];
        auto creature = eng::newGroup(q->g());
        creature->anchorChildren = true;
        creature->x = cx + layout.dx;
        creature->y = cy + layout.dy;
        creature->setScale(layout.scale);
        creature->name = "creature" + std::to_string(i);
        auto open = eng::newImage(creature.get(), "Creature_eyesopen.png", 199, 146);
        auto closed = eng::newImage(creature.get(), "Creature_eyesclosed.png", 199, 146);
        closed->isVisible = false;

        auto show = [open, closed](bool shut) {
            open->isVisible = !shut;
            closed->isVisible = shut;
        };
        st->blinks[i] = eng::timer(layout.periodMs, 0, [st, i, show] {
            show(true);
            st->reverts[i] = eng::after(kBlinkMs, [show] { show(false); });
        });

        q->onTap(creature, [q, st, c = creature, shut = closed] {
            if (!shut->isVisible) {
                q->wrong();
                return;
            }
            soundmanager.playSound();
            c->clearTouch();
            // Not stopped with the rest: the third creature finishes vanishing as the scene moves on.
            eng::tweenTo(c, {.xScale = 0.01, .yScale = 0.01, .rotation = 180.0, .alpha = 0.0, .time = 200});
            if (++st->poked == static_cast<int>(kCreatures.size())) q->right("-");  // the poke's click was it
        });
    }
    return q->finish();
}

BW_QUESTION(48, question48);

}  // namespace
}  // namespace bw
