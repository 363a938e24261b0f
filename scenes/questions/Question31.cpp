// The correct time: nothing on the scribbled, spinning clock is right. The right time is the run
// clock of the HUD in the top-left corner, whose face has no handler of its own: an invisible square
// lies under it, above the catch area that covers the rest of the screen.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

// Turns `obj` by `turn` degrees from `start` in `cycle` ms at constant speed, and again from `start`,
// without end. The turns run through the frame, which stops them.
void spinForever(const Q& q, const eng::ObjectPtr& obj, double start, double turn, double cycle) {
    obj->rotation = start;
    q->tween(obj, {.rotation = start + turn, .time = cycle, .onComplete = [q, obj, start, turn, cycle] {
                       if (!q->answered()) spinForever(q, obj, start, turn, cycle);
                   }});
}

eng::GroupPtr question31() {
    auto q = Question::create(31, {"Touch the right time.", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(q->g(), "Clock_face.png", 190, 190, cx, cy);
    auto scribble = eng::newImage(q->g(), "Clock_scrible.png", 136, 136, cx, cy);
    auto longHand = eng::newImage(q->g(), "Clock_hand.png", 26, 62, cx, cy);
    auto shortHand = eng::newImage(q->g(), "Clock_hand.png", 26, 62, cx, cy);
    for (auto& hand : {longHand, shortHand}) hand->anchorY = 1;  // pivots on its bottom end
    shortHand->yScale = 0.85;

    spinForever(q, scribble, 0, -360, 5000);
    spinForever(q, longHand, 0, 360, 4000);
    spinForever(q, shortHand, -10, 360, 48000);

    // A touch on the clock, or anywhere else, costs a life; with the last one the spinning stops first.
    q->catchArea();
    auto runClock = eng::newTouchArea(q->g(), layout().minSafeX + 30, layout().minSafeY + 30, 50, 50);
    runClock->name = "runClockArea";
    q->onTap(runClock, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(31, question31);

}  // namespace
}  // namespace bw
