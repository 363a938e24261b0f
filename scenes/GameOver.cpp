// Where a lost run ends: "YOU FAIL!", the F medal, and the ways on: try again from the first
// question, the menu, or the answer sheet (which comes back here).
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/StartRun.h"
#include "scenes/Screen.h"
#include "services/GameNetworkManager.h"
#include "services/OtherThemesBanner.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Buttons.h"
#include "toolkit/Stage.h"

namespace bw {
namespace {

eng::GroupPtr gameover() {
    // A lost mirror run is shown unmirrored, once: after a return from the answer sheet (whose
    // demonstrations play unmirrored) the stage is not mirrored any more.
    if (gametracker.mirrorMode() && stageMirrored()) undoMirror();
    questionmanager.init();  // the lost run is over: its sequence stands at the first question again
    switcher.setBackTo("answersscreen", "gameover");

    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;
    double cardY = cy - 30;
    constexpr double kCardH = 257;
    eng::newImage(g, "ReportCard.png", 430, kCardH, cx, cardY);

    auto bottomButton = [g, cx, cy](const std::string& label, double size, double dx) {
        return singleButton(g, label, 0.85, size, cx + dx, insideSafeY(cy + 130, singleButtonDrawnHalfH(0.85)));
    };
    auto tryAgain = bottomButton("Try Again", 28, 90);
    tryAgain->onRelease = [](eng::ImageButton&) {
        // The mode of the lost run stays: a mirror run starts again mirrored.
        startRun(gametracker.mirrorMode());
        soundmanager.playSound();
    };
    auto menu = bottomButton("Menu", 30, -90);
    menu->onRelease = [](eng::ImageButton&) {
        switcher.gotoScene("menu", Effect::FromLeft);
        soundmanager.playSound();
    };

    // The title is written on the card, under its frame, wherever the top of the screen lies.
    auto title = eng::newText(g, "YOU FAIL!", layout().font, 40, cx, cardY - kCardH / 2 + 38.5);
    title->color = eng::Color::rgb255(220, 0, 0);
    eng::newImage(g, "CertificateF.png", 99, 99, cx - 100, cardY - 15);

    double tileX = cx + 100, tileY = cardY - 28;
    auto answers = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 80.4, 73.2}, tileX, tileY);
    eng::newImage(answers.get(), "OverlayAnswers.png", 55, 55);
    answers->onRelease = goesTo("answersscreen", Effect::FromRight);
    eng::newText(g, "See", layout().font, 16, tileX, tileY + 48)->color = questionColour();
    eng::newText(g, "Answers", layout().font, 16, tileX, tileY + 66)->color = questionColour();

    auto banner = otherthemesbanner.create();
    banner->x = cx;
    banner->y = cardY + 100;
    g->insert(banner);

    // Medal F: stored once, reported on every lost run.
    if (settings.number("RankF", 0) != 1) settings.saveVar("RankF", 1);
    gameNetwork.unlockAchievement(build::gameNetworkIdPrefix() + ".rankf", 100);

    return screen.done();
}

BW_SCENE("gameover", gameover);

}  // namespace
}  // namespace bw
