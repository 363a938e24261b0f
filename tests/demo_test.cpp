// Watching questions solved from the answer sheet: every one of the fifty plays its solution to the
// answer and the sheet comes back where it stood, from whichever screen opened it; and all of it is a
// sandbox: the settings store, the game network, the analytics log and the run state are as they were.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "RunProcess.h"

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

eng::DisplayObject* named(eng::DisplayObject& o, const std::string& name) {
    if (o.name == name) return &o;
    if (o.kind() != eng::DisplayObject::Kind::Group) return nullptr;
    auto& g = static_cast<eng::Group&>(o);
    for (size_t i = 0; i < g.numChildren(); ++i)
        if (auto* f = named(*g.child(i), name)) return f;
    return nullptr;
}

std::optional<bw::SeenObject> seen(const std::string& name) {
    bw::Selector s;
    s.by = bw::Selector::By::Name;
    s.key = name;
    return bw::findOne(s);
}

// Everything a demonstration must leave as it found it.
struct Trace {
    std::vector<std::pair<std::string, bw::StoredValue>> settings;
    int submissions = 0;
    std::vector<bool> achievements;
    std::vector<std::pair<std::string, long>> board, mirrorBoard;
    size_t analytics = 0;
    int time = 0, lives = 0, question = 0, goldStamps = 0;
    size_t splits = 0;
    bool mirror = false;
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

class Watching : public GameTest, public ::testing::WithParamInterface<std::string> {
protected:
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
    void waitForTheSheet() {
        // A demonstration moves the device itself: no stand-in for motion is offered over it.
        for (int f = 0; f < 40 * 60 && (bw::demo::playing() || bw::switcher.inProgress()); ++f) {
            d.frames(1);
            ASSERT_EQ(engine->motionControlsWanted(), 0u) << "frame " << f;
        }
        d.wait(400);
    }
};

TEST_P(Watching, EveryQuestionPlaysToItsAnswerAndLeavesNoTrace) {
    const std::string from = GetParam();
    openSheet(from);
    const Trace before = Trace::now();
    const bool mirroredBefore = bw::stageMirrored();
    for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
        SCOPED_TRACE("question " + std::to_string(n));
        const double scroll = touchWatch(n);
        d.wait(100);
        ASSERT_TRUE(bw::demo::playing());
        EXPECT_EQ(bw::demonstratedQuestion(), n);
        waitForTheSheet();
        const auto& outcome = bw::demo::lastOutcome();
        EXPECT_EQ(outcome.question, n);
        EXPECT_TRUE(outcome.answered) << "the question was not answered; " << outcome.scriptMessage;
        EXPECT_EQ(outcome.scriptStatus, 0) << outcome.scriptMessage;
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

INSTANTIATE_TEST_SUITE_P(FromEitherScreen, Watching, ::testing::Values("cheatsscreen", "gameover"));

class Demonstration : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        toMenu();
        ASSERT_TRUE(bw::switcher.gotoScene("answersscreen"));
        d.wait(100);
    }
    void watch(int n) {
        auto& view = *static_cast<eng::ScrollView*>(named(*bw::switcher.currentScene(), "answersheet"));
        auto* control = named(view, "watch" + std::to_string(n));
        ASSERT_NE(control, nullptr);
        view.scrollTo(control->y - view.viewHeight() / 2);
        d.frames(1);
        auto at = seen("watch" + std::to_string(n));
        ASSERT_TRUE(at);
        d.tap(at->x, at->y);
        d.wait(200);
        ASSERT_EQ(d.scene(), bw::QuestionManager::sceneName(n));
    }
};

TEST_F(Demonstration, ThePlayersTouchesDoNothingButBack) {
    watch(10);  // any touch is a shot at the potato, and a shot beside it costs a life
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
    for (int f = 0; f < 20 * 60 && bw::demo::playing(); ++f) d.frames(1);
    d.wait(400);
    EXPECT_NE(d.stateJson().find("\"demo\": null,"), std::string::npos);
}

TEST_F(Demonstration, AQuestionThatAsksAboutAnEarlierOneShowsItFirst) {
    auto& view = *static_cast<eng::ScrollView*>(named(*bw::switcher.currentScene(), "answersheet"));
    view.scrollTo(named(view, "watch35")->y - view.viewHeight() / 2);
    d.frames(1);
    auto at = seen("watch35");
    ASSERT_TRUE(at);
    d.tap(at->x, at->y);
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
        for (const char* shot : {"sheet", "watch11_drag", "watch11_shake", "watch19_remember", "watch17_countdown", "splits"})
            EXPECT_TRUE(std::filesystem::exists(dir + "/" + shot + ".png")) << shot;
    }
}

}  // namespace
