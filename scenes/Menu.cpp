// The main menu: the logo over a creature, the best time, "Play!", "Cheats", and credits,
// leaderboards and rating.
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "scenes/Screen.h"
#include "services/GameNetworkManager.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Buttons.h"
#include "toolkit/Helper.h"

namespace bw {
namespace {

struct Creature {
    const char* file;
    double w, h;
};
// The size must match the range drawn in menu(): a shorter list would leave the last entries with
// a null file name.
const Creature kCreatures[10] = {
    {"Ghost.png", 121, 148},         {"CreatureBucky.png", 237.6, 149.4}, {"Creature_eyesopen.png", 199, 146},
    {"Robot_full.png", 168, 184},    {"TrollFace.png", 208, 184},         {"SpikeEnemyNew.png", 167.9, 167.9},
    {"Enemy.png", 185, 174},         {"Chicken.png", 147, 167},           {"Bear.png", 122, 201},
    {"Bat.png", 223, 128},
};

// The overlay is a child of the button, so it moves with it. The caller sets onRelease on the
// returned button.
eng::ButtonPtr squareButton(eng::Group* g, const char* overlay, double x, double y) {
    auto b = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, x, y);
    eng::newImage(b.get(), overlay, 60, 60);
    return b;
}

eng::GroupPtr menu() {
    // Runs each time the menu is built, so a visit here makes the menu the answers screen's way
    // back.
    switcher.setBackTo("answersscreen", "menu");
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;

    auto play = toolkit.makeNewSingleButtonSlider("Play!", Slider::Side::Right, goesTo("pregame", Effect::FromRight));
    play->y = cy - 70;
    g->insert(play);
    auto cheats = toolkit.makeNewSingleButtonSlider("Cheats", Slider::Side::Right, goesTo("cheatsscreen", Effect::FromRight));
    cheats->y = play->y + 85;
    g->insert(cheats);

    // The row is laid out from the right safe edge. With the leaderboard button, the centres stand
    // 45, 115 and 185 units in from it. On Android that button is left out, and the other two
    // close up around its place at 75 and 155. boardX has to be worked out before rateX is moved,
    // since both final positions derive from it.
    double row = cy + 90, rateX = layout().maxSafeX - 45, boardX = rateX - 70;
    double creditsX = layout().android() ? boardX - 40 : boardX - 70;
    if (layout().android()) rateX = boardX + 40;
    auto credits = squareButton(g, "OverlayInfo.png", creditsX, row);
    credits->onRelease = goesTo("creditsscreen", Effect::FromBottom);
    if (!layout().android()) {
        auto boards = squareButton(g, "OverlayGameCenter.png", boardX, row);
        // Sign-in is checked at the touch, not when the menu is built, so a player who signs in
        // meanwhile gets the leaderboards.
        boards->onRelease = [](eng::ImageButton&) {
            soundmanager.playSound();
            if (gameNetwork.isLoggedIn())
                gameNetwork.showLeaderboards();
            else
                eng::engine().alerts.show("Not Connected", "Make sure you're signed into Game Center and try again.",
                                          {"Dismiss"});
        };
    }
    auto rate = squareButton(g, "OverlayRateGame.png", rateX, row);
    rate->onRelease = [](eng::ImageButton&) {  // no click: the alert speaks for itself
        eng::engine().alerts.show("Rate the Game!",
                                  "Enjoy the game? Help us out by telling your friends and rating it! Your support "
                                  "lets us continue to make new Brainwarp games! :)",
                                  {"Later", "Sure!"}, [](int button) {
                                      // Buttons count from 1 in the order listed, so 2 is "Sure!";
                                      // "Later" just closes the alert.
                                      if (button == 2)
                                          eng::engine().opener.open(layout().android() ? build::storeAddressAndroid()
                                                                            : build::reviewAddressIos());
                                  });
    };

    // The draw runs from 1 to 10 and the array from 0: a 1 gives Ghost.png, a 10 Bat.png.
    const Creature& c = kCreatures[randomInt(1, 10) - 1];
    auto creature = eng::newImage(g, c.file, c.w, c.h, cx - 115, cy + 40);
    creature->name = "menuCreature";
    // Placed from the creature, so the two move together if it is shifted; added after it, so the
    // logo is drawn in front.
    eng::newImage(g, "LogoNew.png", 248.4, 90.85, creature->x, creature->y - 130);

    // The best time once a run has been finished; before that (a stored 0) there is none to show.
    if (int seconds = gametracker.getBestTime(); seconds > 0) {
        auto best = eng::newText(g, "Best Time: " + std::to_string(seconds) + " sec", layout().font, 16, layout().maxSafeX - 5, layout().minSafeY + 2);
        // Anchored by its top right corner, so a longer time grows to the left and stays inside
        // the safe area.
        best->anchorX = 1;
        best->anchorY = 0;
        best->color = questionColour();
    }
    return screen.done();
}

// The credits are a single picture, so its links work through touch areas laid over it.
eng::GroupPtr creditsscreen() {
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;
    eng::newImage(g, "Credits.png", 480, 320, cx, cy);
    // The handler outlives this call, so it keeps its own copy of the address. It acts on the
    // start of a touch only, but returns true for every phase.
    auto hotSpot = [g](double x, double y, std::string address) {
        auto spot = eng::newTouchArea(g, x, y, 50, 50);
        spot->onTouch([address](const eng::TouchEvent& e) {
            if (e.began()) {
                soundmanager.playSound();
                eng::engine().opener.open(address);
            }
            return true;
        });
    };
    // These offsets follow the picture's artwork and must change with it. The areas are 50 wide
    // with centres 63 apart, so they do not overlap.
    hotSpot(cx + 30, 116, build::facebookPage());
    hotSpot(cx - 33, 117, build::twitterPage());
    auto back = singleButton(g, "Back", 0.8, 26, cx, insideSafeY(cy + 124, singleButtonDrawnHalfH(0.8)));
    back->onRelease = goesTo("menu", Effect::FromTop);
    return screen.done();
}

BW_SCENE("menu", menu);
BW_SCENE("creditsscreen", creditsscreen);

}  // namespace
}  // namespace bw
