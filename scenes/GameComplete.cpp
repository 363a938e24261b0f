// The end of a finished run: the time is ranked, the medal and the best times stored and reported,
// and a report card shows the medal, the time and the medal's message. When the store could not keep
// the result yet (a full disk, another launch holding the file), the card says so plainly and the
// screen keeps trying, saying when it is saved; it never shows a result as kept that is not.
#include <array>
#include <cmath>
#include <string>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "run/Splits.h"
#include "scenes/MedalManager.h"
#include "scenes/Screen.h"
#include "scenes/Splits.h"
#include "services/GameNetworkManager.h"
#include "services/MoreGames.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Buttons.h"
#include "toolkit/Stage.h"

namespace bw {
namespace {

// Everything the report card varies by medal. The three lines are drawn one below the other, so a
// long message must be split by hand.
struct Award {
    std::string key;     // "RankS" ...
    std::string letter;  // "s" ...: the achievement suffix ".rank{letter}"
    std::string picture;
    std::array<std::string, 3> lines;
};

// What the result screen shows for a medal.
Award awardFor(const std::string& medal) {
    // The times quoted in the messages come from the medal manager, so they follow its limits.
    // Each message that names a time takes it from the next better medal: RankB quotes the seconds
    // of RankA.
    auto sec = [](const char* key) { return std::to_string(medalmanager.seconds(key)); };
    if (medal == "RankM")
        return {"RankM", "m", "CertificateM.png",
                {" Incredible! Go find some people", " and tell them how much ", " smarter you are than them! "}};
    if (medal == "RankS")
        return {"RankS", "s", "CertificateS.png",
                {"Wicked job! I didn't think", "anyone would beat my time, but", "you did! Now try mirror mode!"}};
    if (medal == "RankA")
        return {"RankA", "a", "CertificateA.png",
                {"A is for Awesome!", "Now try to beat the developer", "time of " + sec("RankS") + " seconds!"}};
    if (medal == "RankB")
        return {"RankB", "b", "CertificateB.png",
                {" Pretty good, but nothing special.", " Get an A with " + sec("RankA") + " seconds or",
                 " less and then you'll be awesome!"}};
    if (medal == "RankC")
        return {"RankC", "c", "CertificateC.png",
                {"You're a smart as a monkey.", "Prove your intelligence with a B!", "(" + sec("RankB") + " seconds or less)"}};
    if (medal == "RankD")
        return {"RankD", "d", "CertificateD.png",
                {"Errr, You just barely passed....", "Try going for a Rank C with a",
                 "time of " + sec("RankC") + " seconds or less!"}};
    // Reached for "RankZ" and also for any name not matched above, which then counts as RankZ in
    // the title and the achievement too.
    return {"RankZ", "z", "CertificateZ.png",
            {"I hope you got Z on purpose.", "Otherwise, you've got some", "*serious* improvements to make!"}};
}

// What the card says of the result's save, in the game's voice: nothing once it is kept.
constexpr const char* kNotSavedYet = "Hang on! I couldn't save this yet. I'll keep trying...";
constexpr const char* kSavedNow = "Phew! It's saved now.";
constexpr const char* kCannotSave = "Uh-oh! I can't save this, so it's gone when you quit.";
constexpr double kRetryMs = 1000;

// A line on the card while the result is not kept, tried again every second until it is. A save
// waiting only for the platform's lasting copy (the browser writes it out a moment later) is
// given that moment before the line shows.
void showWhetherSaved(eng::Group* g, Settings::SaveId save, double x, double y) {
    auto note = eng::newText(g, "", layout().font, 13, x, y);
    note->color = questionColour();
    note->name = "saveNote";
    note->isVisible = false;  // until it has something to say
    auto say = [note](const char* line) {
        note->setText(line);
        note->isVisible = true;
    };
    auto update = [note, save, say](bool first) {
        switch (settings.kept(save)) {
            case Settings::Kept::Yes:
                if (note->isVisible) say(kSavedNow);
                return true;
            case Settings::Kept::No:
                say(kCannotSave);
                return true;
            case Settings::Kept::NotYet:
                if (first && settings.pending() == 0) return false;  // the lasting copy, a moment later
                say(kNotSavedYet);
                return false;
        }
        return true;
    };
    if (update(true)) return;
    auto retry = std::make_shared<eng::TimerHandle>();
    *retry = eng::timer(kRetryMs, 0, [retry, update] {
        settings.retryPending();
        if (update(false)) retry->cancel();
    });
    g->onRemove([retry] { retry->cancel(); });
}

// The medal and any new best times are stored together (a launch cut short keeps all of them or
// none), then reported to the game network.
struct Result {
    FinishedRun run;
    Award award;
    std::string title;
};
Result keepResult(int t, bool mirror) {
    const std::string prefix = build::gameNetworkIdPrefix();
    Result r{medalmanager.recordFinishedRun(t, mirror), {}, "Congratulations!"};
    if (r.run.newBest) gameNetwork.setHighScore(prefix + ".besttime50", t);
    if (r.run.newBestMirror) gameNetwork.setHighScore(prefix + ".besttime50mirror", t);
    r.award = awardFor(r.run.medal);
    gameNetwork.unlockAchievement(prefix + ".rank" + r.award.letter, 100);
    if (r.award.key == "RankS") r.title = "Redonkulous!";
    if (r.award.key == "RankZ") r.title = "Errr...yay?";
    return r;
}

// The medal on the card, over rays that turn (clipped to the card's paper, inside the thin line that
// edges it, at 20.5 and 19.5 of the card picture's 436 x 257), and its message beside it. Returns the
// rays' turning, which the way out stops.
std::shared_ptr<eng::FrameHandle> addMedal(eng::Group* g, const Award& award, double cx, double cardY, double cardW,
                                           double cardH) {
    double medalX = cx - 128, medalY = cardY + 35;
    auto rays = eng::newGroup(g);
    double ux = cardW / 436, uy = cardH / 257, left = cx - cardW / 2, top = cardY - cardH / 2;
    rays->clip = eng::Bounds{left + 20.5 * ux, top + 19.5 * uy, left + 415.5 * ux, top + 231.5 * uy, false};
    auto burst = eng::newImage(rays.get(), "starburst.png", 227, 236, medalX, medalY);
    auto turning = std::make_shared<eng::FrameHandle>();
    const double start = eng::now();
    *turning = eng::onFrame([burst, start] {
        double turn = std::fmod(eng::now() - start, 20000.0) / 20000.0;
        burst->rotation = turn * 360.0;
    });
    g->onRemove([turning] { turning->cancel(); });
    eng::newImage(g, award.picture, 90, 90, medalX, medalY);
    double textX = cx + 52;
    for (int i = 0; i < 3; ++i)
        eng::newText(g, award.lines[static_cast<size_t>(i)], layout().font, 16, textX, medalY - 25 + 25 * i)->color =
            questionColour();
    gameNetwork.addRankLine(g, textX, medalY + 50);  // online: the run's world rank, once verified
    return turning;
}

// The share of the result (not on Android), at the card's top right.
void addShareControl(eng::Group* g, int t, double x, double y) {
    if (layout().android()) return;
    auto share = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, x, y);
    share->name = "share";
    eng::newImage(share.get(), "button-lbl-twitter.png", 38, 31);
    share->onRelease = [t](eng::ImageButton&) {
        soundmanager.playSound();
        std::string path = eng::engine().tempDir() + "/gamecomplete.jpg";
        bool saved = eng::engine().capture(path);
        eng::engine().share.share({"twitter", saved ? path : "",
                                   "I finished Brainwarp 3 with a time of " + std::to_string(t) + " seconds! Beat that!",
                                   build::storePageLink()});
    };
}

void addWayOut(eng::Group* g, double cx, double cy, const std::shared_ptr<eng::FrameHandle>& turning) {
    auto bottomButton = [g, cx, cy](const std::string& label, double size, double dx) {
        return singleButton(g, label, 0.8, size, cx + dx, insideSafeY(cy + 125, singleButtonDrawnHalfH(0.8)));
    };
    auto menu = bottomButton("Menu", 26, -80);
    menu->onRelease = [turning](eng::ImageButton&) {
        turning->cancel();
        switcher.gotoScene("menu");
        soundmanager.playSound();
    };
    auto more = bottomButton("More Games", 19, 80);
    more->onRelease = [](eng::ImageButton&) {
        soundmanager.playSound();
        moregames.create();
    };
}

eng::GroupPtr gamecomplete() {
    const bool mirror = gametracker.mirrorMode();  // read once: every decision below uses it
    if (mirror && stageMirrored()) undoMirror();
    const int t = gametracker.getTime();
    const Bests bestsBefore = storedBests(mirror);  // what the Splits chart compares this run with
    const Result result = keepResult(t, mirror);

    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;
    double cardY = cy - 30;
    constexpr double kCardW = 430, kCardH = 237;
    eng::newImage(g, "ReportCard.png", kCardW, kCardH, cx, cardY);
    double titleY = cardY - 85;
    eng::newText(g, result.title, layout().font, 26, cx, titleY)->color = questionColour();
    eng::newText(g, " Time: " + std::to_string(t) + " seconds", layout().font, 18, cx, titleY + 27)->color = eng::Color::grey(0.25f);
    const auto turning = addMedal(g, result.award, cx, cardY, kCardW, kCardH);
    addShareControl(g, t, cx + 185, cardY - 95);
    addWayOut(g, cx, cy, turning);
    addSplitsControl(g, cx - 185, cardY - 95, bestsBefore);
    showWhetherSaved(g, result.run.save, cx, titleY + 47);
    return screen.done();
}

BW_SCENE("gamecomplete", gamecomplete);

}  // namespace
}  // namespace bw
