// Watching a kept replay (app/Watch.h) as the player does: the whole normal run played and kept, then
// "Watch" on the splits chart or the medal cabinet; the watch ends where the run ended and comes back
// to the screen it began on with the player's store, kept replays and launch count as they were; 2x
// and 4x end in the same state in fewer displayed frames; Skip lands on the next question's start; a
// replay of a 480 x 320 screen watched on a 1136 x 640 one ends the same; Back mid-watch comes back
// cleanly.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Harness.h"
#include "app/Replays.h"
#include "app/Script.h"
#include "app/Watch.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunRules.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"

using namespace bwtest;

namespace {

// Where the run stands: what a watch must end on, as the run ended.
struct RunState {
    int question = 0, lives = 0, time = 0;
    std::string splits;
    bool operator==(const RunState&) const = default;
};
std::ostream& operator<<(std::ostream& o, const RunState& s) {
    return o << "question " << s.question << ", lives " << s.lives << ", time " << s.time << ", splits " << s.splits;
}
RunState runState() {
    RunState s{bw::questionmanager.getCurrentQuestionNumber(), bw::getLives(), bw::gametracker.getTime(), ""};
    std::ostringstream o;
    for (const auto& q : bw::gametracker.splits()) o << q.question << ":" << q.ms << "/" << q.livesLost << " ";
    s.splits = o.str();
    return s;
}

std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream b;
    b << f.rdbuf();
    return b.str();
}

// Everything of the player's own that a watch must leave as it was: the store's rows, the kept replays.
struct Kept {
    std::vector<std::pair<std::string, bw::StoredValue>> rows;
    std::map<std::string, std::string> replays;
    bool operator==(const Kept&) const = default;
};
Kept kept(const std::string& dataDir) {
    Kept k{bw::settings.all(), {}};
    for (const auto& f : std::filesystem::directory_iterator(dataDir + "/replays"))
        k.replays[f.path().filename().string()] = fileBytes(f.path().string());
    return k;
}

class Watching : public GameTest {
protected:
    void SetUp() override {
        autoStart = false;
        recordSession = true;
        GameTest::SetUp();
        startAt(480, 320);
    }
    void startAt(int w, int h) {
        bw::AppOptions opts;
        opts.seed = 4242;
        startGame(opts, w, h);
    }
    // The whole normal run, played to its result screen: what it ended on.
    RunState playWholeRun() {
        auto r = bw::runScript(std::string(BW_SCRIPTS_DIR) + "/whole_run_normal.txt", "");
        EXPECT_EQ(r.status, 0) << r.message;
        d.wait(800);
        EXPECT_EQ(d.scene(), "gamecomplete");
        EXPECT_TRUE(std::filesystem::exists(bw::replayPath(dataDir, true, false)));
        return runState();
    }
    void tapNamed(const std::string& name) {
        // The watch's controls keep off the game until the player touches the screen.
        if (bw::watching() && !seen(name)) {
            d.tap(240, 200);
            engine->turn();
        }
        auto o = seen(name);
        ASSERT_TRUE(o) << "no " << name << " on screen";
        d.tap(o->x, o->y);
    }
    void openSplits() {
        tapNamed("splits");
        d.wait(400);
    }
    // Turns of the display until `done` (at most `limit`): how many.
    template <class F>
    int turnsUntil(F done, int limit = 40000) {
        int n = 0;
        while (!done() && n < limit) {
            engine->turn();
            ++n;
        }
        EXPECT_LT(n, limit) << "never came";
        return n;
    }
    // The watch under way: until its replay is over (the closing beat): the turns it took.
    int turnsToTheEnd() {
        turnsUntil([] { return engine_playing(); }, 10);
        return turnsUntil([] { return !engine_playing(); });
    }
    static bool engine_playing() { return eng::engine().playingReplay(); }
    // From the result screen or the chart, through the menu and the mode's choice.
    void toMedals() {
        if (d.scene() == "splitschart") {
            tapNamed("splitsBack");
        } else {
            auto menu = d.findText("Menu");
            ASSERT_FALSE(menu.empty());
            d.tap(menu[0].x, menu[0].y);
        }
        d.wait(600);
        ASSERT_EQ(d.scene(), "menu");
        auto play = d.findText("Play!");
        ASSERT_FALSE(play.empty());
        d.tap(play[0].x, play[0].y);
        d.wait(500);
        auto medals = d.findText("Medals");
        ASSERT_FALSE(medals.empty());
        d.tap(medals[0].x, medals[0].y);
        d.wait(800);
        ASSERT_EQ(d.scene(), "medals");
    }
};

}  // namespace

