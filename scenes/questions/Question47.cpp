// No words at all: a ten-second bomb hangs over the scene, and three plastic cups invite a look
// underneath. Nothing lies under the cups. The answer is the small arrow button hidden under the
// bomb: drag the bomb aside and press it before the bomb goes off. Other touches are ignored.
#include <array>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

eng::GroupPtr question47() {
    auto q = Question::create(47, {"", 390, 0}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    // The cups: a shadow under each, which grows while the cup is lifted.
    for (double x : std::array{cx - 140, cx, cx + 140}) {
        auto cup = eng::newGroup(q->g());
        cup->anchorChildren = true;  // until the cup and its shadow are in
        cup->x = x;
        cup->y = cy + 30;
        auto shadow = eng::newImage(cup.get(), "PlasticCup_shadow.png", 95, 21, 0, 126.0 / 2 - 3);
        shadow->setScale(0.2);
        shadow->alpha = 0.7;
        auto body = eng::newImage(cup.get(), "PlasticCup_cup.png", 96, 126, 0, 0);
        // Anchored once, on the cup as it stands: a lifted cup must not move the group's centre, or the
        // cup would rise only half way and its shadow sink the other half.
        eng::Bounds rest = cup->contentBounds();
        double midX = rest.x0 + rest.width() / 2, midY = rest.y0 + rest.height() / 2;
        for (const auto& c : cup->children()) {
            c->x -= midX;
            c->y -= midY;
        }
        cup->anchorChildren = false;
        auto moving = std::make_shared<bool>(false);
        q->onTap(cup, [q, moving, s = shadow, b = body] {
            if (*moving) return;
            *moving = true;
            soundmanager.playSound("clicksecondary");
            bool lifted = s->xScale > 1;
            double shadowScale = lifted ? 0.2 : 1.2;
            q->tween(b, {.y = b->y + (lifted ? 100.0 : -100.0),
                         .time = 400,
                         .ease = eng::ease::outBack,
                         .onComplete = [moving] { *moving = false; }});
            q->tween(s, {.xScale = shadowScale, .yScale = shadowScale, .time = 400});
        });
    }

    // The answer, under the bomb.
    double bombX = cx, bombY = cy - 120;
    auto button = eng::ImageButton::create(q->g(), {.normal = "SquareButton.png",
                                                    .pressed = "SquareButtonDown.png",
                                                    .width = 67,
                                                    .height = 61},
                                           bombX - 5, bombY + 14);
    button->name = "answerButton";
    button->setScale(0.5);
    eng::newImage(q->g(), "ContinueArrow.png", 60, 60, button->x - 2, button->y - 2)->setScale(0.5);

    auto bomb = q->bomb(10, [q] { q->loseAll(); }, true, bombX, bombY);

    button->onRelease = [q](eng::ImageButton&) { q->right(); };  // right() stops the bomb

    // The bomb can be dragged anywhere above the bottom band; it never costs a life.
    q->drag(bomb, {.within = visibleArea(50)});
    return q->finish();
}

BW_QUESTION(47, question47);

}  // namespace
}  // namespace bw
