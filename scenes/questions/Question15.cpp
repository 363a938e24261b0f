// Which way is the bus going? Left: its door is on the side we cannot see, so it drives away to the
// left. The button pointing left is right; the other button, the bus and the background cost a life.
#include "engine/widgets/ImageButton.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question15() {
    auto q = Question::create(15, {"Which way is it going?", 390, 6}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(q->g(), "SchoolBus.png", 330, 160, cx, cy);  // no handler: a touch reaches the background
    const eng::ButtonSpec arrow{"CounterButton.png", "CounterButtonDown.png", 110, 59};
    auto leftButton = eng::ImageButton::create(q->g(), arrow, cx - 205, cy);
    leftButton->rotation = -90;
    leftButton->onRelease = [q](eng::ImageButton&) { q->right(); };
    auto rightButton = eng::ImageButton::create(q->g(), arrow, cx + 205, cy);
    rightButton->rotation = 90;
    rightButton->onRelease = [q](eng::ImageButton&) { q->wrong(); };
    return q->finish();
}

BW_QUESTION(15, question15);

}  // namespace
}  // namespace bw
