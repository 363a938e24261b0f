// What follows the N? The question mark that follows the N in the prompt: an invisible touch area
// lies over it. All four answer arms are wrong; touches elsewhere do nothing.
#include "engine/display/TextFit.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question14() {
    // One line, so that the middle of the prompt's height is the middle of the line that ends in the
    // question mark.
    auto q = Question::create(14, {"What follows the N?", 390, 14}, Stray::Ignored);
    q->answerArms({"O", "P", "S", "OPQRSTUVWXYZ"}, -1);
    // The area lies over the drawn question mark, wherever the fitted prompt puts it.
    const auto& prompt = *q->prompt();
    double inkRight = prompt.x - prompt.width() / 2 + eng::drawnBounds(prompt).x1;
    eng::Text markGlyph("?", layout().font, prompt.size());
    auto mark = eng::newTouchArea(q->g(), inkRight - markGlyph.width() / 2, layout().questionTitlePosition + prompt.height() / 2,
                                  50, 50);
    mark->name = "questionMark";
    q->onTap(mark, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(14, question14);

}  // namespace
}  // namespace bw
