// Hmmm...: press the button once for each "m" of the prompt, then leave it alone for four seconds.
#include <string>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Helper.h"

namespace bw {
namespace {

constexpr double kWaitMs = 4000;

eng::GroupPtr question42() {
    // The taps needed, drawn as the scene is built: as many as the m's of the hum.
    int needed = randomInt(5, 8);
    auto q = Question::create(42, {"H" + std::string(needed, 'm') + "...", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    // Stray touches, and every touch during the wait, cost a life here.
    q->catchArea();
    auto button = eng::newImage(q->g(), "DeadlyButton.png", 250, 173, cx, cy - 10);
    button->name = "button";

    // With the last life the frame cancels the pending wait before the loss.
    auto counted = std::make_shared<int>(0);
    q->onTap(button, [q, button, counted, needed] {
        ++*counted;
        toolkit.showPop(button);
        soundmanager.playSound();
        if (*counted < needed) return;
        // Enough: the button lets touches through to the catch area, and the question moves on by itself.
        button->clearTouch();
        q->after(kWaitMs, [q] { q->right(); });
    });
    return q->finish();
}

BW_QUESTION(42, question42);

}  // namespace
}  // namespace bw
