// The hardest question: a long text and a one-second fuse. Waiting is the answer: when the fuse runs
// out (without a blast) the game moves on. Touching the text or the bomb costs a life; the centre of
// the "black hole" on the riddle's last line hides the crown, after which nothing in the scene costs
// anything any more.
#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

eng::GroupPtr question37() {
    auto q = Question::create(37,
                              {"This is the hardest question in the whole game! Somewhere in this game hides "
                               "one secret item. It does nothing at all, except give you bragging rights. "
                               "Now think hard: what lies at the centre of a\nblack hole?",
                               390, -2},
                              Stray::Ignored);
    // The long text is centred on the screen rather than hung from the top.
    auto prompt = q->prompt();
    prompt->anchorY = 0.5;
    prompt->y = HEIGHT / 2;

    q->bomb(1, [q] { q->right(); }, false, WIDTH / 2, HEIGHT / 2 - 140);

    // The catch area's own last-life rule stops the bomb before the loss (Question::wrong).
    auto catchArea = q->catchArea();
    double promptBottom = prompt->y + prompt->height() / 2;
    auto crownSpot = eng::newTouchArea(q->g(), WIDTH / 2, promptBottom - 8, 20, 20);
    crownSpot->name = "crownSpot";
    q->onTap(crownSpot, [catchArea, crownSpot] {
        awardCrown();
        // The rest of the second is free: neither the spot nor the catch area takes touches now.
        crownSpot->clearTouch();
        catchArea->clearTouch();
        soundmanager.playSound("accomplishment");
    });
    return q->finish();
}

BW_QUESTION(37, question37);

}  // namespace
}  // namespace bw
