// How a run starts and what it consists of: every way into a run starts the same fresh run, and every
// question of the run is in the build (a missing one is an error, never passed over).
#include "Harness.h"

#include <gtest/gtest-spi.h>

#include <optional>

#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

using namespace bwtest;

namespace {

enum class Way { GameModeScreen, TryAgain };

struct StartCase {
    const char* name;
    Way way;
    bool lostRunMirrored;  // the mode of the run lost before
    bool mirror;           // the mode the new run must have
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const StartCase kStarts[] = {
    {"NormalAfterAMirrorRun", Way::GameModeScreen, true, false},
    {"MirrorAfterANormalRun", Way::GameModeScreen, false, true},
    {"TryAgainNormal", Way::TryAgain, false, false},
    {"TryAgainMirror", Way::TryAgain, true, true},
};

class RunStart : public GameTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void tapText(const std::string& text) {
        auto t = d.findText(text);
        ASSERT_FALSE(t.empty()) << "no text " << text << " on " << d.scene();
        d.tap(t[0].x, t[0].y);
    }
    std::optional<bw::SeenObject> hudText(const bw::SeenObject& near) const {
        for (auto& s : d.seen())
            if (s.isText && std::abs(s.x - near.x) < 3 && std::abs(s.y - near.y) < 3) return s;
        return std::nullopt;
    }
};

TEST_P(RunStart, EveryWayInStartsAFreshRunAtTheFirstQuestion) {
    const StartCase& c = GetParam();
    // A run lost at question 7 with lives gone and time on the clock.
    bw::gametracker.setMirrorMode(c.lostRunMirrored);
    jumpToQuestion(7);
    bw::loseLife(4);
    d.wait(2500);
    bw::loseLife(bw::getLives());
    tapText("No");
    d.wait(100);
    ASSERT_EQ(d.scene(), "gameover");

    if (c.way == Way::GameModeScreen) {
        tapText("Menu");
        d.wait(400);
        tapText("Play!");
        d.wait(400);
        ASSERT_EQ(d.scene(), "pregame");
        tapText(c.mirror ? " Mirror" : " Normal");
    } else {
        tapText("Try Again");
    }
    d.wait(100);

    EXPECT_EQ(d.scene(), "Question1");
    EXPECT_EQ(question(), 1);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_LE(bw::getTime(), 1);  // the restarted clock counts its first second at once
    EXPECT_TRUE(bw::mainTimerRunning());
    EXPECT_EQ(bw::gametracker.mirrorMode(), c.mirror);
    EXPECT_EQ(bw::stageMirrored(), c.mirror);
    // The HUD is shown, with what the run holds.
    auto heart = d.imageAt("HUD_livesheart.png");
    ASSERT_TRUE(heart);
    EXPECT_GT(heart->alpha, 0);
    auto lives = hudText(*heart);
    ASSERT_TRUE(lives);
    EXPECT_EQ(lives->text, "10");
}

INSTANTIATE_TEST_SUITE_P(Ways, RunStart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunQuestions, EveryQuestionOfTheRunIsInTheBuild) {
    auto missing = bw::QuestionManager::missingQuestions();
    std::string list;
    for (int n : missing) list += " " + std::to_string(n);
    EXPECT_TRUE(missing.empty()) << "questions missing from this build:" << list;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(bw::QuestionManager::checkEveryQuestionBuilt());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Takes a question out of the scene registry for the length of a test, as a build that left its file
// out would have it.
class QuestionLeftOut {
public:
    explicit QuestionLeftOut(int n) : name_(bw::QuestionManager::sceneName(n)) {
        auto& r = bw::sceneRegistry();
        auto it = r.find(name_);
        if (it == r.end()) return;
        factory_ = std::move(it->second);
        r.erase(it);
    }
    ~QuestionLeftOut() {
        if (factory_) bw::sceneRegistry()[name_] = std::move(factory_);
    }
    QuestionLeftOut(const QuestionLeftOut&) = delete;
    QuestionLeftOut& operator=(const QuestionLeftOut&) = delete;

private:
    std::string name_;
    bw::SceneFactory factory_;
};

TEST_F(GameTest, AQuestionLeftOutOfTheBuildIsAnErrorNeverPassedOver) {
    jumpToQuestion(45);
    QuestionLeftOut gone(46);

    // The start-up check names it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bw::QuestionManager::checkEveryQuestionBuilt());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("missing from this build"), std::string::npos) << said;
    EXPECT_NE(said.find(" 46"), std::string::npos) << said;
    EXPECT_EQ(bw::QuestionManager::missingQuestions(), std::vector<int>{46});

    // The sequence does not go on past it to the next question that is there.
    testing::internal::CaptureStderr();
    bw::questionmanager.gotoNextQuestion();
    d.wait(500);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(d.scene(), "Question47");
    EXPECT_EQ(d.scene(), "Question45");
    EXPECT_NE(said.find("Question46"), std::string::npos) << said;
}

// Start-up's check of the run stays on in every build: a game started without a question fails the
// check (a test fails) and says which one, and the game still starts.
TEST_F(GameTest, StartingWithAQuestionLeftOutFailsTheStartUpCheck) {
    QuestionLeftOut gone(12);
    testing::TestPartResultArray failures;
    testing::internal::CaptureStderr();
    {
        testing::ScopedFakeTestPartResultReporter catcher(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                          &failures);
        startGame();
    }
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(failures.size(), 1) << said;
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("a question of the run is missing"), std::string::npos)
        << failures.GetTestPartResult(0).message();
    EXPECT_NE(said.find("missing from this build, a run cannot pass them: 12\n"), std::string::npos) << said;
    EXPECT_NE(said.find("check failed at"), std::string::npos) << said;
    d.wait(600);
    EXPECT_EQ(d.scene(), "soundsscreen") << "the game did not start";
}

}  // namespace
