// Files that arrive after the game has started (the web build brings them scene by scene): a picture on
// its way is drawn as nothing and comes once its package does, a scene waits for its files under
// "Loading" with game time held, and the sounds are asked for only when the player turns them on.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "app/Gestures.h"
#include "app/Script.h"
#include "engine/Api.h"
#include "engine/display/Assets.h"
#include "run/GameTracker.h"
#include "scenes/Screen.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

class LoadingByNeed : public GameTest {
protected:
    void TearDown() override {
        eng::setAssetDir(BW_ASSET_DIR);
        GameTest::TearDown();
    }
    // Question 1's answer: whichever came first, the one on the left.
    void answerQuestion1() {
        auto chicken = d.imageAt("Chicken.png"), egg = d.imageAt("Egg.png");
        ASSERT_TRUE(chicken && egg);
        auto left = chicken->x < egg->x ? chicken : egg;
        d.tap(left->x, left->y);
    }
    // The packages the game asked for, in order.
    std::vector<std::string> asked;
    void recordAsks() {
        eng::setPackageRequester([this](const std::string& p) { asked.push_back(p); },
                                 [](const std::string&, double& a, double& t) { a = 1, t = 4; });
    }
};

void writePicture(const std::string& path, Uint32 argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

// The colour at (x, y) of the 480x320 screen, captured as a player's screenshot is.
Uint32 pixel(eng::Engine& e, int x, int y) {
    std::string path = freshDir("shot") + "/s.png";
    e.capture(path);
    SDL_Surface* shot = IMG_Load(path.c_str());
    if (!shot) return 0;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(shot);
    Uint32 v = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch)[x] & 0xFFFFFF;
    SDL_FreeSurface(argb);
    return v;
}

}  // namespace

// A picture named in a package that has not arrived is pending: no box, no log line, and drawn once the
// package is in. A picture in no package at all is missing as before (the box, and the line).
TEST_F(LoadingByNeed, APictureOnItsWayIsDrawnAsNothingThenAsItselfOnceItsPackageArrives) {
    allowMissingPictures = true;  // the last case draws one on purpose
    // The game's own screen is hidden: its pictures are not in this test's asset folder.
    for (size_t i = 0; i < engine->stage->numChildren(); ++i) engine->stage->child(i)->isVisible = false;
    std::string dir = freshDir("assets");
    eng::setAssetDir(dir);
    eng::expectPackage("later", {"Later.png"}, {"Question7"});
    auto root = eng::newGroup(eng::stageGroup());
    auto paper = eng::newRect(root.get(), 240, 160, 480, 320);
    paper->setFill(eng::Color::rgb255(255, 255, 255));
    eng::newImage(root.get(), "Later.png", 40, 40, 240, 160);
    eng::newImage(root.get(), "Nowhere.png", 40, 40, 100, 160);

    const Uint32 white = 0xFFFFFF;
    // The box's outline runs along the picture's edge (x 220, y 140..180).
    EXPECT_EQ(pixel(*engine, 221, 160), white) << "a picture on its way was drawn as a box";
    EXPECT_EQ(pixel(*engine, 240, 160), white);
    EXPECT_TRUE(engine->images.get("Later.png")->pending);
    EXPECT_FALSE(engine->images.get("Later.png")->missing);
    EXPECT_EQ(engine->images.missingSeen(), 1u) << "only the picture in no package is missing";
    EXPECT_NE(pixel(*engine, 81, 160), white) << "a picture in no package is drawn as the box";

    writePicture(dir + "/Later.png", 0xFFD02020);
    EXPECT_EQ(pixel(*engine, 240, 160), white) << "the file is there, but its package has not said so";
    eng::packageArrived("later");
    EXPECT_EQ(pixel(*engine, 240, 160), 0xD02020u) << "the picture did not come with its package";
    EXPECT_FALSE(engine->images.get("Later.png")->pending);
    EXPECT_EQ(engine->images.missingSeen(), 1u);
}

