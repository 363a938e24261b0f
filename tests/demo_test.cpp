// Watching questions solved from the answer sheet: every one of the fifty plays its solution to the
// answer, says so and offers its choices, can be tried by the player's own hands (the solution played
// as the player's input solves it; a wrong answer is said and costs nothing), and the sheet comes back
// where it stood, from whichever screen opened it; and all of it is a sandbox: the settings store, the
// game network, the analytics log and the run state are as they were. It holds with the game in the
// background, and its controls leave cleanly at any moment.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "RunProcess.h"

#include "app/Script.h"
#include "shell/Solutions.h"
#include "app/Selector.h"
#include "engine/Api.h"
#include "engine/widgets/ScrollView.h"
#include "run/Demonstration.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/Demo.h"
#include "services/GameNetworkManager.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

using namespace bwtest;

namespace {

// Everything a demonstration must leave as it found it.
struct Trace {
    // The whole store is copied, not chosen keys, so a key added, removed or changed during a
    // demonstration makes two traces differ.
    std::vector<std::pair<std::string, bw::StoredValue>> settings;
    int submissions = 0;
    std::vector<bool> achievements;
    std::vector<std::pair<std::string, long>> board, mirrorBoard;
    size_t analytics = 0;
    int time = 0, lives = 0, question = 0, goldStamps = 0;
    size_t splits = 0;
    bool mirror = false;
    // The defaulted comparison takes in each member declared above. A new field joins it by
    // itself, but now() must also fill it, or both traces hold the same default and the check
    // proves nothing.
    bool operator==(const Trace&) const = default;

