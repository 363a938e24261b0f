/*
 * Runs the game as child processes in two passes and turns what they leave on disk into claims.
 * Each run has a folder of its own for its store, its logs and its end state. The first pass
 * records the script on that store; the second plays back the replay the game kept and writes the
 * state from which the claim is read. One failed step, or one run without a medal, ends the whole
 * with an exception.
 */
#include "LoadRuns.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "RunProcess.h"
#include "store/Settings.h"

namespace fs = std::filesystem;

namespace bwload {

namespace {

// A file that cannot be opened gives an empty string, not an error; recordRuns refuses it later,
// when it fails to parse as a state.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `args` starts with the program and needs at least three entries, since runAll names the first
// three when the step fails.
struct Step {
    std::vector<std::string> args;
    std::string log;
};

// Runs every step, at most `jobs` at once; throws with the log of the first that fails.
void runAll(const std::vector<Step>& steps, int jobs) {
    // Points into `steps`, which must stay unchanged until the last process has ended.
    std::vector<std::pair<pid_t, const Step*>> running;
    auto finishOne = [&] {
        // The oldest process is waited for, even if a later one ends first.
        auto [pid, step] = running.front();
        running.erase(running.begin());
        bwtest::ProcessEnd end = bwtest::waitForProcess(pid);
        if (!end.exited(0))
            throw std::runtime_error(step->args[0] + " " + step->args[1] + " " + step->args[2] + " ended with " +
                                     end.how() + ":\n" + readFile(step->log));
    };
    for (const Step& step : steps) {
        // Needs `jobs` of at least 1: with 0, front() would be called on an empty list.
        if (static_cast<int>(running.size()) >= jobs) finishOne();
        pid_t pid = bwtest::spawnProcess(step.args, step.log, step.log);
        if (pid < 0) throw std::runtime_error("cannot start " + step.args[0]);
        running.emplace_back(pid, &step);
    }
    while (!running.empty()) finishOne();
}

}  // namespace

std::vector<RunClaim> recordRuns(const std::string& game, const std::string& scripts, const std::string& work,
                                 int count, bool withMirror, int jobs) {
    std::vector<Step> records, plays;
    std::vector<std::string> dirs;  // each run's kept replay
    for (int i = 0; i < count; ++i) {
        bool mirror = withMirror && i % 2 == 1;
        std::string dir = work + "/run-" + std::to_string(i);
        // A given work folder may hold an earlier load's files, and an old replay must not pass
        // for this run's.
        fs::remove_all(dir);
        fs::create_directories(dir + "/data");
        {
            // Closed before any game starts on this folder.
            bw::Settings store;
            store.open(dir + "/data");
            store.saveVar("LoadRun", i);
            store.close();
        }
        std::string script = scripts + (mirror ? "/whole_run_mirror.txt" : "/whole_run_normal.txt");
        // Headless, the game records only when asked to: --record, which also keeps the run.
        records.push_back({{game, "--script", script, "--seed", "4242", "--record", dir + "/session.bwreplay",
                            "--data-dir", dir + "/data", "--temp-dir", dir},
                           dir + "/record.log"});
        // The run's replay as the game keeps it and submits it: the session to the end of the run, its
        // mode noted.
        std::string kept = dir + "/data/replays/last-" + (mirror ? "mirror" : "normal") + ".bwreplay";
        plays.push_back({{game, "--replay", kept, "--headless", "--state", dir + "/state.json",
                          "--data-dir", dir + "/play", "--temp-dir", dir},
                         dir + "/play.log"});
        dirs.push_back(kept);
    }
    // The second pass reads replays the first one writes, so the passes cannot overlap.
    runAll(records, jobs);
    runAll(plays, jobs);
    std::vector<RunClaim> runs;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        bool mirror = withMirror && i % 2 == 1;
        const std::string& kept = dirs[i];
        // Three steps up: from run-3/data/replays/last-mirror.bwreplay back to run-3.
        std::string dir = fs::path(kept).parent_path().parent_path().parent_path().string();
        // With exceptions off, unreadable JSON gives a discarded value, which is_object() turns
        // down below.
        auto state = nlohmann::json::parse(readFile(dir + "/state.json"), nullptr, false);
        if (!state.is_object() || state.value("medal", "none") == "none" || !state.contains("splits"))
            throw std::runtime_error("the run recorded in " + dir + " does not finish");
        RunClaim run;
        run.mode = mirror ? "mirror" : "normal";
        run.time = state.value("time", 0);
        for (const auto& split : state["splits"]) run.timeMs += split.value("ms", 0.0);
        run.medal = state.value("medal", "");
        run.replay = readFile(kept);
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace bwload