// A right answer leads to a question whose package is on its way: the question on screen stays under
// "Loading", touches go nowhere, game time and the run clock stand still, and the next question comes
// by itself once the package arrives.
TEST_F(LoadingByNeed, AQuestionWhosePackageIsOnItsWayWaitsUnderLoadingWithTheClockHeld) {
    recordAsks();
    eng::expectPackage("q2", {"Question2-later.png"}, {"Question2"});
    jumpToQuestion(1);
    d.wait(2500);
    auto chicken = d.imageAt("Chicken.png"), egg = d.imageAt("Egg.png");
    ASSERT_TRUE(chicken && egg);
    const int time = bw::getTime();
    const double gameNow = eng::now();
    answerQuestion1();
    d.wait(4000);
    EXPECT_EQ(d.scene(), "Question1");
    EXPECT_EQ(bw::switcher.waitingFor(), "Question2");
    EXPECT_TRUE(engine->heldForFiles());
    EXPECT_FALSE(d.findText("Loading 25 %").empty()) << "the wait says what it waits for, and how far it is";
    shot("loading_over_question1");
    EXPECT_EQ(bw::getTime(), time) << "the run clock counted the wait";
    EXPECT_NEAR(eng::now(), gameNow, 40) << "game time ran during the wait";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "q2") << "the package the player waits for is asked for first";
    auto right = chicken->x < egg->x ? egg : chicken;
    d.tap(right->x, right->y);  // a touch during the wait reaches nothing
    EXPECT_EQ(bw::getLives(), 10);

    eng::packageArrived("q2");
    d.wait(600);
    EXPECT_EQ(d.scene(), "Question2");
    EXPECT_FALSE(engine->heldForFiles());
    EXPECT_TRUE(d.findText("Loading*").empty());
    EXPECT_EQ(bw::switcher.waits(), 1);
    EXPECT_NEAR(engine->loadingMs(), 4000, 100);
    EXPECT_LE(bw::getTime(), time + 1) << "only the switch's own moment counts";
}

// A phone opened upright: the game is suspended behind the page's turn view while a screen waits for
// its files. A suspended game ends no wait (its frame listeners do not run), so the script, which is
// the player who turns the phone, must go on through it: held, it would wait for itself for good.
TEST_F(LoadingByNeed, AScriptGoesOnWhileTheGameIsSuspendedDuringAWaitForFiles) {
    eng::expectPackage("q2", {"Question2-later.png"}, {"Question2"});
    jumpToQuestion(1);
    d.wait(2500);
    answerQuestion1();
    d.wait(1000);
    ASSERT_TRUE(engine->heldForFiles());

    engine->system.emit(eng::SystemEvent::Suspend);
    eng::packageArrived("q2");
    bw::ScriptRun run("wait 200\nresume\nwait 600\nexpect scene Question2\n", "upright.txt", "");
    for (int frame = 0; frame < 300 && run.step(); ++frame) bw::runFrames(1);
    ASSERT_TRUE(run.finished()) << "the script stayed held while the game was suspended";
    EXPECT_EQ(run.result().status, 0) << run.result().message;
    EXPECT_FALSE(engine->heldForFiles());
}

// A scene that picks a picture as it is built (the menu picks one creature of ten) waits only for that
// picture: its package is asked for, the screen before stays under "Loading" with game time held, and
// the scene shows once the picture is in, drawn (never as nothing, never as the box).
TEST_F(LoadingByNeed, AScenesPickedPictureOnItsWayIsWaitedForAloneBeforeTheSceneShows) {
    recordAsks();
    // The game's assets, and a picture to come, named in a package that serves no scene: only the
    // scene that picks it needs it.
    std::string dir = freshDir("picked");
    for (const auto& f : std::filesystem::directory_iterator(BW_ASSET_DIR))
        std::filesystem::create_symlink(f.path(), dir + "/" + f.path().filename().string());
    eng::setAssetDir(dir);
    eng::expectPackage("picked", {"Picked.png"}, {});
    bw::switcher.registerScene("picks", [] {
        bw::Screen screen;
        eng::newImage(screen.group(), "Picked.png", 40, 40, 240, 160);
        return screen.done();
    });
    d.wait(600);
    ASSERT_TRUE(bw::switcher.gotoScene("picks"));
    const double gameNow = eng::now();
    d.wait(1000);
    EXPECT_EQ(d.scene(), "soundsscreen");
    EXPECT_EQ(bw::switcher.waitingFor(), "picks");
    EXPECT_TRUE(engine->heldForFiles());
    EXPECT_NEAR(eng::now(), gameNow, 40) << "game time ran during the wait";
    EXPECT_FALSE(d.findText("Loading").empty());
    EXPECT_TRUE(d.findImage("Picked.png").empty()) << "the scene showed before its picture";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "picked");

    writePicture(dir + "/Picked.png", 0xFF20D020);
    eng::packageArrived("picked");
    d.wait(600);
    EXPECT_EQ(d.scene(), "picks");
    EXPECT_FALSE(engine->heldForFiles());
    EXPECT_TRUE(d.findText("Loading").empty());
    EXPECT_EQ(d.findImage("Picked.png").size(), 1u);
    EXPECT_FALSE(engine->images.get("Picked.png")->pending);
    EXPECT_FALSE(engine->images.get("Picked.png")->missing);
}

