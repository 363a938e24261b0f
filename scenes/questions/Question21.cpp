// Tap the numbers in descending order. Six numbers take part: the four answer arms and two that the
// HUD shows, the run's elapsed seconds and the count of lives. The order is fixed: the huge arm, the
// two arms in the thousands, the clock, the lives, and zero last. Touches elsewhere do nothing.
#include <memory>
#include <vector>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question21() {
    auto q = Question::create(21, {"Tap the numbers in descending order.", 390, 10}, Stray::Ignored);
    auto expected = std::make_shared<int>(1);  // the place in the order that the next touch must have

    // A touch on the target with place `place`; `used` runs when it was the right one.
    auto touch = [q, expected](int place, const std::function<void()>& used) {
        if (q->answered()) return;
        if (place != *expected) {
            q->wrong();
            return;
        }
        ++*expected;
        if (used) used();
        toolkit.showPop(q->prompt());
        if (*expected == 7)
            q->right();  // its click is the last touch's click
        else
            soundmanager.playSound();
    };

    struct Arm {
        const char* label;
        Slider::Side side;
        double y;
        int place;
    } arms[] = {{"0.0000", Slider::Side::Left, layout().multChoiceTopY, 6},
                {"350,000", Slider::Side::Left, layout().multChoiceBottomY, 2},
                {"45,000", Slider::Side::Right, layout().multChoiceTopY, 3},
                {"12,500,000", Slider::Side::Right, layout().multChoiceBottomY, 1}};
    std::vector<SliderPtr> sliders;
    for (const auto& a : arms) {
        int place = a.place;
        auto arm = toolkit.makeNewSingleButtonSlider(a.label, a.side, [touch, place](eng::ImageButton& b) {
            // The arm is the button's parent; once used it slides off beyond its screen edge.
            auto* arm = dynamic_cast<Slider*>(b.parent());
            touch(place, [arm] {
                if (arm) arm->animateOff();
            });
        }, true);
        arm->y = a.y;
        q->g()->insert(arm);
        sliders.push_back(arm);
    }
    sameArmLabelSize(sliders);

    // Over the HUD's clock and its count of lives. The HUD lies above these areas; its pieces take no
    // touches, so a touch there reaches them. They stay where they are once used.
    auto clock = eng::newTouchArea(q->g(), layout().minSafeX + 20, layout().minSafeY + 20, 60, 60);
    clock->name = "clockArea";
    q->onTap(clock, [touch] { touch(4, {}); });
    auto lives = eng::newTouchArea(q->g(), layout().maxSafeX - 20, layout().maxSafeY - 63, 40, 40);
    lives->name = "livesArea";
    q->onTap(lives, [touch] { touch(5, {}); });
    return q->finish();
}

BW_QUESTION(21, question21);

}  // namespace
}  // namespace bw