    static Trace now() {
        Trace t;
        auto& net = *bw::gameNetwork.local();
        const std::string prefix = bw::build::gameNetworkIdPrefix();
        t.settings = bw::settings.all();
        t.submissions = net.submissions();
        for (const char* rank : {"s", "a", "b", "c", "d", "f", "z", "m"}) t.achievements.push_back(net.achieved(prefix + ".rank" + rank));
        t.board = net.leaderboard(prefix + ".besttime50");
        t.mirrorBoard = net.leaderboard(prefix + ".besttime50mirror");
        t.analytics = eng::engine().analyticsLog.lines().size();
        t.time = bw::gametracker.getTime();
        t.lives = bw::gametracker.getLives();
        t.question = bw::questionmanager.getCurrentQuestionNumber();
        t.goldStamps = bw::gametracker.goldStamps();
        t.splits = bw::gametracker.splits().size();
        t.mirror = bw::gametracker.mirrorMode();
        return t;
    }
};

// Taps the middle of the visible object of that name; false when there is none.
bool tapNamed(bw::Driver& d, const std::string& name) {
    auto o = seen(name);
    if (!o) return false;
    d.tap(o->x, o->y);
    return true;
}

// Where the sheet is opened from, and the game's seed and screen (a seed of 0: the harness's own).
struct WatchSetting {
    std::string from;
    std::uint64_t seed;
    int w, h;
};

class Watching : public GameTest, public ::testing::WithParamInterface<WatchSetting> {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
        bw::AppOptions opts;
        if (GetParam().seed) opts.seed = GetParam().seed;
        startGame(opts, GetParam().w, GetParam().h);
    }
    // Opens the answer sheet from the screen the test is about.
    void openSheet(const std::string& from) {
        toMenu();
        if (from == "cheatsscreen") {
            auto cheats = d.findText("Cheats");
            ASSERT_FALSE(cheats.empty());
            d.tap(cheats[0].x, cheats[0].y);
            d.wait(400);
        } else {  // a lost mirror run, some seconds into its third question
            bw::gametracker.setMirrorMode(true);
            jumpToQuestion(3);
            d.wait(2500);
            bw::loseLife(bw::getLives());
            auto no = d.findText("No");
            ASSERT_FALSE(no.empty());
            d.tap(no[0].x, no[0].y);
            d.wait(400);
        }
        ASSERT_EQ(d.scene(), from);
        ASSERT_TRUE(d.tapOn("OverlayAnswers.png"));
        d.wait(400);
        ASSERT_EQ(d.scene(), "answersscreen");
    }
    eng::ScrollView& sheet() {
        auto* v = named(*bw::switcher.currentScene(), "answersheet");
        EXPECT_NE(v, nullptr);
        return *static_cast<eng::ScrollView*>(v);
    }
    // Scrolls the sheet so that question n's watch control stands in the middle, and touches it.
    double touchWatch(int n) {
        auto& view = sheet();
        auto* control = named(view, "watch" + std::to_string(n));
        EXPECT_NE(control, nullptr) << "no watch control for question " << n;
        if (!control) return 0;
        view.scrollTo(control->y - view.viewHeight() / 2);
        d.frames(1);
        auto at = seen("watch" + std::to_string(n));
        EXPECT_TRUE(at.has_value());
        if (!at) return 0;
        d.tap(at->x, at->y);
        return view.scrollY();
    }
    // Until the closing beat's choices are up (or the demonstration has given up).
    void waitForTheChoices() {
        // A demonstration moves the device itself: no stand-in for motion is offered over it.
        for (int f = 0; f < 40 * 60 && bw::demo::playing() && !bw::demo::choosing(); ++f) {
            d.frames(1);
            ASSERT_EQ(engine->motionControlsWanted(), 0u) << "frame " << f;
        }
    }
    void backToTheSheet() {
        if (bw::demo::choosing()) {
            auto sheetButton = seen("demoSheet");
            ASSERT_TRUE(sheetButton) << "no way back to the sheet among the choices";
            d.tap(sheetButton->x, sheetButton->y);
        }
        for (int f = 0; f < 10 * 60 && (bw::demo::playing() || bw::switcher.inProgress()); ++f) d.frames(1);
        d.wait(400);
    }
    // "Try it yourself", and the question's solution played as the player's own input; `wrong` first
    // plays an answer that a run would take a life for.
    void tryItYourself(int n, const std::string& wrong) {
        auto tryButton = seen("demoTry");
        ASSERT_TRUE(tryButton);
        d.tap(tryButton->x, tryButton->y);
        for (int f = 0; f < 3 * 60 && !bw::demo::practising(); ++f) d.frames(1);
        ASSERT_TRUE(bw::demo::practising());
        ASSERT_EQ(d.scene(), bw::QuestionManager::sceneName(n));
        if (!wrong.empty()) {
            auto r = bw::runScriptText(wrong, "wrong answer", "");
            ASSERT_EQ(r.status, 0) << r.message;
            EXPECT_EQ(bw::demo::lastOutcome().practiceMisses, 1) << "the wrong answer was not taken as one";
            EXPECT_FALSE(d.findText("Not quite: in a run, that costs a life. Try again!").empty());
            EXPECT_EQ(bw::getLives(), 10);
            EXPECT_EQ(d.overlay(), "none");
            // The question starts over for another try.
            for (int f = 0; f < 4 * 60 && (bw::switcher.inProgress() || d.findText("Not quite: in a run, that costs a life. Try again!").size()); ++f)
                d.frames(1);
            d.wait(300);
            ASSERT_TRUE(bw::demo::practising());
        }
        auto r = bw::runScriptText(*bw::solutionScript(n), bw::solutionName(n), "");
        EXPECT_EQ(r.status, 0) << r.message;
        for (int f = 0; f < 12 * 60 && !bw::demo::lastOutcome().practised; ++f) d.frames(1);
        EXPECT_TRUE(bw::demo::lastOutcome().practised) << "the player's own solution did not solve the practice";
        EXPECT_TRUE(bw::demo::choosing());
        EXPECT_FALSE(d.findText("Right!").empty());
    }
};

// An answer that a run would take a life for, in a practice (the scene's own coordinates).
std::string wrongAnswer(int n) {
    switch (n) {
        case 3: return "coords scene\nwait 600\ntapon \"3\"\n";
        case 9: return "coords scene\nwait 600\ntapon \"A\"\n";
        case 26: return "coords scene\nwait 600\ntapon \"-1\"\n";
        default: return "";
    }
}

