// Start-up, the stage, the scene switcher, mirror mode and the error rule.
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Harness.h"
#include "RunProcess.h"
#include "engine/Api.h"
#include "engine/platform/Errors.h"
#include "run/GameTracker.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

using namespace bwtest;

namespace {
// A scene that counts its builds and offers one touchable square in its middle.
struct Probe {
    int builds = 0;
    int touches = 0;
    // A plain pointer to the newest build; the returned group pointer is what owns it, so read it
    // only while that scene is still alive.
    eng::Group* last = nullptr;
};
// The factory keeps a reference to the probe, not a copy, so the probe must outlive the scenes
// built from it and their touch handlers.
bw::SceneFactory probeScene(Probe& p) {
    return [&p] {
        ++p.builds;
        auto g = eng::newGroup();
        eng::newImage(g.get(), bw::layout().backgroundName, bw::layout().backgroundWidth, bw::layout().backgroundHeight, bw::WIDTH / 2, bw::HEIGHT / 2);
        auto square = eng::newRect(g.get(), bw::WIDTH / 2, bw::HEIGHT / 2, 100, 100);
        square->onTouch([&p](const eng::TouchEvent& e) {
            // A tap delivers a begin and an end to the handler; counting the begin alone makes one
            // tap add exactly one.
            if (e.began()) ++p.touches;
            return true;
        });
        // The HUD is one shared object, so inserting it here moves it out of the scene that held
        // it before. Its parent therefore tells which scene was built last.
        g->insert(bw::HUD);
        p.last = g.get();
        return g;
    };
}
}  // namespace

// Two probe scenes, "probeA" and "probeB", registered in a started game.
class ProbeScenes : public GameTest {
protected:
    // The base class starts the game first; the probes are then registered with the running
    // switcher.
    void SetUp() override {
        GameTest::SetUp();
        bw::switcher.registerScene("probeA", probeScene(a));
        bw::switcher.registerScene("probeB", probeScene(b));
        // The switch to the first scene has to end here, because a request made while a switch is
        // running is refused.
        d.wait(100);
    }
    // Goes to `name` and lets the switch end.
    void go(const std::string& name) {
        // The answer is not checked here: a refused request shows up in the caller's own
        // expectations about builds and scenes.
        bw::switcher.gotoScene(name);
        d.wait(100);
    }
    Probe a, b;
};

// Both requests are made before a frame has passed, so the second meets a running switch. It is
// dropped rather than queued: after the wait probeB has still not been built.
TEST_F(ProbeScenes, TwoRequestsAtOnceOnlyTheFirstIsCarriedOut) {
    EXPECT_TRUE(bw::switcher.gotoScene("probeA"));
    EXPECT_FALSE(bw::switcher.gotoScene("probeB"));
    d.wait(100);
    EXPECT_EQ(d.scene(), "probeA");
    EXPECT_EQ(a.builds, 1);
    EXPECT_EQ(b.builds, 0);
}

TEST_F(ProbeScenes, AReloadBuildsAFreshSceneAndKeepsTheModule) {
    go("probeA");
    eng::Group* first = a.last;
    // Holding the old build keeps its memory in use, so the new group cannot land at the same
    // address and make the comparison below meaningless. It also lets the test ask the old group
    // whether it was removed.
    auto firstRef = bw::switcher.currentScene();
    go("probeA");
    EXPECT_EQ(a.builds, 2);
    EXPECT_NE(bw::switcher.currentScene().get(), first);
    EXPECT_TRUE(firstRef->removed());  // the old build is destroyed, not reused
    EXPECT_TRUE(bw::switcher.loadedModules().count("probeA"));
}

TEST_F(ProbeScenes, LeavingAndComingBackBuildsFromScratchAndDropsTheModule) {
    go("probeA");
    go("probeB");
    EXPECT_FALSE(bw::switcher.loadedModules().count("probeA"));
    go("probeA");
    // One build for the first visit and one for the return; a scene kept in memory would leave the
    // count at 1.
    EXPECT_EQ(a.builds, 2);
}

