// Box your way through: shake the device three times. Each shake is a punch that cracks the screen;
// touches never help, and a touch anywhere costs a life.
#include <array>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

eng::GroupPtr question27() {
    auto q = Question::create(27, {"Box your way out!", 390, 10}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto gloves = eng::newImage(q->g(), "BoxingGloves.png", 195, 226, cx, cy);

    auto shakes = std::make_shared<int>(0);
    // Filled in once the cracks exist (they lie above the HUD, so they are made after it).
    auto cracks = std::make_shared<std::array<std::shared_ptr<eng::Image>, 2>>();
    q->onAccelerometer([q, shakes, cracks, gloves](const eng::AccelEvent& e) {
        if (!e.isShake) return;
        soundmanager.playSound("punch");
        ++*shakes;
        if (*shakes == 1) {
            (*cracks)[0]->alpha = 1;
            gloves->rotation = 90;
            gloves->x = layout().minVisibleX - 150;
            q->tween(gloves, {.x = WIDTH / 2 + 50, .time = 150});
        } else if (*shakes == 2) {
            (*cracks)[1]->alpha = 1;
            gloves->rotation = -90;
            gloves->x = layout().maxVisibleX + 150;
            q->tween(gloves, {.x = WIDTH / 2 - 50, .time = 150});
        } else if (*shakes == 3) {
            q->right();  // stops listening, clicks and moves on
        }
    }, eng::MotionShake);
    // The background's handler costs a life; with the last life the frame stops listening first.

    auto group = q->finish();
    // The two cracks, each turned to cover the whole screen, screen-blended over everything, the HUD
    // included; hidden until their punch lands.
    double contentW = layout().maxVisibleX - layout().minVisibleX, contentH = layout().maxVisibleY - layout().minVisibleY;
    for (int i = 0; i < 2; ++i) {
        auto crack = eng::newImage(q->g(), "crackoverlay.jpg", contentH, contentW, cx, cy);
        crack->rotation = i == 0 ? 90 : 270;
        crack->blendMode = eng::BlendMode::Screen;
        crack->alpha = 0;
        crack->name = i == 0 ? "crack90" : "crack270";
        (*cracks)[i] = crack;
    }
    return group;
}

BW_QUESTION(27, question27);

}  // namespace
}  // namespace bw