TEST_P(Watching, EveryQuestionPlaysToItsAnswerAndLeavesNoTrace) {
    const std::string from = GetParam().from;
    openSheet(from);
    const Trace before = Trace::now();
    const bool mirroredBefore = bw::stageMirrored();
    for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const double scroll = touchWatch(n);
        d.wait(100);
        ASSERT_TRUE(bw::demo::playing());
        EXPECT_EQ(bw::demonstratedQuestion(), n);
        waitForTheChoices();
        const auto& outcome = bw::demo::lastOutcome();
        EXPECT_EQ(outcome.question, n);
        EXPECT_TRUE(outcome.answered) << "the question was not answered; " << outcome.scriptMessage;
        EXPECT_EQ(outcome.scriptStatus, 0) << outcome.scriptMessage;
        ASSERT_TRUE(bw::demo::choosing());
        EXPECT_TRUE(seen("demoReplay") && seen("demoTry") && seen("demoSheet"));
        if (from == "cheatsscreen") tryItYourself(n, wrongAnswer(n));
        backToTheSheet();
        ASSERT_EQ(d.scene(), "answersscreen");
        EXPECT_DOUBLE_EQ(sheet().scrollY(), scroll) << "the sheet came back elsewhere";
        EXPECT_EQ(bw::demonstratedQuestion(), 0);
        EXPECT_EQ(bw::stageMirrored(), mirroredBefore);
        EXPECT_EQ(d.overlay(), "none");
    }
    EXPECT_TRUE(Trace::now() == before) << "a demonstration left a trace in the store, the network, the log or the run";
    EXPECT_EQ(bw::settings.loadVar("GotCrown"), std::nullopt) << "question 37's crown was watched, not won";
    ASSERT_TRUE(d.tapOn("ContinueArrow.png"));
    d.wait(400);
    EXPECT_EQ(d.scene(), from);
}

// Random draws and the screen's shape change what the solutions meet: the seeds and shapes the solutions'
// own tests use.
INSTANTIATE_TEST_SUITE_P(FromEitherScreen, Watching,
                         ::testing::Values(WatchSetting{"cheatsscreen", 0, 480, 320}, WatchSetting{"gameover", 0, 480, 320},
                                           WatchSetting{"cheatsscreen", 7, 568, 320}, WatchSetting{"cheatsscreen", 2026, 480, 360}),
                         [](const ::testing::TestParamInfo<WatchSetting>& i) {
                             return i.param.from + "_" + std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

class Demonstration : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        toMenu();
        ASSERT_TRUE(bw::switcher.gotoScene("answersscreen"));
        d.wait(100);
    }
    void watch(int n) {
        touchWatchControl(n);
        d.wait(200);
        ASSERT_EQ(d.scene(), bw::QuestionManager::sceneName(n));
    }
};

TEST_F(Demonstration, ThePlayersTouchesDoNothingButBack) {
    watch(10);  // any touch is a shot at the potato, and a shot beside it costs a life
    // Counts are taken once the question is up, so sounds played on the way there don't matter;
    // the checks below look for no increase.
    const int incorrect = played("incorrect"), clicks = played("");
    for (double x : {60.0, 240.0, 420.0}) d.tap(x, 160);
    d.wait(200);
    EXPECT_EQ(played("incorrect"), incorrect) << "a touch of the player's reached the question";
    EXPECT_EQ(played(""), clicks) << "a touch of the player's took the picture";
    EXPECT_TRUE(bw::demo::playing());
    ASSERT_TRUE(seen("demoBack"));
    auto back = seen("demoBack");
    d.tap(back->x, back->y);
    d.wait(400);
    EXPECT_FALSE(bw::demo::playing());
    EXPECT_EQ(d.scene(), "answersscreen");
    // Leaving early ends the demonstration without counting as an answer.
    EXPECT_FALSE(bw::demo::lastOutcome().answered);
}

TEST_F(Demonstration, ALifeLostCostsNothingAndTheStateFileNamesTheQuestion) {
    watch(17);
    EXPECT_NE(d.stateJson().find("\"demo\": 17,"), std::string::npos);
    bw::loseLife(bw::getLives());  // as an expired bomb takes them
    d.wait(100);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_TRUE(bw::demo::playing());
    for (int f = 0; f < 20 * 60 && !bw::demo::choosing(); ++f) d.frames(1);
    ASSERT_TRUE(tapNamed(d, "demoSheet"));
    d.wait(600);
    EXPECT_NE(d.stateJson().find("\"demo\": null,"), std::string::npos);
}

// The game goes to the background in the middle of a demonstration (a call): it holds, and goes on
// where it stood when the game comes back, to the answer.
TEST_F(Demonstration, HoldsWhileTheGameIsInTheBackground) {
    watch(7);  // it waits for the robot to finish talking, within 8 s
    d.wait(1000);
    engine->system.emit(eng::SystemEvent::Suspend);
    d.wait(8500);
    engine->system.emit(eng::SystemEvent::Resume);
    for (int f = 0; f < 20 * 60 && !bw::demo::choosing() && bw::demo::playing(); ++f) d.frames(1);
    EXPECT_TRUE(bw::demo::lastOutcome().answered) << bw::demo::lastOutcome().scriptMessage;
    EXPECT_EQ(bw::demo::lastOutcome().scriptStatus, 0) << bw::demo::lastOutcome().scriptMessage;
    EXPECT_EQ(d.scene(), "Question7");
}

