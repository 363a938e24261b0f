#include "toolkit/Buttons.h"

#include "audio/SoundManager.h"
#include "shell/Globals.h"

namespace bw {

eng::ButtonPtr singleButton(eng::Group* parent, const std::string& label, double scale, double labelSize, double x,
                            double y) {
    return eng::ImageButton::create(parent,
                                    {"SingleButtonNormal.png", "SingleButtonNormalDown.png", singleButtonW * scale,
                                     singleButtonH * scale, label, TEXT, labelSize, {1, 1, 1, 1}, menubtnXOffset,
                                     menubtnYOffset},
                                    x, y);
}

double singleButtonDrawnHalfH(double scale) { return (singleButtonH / 2 - 2) * scale; }

ButtonAction goesTo(std::string scene, Effect effect) {
    return [scene = std::move(scene), effect](eng::ImageButton&) {
        soundmanager.playSound();
        switcher.gotoScene(scene, effect);
    };
}

ButtonAction goesBackTo(const std::string& remembered, Effect effect) {
    return [&remembered, effect](eng::ImageButton&) {
        soundmanager.playSound();
        switcher.gotoScene(remembered, effect);
    };
}

}  // namespace bw
