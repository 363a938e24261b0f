// The whole run: a fresh game played from the sounds screen through every question there is to the
// end of the run, in normal and in mirror mode, only by touching, moving the device, typing and
// waiting, as a player plays it. Each question is played by its solution script
// (assets/solutions/qNN.txt, the one the answer sheet's demonstrations play), which finds what is
// drawn where the player sees it (mirrored in a mirror run) and acts on it.
//
// Every action is a command of the automation scripts, run by the script runner as it is recorded,
// so the recording is exactly what the player did. The recordings are committed as
// tests/scripts/whole_run_normal.txt and whole_run_mirror.txt, and the game binary replays them
// (headless runs are the same for a seed). To record them again after a question or a solution changed:
//   BW_RECORD_SCRIPTS=1 bw_tests --gtest_filter='WholeRun*'
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "Harness.h"
#include "RunProcess.h"

#include "app/Gestures.h"
#include "app/Script.h"
#include "engine/Api.h"
#include "engine/display/Image.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/MedalManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

using namespace bwtest;

namespace {

constexpr std::uint64_t kSeed = 4242;
// A run that cannot go on (a solution failed, the run did not move on).
struct Stuck {
    std::string what;
};

std::string num(double v) { return bw::scriptNumber(v); }

// Plays and records. Every action is one script command, run as the script runner runs it; frames
// that pass are gathered into one `wait`.
class Player {
public:
    explicit Player(bw::Driver& d) : d_(d) {}

    void command(const std::string& line, const std::string& note = "") {
        flush();
        lines_.push_back(note.empty() ? line : line + "  # " + note);
        auto r = bw::runScriptText(line, "whole run", "");
        if (r.status != 0) throw Stuck{"`" + line + "`: " + r.message};
    }
    // A whole script (a question's solution), run as the script runner runs it and recorded as what it
    // did: its lines as comments, and each gesture as the command that repeats it on the screen.
    void solve(const std::string& text, const std::string& name) {
        flush();
        struct Tracing {
            explicit Tracing(Player& p) {
                bw::setGestureTrace([&p](const std::string& line, bool action) { p.traced(line, action); });
            }
            ~Tracing() { bw::setGestureTrace(nullptr); }
        } tracing(*this);
        bw::ScriptRun run(text, name, "");
        while (run.step()) frame();
        if (run.result().status != 0) throw Stuck{run.result().message};
    }
    void traced(const std::string& line, bool action) {
        flush();
        if (!action) {
            lines_.push_back(line);
            return;
        }
        // A touch that ends at once where it began is a tap.
        if (line.rfind("up ", 0) == 0 && !lines_.empty() && lines_.back() == "down " + line.substr(3))
            lines_.back() = "tap " + line.substr(3);
        else
            lines_.push_back(line);
        owned_ = true;  // the command stands for the frame after it as well
    }
    void note(const std::string& text) {
        flush();
        lines_.push_back("# " + text);
    }
    void blank() {
        flush();
        lines_.push_back("");
    }

