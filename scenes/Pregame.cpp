// The game mode screen: a run starts here, normal or mirrored.
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "run/StartRun.h"
#include "scenes/Screen.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Buttons.h"

namespace bw {
namespace {

// Offers the two ways to start a run, along with the ways to the other editions, the medals and
// the menu.
eng::GroupPtr pregame() {
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;
    eng::newText(g, " Pick a game mode", layout().font, 30, cx, layout().minSafeY + 30)->color = questionColour();

    auto back = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, layout().maxSafeX - 40,
                                         layout().minSafeY + 40);
    auto arrow = eng::newImage(back.get(), "ContinueArrow.png", 60, 60);
    arrow->xScale = -0.7;  // points left
    arrow->yScale = 0.7;
    back->onRelease = goesTo("menu", Effect::FromLeft);

    // Three of these stand side by side: at 130 wide and 135 apart they leave a gap of 5, so a
    // wider picture needs new positions.
    auto big = [g](const std::string& label, double x) {
        return eng::ImageButton::create(g, {"MenuSquareButton.png", "MenuSquareButtonDown.png", 130, 128, label, layout().font, 26,
                                            {1, 1, 1, 1}, -10, 0},
                                        x, HEIGHT / 2 - 5);
    };
    auto theme = big(" Theme", cx - 135);
    theme->onRelease = [](eng::ImageButton&) {
        soundmanager.playSound();
        // The way back is registered before the switch, because the Back button there looks it up
        // under this scene's name.
        switcher.setBackTo("otherthemes", "pregame");
        switcher.gotoScene("otherthemes", Effect::FromRight);
    };
    // Makes the release handler for one mode; mirror is copied into it, as the handler runs long
    // after this function has returned.
    auto startIn = [](bool mirror) {
        return [mirror](eng::ImageButton&) {
            startRun(mirror);
            soundmanager.playSound();
        };
    };
    // The returned pointer can be dropped here, as the group keeps the button.
    big(" Normal", cx)->onRelease = startIn(false);
    big(" Mirror", cx + 135)->onRelease = startIn(true);

    auto medals = singleButton(g, "Medals", 0.8, 26, cx, cy + 100);
    medals->onRelease = goesTo("medals", Effect::FromBottom);
    return screen.done();
}

BW_SCENE("pregame", pregame);

}  // namespace
}  // namespace bw
