// What do you call a bear with no ears? A "b": take the "ear" out of "bear". The bottom-left arm is
// right; the other three cost a life each, and touches beside the arms (the bear too) are ignored.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question9() {
    auto q = Question::create(9, {"What do you call a bear with no ears?", 380, 2}, Stray::Ignored);
    eng::newImage(q->g(), "Bear.png", 122, 201, WIDTH / 2, HEIGHT / 2);
    q->answerArms({"Anything, he can't hear you!", "B", "A", "Beats me!"}, 1, 0.8, 60);
    return q->finish();
}

BW_QUESTION(9, question9);

}  // namespace
}  // namespace bw
