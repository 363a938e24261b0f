// A long sum whose result is 1. Every answer arm is wrong: the answer is the 1 already written in the
// sum, the fourth term of its first line. Touches beside the arms and the term do nothing.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question26() {
    // Twelve terms adding up to 1; the fourth is the 1 the player must touch.
    auto q = Question::create(26, {"7 + 4 - 9 + 1 + 6 - 8 + 2 + 5 - 3 - 6 + 4 - 2 = ???", 370, 6}, Stray::Ignored);
    // A different whole number, a negative one, a hair above 1, another small whole number.
    q->answerArms({"3", "-1", "1.001", "2"}, -1);
    // The term 1 of the prompt's first line.
    auto one = eng::newTouchArea(q->g(), WIDTH / 2 - 40, layout().questionTitlePosition + 10, 40, 40);
    one->name = "termOne";
    q->onTap(one, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(26, question26);

}  // namespace
}  // namespace bw
