// Call my office. The number is the one printed on the business card of question 13; dial it on the
// old telephone's keypad. A wrong key costs a life and keeps what was dialled so far. The last digit
// ends the run.
#include <array>
#include <string>

#include "audio/SoundManager.h"
#include "scenes/questions/Links.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question50() {
    auto q = Question::create(50, {"Give my office a call.", 390, 6}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(q->g(), "OldPhone.png", 314, 220, cx - 5, cy);
    auto display = eng::newText(q->g(), "", layout().font, 20, cx + 12, cy - 25);
    display->color = eng::Color::rgb255(255, 235, 235);

    const std::string& number = links::officeNumber;
    auto next = std::make_shared<size_t>(0);  // the next digit expected

    // Four rows of three keys; the block's top-left corner is at (cx - 52, cy - 8).
    const std::array<char, 12> keys = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'};
    constexpr double keyW = 35, keyH = 22, stepX = 42, stepY = 26;
    for (size_t i = 0; i < keys.size(); ++i) {
        double x = cx - 52 + keyW / 2 + stepX * static_cast<double>(i % 3);
        double y = cy - 8 + keyH / 2 + stepY * static_cast<double>(i / 3);
        auto key = eng::newTouchArea(q->g(), x, y, keyW, keyH);
        char k = keys[i];
        key->name = std::string("key") + k;
        q->onTap(key, [q, k, next, number, display] {
            if (*next >= number.size() || number[*next] != k) {
                q->wrong();
                return;
            }
            ++*next;
            display->setText(display->text() + k + (*next == 3 ? "-" : ""));
            if (*next < number.size())
                soundmanager.playSound();
            else
                q->right();  // the default click with the last digit, then the end of the run
        });
    }
    return q->finish();
}

BW_QUESTION(50, question50);

}  // namespace
}  // namespace bw
