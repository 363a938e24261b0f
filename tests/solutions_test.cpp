// The solution scripts (assets/solutions/qNN.txt), which the answer sheet's demonstrations play: each
// one solves its question from the moment the question is shown, in a normal and in a mirror run,
// without losing a life, and the run moves on to the next question by itself.
#include <tuple>

#include "Harness.h"

#include "app/Script.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

using namespace bwtest;

namespace {

// Lives that a question gives for its right answer.
int livesGiven(int n) { return n == 20 || n == 38 ? 1 : 0; }

class Solution : public GameTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// Random draws (which side the egg is on, where the nails lie) and the screen's shape change from game
// to game: each solution is played under a few of each.
struct Setting {
    std::uint64_t seed;
    int w, h;
};
const Setting kSettings[] = {{1234, 480, 320}, {7, 568, 320}, {2026, 480, 360}};

TEST_P(Solution, SolvesItsQuestionWithoutLosingALife) {
    const auto [n, mirror] = GetParam();
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE("seed " + std::to_string(setting.seed) + ", screen " + std::to_string(setting.w) + "x" +
                     std::to_string(setting.h));
        bw::AppOptions opts;
        opts.seed = setting.seed;
        startGame(opts, setting.w, setting.h);
        bw::gametracker.setMirrorMode(mirror);
        jumpToQuestion(n);
        if (n == 19) bw::gametracker.setGoldStamps(3);  // as if question 17 had dropped three
        ASSERT_EQ(bw::stageMirrored(), mirror);
        const int lives = bw::getLives();
        const std::string scene = d.scene();

        auto script = bw::solutionScript(n);
        ASSERT_TRUE(script) << "no " << bw::solutionName(n);
        auto r = bw::runScriptText(*script, bw::solutionName(n), "");
        ASSERT_EQ(r.status, 0) << r.message;

        for (int f = 0; f < 12 * 60 && (d.scene() == scene || bw::switcher.inProgress()); ++f) d.frames(1);
        EXPECT_EQ(d.scene(), n < bw::QuestionManager::kRunLength ? bw::QuestionManager::sceneName(n + 1) : "gamecomplete");
        EXPECT_EQ(bw::getLives(), lives + livesGiven(n));
        EXPECT_EQ(d.overlay(), "none");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryQuestion, Solution,
                         ::testing::Combine(::testing::Range(1, bw::QuestionManager::kRunLength + 1), ::testing::Bool()),
                         [](const auto& info) {
                             return "Q" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_mirror" : "_normal");
                         });

}  // namespace