TEST_F(Watching, FromTheSplitsAndFromTheMedalsItEndsWhereTheRunEndedAndComesBackWithNothingCounted) {
    const RunState ran = playWholeRun();
    const long launches = static_cast<long>(bw::settings.number("AppLaunchCount", 0));
    struct Case {
        const char* from;
        const char* backTo;
    };
    for (const Case& c : {Case{"splits", "splitschart"}, Case{"medals", "medals"}}) {
        SCOPED_TRACE(c.from);
        if (std::string(c.from) == "splits") openSplits(); else toMedals();
        const Kept before = kept(dataDir);
        tapNamed("watchBest");
        turnsToTheEnd();
        // The replay is over: the watched game stands where the run ended, in a folder of its own.
        EXPECT_EQ(runState(), ran);
        EXPECT_NE(engine->documentsDir(), dataDir);
        const std::string watchFolder = engine->documentsDir();
        engine->turn();  // the frame after the replay's last: it is over
        ASSERT_TRUE(named(*engine->stage, "watchEnd")) << "the closing beat";
        turnsUntil([] { return !bw::watching(); });
        d.wait(700);
        // Back on the screen it began on, the player's own store and replays as they were.
        EXPECT_EQ(d.scene(), c.backTo);
        EXPECT_EQ(engine->documentsDir(), dataDir);
        EXPECT_FALSE(std::filesystem::exists(watchFolder)) << "the watch's folder is removed";
        EXPECT_TRUE(kept(dataDir) == before) << "the player's store or kept replays changed";
        EXPECT_EQ(bw::settings.number("AppLaunchCount", 0), launches);
        EXPECT_FALSE(named(*engine->stage, "watch")) << "the watch's layer is gone";
        EXPECT_TRUE(engine->recorder.recording()) << "a new session is recorded";
        if (std::string(c.from) == "splits") {
            EXPECT_TRUE(seen("splitsTotal")) << "the chart of the run is back";
            EXPECT_EQ(runState().splits, ran.splits);
        }
    }
}

TEST_F(Watching, TwiceAndFourTimesAsFastEndInTheSameStateInFewerDisplayedFrames) {
    const RunState ran = playWholeRun();
    openSplits();
    std::vector<int> turns;
    for (int taps : {0, 1, 2}) {  // the speed control goes 1x, 2x, 4x
        SCOPED_TRACE(taps);
        tapNamed("watchBest");
        turnsUntil([] { return engine_playing(); }, 10);
        for (int i = 0; i < taps; ++i) {
            tapNamed("speedControl");
            engine->turn();
        }
        EXPECT_EQ(bw::watchSpeed(), taps == 0 ? 1 : taps == 1 ? 2 : 4);
        turns.push_back(turnsUntil([] { return !engine_playing(); }));
        std::printf("the whole normal run watched at %dx: %d displayed frames\n", bw::watchSpeed(), turns.back());
        EXPECT_EQ(runState(), ran);
        turnsUntil([] { return !bw::watching(); });
        d.wait(700);
        ASSERT_EQ(d.scene(), "splitschart");
    }
    EXPECT_LT(turns[1], turns[0] * 0.55) << turns[0] << " at 1x, " << turns[1] << " at 2x";
    EXPECT_LT(turns[2], turns[0] * 0.3) << turns[0] << " at 1x, " << turns[2] << " at 4x";
}

TEST_F(Watching, SkipLandsOnTheNextQuestionsStart) {
    playWholeRun();
    openSplits();
    // At 1x: the replay's frame at which question 6 stands on the screen, its switch done.
    auto onShow = [](int n) { return bw::switcher.currentName() == bw::QuestionManager::sceneName(n) && !bw::switcher.inProgress(); };
    tapNamed("watchBest");
    turnsUntil([&] { return onShow(6); });
    const auto startOf6 = engine->replay()->played();
    tapNamed("watchBack");
    turnsUntil([] { return !bw::watching(); });
    d.wait(700);
    // Skipped from question 5.
    tapNamed("watchBest");
    turnsUntil([&] { return onShow(5); });
    tapNamed("watchSkip");  // the tap's own frames are turns of the display: the skip may be over in them
    turnsUntil([] { return !bw::watchSkipping(); }, 5);
    EXPECT_TRUE(onShow(6));
    EXPECT_EQ(engine->replay()->played(), startOf6);
    EXPECT_EQ(bw::questionmanager.getCurrentQuestionNumber(), 6);
}