    void tap(double x, double y, const std::string& what = "") { command("tap " + num(x) + " " + num(y), what); }
    void tap(const bw::SeenObject& o, const std::string& what = "") { tap(o.x, o.y, what.empty() ? label(o) : what); }
    void down(double x, double y, const std::string& what = "") { command("down " + num(x) + " " + num(y), what); }
    void move(double x, double y) { command("move " + num(x) + " " + num(y)); }
    void up(double x, double y) { command("up " + num(x) + " " + num(y)); }
    void drag(double x1, double y1, double x2, double y2, double ms, const std::string& what = "") {
        command("drag " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " + num(ms), what);
    }
    void rub(const std::string& image, double ms) { command("rub " + image + " " + num(ms)); }
    void shake() { command("shake"); }
    void pose(const std::string& name) { command("pose " + name); }
    void type(const std::string& text) { command("type " + text); }
    void key(const std::string& name) { command("key " + name); }
    void expect(const std::string& what) { command("expect " + what); }

    void frame() {
        d_.frames(1);
        if (owned_)
            owned_ = false;
        else
            ++pending_;
    }
    void wait(double ms) {
        for (int i = 0; i < bw::Driver::framesFor(ms); ++i) frame();
    }
    // Lets frames pass until `done` holds; false when `limitMs` ran out first.
    bool waitUntil(const std::function<bool()>& done, double limitMs) {
        for (int f = bw::Driver::framesFor(limitMs); f > 0; --f) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    std::string script() const {
        std::string s;
        for (const auto& l : lines_) s += l + "\n";
        if (pending_) s += "wait " + num(pending_ * 1000.0 / 60) + "\n";
        return s;
    }

private:
    static std::string label(const bw::SeenObject& o) { return o.isText ? "\"" + o.text + "\"" : o.image; }
    void flush() {
        if (pending_) lines_.push_back("wait " + num(pending_ * 1000.0 / 60));
        pending_ = 0;
    }
    bw::Driver& d_;
    std::vector<std::string> lines_;
    int pending_ = 0;
    bool owned_ = false;
};

// Lives that a question gives for its right answer.
int livesGiven(int n) { return n == 20 || n == 38 ? 1 : 0; }

std::string modeName(bool mirror) { return mirror ? "mirror" : "normal"; }

// The medal a finished run is given: M in a mirror run, else the first rank whose time holds.
std::string medalFor(int seconds, bool mirror) {
    if (mirror) return "RankM";
    for (const char* rank : {"RankS", "RankA", "RankB", "RankC", "RankD"})
        if (seconds <= bw::medalmanager.seconds(rank)) return rank;
    return "RankZ";
}

class WholeRun : public GameTest, public ::testing::WithParamInterface<bool> {
protected:
    WholeRun() { autoStart = false; }

    void tapText(const std::string& label) {
        auto seen = d.findText(label);
        if (seen.empty()) throw Stuck{"no \"" + label + "\" on the screen"};
        player.tap(seen[0].x, seen[0].y, "\"" + label + "\"");
    }

    // From the first screen to the end of the run.
    void play(bool mirror) {
        player.note("The whole run in " + modeName(mirror) + " mode, as a player plays it: from the sounds screen");
        player.note("through every question to the end of the run. Recorded by tests/whole_run_test.cpp from");
        player.note("the solutions in assets/solutions. Run with --seed " + std::to_string(kSeed) + ".");
        player.blank();
        player.wait(600);  // the sliders come in
        player.expect("scene soundsscreen");
        tapText("Off");
        player.wait(400);
        player.expect("scene menu");
        tapText("Play!");
        player.wait(400);
        player.expect("scene pregame");
        tapText(mirror ? " Mirror" : " Normal");

        int lives = 10;
        for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
            const std::string scene = bw::QuestionManager::sceneName(n);
            stage = "question " + std::to_string(n);
            if (!bw::switcher.has(scene)) throw Stuck{"not in this build"};
            if (!player.waitUntil([&] { return !bw::switcher.inProgress(); }, 1000)) throw Stuck{"the switch never ends"};
            player.blank();
            player.note("Question " + std::to_string(n));
            // On this question with every life so far, no overlay, the stage as the mode wants it.
            player.expect("scene " + scene);
            player.expect("question " + std::to_string(n));
            player.expect("lives " + std::to_string(lives));
            player.expect("overlay none");
            if (bw::stageMirrored() != mirror) throw Stuck{"the stage is not as the mode wants it"};
            auto solution = bw::solutionScript(n);
            if (!solution) throw Stuck{"no " + bw::solutionName(n)};
            player.solve(*solution, bw::solutionName(n));
            lives += livesGiven(n);
            // The run moves on by itself from the last action.
            player.waitUntil([&] { return bw::switcher.currentName() != scene && !bw::switcher.inProgress(); }, 12000);
            if (bw::switcher.currentName() == scene) throw Stuck{"still on " + scene + " with " + std::to_string(bw::getLives()) + " lives, overlay " + d.overlay()};
            ++played;
        }

        stage = "the end";
        player.blank();
        player.note("The end of the run: the medal and the best time are stored");
        player.wait(200);
        player.expect("scene gamecomplete");
        player.expect("lives " + std::to_string(lives));
        const int t = bw::gametracker.getTime();
        endTime = t;
        player.expect("time " + std::to_string(t));
        const std::string medal = medalFor(t, mirror);
        player.expect("setting " + medal + " 1");
        for (const char* other : {"RankS", "RankA", "RankB", "RankC", "RankD", "RankZ", "RankM"})
            if (medal != other) player.expect(std::string("setting ") + other + " -");
        player.expect("setting BestTime " + std::to_string(t));
        player.expect(mirror ? "setting BestTimeMirror " + std::to_string(t) : "setting BestTimeMirror -");
        if (!d.imageAt("Certificate" + medal.substr(4) + ".png")) throw Stuck{"the report card shows no " + medal};
        if (bw::stageMirrored()) throw Stuck{"the result screen is mirrored"};
    }

    void saveRecording(bool mirror) {
        std::string name = "whole_run_" + modeName(mirror) + ".txt";
        std::ofstream(freshDir("recording") + "/" + name) << player.script();
        if (std::getenv("BW_RECORD_SCRIPTS")) std::ofstream(std::string(BW_SCRIPTS_DIR) + "/" + name) << player.script();
    }

    Player player{d};
    std::string stage = "the first screens";
    int played = 0;
    int endTime = 0;
};

TEST_P(WholeRun, EveryQuestionFromTheSoundsScreenToTheEnd) {
    const bool mirror = GetParam();
    bw::AppOptions opts;
    opts.seed = kSeed;
    startGame(opts);
    try {
        play(mirror);
    } catch (const Stuck& s) {
        ADD_FAILURE() << modeName(mirror) << " run, at " << stage << ": " << s.what;
    }
    saveRecording(mirror);
    EXPECT_EQ(played, bw::QuestionManager::kRunLength);
    std::printf("[ whole run ] %s run: %d questions in %d seconds of game time\n", modeName(mirror).c_str(), played,
                endTime);
}

INSTANTIATE_TEST_SUITE_P(NormalAndMirror, WholeRun, ::testing::Bool(),
                         [](const auto& info) { return modeName(info.param); });

// The committed recordings, replayed by the game binary with the seed their header names.
TEST(WholeRunScripts, TheGameBinaryPlaysEachRecordedRunToTheEnd) {
    for (const char* mode : {"normal", "mirror"}) {
        SCOPED_TRACE(mode);
        std::string path = std::string(BW_SCRIPTS_DIR) + "/whole_run_" + mode + ".txt";
        std::ifstream f(path);
        ASSERT_TRUE(f) << path;
        std::string body((std::istreambuf_iterator<char>(f)), {});
        std::smatch seed;
        ASSERT_TRUE(std::regex_search(body, seed, std::regex("--seed (\\d+)"))) << "the header names no seed";
        std::string dir = freshDir(std::string("replay-") + mode);
        auto end = runProcess({BW_BINARY, "--script", path, "--seed", seed[1].str(), "--data-dir", dir, "--temp-dir", dir,
                               "--state", dir + "/state.json"},
                              "/dev/null", dir + "/stderr.txt");
        std::ifstream errFile(dir + "/stderr.txt");
        std::string err((std::istreambuf_iterator<char>(errFile)), {});
        ASSERT_EQ(end.signal, 0);
        EXPECT_EQ(end.status, 0) << err;
        EXPECT_EQ(err.find("check failed at"), std::string::npos) << "a check of the game's did not hold: " << err;
        std::ifstream stateFile(dir + "/state.json");
        std::string state((std::istreambuf_iterator<char>(stateFile)), {});
        const auto parsed = nlohmann::json::parse(state, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << "the state file is not JSON";
        EXPECT_EQ(parsed["scene"], "gamecomplete") << "the replay ends elsewhere";

        // The run's splits add up to its time, within a frame a question: the run clock counts the
        // whole seconds of the same frames.
        double sum = 0;
        int count = 0;
        for (const auto& split : parsed["splits"]) sum += split["ms"].get<double>(), ++count;
        const double seconds = parsed["time"].get<double>(), frame = 1000.0 / 60;
        EXPECT_EQ(count, bw::QuestionManager::kRunLength);
        EXPECT_GE(sum, seconds * 1000 - count * frame);
        EXPECT_LT(sum, (seconds + 1) * 1000 + count * frame);
    }
}

}  // namespace