// Back at the moments that went wrong: while question 34's field is being typed in (its answer, cut
// short, is a wrong one), and during a reminder, before the question is even built.
TEST_F(Demonstration, BackLeavesCleanlyWhileTypingOrReminded) {
    // Back at each frame of the solution, the touch on the field and the typing included, up to the
    // Return key.
    for (int delay = 0; delay < 120; delay += 1) {
        SCOPED_TRACE("Back " + std::to_string(delay) + " frames after the watch control was touched");
        auto& view = *static_cast<eng::ScrollView*>(named(*bw::switcher.currentScene(), "answersheet"));
        view.scrollTo(named(view, "watch34")->y - view.viewHeight() / 2);
        d.frames(1);
        ASSERT_TRUE(tapNamed(d, "watch34"));
        d.frames(delay);
        if (bw::demo::choosing() || !bw::demo::playing()) {  // typed and answered: past the typing
            EXPECT_GT(delay, 10) << "Back was never pressed while the field was typed in";
            for (int f = 0; f < 3 * 60 && !bw::demo::choosing(); ++f) d.frames(1);
            ASSERT_TRUE(tapNamed(d, "demoSheet"));
            d.wait(600);
            break;
        }
        const int incorrect = played("incorrect");
        ASSERT_TRUE(tapNamed(d, "demoBack"));
        for (int f = 0; f < 90; ++f) {
            d.frames(1);
            ASSERT_FALSE(d.imageAt("LoseLife.png")) << "a life lost shows, frame " << f;
        }
        ASSERT_EQ(d.scene(), "answersscreen");
        EXPECT_EQ(bw::getLives(), 10);
        EXPECT_EQ(played("incorrect"), incorrect) << "the cut-short answer sounded as a wrong one";
        EXPECT_FALSE(bw::demo::playing());
    }

    // The reminder of question 35: Back stands above its card, undimmed, and leaves it with the sheet
    // where it was, not a second sheet slid in over the first.
    auto sheet = bw::switcher.currentScene();
    auto& view = *static_cast<eng::ScrollView*>(named(*sheet, "answersheet"));
    view.scrollTo(named(view, "watch35")->y - view.viewHeight() / 2);
    d.frames(1);
    ASSERT_TRUE(tapNamed(d, "watch35"));
    d.wait(300);
    ASSERT_TRUE(seen("reminder"));
    auto back = seen("demoBack");
    ASSERT_TRUE(back);
    EXPECT_GE(back->alpha, 0.99) << "Back looks disabled under the card";
    d.tap(back->x, back->y);
    d.wait(600);
    EXPECT_FALSE(bw::demo::playing());
    EXPECT_EQ(bw::switcher.currentScene(), sheet) << "the sheet came in over a copy of itself";
    EXPECT_FALSE(bw::demonstrating());
}

// The speed control: at 0.5x the same solution plays the same question to its answer in twice the
// time, everything of the question slowed alike; the game is at full speed again once it is left.
TEST_F(Demonstration, HalfSpeedPlaysTheSameSolutionInTwiceTheTime) {
    auto framesToTheAnswer = [&](bool half) {
        watch(7);
        if (half) {
            EXPECT_TRUE(tapNamed(d, "speedControl"));
            EXPECT_FALSE(d.findText("0.5x").empty());
        } else {
            EXPECT_FALSE(d.findText("1x").empty());
        }
        int f = 0;
        for (; f < 60 * 60 && !bw::demo::choosing(); ++f) d.frames(1);
        EXPECT_TRUE(bw::demo::lastOutcome().answered) << bw::demo::lastOutcome().scriptMessage;
        EXPECT_TRUE(tapNamed(d, "demoSheet"));
        d.wait(600);
        EXPECT_EQ(d.scene(), "answersscreen");
        EXPECT_DOUBLE_EQ(engine->timeScale(), 1.0);
        return f;
    };
    const int full = framesToTheAnswer(false), half = framesToTheAnswer(true);
    EXPECT_GT(half, full * 1.8) << full << " frames at 1x, " << half << " at 0.5x";
    EXPECT_LT(half, full * 2.2) << full << " frames at 1x, " << half << " at 0.5x";
}

