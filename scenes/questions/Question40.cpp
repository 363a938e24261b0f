// Play back the seven lights that question 24 blinked. Blue and yellow have swapped places since then,
// so the colour counts, not the place. A wrong light costs a life and the player goes on from the same
// step; the background takes no touches.
#include <array>

#include "audio/SoundManager.h"
#include "scenes/questions/Links.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

using links::Light;

eng::GroupPtr question40() {
    auto q = Question::create(40, {"Repeat the sequence from before!", 390, 10}, Stray::Ignored);
    const eng::Color dim = eng::Color::grey(0.5f), lit{1, 1, 1, 1};
    const std::array<Light, 3> lights = {Light::Yellow, Light::Red, Light::Blue};
    const std::array<std::shared_ptr<eng::Image>, 3> circles = {
        eng::newImage(q->g(), "ColouredCircles_yellow.png", 130, 130, WIDTH / 2 - 140, HEIGHT / 2),
        eng::newImage(q->g(), "ColouredCircles_red.png", 130, 130, WIDTH / 2, HEIGHT / 2),
        eng::newImage(q->g(), "ColouredCircles_blue.png", 130, 130, WIDTH / 2 + 140, HEIGHT / 2)};
    for (const auto& c : circles) c->tint = dim;

    auto step = std::make_shared<size_t>(1);  // the step expected next, 1 to 7
    for (size_t i = 0; i < circles.size(); ++i) {
        q->onTap(circles[i], [q, step, i, lights, circles, dim, lit] {
            if (q->answered()) return;
            if (lights[i] != links::lightSequence[*step - 1]) {
                q->wrong();  // the step stays where it was
                return;
            }
            ++*step;
            soundmanager.playSound();
            toolkit.showPop(circles[i]);
            for (const auto& c : circles) c->tint = dim;
            circles[i]->tint = lit;
            soundmanager.playSound("clicksecondary");
            if (*step > links::lightSequence.size()) q->right("-");
        });
    }
    return q->finish();
}

BW_QUESTION(40, question40);

}  // namespace
}  // namespace bw
