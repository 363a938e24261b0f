// Bats like the dark: turn the screen to face the floor, and the bat comes out; then tap it.
#include <memory>

#include "audio/SoundManager.h"
#include "engine/display/Screen.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

// Gravity along the axis through the screen, in g, from which the screen counts as facing the floor.
constexpr double kFaceDown = 0.95;

eng::GroupPtr question41() {
    auto q = Question::create(41, {"Bats only come out in the dark!", 390, 10}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    // The bat waits at the centre, shrunk to nothing and hidden.
    auto bat = eng::newImage(q->g(), "Bat.png", 223, 128, cx, cy);
    bat->setScale(0.01);
    bat->alpha = 0;
    bat->name = "bat";
    // A black cover over the whole screen, clear until the room goes dark; it has no handler.
    const auto& screen = eng::engine().screen();
    auto cover = eng::newRect(q->g(), cx, cy, screen.visibleW(), screen.visibleH());
    cover->setFill({0, 0, 0, 1});
    cover->alpha = 0;
    cover->name = "darkCover";

    // Touches beside the bat cost a life through the background until the bat is out; with the last
    // life the frame stops listening to the device before the loss.
    auto listening = std::make_shared<eng::AccelHandle>();  // the listener ends itself
    *listening = q->onAccelerometer([q, bat, cover, listening](const eng::AccelEvent& e) {
        if (e.zGravity < kFaceDown) return;
        listening->cancel();
        soundmanager.playSound();
        q->prompt()->color = eng::Color::rgb255(204, 204, 204);
        q->prompt()->setText("Now tap the bat!");
        q->tween(bat, {.xScale = 1, .yScale = 1, .alpha = 1, .time = 200});
        q->tween(cover, {.alpha = 0.5, .time = 200});
        q->onTap(bat, [q] { q->right(); });
        q->background()->clearTouch();  // from now on a touch beside the bat costs nothing
    }, eng::MotionFaceDown);

    auto group = q->finish();
    // Bottom to top: background, HUD, the dark cover, the prompt, the bat. The cover dims the HUD but
    // not the prompt.
    q->g()->toFront(cover.get());
    q->g()->toFront(q->prompt().get());
    q->g()->toFront(bat.get());
    return group;
}

BW_QUESTION(41, question41);

}  // namespace
}  // namespace bw
