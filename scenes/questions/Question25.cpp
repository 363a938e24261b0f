// The prompt says only "12". Eighteen buttons keep showing random numbers, never twelve; the answer
// is the twelfth button, whatever it shows. Every other button, and the background, costs a life.
#include <memory>
#include <string>
#include <vector>

#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {
namespace {

// A number for a button: anything from 1 to 30 except 12.
int drawNumber() { return randomInt(1, 3) == 1 ? randomInt(1, 11) : randomInt(13, 30); }

eng::GroupPtr question25() {
    auto q = Question::create(25, {"12", 390, 14}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    double x = cx - 190, y = cy - 74;
    for (int i = 0; i < 18; ++i) {
        auto button = eng::newGroup(q->g());
        button->name = "numberButton" + std::to_string(i + 1);
        button->x = x;
        button->y = y;
        eng::newImage(button.get(), "DigitalButton.png", 66, 66);
        auto number = eng::newText(button.get(), std::to_string(drawNumber()), layout().font, 28);
        number->color = {1, 1, 1, 1};
        // Each button redraws on a period of its own; the frame stops all eighteen timers when the
        // question is solved or when the last life goes.
        q->timer(randomInt(450, 1200), 0, [number] { number->setText(std::to_string(drawNumber())); });
        x += 75;
        if (x > WIDTH) {
            x = cx - 190;
            y += 65;
        }
    }
    // The buttons have no handlers: a touch on any of them reaches the background, except over the
    // twelfth, the last of the second row.
    auto twelfth = eng::newTouchArea(q->g(), cx + 186, cy - 9, 64, 64);
    twelfth->name = "twelfthButton";
    q->onTap(twelfth, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(25, question25);

}  // namespace
}  // namespace bw
