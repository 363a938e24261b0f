/*
 * Builds the standard button from the shared layout and makes the actions that click, then ask the
 * scene switcher for another screen.
 */
#include "toolkit/Buttons.h"

#include "audio/SoundManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"

namespace bw {

eng::ButtonPtr singleButton(eng::Group* parent, const std::string& label, double scale, double labelSize, double x,
                            double y) {
    // Only the picture's size is scaled; the label's size and offsets go in as they are.
    return eng::ImageButton::create(parent,
                                    {"SingleButtonNormal.png", "SingleButtonNormalDown.png", layout().singleButtonW * scale,
                                     layout().singleButtonH * scale, label, layout().font, labelSize, {1, 1, 1, 1}, layout().menuButtonXOffset,
                                     layout().menuButtonYOffset},
                                    x, y);
}

// The 2 units shrink with the picture: height 60 at scale 0.5 gives (30 - 2) * 0.5 = 14.
double singleButtonDrawnHalfH(double scale) { return (layout().singleButtonH / 2 - 2) * scale; }

ButtonAction goesTo(std::string scene, Effect effect) {
    // The action keeps its own name string, since it outlives this call; gotoScene's result is
    // ignored, so a refused switch still clicks.
    return [scene = std::move(scene), effect](eng::ImageButton&) {
        soundmanager.playSound();
        switcher.gotoScene(scene, effect);
    };
}

ButtonAction goesBackTo(std::string screen, Effect effect) {
    return [screen = std::move(screen), effect](eng::ImageButton&) {
        soundmanager.playSound();
        switcher.gotoScene(switcher.backTo(screen), effect);
    };
}

}  // namespace bw