// The reminder's card is touched away, and question 19's says what a demonstration of 17 just dropped.
TEST_F(Demonstration, AReminderIsTouchedAwayAndTellsWhatWasWatched) {
    watch(17);
    for (int f = 0; f < 20 * 60 && !bw::demo::choosing(); ++f) d.frames(1);
    const int dropped = bw::gametracker.goldStamps();
    ASSERT_GT(dropped, 0);
    ASSERT_TRUE(tapNamed(d, "demoSheet"));
    d.wait(600);
    ASSERT_EQ(d.scene(), "answersscreen");
    auto& view = *static_cast<eng::ScrollView*>(named(*bw::switcher.currentScene(), "answersheet"));
    view.scrollTo(named(view, "watch19")->y - view.viewHeight() / 2);
    d.frames(1);
    ASSERT_TRUE(tapNamed(d, "watch19"));
    d.wait(300);
    const std::string said = "In question 17, " + std::to_string(dropped) + " gold stamp" + (dropped == 1 ? "" : "s") + " fell.";
    EXPECT_FALSE(d.findText(said).empty()) << "the reminder does not say " << said;
    ASSERT_TRUE(tapNamed(d, "reminder"));
    d.wait(500);
    EXPECT_EQ(d.scene(), "Question19") << "the card stood after it was touched";
    for (int f = 0; f < 20 * 60 && !bw::demo::choosing(); ++f) d.frames(1);
    EXPECT_TRUE(bw::demo::lastOutcome().answered) << bw::demo::lastOutcome().scriptMessage;
}

// While a demonstration plays, the HUD's Help button (which would do nothing) is hidden, and the back
// arrow is the sheet's own, where the sheet has it.
TEST_F(Demonstration, BackIsTheSheetsArrowAndHelpIsHidden) {
    auto sheetBack = seen("answersback");
    ASSERT_TRUE(sheetBack);
    watch(10);
    auto back = seen("demoBack");
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, sheetBack->x, 0.5);
    EXPECT_NEAR(back->y, sheetBack->y, 0.5);
    EXPECT_TRUE(d.findText(" Help?").empty()) << "Help? shows while watching";
    ASSERT_TRUE(tapNamed(d, "demoBack"));
    d.wait(600);
    startRun();
    EXPECT_FALSE(d.findText(" Help?").empty()) << "Help? stays hidden after a demonstration";
}

TEST_F(Demonstration, AQuestionThatAsksAboutAnEarlierOneShowsItFirst) {
    auto& view = *static_cast<eng::ScrollView*>(named(*bw::switcher.currentScene(), "answersheet"));
    view.scrollTo(named(view, "watch35")->y - view.viewHeight() / 2);
    d.frames(1);
    auto at = seen("watch35");
    ASSERT_TRUE(at);
    d.tap(at->x, at->y);
    // Half a second in, the reminder must still be up over the sheet; by four seconds in all, it
    // must have given way to the question.
    d.wait(500);
    EXPECT_FALSE(d.findText("In question 7, the robot said: #BEEP #BOOP #ZAP #RESET").empty());
    EXPECT_EQ(d.scene(), "answersscreen") << "the question comes after the reminder";
    d.wait(3500);
    EXPECT_EQ(d.scene(), "Question35");
    EXPECT_TRUE(d.findText("In question 7, the robot said: #BEEP #BOOP #ZAP #RESET").empty());
}

// The shot script of the notes plays on each shape of screen and leaves its pictures.
TEST(ShotScript, WatchingAndSplitsPlayOnEveryShape) {
    for (const char* shape : {"480x320", "568x320", "480x360"}) {
        SCOPED_TRACE(shape);
        std::string dir = freshDir(std::string("shots-") + shape);
        auto end = runProcess({BW_BINARY, "--script", std::string(BW_SCRIPTS_DIR) + "/shots_watch_and_splits.txt", "--seed",
                               "4242", "--screen", shape, "--shots", dir, "--data-dir", dir, "--temp-dir", dir},
                              "/dev/null", dir + "/stderr.txt");
        ASSERT_EQ(end.signal, 0);
        std::ifstream errFile(dir + "/stderr.txt");
        std::string err((std::istreambuf_iterator<char>(errFile)), {});
        EXPECT_EQ(end.status, 0) << err;
        for (const char* shot : {"sheet", "watch11_drag", "watch11_shake", "watch11_closing", "watch19_remember", "watch17_countdown", "splits"})
            EXPECT_TRUE(std::filesystem::exists(dir + "/" + shot + ".png")) << shot;
    }
}

