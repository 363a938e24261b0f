// Hammer in the nails: eight nails lie at random, each needs five taps, and the bomb gives 12 seconds.
// Touches beside the nails are ignored; only the bomb running out costs lives (all of them).
#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

constexpr int kNails = 8;
constexpr int kTapsPerNail = 5;

eng::GroupPtr question8() {
    auto q = Question::create(8, {"Hammer in the nails!", 390, 10}, Stray::Ignored);

    struct Nail {
        eng::GroupPtr group;
        std::shared_ptr<eng::Image> image;
        int taps = 0;
    };
    auto nails = std::make_shared<std::vector<Nail>>();
    auto finished = std::make_shared<int>(0);
    for (int i = 0; i < kNails; ++i) {
        Nail n;
        n.group = eng::newGroup(q->g());
        n.image = eng::newImage(n.group.get(), "Nail.png", 111, 102);
        n.image->rotation = randomInt(1, 360);
        // The whole turned nail lies in the safe area of the screen, whatever its shape. Bounds taken from the screen's
        // edges can be fractional; they are rounded inwards.
        double turn = n.image->rotation * M_PI / 180;
        double halfW = (std::abs(111 * std::cos(turn)) + std::abs(102 * std::sin(turn))) / 2;
        double halfH = (std::abs(111 * std::sin(turn)) + std::abs(102 * std::cos(turn))) / 2;
        int xMin = static_cast<int>(std::ceil(layout().minSafeX + halfW)), xMax = static_cast<int>(std::floor(layout().maxSafeX - halfW));
        int yMin = static_cast<int>(std::ceil(layout().minSafeY + std::max(halfH, 80.0)));
        int yMax = static_cast<int>(std::floor(layout().maxSafeY - std::max(halfH, 80.0)));
        n.group->x = randomInt(xMin, xMax);
        n.group->y = randomInt(yMin, yMax);
        nails->push_back(n);
    }

    auto bomb = q->bomb(12, [q] { q->loseAll(); });

    // All eight done: the bomb stops and the nails shrink away one after another, then on we go.
    auto exit = [q, nails, bomb] {
        bomb->stopBomb();
        for (int i = 0; i < kNails; ++i) {
            eng::Tween t{.xScale = 0.1, .yScale = 0.1, .alpha = 0.0, .time = 300, .delay = 75.0 * i,
                         .ease = eng::ease::inBack};
            if (i == kNails - 1) t.onComplete = [q] { q->right(); };
            q->tween((*nails)[i].group, t);
        }
    };

    for (int i = 0; i < kNails; ++i) {
        q->onTap((*nails)[i].group, [q, nails, i, finished, exit] {
            Nail& n = (*nails)[i];
            ++n.taps;
            n.group->scaleBy(0.85, 0.85);
            soundmanager.playSound("clicksecondary");
            if (n.taps < kTapsPerNail) return;
            // Hammered home: no more handler (touches fall through to whatever lies below), greyed out,
            // and a white flash at its head.
            soundmanager.playSound();
            n.group->clearTouch();
            n.image->tint = eng::Color::grey(0.6f);
            ++*finished;
            auto flash = eng::newCircle(q->g(), n.group->x, n.group->y, 20);
            flash->fill = {1, 1, 1, 1};
            insertBelowHud(*q->g(), flash);
            q->tween(flash, {.xScale = 3.0, .yScale = 3.0, .alpha = 0.0, .time = 200,
                             .onComplete = [flash] { flash->removeSelf(); }});
            if (*finished == kNails) exit();
        });
    }
    return q->finish();
}

BW_QUESTION(8, question8);

}  // namespace
}  // namespace bw
