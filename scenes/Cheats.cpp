// The cheats screen: the way to the answer sheet, and back to the menu.
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "shell/Globals.h"
#include "shell/Hud.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Buttons.h"

namespace bw {
namespace {

eng::GroupPtr cheatsscreen() {
    goingToAnswersFrom = "cheatsscreen";
    auto scene = eng::newGroup();
    auto* g = scene.get();
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(g, BG_NAME, BG_WIDTH, BG_HEIGHT, cx, cy);

    double tileY = cy - 15;
    auto tile = eng::ImageButton::create(g, {"MenuSquareButton.png", "MenuSquareButtonDown.png", 104, 102.4}, cx, tileY);
    eng::newImage(tile.get(), "OverlayAnswers.png", 60, 60);
    tile->onRelease = [](eng::ImageButton&) {
        soundmanager.playSound();
        switcher.gotoScene("answersscreen", Effect::FromRight);
    };
    eng::newText(g, "Answer Sheet", TEXT, 18, cx, tileY - 57)->color = questionColour();

    auto back = singleButton(g, "Back", 0.8, 26, cx, cy + 130);
    back->onRelease = [](eng::ImageButton&) {
        switcher.gotoScene("menu", Effect::FromLeft);
        soundmanager.playSound();
    };
    g->insert(HUD);
    return scene;
}

BW_SCENE("cheatsscreen", cheatsscreen);

}  // namespace
}  // namespace bw
