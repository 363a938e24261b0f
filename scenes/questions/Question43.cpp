// Trivia: the questions of every Brainwarp game added together. Three games of fifty make 150.
#include "scenes/questions/Question.h"

namespace bw {
namespace {

eng::GroupPtr question43() {
    auto q = Question::create(43, {"How many questions are there in all the Brainwarp games put together?", 360, 0},
                              Stray::Ignored);
    // Top left this game alone, bottom left a shrug, top right the series' total (right), bottom right none.
    q->answerArms({"50", "Nobody knows", "150", "Zero"}, 2);
    return q->finish();
}

BW_QUESTION(43, question43);

}  // namespace
}  // namespace bw