// The shot script of the closing beat and a practice (a wrong answer at no cost, then the right one)
// plays on each shape of screen and leaves its pictures.
TEST(ShotScript, TheClosingBeatAndAPracticePlayOnEveryShape) {
    for (const char* shape : {"480x320", "568x320", "480x360"}) {
        SCOPED_TRACE(shape);
        std::string dir = freshDir(std::string("demo-flow-") + shape);
        auto end = runProcess({BW_BINARY, "--script", std::string(BW_SCRIPTS_DIR) + "/shots_demo_flow.txt", "--seed", "4242",
                               "--screen", shape, "--shots", dir, "--data-dir", dir, "--temp-dir", dir},
                              "/dev/null", dir + "/stderr.txt");
        ASSERT_EQ(end.signal, 0);
        std::ifstream errFile(dir + "/stderr.txt");
        std::string err((std::istreambuf_iterator<char>(errFile)), {});
        EXPECT_EQ(end.status, 0) << err;
        for (const char* shot : {"sheet_scrolled", "demo_solved", "demo_choices", "practice_wrong", "practice_right"})
            EXPECT_TRUE(std::filesystem::exists(dir + "/" + shot + ".png")) << shot;
    }
}

}  // namespace

namespace {

// The answer sheet's watch controls, at every scroll and on each shape of screen: touch targets of at
// least 44 units (on the smallest screen too), never under the back arrow; a control half scrolled out
// of the sheet's window starts its demonstration from the part that shows, and never leaves the sheet.
class WatchControls : public GameTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
    }
};

TEST_P(WatchControls, AreFingerSizedAndNeverUnderTheBackArrow) {
    const auto [w, h] = GetParam();
    startGame({}, w, h);
    toMenu();
    ASSERT_TRUE(bw::switcher.gotoScene("answersscreen"));
    d.wait(100);
    auto& view = *static_cast<eng::ScrollView*>(named(*bw::switcher.currentScene(), "answersheet"));
    auto back = seen("answersback");
    ASSERT_TRUE(back);
    const double windowTop = view.y - view.viewHeight() / 2, windowBottom = view.y + view.viewHeight() / 2;
    struct Sliver {
        double scroll, x, y;
        int n;
    };
    std::optional<Sliver> sliver;
    int checked = 0;
    for (double scroll = 0; scroll <= view.maxScroll(); scroll += 9) {
        view.scrollTo(scroll);
        d.frames(1);
        for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
            auto c = seen("watch" + std::to_string(n));
            if (!c) continue;  // off the screen
            ++checked;
            EXPECT_GE(std::min(c->w, c->h), 44.0) << "question " << n;
            const double top = std::max(c->y - c->h / 2, windowTop), bottom = std::min(c->y + c->h / 2, windowBottom);
            if (bottom <= top) continue;  // out of the window: neither drawn nor touchable
            const bool overlaps = c->x + c->w / 2 > back->x - back->w / 2 && c->x - c->w / 2 < back->x + back->w / 2 &&
                                  bottom > back->y - back->h / 2 && top < back->y + back->h / 2;
            EXPECT_FALSE(overlaps) << "question " << n << "'s control is under the back arrow at scroll " << scroll;
            // The first control cut by the window's top: its sliver is touched below.
            if (!sliver && c->y - c->h / 2 < windowTop && bottom - top > 4) sliver = {scroll, c->x, (top + bottom) / 2, n};
        }
    }
    EXPECT_GT(checked, 50);
    ASSERT_TRUE(sliver) << "no control was ever cut by the window's top";
    view.scrollTo(sliver->scroll);
    d.frames(1);
    d.tap(sliver->x, sliver->y);
    d.wait(100);
    EXPECT_TRUE(bw::demo::playing()) << "the sliver of question " << sliver->n << "'s control did not start it";
    EXPECT_EQ(bw::demonstratedQuestion(), sliver->n);
}

INSTANTIATE_TEST_SUITE_P(OnEveryShape, WatchControls,
                         ::testing::Values(std::pair{480, 320}, std::pair{568, 320}, std::pair{480, 360}));

}  // namespace