// A scene with no package of its own waits for the package that serves every other scene; a scene
// whose packages are in does not wait at all.
TEST_F(LoadingByNeed, AnUnnamedSceneWaitsForTheLastPackageAndANamedOneOnlyForItsOwn) {
    recordAsks();
    eng::expectPackage("menu", {}, {"menu"});
    eng::expectPackage("rest", {"Rest.png"}, {"*"});
    eng::packageArrived("menu");
    EXPECT_TRUE(eng::sceneReady("menu"));
    EXPECT_FALSE(eng::sceneReady("medals"));
    EXPECT_EQ(asked, std::vector<std::string>{"rest"});
    eng::packageArrived("rest");
    EXPECT_TRUE(eng::sceneReady("medals"));
    EXPECT_EQ(eng::fileState("Rest.png"), eng::FileState::Missing) << "an arrived package's file that is not there";
}

// The sounds are asked for when the player turns them on, and not when the player says "Off".
TEST_F(LoadingByNeed, TheSoundsAreAskedForOnlyWhenThePlayerTurnsThemOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "On" : "Off");
        startGame();
        recordAsks();
        asked.clear();
        eng::expectPackage("sounds", {"Sounds/test2.wav", "Sounds/BackgroundMusic.mp3"}, {});
        eng::expectPackage("menu", {}, {"menu"});
        eng::packageArrived("menu");
        toMenu(on);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "sounds") > 0, on);
    }
}

// The recorded whole run, every screen of it waiting for its package a few frames (or none) before
// it comes: the run plays the same, frame for frame (its recording taps at exact frames), and ends
// with the same run clock and the same seconds on every question as with every file there.
TEST_F(LoadingByNeed, TheWholeRunPlaysTheSameWhenEveryScreenWaitsForItsFiles) {
    std::ifstream f(BW_SCRIPTS_DIR "/whole_run_normal.txt");
    std::stringstream script;
    script << f.rdbuf();
    auto play = [&](int wait) {
        bw::AppOptions o;
        o.seed = 4242;
        startGame(o);
        std::vector<std::string> scenes{"menu", "pregame", "gamecomplete"};
        for (int n = 1; n <= 50; ++n) scenes.push_back("Question" + std::to_string(n));
        if (wait >= 0)
            for (const auto& s : scenes) eng::expectPackage(s, {s + "-later.png"}, {s});
        int waited = 0;
        auto arrive = eng::onFrame([&] {
            if (!engine->heldForFiles() || ++waited <= wait) return;
            eng::packageArrived(bw::switcher.waitingFor());
            waited = 0;
        });
        auto r = bw::runScriptText(script.str(), "whole_run_normal.txt", "");
        arrive.cancel();
        EXPECT_EQ(r.status, 0) << "waiting " << wait << " frames: " << r.message;
        std::vector<double> splits;
        for (const auto& s : bw::gametracker.splits()) splits.push_back(s.ms);
        return std::make_pair(bw::getTime(), splits);
    };
    const auto fast = play(-1);
    for (int wait : {0, 1, 4}) {
        SCOPED_TRACE("each screen waits " + std::to_string(wait) + " frames");
        const auto slow = play(wait);
        EXPECT_EQ(slow.first, fast.first) << "the run clock";
        ASSERT_EQ(slow.second.size(), fast.second.size());
        for (size_t i = 0; i < fast.second.size(); ++i)  // sums of the same frames, added in another order
            EXPECT_NEAR(slow.second[i], fast.second[i], 0.01) << "the time of question " << i + 1;
        EXPECT_GE(bw::switcher.waits(), 50);
    }
}
