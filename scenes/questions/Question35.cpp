// What did the robot say? Its four words in the order question 7 showed them: the top-right arm.
#include <array>

#include "scenes/questions/Links.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

// The four words as hash tags, in the given order (1 = the robot's first word).
std::string saying(const std::array<int, 4>& order) {
    std::string label;
    for (int n : order) {
        const std::string& word = links::robotWords[n - 1];
        if (!label.empty()) label += ' ';
        label += word.starts_with('#') ? word : "#" + word;
    }
    return label;
}

eng::GroupPtr question35() {
    auto q = Question::create(35, {"The robot said what?", 390, 10}, Stray::Ignored);
    q->answerArms({saying({2, 1, 3, 4}), saying({3, 2, 1, 4}), saying({1, 2, 3, 4}), saying({1, 3, 2, 4})}, 2);
    return q->finish();
}

BW_QUESTION(35, question35);

}  // namespace
}  // namespace bw