// The slide is caught between its start and its end: 100 ms in it must still be running, and 400
// ms in it must be over.
TEST_F(ProbeScenes, ATouchDuringASlideReachesNeitherSceneAndTheHudComesWithTheNewOne) {
    go("probeA");
    bw::switcher.gotoScene("probeB", bw::Effect::FromRight);
    EXPECT_EQ(bw::HUD->parent(), b.last);  // the incoming scene has taken the HUD already
    d.wait(100);                           // mid-slide
    // The first tap falls where the old scene's square stood, the second near the edge the new
    // scene comes in from. The sum of both counters shows that neither scene was reached.
    d.tap(bw::WIDTH / 2, bw::HEIGHT / 2);
    d.tap(bw::WIDTH - 10, bw::HEIGHT / 2);
    EXPECT_EQ(a.touches + b.touches, 0);
    d.wait(300);
    EXPECT_EQ(d.scene(), "probeB");
    // The same point that was dead during the slide now counts, so the earlier zero came from the
    // switch and not from a tap that missed the square.
    d.tap(bw::WIDTH / 2, bw::HEIGHT / 2);
    EXPECT_EQ(b.touches, 1);
}

TEST_F(ProbeScenes, SlidesComeFromTheNamedSideAndEndAtTheOrigin) {
    struct Case {
        bw::Effect effect;
        // The start offset is one whole content size, 480 across or 320 down. Y grows downwards,
        // so a slide from the top starts at -320.
        double startX, startY;
    } cases[] = {{bw::Effect::FromRight, 480, 0}, {bw::Effect::FromLeft, -480, 0}, {bw::Effect::FromTop, 0, -320},
                 {bw::Effect::FromBottom, 0, 320}};
    for (const auto& c : cases) {
        ASSERT_TRUE(bw::switcher.gotoScene("probeA", c.effect));
        // The slide moves the layer that holds the scene. No frame runs between the request and
        // these checks, so the layer is still at its starting offset.
        auto* layer = a.last->parent();
        EXPECT_DOUBLE_EQ(layer->x, c.startX);
        EXPECT_DOUBLE_EQ(layer->y, c.startY);
        // This must outlast the slide: the next round asks for another switch and would be refused
        // if this one were still running. From the second round on, probeA replaces itself.
        d.wait(350);
        EXPECT_FALSE(bw::switcher.inProgress());
        EXPECT_DOUBLE_EQ(a.last->parent()->x, 0);
        EXPECT_DOUBLE_EQ(a.last->parent()->y, 0);
    }
}

TEST_F(GameTest, ASceneThatDoesNotExistIsIgnored) {
    // With the start-up switch over, the refusal below can be due to the unknown name alone and
    // not to a switch in progress.
    d.wait(100);
    EXPECT_FALSE(bw::switcher.gotoScene("nowhere"));
    EXPECT_FALSE(bw::switcher.inProgress());
    EXPECT_EQ(d.scene(), "soundsscreen");
}

TEST_F(GameTest, AnErrorInATouchHandlerLeavesTheGameRunningOnTheSameScene) {
    Probe a;
    bw::switcher.registerScene("probeA", [&a] {
        auto g = probeScene(a)();
        auto bad = eng::newRect(g.get(), 50, 50, 40, 40);
        // The body never returns, so its type would be deduced as void; the handler's bool has to
        // be spelled out.
        bad->onTouch([](const eng::TouchEvent&) -> bool { throw std::runtime_error("boom"); });
        return g;
    });
    d.wait(100);
    bw::switcher.gotoScene("probeA");
    d.wait(100);
    d.tap(50, 50);
    EXPECT_EQ(eng::caughtErrors(), 2);  // the begin and the end of the touch
    d.wait(100);
    EXPECT_EQ(d.scene(), "probeA");
    // The healthy square of the same scene still answers, so the two errors did not stop touches
    // from being delivered.
    d.tap(bw::WIDTH / 2, bw::HEIGHT / 2);
    EXPECT_EQ(a.touches, 1);
}

// The exception does not leave gotoScene: it comes back as false, the switch counts as ended, and
// the scene on show stays where it was.
TEST_F(GameTest, AFailingSceneConstructorKeepsTheOldScene) {
    bw::switcher.registerScene("broken", []() -> eng::GroupPtr { throw std::runtime_error("cannot build"); });
    d.wait(100);
    EXPECT_FALSE(bw::switcher.gotoScene("broken"));
    EXPECT_FALSE(bw::switcher.inProgress());
    d.wait(100);
    EXPECT_EQ(d.scene(), "soundsscreen");
}

