// Beating this game is not cool; what is? Beating every game of the series. Touches beside the arms
// do nothing.
#include "scenes/questions/Question.h"

namespace bw {
namespace {

eng::GroupPtr question36() {
    auto q = Question::create(36, {"Beating Brainwarp 3 is not cool. What IS cool?", 360, 2}, Stray::Ignored);
    q->answerArms({"I gave up on this game", "Iced lemonade", "The North Pole", "Beating every Brainwarp"}, 3);
    return q->finish();
}

BW_QUESTION(36, question36);

}  // namespace
}  // namespace bw
