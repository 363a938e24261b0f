// Which ruler is bigger? The upper one: drawn shorter, it measures the larger length.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question2() {
    auto q = Question::create(2, {"Which ruler is bigger?", 390, 8}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(q->g(), "Ruler_small.png", 401, 94, cx - 5, cy + 40);  // no handler: a stray touch
    auto upper = eng::newImage(q->g(), "Ruler_big.png", 353, 84, cx - 5, cy - 60);
    q->onTap(upper, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(2, question2);

}  // namespace
}  // namespace bw
