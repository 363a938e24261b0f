// What follows the N? The question mark that follows the N in the prompt: an invisible touch area
// lies over it. All four answer arms are wrong; touches elsewhere do nothing.
#include "app/Globals.h"
#include "scenes/questions/Question.h"

namespace bw {
namespace {

eng::GroupPtr question14() {
    // One line, so that the middle of the prompt's height is the middle of the line that ends in the
    // question mark, and long enough that the mark sits about 160 right of the centre.
    auto q = Question::create(14, {"What follows the N?", 390, 14}, Stray::Ignored);
    q->answerArms({"O", "P", "S", "OPQRSTUVWXYZ"}, -1);
    auto mark = eng::newTouchArea(q->g(), WIDTH / 2 + 160, questionTitlePosition + q->prompt()->height() / 2, 50, 50);
    mark->name = "questionMark";
    q->onTap(mark, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(14, question14);

}  // namespace
}  // namespace bw