TEST_F(Watching, AReplayOfAnotherScreenShapePlaysTheSameOnItsShape) {
    // Recorded at 480 x 320, watched in a game at 1136 x 640: its touches are in content units, but the
    // HUD and the edges' buttons stand by the visible edges, which move with the shape.
    const RunState ran = playWholeRun();
    const std::string copy = tempDir + "/recorded-480x320.bwreplay";
    std::filesystem::copy_file(bw::replayPath(dataDir, true, false), copy);
    startAt(1136, 640);
    d.wait(600);
    ASSERT_TRUE(bw::watchReplayFile(copy, {}));
    engine->turn();
    EXPECT_EQ(engine->screen().pixelW, 480);
    EXPECT_EQ(engine->screen().pixelH, 320);
    turnsUntil([] { return !engine_playing(); });
    EXPECT_EQ(runState(), ran);
    turnsUntil([] { return !bw::watching(); });
    EXPECT_EQ(engine->screen().pixelW, 1136);
    EXPECT_EQ(engine->screen().pixelH, 640);
}

TEST_F(Watching, BackMidWatchComesBackCleanly) {
    playWholeRun();
    toMedals();
    const Kept before = kept(dataDir);
    tapNamed("watchBest");
    turnsUntil([] { return bw::questionmanager.getCurrentQuestionNumber() == 3; });
    d.wait(300);
    tapNamed("watchBack");
    d.wait(700);
    EXPECT_FALSE(bw::watching());
    EXPECT_FALSE(engine->playingReplay());
    EXPECT_EQ(d.scene(), "medals");
    EXPECT_TRUE(kept(dataDir) == before);
    EXPECT_EQ(engine->replaySpeed(), 1);
    // The player's own touches reach the game again.
    tapNamed("watchBest");
    engine->turn();
    EXPECT_TRUE(bw::watching());
}

TEST_F(Watching, TheNextGameAfterARecordedOneHasNothingOfItsRecording) {
    // The recording's hooks named the first game's engine: the next game (a new engine, no recording)
    // takes its seeds and ends its run without them.
    stopGame();
    recordSession = false;
    startAt(480, 320);
    auto r = bw::runScript(std::string(BW_SCRIPTS_DIR) + "/whole_run_normal.txt", "");
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_FALSE(std::filesystem::exists(bw::replayPath(dataDir, true, false)));
}

TEST_F(Watching, ItsControlsKeepOffTheGameUntilThePlayerTouchesTheScreen) {
    const RunState ran = playWholeRun();
    openSplits();
    tapNamed("watchBest");
    d.wait(500);
    ASSERT_TRUE(seen("watchBack")) << "shown as the watch begins";
    d.wait(3000);
    EXPECT_FALSE(seen("watchBack")) << "gone after three seconds untouched";
    EXPECT_TRUE(seen("watchCell1")) << "the strip stays";
    // A touch of the screen brings them back and plays nothing of the game.
    d.tap(240, 200);
    d.wait(100);
    EXPECT_TRUE(seen("watchBack"));
    turnsUntil([] { return !engine_playing(); });
    EXPECT_EQ(runState(), ran);
}

TEST_F(Watching, ADamagedKeptReplayIsSaidAndNothingStarts) {
    playWholeRun();
    openSplits();
    const std::string best = bw::replayPath(dataDir, true, false);
    std::string bytes = fileBytes(best);
    bytes[bytes.size() / 2] ^= 0x5a;
    std::ofstream(best, std::ios::binary | std::ios::trunc) << bytes;
    const Kept before = kept(dataDir);
    tapNamed("watchBest");
    d.wait(100);
    EXPECT_FALSE(bw::watching());
    ASSERT_TRUE(engine->alerts.open());
    EXPECT_EQ(engine->alerts.current()->title, "Cannot play this replay");
    EXPECT_NE(engine->alerts.current()->message.find("damaged"), std::string::npos) << engine->alerts.current()->message;
    EXPECT_EQ(d.scene(), "gamecomplete");
    EXPECT_TRUE(kept(dataDir) == before);
}