TEST_F(GameTest, MirrorModeFlipsTheStageOnceHoweverOftenItIsAsked) {
    bw::gametracker.setMirrorMode(true);
    // Fifty is an even number, so a version that toggled the flip would end at scale 1, and one
    // that added to the position would drift far from the width.
    for (int i = 0; i < 50; ++i) bw::doMirrorMode();
    EXPECT_DOUBLE_EQ(engine->stage->xScale, -1);
    EXPECT_DOUBLE_EQ(engine->stage->x, bw::WIDTH);
    // A touch at what is drawn on the left reaches the scene at its right-hand content position.
    Probe a;
    bw::switcher.registerScene("probeA", [&a] {
        auto g = probeScene(a)();
        auto left = eng::newRect(g.get(), 400, 160, 40, 40);
        left->onTouch([&a](const eng::TouchEvent& e) {
            // Adding 100 instead of 1 tells this square from the probe's middle one: a total of
            // exactly 100 means one hit here and none there.
            if (e.began()) a.touches += 100;
            EXPECT_NEAR(e.x, 400, 0.01);
            return true;
        });
        return g;
    });
    d.wait(100);
    bw::switcher.gotoScene("probeA");
    d.wait(100);
    // With scale -1 and x at 480, a content position c is drawn at 480 - c. The tap at 80
    // therefore lands at 480 - 80 = 400, the centre of the square.
    d.tap(80, 160);
    EXPECT_EQ(a.touches, 100);
    bw::gametracker.setMirrorMode(false);
    bw::undoMirror();
    EXPECT_DOUBLE_EQ(engine->stage->xScale, 1);
    EXPECT_DOUBLE_EQ(engine->stage->x, 0);
}

class ScreenShapeTest : public GameTest {
protected:
    void SetUp() override {
        // This has to be set before the base SetUp runs, which would otherwise start a game; these
        // tests start their own, with the screen size they need.
        autoStart = false;
        GameTest::SetUp();
    }
};

