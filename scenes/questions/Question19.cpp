// How many golden envelopes can you send? As many as the gold stamps that fell in question 17
// (gametracker.goldStamps()). Set the number with minus and plus and press the arm; a wrong number costs a life
// and stays shown. Touches beside the three buttons do nothing.
#include <algorithm>
#include <string>

#include "audio/SoundManager.h"
#include "run/GameTracker.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question19() {
    auto q = Question::create(19, {"How many golden envelopes can you send?", 360, 4}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(q->g(), "Envelope.png", 203, 197, cx - 110, cy);

    const double countX = cx + 120, countY = cy - 40;
    auto count = std::make_shared<int>(0);
    auto countText = eng::newText(q->g(), "0", layout().font, 70, countX, countY);
    countText->color = questionColour();

    // The old number drops away and fades; the new one comes down from above.
    auto change = [q, count, text = countText, countX, countY](int step) {
        auto old = eng::newText(q->g(), text->text(), layout().font, 70, countX, countY);
        old->color = questionColour();
        q->tween(old, {.y = countY + 50, .alpha = 0.0, .time = 200, .onComplete = [old] { old->removeSelf(); }});
        *count = std::max(0, *count + step);
        text->setText(std::to_string(*count));
        text->y = countY - 50;
        text->alpha = 0;
        q->tween(text, {.y = countY, .alpha = 1.0, .time = 200});
        soundmanager.playSound("clicksecondary");
    };
    struct Counter {
        double x, rotation;
        int step;
    };
    for (const Counter& c : {Counter{cx + 50, -90, -1}, Counter{cx + 185, 90, +1}}) {
        auto btn = eng::ImageButton::create(
            q->g(), {.normal = "CounterButton.png", .pressed = "CounterButtonDown.png", .width = 110, .height = 59},
            c.x, countY);
        btn->rotation = c.rotation;
        btn->name = c.step < 0 ? "minus" : "plus";
        int step = c.step;
        btn->onRelease = [change, step](eng::ImageButton&) { change(step); };
    }

    auto submit = toolkit.makeNewSingleButtonSlider("", Slider::Side::Right, [q, count](eng::ImageButton&) {
        if (*count == gametracker.goldStamps())
            q->right();
        else
            q->wrong();  // the count stays as it is
    });
    submit->customScale(0.8);
    submit->y = cy + 50;
    q->g()->insert(submit);
    auto label = eng::newText(q->g(), "PRESS ME!", layout().font, 24, submit->x - 30, submit->y - 2);
    label->color = {1, 1, 1, 1};
    return q->finish();
}

BW_QUESTION(19, question19);

}  // namespace
}  // namespace bw
