// How many slices of cake are there? One: the cake is whole. Touches beside the arms do nothing.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question3() {
    auto q = Question::create(3, {"How many slices of cake are there?", 390, 10}, Stray::Ignored);
    q->answerArms({"1", "3", "2", "4"}, 0, 0.8, 60);
    auto cake = eng::newImage(q->g(), "Cake.png", 155, 156, WIDTH / 2 + 5, HEIGHT / 2);
    cake->setScale(0.9);
    return q->finish();
}

BW_QUESTION(3, question3);

}  // namespace
}  // namespace bw
