// Which came first, the chicken or the egg? The picture on the left, whichever it is.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {
namespace {

eng::GroupPtr question1() {
    auto q = Question::create(1, {"Which came first?", 360, 2}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto chicken = eng::newImage(q->g(), "Chicken.png", 147, 167, cx + 130, cy);
    eng::newText(q->g(), "?", layout().font, 160, cx + 20, cy)->color = questionColour();
    auto egg = eng::newImage(q->g(), "Egg.png", 144, 163, cx - 130, cy);
    egg->setScale(0.9);
    // Two sides drawn at random; the one on the left takes the answer, the one on the right none
    // (so a touch on it reaches the background and costs a life).
    if (randomInt(1, 2) == 2) {
        std::swap(chicken->x, egg->x);
        q->onTap(chicken, [q] { q->right(); });
    } else {
        q->onTap(egg, [q] { q->right(); });
    }
    return q->finish();
}

BW_QUESTION(1, question1);

}  // namespace
}  // namespace bw