// The 480 by 320 content is scaled to fit and the spare room is split between two sides. For
// 2532x1170 the scale is 1170 / 320 = 3.656, the visible width 692.5, and (692.5 - 480) / 2 =
// 106.26 lies beyond each side. For 1024x768 the width decides: 768 / 2.133 = 360, so 20 above and
// 20 below.
TEST_F(ScreenShapeTest, LayoutGlobalsFollowTheScreenShape) {
    struct Case {
        int w, h;
        double minX, maxX, minY, maxY;
    } cases[] = {
        {1136, 640, -44.0, 524.0, 0, 320},   // 16:9
        {1920, 1080, -44.44, 524.44, 0, 320},
        {1024, 768, 0, 480, -20, 340},       // 4:3
        {2532, 1170, -106.26, 586.26, 0, 320},  // 19.5:9
        {2520, 1080, -133.33, 613.33, 0, 320},  // 21:9
        {960, 640, 0, 480, 0, 320},          // 3:2
    };
    for (const auto& c : cases) {
        startGame({}, c.w, c.h);
        EXPECT_NEAR(bw::layout().minVisibleX, c.minX, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(bw::layout().maxVisibleX, c.maxX, 0.01);
        EXPECT_NEAR(bw::layout().minVisibleY, c.minY, 0.01);
        EXPECT_NEAR(bw::layout().maxVisibleY, c.maxY, 0.01);
        // The bomb keeps 40 units from the visible right edge, not from the content's edge: on
        // 1136x640 that is 524 - 40 = 484, outside the 480 wide content.
        EXPECT_NEAR(bw::layout().bombXPosition, c.maxX - 40, 0.01);
        EXPECT_NEAR(bw::layout().questionTitlePosition, c.minY + 10, 0.01);
        // Without insets the safe area is the visible screen.
        EXPECT_EQ(bw::layout().minSafeX, bw::layout().minVisibleX);
        EXPECT_EQ(bw::layout().maxSafeY, bw::layout().maxVisibleY);
        // The backdrop covers the whole screen.
        EXPECT_GE(bw::layout().backgroundWidth, bw::layout().maxVisibleX - bw::layout().minVisibleX);
        EXPECT_GE(bw::layout().backgroundHeight, bw::layout().maxVisibleY - bw::layout().minVisibleY);
        stopGame();
    }
}

TEST_F(ScreenShapeTest, FreshInstallReadsEveryKeyAbsentAndTheFirstStartCountsOne) {
    startGame();
    // The launch counter is the single entry, so starting the game must not write defaults for
    // other settings.
    EXPECT_EQ(bw::settings.all().size(), 1u);
    EXPECT_EQ(bw::settings.number("AppLaunchCount"), 1);
    d.wait(1000);
    // Visiting the first scene again is not a launch.
    bw::switcher.gotoScene("soundsscreen");
    d.wait(100);
    EXPECT_EQ(bw::settings.number("AppLaunchCount"), 1);
}

// The web page draws the sounds screen itself while the program arrives (web/first.js) and hands the
// game what the player did there: the game goes on from that moment, never asking twice.
TEST_F(GameTest, TheSoundsScreenGoesOnFromWhereThePagesOwnFirstScreenLeftIt) {
    struct Case {
        bw::SoundsAskedBefore before;
        const char* scene;             // a second after the start, no touch
        std::optional<bool> sounds;
    } cases[] = {
        {bw::SoundsAskedBefore::No, "soundsscreen", std::nullopt},
        {bw::SoundsAskedBefore::Asked, "soundsscreen", std::nullopt},
        {bw::SoundsAskedBefore::Off, "menu", false},
        {bw::SoundsAskedBefore::On, "menu", true},
    };
    // Collects all drawn texts reading "Off", so the checks can tell none from one and would
    // notice a second copy.
    auto offLabel = [this] {
        std::vector<bw::SeenObject> out;
        for (const auto& o : d.seen())
            if (o.isText && o.text == "Off") out.push_back(o);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        // The fixture, or the round before, has left a game running; the answer from the page is
        // read at a start, so each case needs a new one.
        stopGame();
        bw::AppOptions opts;
        opts.soundsBefore = c.before;
        startGame(opts);
        d.frames(1);
        // Asked there: the arms stand in place from the first frame, as the page drew them; answered:
        // they are never seen; not drawn by the page: they slide in from beyond the edge.
        auto off = offLabel();
        const bool answered = c.sounds.has_value();
        if (answered) {
            EXPECT_TRUE(off.empty());
        } else {
            ASSERT_EQ(off.size(), 1u);
            if (c.before == bw::SoundsAskedBefore::No)
                EXPECT_LT(off[0].x, 0);
            else
                EXPECT_DOUBLE_EQ(off[0].x, 132);
        }
        d.wait(1000);
        EXPECT_EQ(d.scene(), c.scene);
        EXPECT_EQ(bw::soundmanager.soundsChoice(), c.sounds);
        // An empty optional does not equal true, so a click is expected for On alone; Off, Asked
        // and No expect none.
        EXPECT_EQ(bwtest::played(""), c.sounds == true ? 1 : 0);  // the answer's click, as a touch gives it
        if (c.before == bw::SoundsAskedBefore::Asked) {
            // And it answers as the game's own screen does.
            d.tap(132, 167);
            d.wait(1000);
            EXPECT_EQ(d.scene(), "menu");
            EXPECT_EQ(bw::soundmanager.soundsChoice(), false);
        }
        if (answered) {
            // A later visit of the screen in the same launch asks again, as always.
            ASSERT_TRUE(bw::switcher.gotoScene("soundsscreen"));
            d.frames(2);
            auto again = offLabel();
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(again[0].alpha, 1);
            EXPECT_LT(again[0].x, 0);  // sliding in
        }
    }
}

// ---- the binary as an automation tool ----

namespace {
struct BinaryRun {
    int status;
    std::string err;
};
// The arguments are split at white space and passed on without a shell, so a path with a space in
// it would fall apart and quotes would not help.
BinaryRun runBinary(const std::string& args) {
    std::string errFile = bwtest::freshDir("err") + "/stderr.txt";
    std::vector<std::string> argv = {BW_BINARY};
    std::istringstream words(args);
    for (std::string w; words >> w;) argv.push_back(w);
    auto end = bwtest::runProcess(argv, "/dev/null", errFile);
    std::ifstream f(errFile);
    std::string err((std::istreambuf_iterator<char>(f)), {});
    return {end.status, err};
}
std::string writeScript(const std::string& body) {
    std::string p = bwtest::freshDir("script") + "/s.txt";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before a program reads it.
    std::ofstream(p) << body;
    return p;
}
}  // namespace

TEST(Automation, TwoStartsAgainstOneDataDirCountTwoLaunches) {
    std::string data = bwtest::freshDir("data");
    ASSERT_EQ(runBinary("--headless --frames 1 --data-dir " + data).status, 0);
    ASSERT_EQ(runBinary("--headless --frames 1 --data-dir " + data).status, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/settings.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Names are stored in capitals, so the query asks for APPLAUNCHCOUNT where the game's code
    // says AppLaunchCount.
    sqlite3_prepare_v2(db, "SELECT value_number FROM tb_settings WHERE name = 'APPLAUNCHCOUNT'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Status 0 means the script ran through, 1 that an expectation failed, 2 that the script could not
// be read or understood. Comments and blank lines count as lines: in the second case the failing
// command is the fourth line. In the last case quit ends the run before an expectation that would
// fail.
TEST(Automation, ExitStatusNamesTheFileAndLine) {
    struct Case {
        std::string script;
        int status;
        std::string message;
    } cases[] = {
        {"wait 100\nexpect scene soundsscreen\n", 0, ""},
        {"wait 100\n# a comment\n\nexpect scene menu\n", 1, ":4: expected scene menu, found soundsscreen"},
        {"wait 100\nexpect lives 9\n", 1, ":2: expected lives 9, found 10"},
        {"wait 100\nexpect setting AppLaunchCount 1\nexpect setting RankS -\nexpect setting RankS 1\n", 1,
         ":4: expected setting RankS 1, found absent"},
        {"wait 100\njump 3\n", 2, ":2: unknown command 'jump'"},
        {"tap 10\n", 2, ":1: usage: tap|down|move|up X Y"},
        {"wait soon\n", 2, ":1: bad time 'soon'"},
        {"alert 1\n", 1, ":1: expected an open alert, found none"},
        {"tapon Nothing.png\n", 1, ":1: expected a visible Nothing.png on screen, found none"},
        {"tapany Nothing.png\nquit\nexpect scene menu\n", 0, ""},
    };
    for (const auto& c : cases) {
        std::string path = writeScript(c.script);
        BinaryRun r = runBinary("--script " + path + " --data-dir " + bwtest::freshDir("data"));
        EXPECT_EQ(r.status, c.status) << c.script;
        if (!c.message.empty()) EXPECT_NE(r.err.find(path + c.message), std::string::npos) << r.err;
    }
    // A bad option (--screen huge, --insets 1,2,3, --bogus...): AutomationOptions.BothProgramsTakeAndRefuseTheSameValues.
    EXPECT_EQ(runBinary("--script /nonexistent/script.txt").status, 2);
}

TEST(Automation, TheStateFileDescribesWhatThePlayerSees) {
    std::string dir = bwtest::freshDir("state");
    // At 60 frames a second, 700 ms are 42 frames, the number the state file must report below; a
    // different wait needs a different number there.
    std::string path = writeScript("wait 700\nshot first\n");
    ASSERT_EQ(runBinary("--script " + path + " --data-dir " + dir + " --shots " + dir + " --state " + dir + "/state.json").status, 0);
    std::ifstream f(dir + "/state.json");
    std::string json((std::istreambuf_iterator<char>(f)), {});
    for (const char* key : {"\"scene\": \"soundsscreen\"", "\"question\": 1", "\"lives\": 10", "\"time\": 0",
                            "\"mirrored\": false", "\"hud\": false", "\"overlay\": \"none\"", "\"alert\": null",
                            "\"goldStampCount\": 0", "\"APPLAUNCHCOUNT\": 1", "\"sounds\": {}", "\"opened\": []",
                            "\"frames\": 42", "{\"text\": \"Off\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    EXPECT_TRUE(std::filesystem::exists(dir + "/first.png"));
}

// The fixed seed makes the random choices repeatable, which scripted touches depend on, and a new
// data directory for each run keeps the normal run's settings out of the mirrored one.
TEST(Automation, TheFirstFiveQuestionsArePlayedFromTheFirstScreenInBothModes) {
    for (const char* script : {"run_normal_01_05.txt", "run_mirror_01_05.txt"}) {
        BinaryRun r = runBinary(std::string("--seed 7 --script ") + BW_SCRIPTS_DIR + "/" + script + " --data-dir " +
                                bwtest::freshDir("data"));
        EXPECT_EQ(r.status, 0) << script << ": " << r.err;
    }
}
