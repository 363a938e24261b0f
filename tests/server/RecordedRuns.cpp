// See RecordedRuns.h.
#include "RecordedRuns.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace srvtest {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int run(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RecordedRun record(const std::string& which) {
    struct Recipe {
        const char* script;
        const char* screen;
        const char* kept;
    };
    static const std::map<std::string, Recipe> recipes = {
        {"normal", {"whole_run_normal.txt", "", "best-normal"}},
        {"normalWide", {"whole_run_any_shape_normal.txt", " --screen 2532x1170 --insets 141,0,141,63", "best-normal"}},
        {"mirror", {"whole_run_mirror.txt", "", "best-mirror"}},
        {"lost", {"web_lose_a_run.txt", "", "last-normal"}},
    };
    const Recipe& r = recipes.at(which);
    // A folder of this test process's own: ctest runs the tests' processes side by side.
    std::string dir = std::string(BW_TEST_OUT) + "/recorded-" + which + "-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string game = BW_GAME_BINARY;
    if (run(game + " --seed 4242 --script " + BW_SCRIPTS_DIR + "/" + r.script + r.screen + " --data-dir " + dir +
            "/data --record " + dir + "/session.bwreplay > " + dir + "/log.txt 2>&1") != 0)
        throw std::runtime_error("recording " + which + " failed: " + slurp(dir + "/log.txt"));
    RecordedRun out;
    out.replay = slurp(dir + "/data/replays/" + r.kept + ".bwreplay");
    if (out.replay.empty()) throw std::runtime_error("the game kept no replay of " + which);
    // The claim, as the game itself states it at the end of the replay's play.
    std::string state = dir + "/state.json";
    if (run(game + " --replay " + dir + "/data/replays/" + r.kept + ".bwreplay --headless --state " + state) != 0)
        throw std::runtime_error("playing " + which + " failed");
    auto j = nlohmann::json::parse(slurp(state));
    out.mode = j.at("mode").get<std::string>();
    out.medal = j.at("medal").get<std::string>();
    out.time = j.at("time").get<long long>();
    for (auto& s : j.at("splits")) out.timeMs += s.at("ms").get<double>();
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace

const RecordedRun& recordedRun(const std::string& which) {
    static std::mutex mutex;
    static std::map<std::string, RecordedRun> made;
    std::lock_guard lock(mutex);
    auto it = made.find(which);
    if (it == made.end()) it = made.emplace(which, record(which)).first;
    return it->second;
}

std::string rewriteReplay(const std::string& bytes, const Rewrite& how) {
    eng::Replay replay;
    std::string error;
    if (!replay.read(bytes, error)) return "";
    eng::ReplayHeader header = replay.header();
    if (how.edit) how.edit(header);
    eng::ReplayRecorder out;
    out.start(header);
    double t = 0, last = 0;
    std::vector<eng::ReplayInput> inputs;
    for (std::uint32_t i = 0;; ++i) {
        inputs.clear();
        if (!replay.next(t, [&](const eng::ReplayInput& in) { inputs.push_back(in); })) break;
        if (how.frame && !how.frame(i, t)) break;
        for (auto& in : inputs) out.input(in);
        out.frame(t);
        last = t;
    }
    // Whole milliseconds from the last frame's time: a byte a frame, as a device's clock records them.
    for (std::uint32_t i = 0; i < how.extraIdleFrames; ++i) out.frame(last += 17);
    return out.bytes();
}

}  // namespace srvtest
