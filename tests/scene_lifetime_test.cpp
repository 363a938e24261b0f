// Scenes die when the game leaves them, and leaving them, by any way out and by quitting, is safe.
//
// A recorded whole run is played in this process while a frame listener notes every scene the switcher
// builds; afterwards only the screen the run ends on may still be alive, and once the game stops, none.
// A cycle through a timer, a tween or a listener (the countdown bomb and its countdown, a closure that
// holds its own handle) keeps a scene, and the test names the scenes it kept.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "RunProcess.h"

#include "app/Script.h"
#include "engine/Api.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

struct SeenScene {
    std::string name;
    std::weak_ptr<eng::Group> group;
};

std::string readFile(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

std::string alive(const std::vector<SeenScene>& scenes, const eng::Group* except = nullptr) {
    std::string list;
    for (const auto& s : scenes)
        if (auto g = s.group.lock(); g && g.get() != except) list += " " + s.name;
    return list;
}

class SceneLifetime : public GameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SceneLifetime, AWholeRunLeavesNoSceneAlive) {
    const std::string mode = GetParam();
    bw::AppOptions opts;
    opts.seed = 4242;  // the seed the recordings were made with
    startGame(opts);

    std::vector<SeenScene> scenes;
    auto note = [&scenes](const std::string& name, const eng::GroupPtr& g) {
        if (!g) return;
        for (const auto& s : scenes)
            if (s.group.lock() == g) return;
        scenes.push_back({name, g});
    };
    auto watcher = eng::onFrame([&] {
        note(bw::switcher.currentName(), bw::switcher.currentScene());
    });

    std::string script = readFile(std::string(BW_SCRIPTS_DIR) + "/whole_run_" + mode + ".txt");
    ASSERT_FALSE(script.empty());
    auto r = bw::runScriptText(script, "whole_run_" + mode + ".txt", "");
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(d.scene(), "gamecomplete");
    ASSERT_GT(scenes.size(), 50u);
    watcher.cancel();

    EXPECT_EQ(alive(scenes, bw::switcher.currentScene().get()), "") << "scenes kept after the game left them";
    stopGame();
    EXPECT_EQ(alive(scenes), "") << "scenes kept after the game stopped";
}

INSTANTIATE_TEST_SUITE_P(NormalAndMirror, SceneLifetime, ::testing::Values("normal", "mirror"),
                         [](const auto& info) { return std::string(info.param); });

// The continue overlay closes itself from its own buttons' handlers, then reports the answer.
class ContinueAnswers : public GameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContinueAnswers, TheOverlayGoesAndTheAnswerArrives) {
    const std::string caption = GetParam();
    jumpToQuestion(2);
    bw::loseLife(bw::getLives());
    ASSERT_EQ(d.overlay(), "continue");
    std::weak_ptr<eng::DisplayObject> overlay;
    for (const auto& c : engine->stage->children())
        if (c->name == "continue") overlay = c;
    ASSERT_FALSE(overlay.expired());
    auto label = d.findText(caption);
    ASSERT_EQ(label.size(), 1u);
    d.tap(label[0].x, label[0].y - (caption == "No" ? 0 : 10));
    d.wait(100);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_TRUE(overlay.expired()) << "the closed overlay is kept";
    EXPECT_EQ(bw::getLives(), 10);
    if (caption == "No")
        EXPECT_NE(d.scene(), "Question2");
    else
        EXPECT_EQ(d.scene(), "Question2");
}

INSTANTIATE_TEST_SUITE_P(Answers, ContinueAnswers, ::testing::Values("No", "(use continue)"),
                         [](const auto& info) { return std::string(info.param[0] == 'N' ? "No" : "UseContinue"); });

// Question 34's field lies on the stage beside the scene, and the scene removes it on its way out: a
// wrong word, then quitting, removes the stage while the scene's hook changes the stage's children.
const char* kWrongWordThenQuit = R"(tap 240 100
type a wrong word
key Return
wait 100
expect question 34
)";

TEST_F(GameTest, Question34AWrongWordThenQuittingStopsCleanly) {
    jumpToQuestion(34);
    int lives = bw::getLives();
    auto r = bw::runScriptText(kWrongWordThenQuit, "wrong word", "");
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(bw::getLives(), lives - 1);
    std::weak_ptr<eng::DisplayObject> field;
    for (const auto& c : engine->stage->children())
        if (c->name == "question34Field") field = c;
    ASSERT_FALSE(field.expired());
    stopGame();
    EXPECT_TRUE(field.expired());
}

// The same as the player meets it: the game binary plays the recorded run to question 34, types a wrong
// word and quits at the end of the script, with exit status 0.
TEST(Question34Exit, TheGameBinaryQuitsCleanlyAfterAWrongWord) {
    std::string recorded = readFile(std::string(BW_SCRIPTS_DIR) + "/whole_run_normal.txt");
    auto cut = recorded.find("# Question 34\n");
    ASSERT_NE(cut, std::string::npos);
    std::string dir = freshDir("q34");
    std::string path = dir + "/wrong_word.txt";
    std::ofstream(path) << recorded.substr(0, cut) << kWrongWordThenQuit << "expect lives 10\n";
    auto end = runProcess({BW_BINARY, "--script", path, "--seed", "4242", "--data-dir", dir, "--temp-dir", dir},
                          "/dev/null", dir + "/stderr.txt");
    ASSERT_EQ(end.signal, 0) << end.how();
    EXPECT_EQ(end.status, 0) << readFile(dir + "/stderr.txt");
}

}  // namespace
