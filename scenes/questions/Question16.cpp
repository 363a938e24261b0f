// Blow 200,000,000 bubbles before the bomb goes off. Nobody can: rub the zeros out of the prompt so
// that it asks for two hundred, and make those with the soap. Rub and bubbles in either order; the one
// done second moves on. Every other touch is ignored.
#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {
namespace {

// The prompt reads "Blow 200" + a gap + "bubbles"; the zeros text, centred at cx, lies over the gap.
const std::string kLeft = "Blow 200", kRight = "bubbles", kZeros = ",000,000";
constexpr double kSizeOffset = 8;
constexpr int kRubStock = 50;
constexpr int kBubblesWanted = 200;
constexpr long kBubblesAsked = 200000000;

double textWidth(const std::string& s) {
    eng::Text t(s, layout().font, layout().questionTextSize + kSizeOffset);
    return t.width();
}

// The gap is a run of spaces; how many depends on the font. The one-line prompt is centred at cx, so
// with halves of widths L and R a gap G leaves (G + R - L - Z) / 2 between "200" and the zeros and
// (G + L - R - Z) / 2 between the zeros and "bubbles": the zeros should touch the figure and leave a
// space before the word.
std::string gappedPrompt() {
    double l = textWidth(kLeft), r = textWidth(kRight), z = textWidth(kZeros);
    double bare = textWidth(kLeft + kRight);
    double space = textWidth(kLeft + " " + kRight) - bare;
    if (!(space > 0)) return kLeft + " " + kRight;  // no font to measure with: no gap to fill
    int best = 1;
    double bestMiss = 1e9;
    for (int n = 1; n <= 60; ++n) {
        double g = n * space;
        double miss = std::abs((g + r - l - z) / 2) + std::abs((g + l - r - z) / 2 - space);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = n;
        }
    }
    return kLeft + std::string(static_cast<size_t>(best), ' ') + kRight;
}

eng::GroupPtr question16() {
    auto q = Question::create(16, {gappedPrompt(), 390, kSizeOffset}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    auto zeros = eng::newText(q->g(), kZeros, layout().font, q->prompt()->size(), cx, layout().questionTitlePosition);
    zeros->anchorY = 0;
    zeros->color = questionColour();
    auto bubbles = eng::newGroup(q->g());
    auto counter = eng::newText(q->g(), "0", layout().font, 128, cx, cy);
    counter->color = questionColour();

    struct State {
        long bubbles = 0;
        int stock = kRubStock;
        bool rubbed = false;
        double lastX = 0, lastY = 0;  // the last bubble point
        eng::Handle rub;
    };
    auto st = std::make_shared<State>();

    q->bomb(12, [q] { q->loseAll(); });
    auto soap = eng::newImage(q->g(), "Soap_bar.png", 91, 102, cx - 150, cy - 80);

    // The zeros hold the touch that rubs them, and every other move over them rubs them too.
    st->rub = q->hold(zeros, {.onMove = [q, st, zeros](const eng::TouchEvent&) {
                                  st->stock -= 1;
                                  zeros->alpha = static_cast<double>(std::max(st->stock, 0)) / kRubStock;
                                  if (st->stock > 1) return;
                                  st->rubbed = true;
                                  st->rub.cancel();
                                  q->prompt()->setText(kLeft + " " + kRight);
                                  soundmanager.playSound();
                                  // The rub's click was the answer's; right() stops the bomb with the rest.
                                  if (st->bubbles >= kBubblesWanted) q->right("-");
                              },
                              .passing = true});

    // The soap goes anywhere above the bottom band and leaves a bubble every 20 units.
    q->drag(soap, {.within = visibleArea(50),
                   .onBegin = [](const eng::TouchEvent&) { soundmanager.playSound("clicksecondary"); },
                   .onMove = [q, st, s = soap, bubbles, counter](const eng::TouchEvent&) {
                       if (toolkit.distanceBetweenPoints(s->x, s->y, st->lastX, st->lastY) <= 20) return;
                       auto bubble = eng::newImage(bubbles.get(), "Soap_bubble.png", 77, 68, s->x, s->y);
                       bubble->rotation = randomInt(1, 360);
                       toolkit.showPop(bubble);
                       q->tween(bubble, {.xScale = 0.5,
                                         .yScale = 0.5,
                                         .alpha = 0.0,
                                         .time = 1000,
                                         .delay = 700,
                                         .onComplete = [bubble] { bubble->removeSelf(); }});
                       st->lastX = s->x;
                       st->lastY = s->y;
                       ++st->bubbles;
                       counter->setText(std::to_string(st->bubbles));
                       if ((st->bubbles >= kBubblesWanted && st->rubbed) || st->bubbles >= kBubblesAsked) q->right();
                   }});

    return q->finish();
}

BW_QUESTION(16, question16);

}  // namespace
}  // namespace bw
