// What does the robot say? It talks four words into its bubble; once it has finished, tapping the
// robot moves on. Nothing here costs a life: every touch before then, or beside the robot, is ignored.
#include "scenes/questions/Links.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question7() {
    auto q = Question::create(7, {"What does the robot say?", 390, 6}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    auto robot = eng::newGroup(q->g());
    robot->x = cx - 110;
    robot->y = cy;
    eng::newImage(robot.get(), "Robot_face.png", 174, 181);
    std::vector<std::shared_ptr<eng::Image>> mouths;
    for (const char* file : {"Robot_mouth.png", "Robot_mouth2.png", "Robot_mouth3.png"}) {
        auto m = eng::newImage(robot.get(), file, 78, 40, -6, 42);
        m->isVisible = mouths.empty();
        mouths.push_back(m);
    }
    auto bubble = eng::newImage(q->g(), "Robot_speech.png", 211, 110, cx + 110, cy);
    auto said = eng::newText(q->g(), "", layout().font, 40, bubble->x - 10, bubble->y - 10);
    said->color = eng::Color::grey(0.431f);

    // The mouth moves on every 100 ms, 1 to 2 to 3 and round again, for as long as the scene lives.
    auto mouth = std::make_shared<int>(0);
    q->timer(100, 0, [mouths, mouth] {
        mouths[*mouth]->isVisible = false;
        *mouth = (*mouth + 1) % 3;
        mouths[*mouth]->isVisible = true;
    });

    // Seven entries, one every 950 ms: a pause, the four words, and silence.
    const auto& w = links::robotWords;
    const std::vector<std::string> speech = {"", "", w[0], w[1], w[2], w[3], ""};
    auto index = std::make_shared<int>(1);
    q->timer(950, 7, [q, robot, bubble, said, speech, index] {
        ++*index;
        said->setText(*index <= static_cast<int>(speech.size()) ? speech[*index - 1] : "");
        if (*index != 7) return;
        // Done talking: the bubble leaves, the robot steps to the middle and waits for a tap.
        q->prompt()->setText("Tap the robot to continue.");
        q->tween(bubble, {.x = layout().maxVisibleX + 120, .time = 250, .ease = eng::ease::outBack});
        q->tween(robot, {.x = WIDTH / 2, .time = 250, .ease = eng::ease::outBack});
        q->onTap(robot, [q] { q->right(); });
    });
    return q->finish();
}

BW_QUESTION(7, question7);

}  // namespace
}  // namespace bw
