// Pick one: the arm that offers one life is the one choice asked for, and the player really gains that
// life. Touches beside the arms do nothing.
#include "scenes/questions/Question.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

eng::GroupPtr question38() {
    auto q = Question::create(38, {"Pick ONE.", 390, 10}, Stray::Ignored);
    // Every arm costs a life, except the one-life arm, which gives one.
    auto arms = q->answerArms({"+1 life", "+3 lives", "+2 lives", "+4 lives"}, -1);
    arms[0]->btn->onRelease = [q](eng::ImageButton&) {
        if (q->answered()) return;
        addLife(1);
        q->right();
    };
    return q->finish();
}

BW_QUESTION(38, question38);

}  // namespace
}  // namespace bw
