// Just watch. Stamps slam down on the screen faster and faster for seven seconds; a later question asks
// how many of them were gold (gametracker.goldStamps()). Nothing here takes a touch and nothing costs a life.
#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "run/GameTracker.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Shake.h"

namespace bw {
namespace {

constexpr double kStampW = 79, kStampH = 113;

// Visible edges may be fractional on some screens; the random draws take whole numbers.
int whole(double v) { return static_cast<int>(std::lround(v)); }

void dropStamp(const Q& q, double tx, double ty) {
    bool gold = randomInt(1, 100) >= 80;
    if (gold) gametracker.addGoldStamp();
    auto stamp = eng::newImage(q->g(), gold ? "Stamp_gold.png" : "Stamp_green.png", kStampW, kStampH,
                               randomInt(whole(layout().minVisibleX), whole(layout().maxVisibleX)), layout().minVisibleY - 80);
    stamp->setScale(3);
    q->tween(stamp, {.x = tx,
                     .y = ty,
                     .xScale = 1.0,
                     .yScale = 1.0,
                     .rotation = static_cast<double>(randomInt(-55, 55)),
                     .time = 300,
                     .ease = eng::ease::inCirc,
                     .onComplete = [s = stamp, q] {
                         // The landing: a white print that spreads and fades under the stamp, a jolt.
                         auto print = eng::newRect(q->g(), s->x, s->y, kStampW, kStampH);
                         print->setFill({1, 1, 1, 1});
                         print->rotation = s->rotation;
                         q->g()->toFront(s.get());
                         q->tween(print, {.xScale = 1.5,
                                          .yScale = 1.5,
                                          .alpha = 0.0,
                                          .time = 400,
                                          .ease = eng::ease::outCirc,
                                          .onComplete = [print] { print->removeSelf(); }});
                         screenShake.start({.duration = 50, .amount = 8});
                         soundmanager.playSound("stampdown");
                     }});
}

eng::GroupPtr question17() {
    auto q = Question::create(17, {"Just sit back and watch.", 390, 10}, Stray::Ignored);
    gametracker.setGoldStamps(0);

    // Frame rhythm: a stamp each time the counter reaches the threshold, which shrinks by 4 a stamp
    // down to 10 (49 frames to the first, then 45, 41, ... 13, and then one every 9 frames).
    struct Rhythm {
        int c = 1, t = 50;
    };
    auto r = std::make_shared<Rhythm>();
    auto dropping = q->onFrame([r, q] {
        if (++r->c < r->t) return;
        r->c = 1;
        r->t = std::max(10, r->t - 4);
        double tx = randomInt(whole(layout().minVisibleX + 50), whole(layout().maxVisibleX - 50));
        double ty = randomInt(whole(layout().minVisibleY + 50), whole(layout().maxVisibleY - 50));
        dropStamp(q, tx, ty);
    });
    q->after(7000, [dropping]() mutable { dropping.cancel(); });
    q->after(8000, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(17, question17);

}  // namespace
}  // namespace bw
