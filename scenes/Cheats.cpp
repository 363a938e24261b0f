// The cheats screen: the way to the answer sheet, and back to the menu.
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "scenes/Screen.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Buttons.h"

namespace bw {
namespace {

// Builds a scene with an image tile leading to the answer sheet and a button back to the menu. The
// two slide in from opposite sides, and the registration below makes the switcher call this
// builder by name.
eng::GroupPtr cheatsscreen() {
    switcher.setBackTo("answersscreen", "cheatsscreen");
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;

    double tileY = cy - 15;
    auto tile = eng::ImageButton::create(g, {"MenuSquareButton.png", "MenuSquareButtonDown.png", 104, 102.4}, cx, tileY);
    eng::newImage(tile.get(), "OverlayAnswers.png", 60, 60);
    tile->onRelease = goesTo("answersscreen", Effect::FromRight);
    eng::newText(g, "Answer Sheet", layout().font, 18, cx, tileY - 57)->color = questionColour();

    // The scale 0.8 is passed twice, so the safe-area limit is worked out from the button's drawn
    // half height; change both together.
    auto back = singleButton(g, "Back", 0.8, 26, cx, insideSafeY(cy + 130, singleButtonDrawnHalfH(0.8)));
    back->onRelease = goesTo("menu", Effect::FromLeft);
    return screen.done();
}

BW_SCENE("cheatsscreen", cheatsscreen);

}  // namespace
}  // namespace bw
