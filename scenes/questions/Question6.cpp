// Untangle the negations: the prompt says to touch the creature. Anywhere else costs a life.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question6() {
    auto q = Question::create(6, {"It is not untrue that you shouldn't not touch the creature.", 360, 2},
                              Stray::Background);
    auto creature = eng::newImage(q->g(), "CreatureBucky.png", 264, 166, WIDTH / 2, HEIGHT / 2);
    q->onTap(creature, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(6, question6);

}  // namespace
}  // namespace bw
