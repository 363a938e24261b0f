// Press the code shown in the prompt on the controller before it fades: U U D D L R L R B A.
#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

enum Press { Left, Right, Up, Down, A, B };

eng::GroupPtr question4() {
    static const Press code[10] = {Up, Up, Down, Down, Left, Right, Left, Right, B, A};
    auto q = Question::create(4, {"UUDDLRLRBA", 390, 10}, Stray::Background);
    double kx = WIDTH / 2, ky = HEIGHT / 2 - 10;
    auto controller = eng::newImage(q->g(), "Controller.png", 300, 183, kx, ky);

    auto step = std::make_shared<int>(1);
    // The code must be remembered: the prompt fades out over five seconds.
    q->tween(q->prompt(), {.alpha = 0.0, .time = 5000});
    struct Pad {
        Press press;
        double dx, dy, w, h;
    } pads[] = {{Left, -88, -41, 40, 18}, {Right, -32, -40, 40, 18}, {Up, -60, -70, 18, 40},
                {Down, -60, -15, 18, 40}, {A, 22, -41, 45, 45},      {B, 77, -41, 45, 45}};
    for (const auto& p : pads) {
        auto area = eng::newTouchArea(q->g(), kx + p.dx, ky + p.dy, p.w, p.h);
        Press press = p.press;
        q->onTap(area, [q, step, press, controller] {
            if (press != code[*step - 1]) {
                q->wrong();  // the step stays: the player goes on from the same point
                return;
            }
            ++*step;
            auto text = q->prompt()->text();
            q->prompt()->setText(text.empty() ? text : text.substr(1));
            if (*step > 10) {
                q->right();
                return;
            }
            toolkit.showPop(controller, {}, 0.05);
            soundmanager.playSound();
        });
    }
    // The controller outside the pads has no handler, so a touch there reaches the background.
    return q->finish();
}

BW_QUESTION(4, question4);

}  // namespace
}  // namespace bw
