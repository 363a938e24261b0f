// The random-input soak (tools/soak) runs its cases inside its own processes; what makes a failure it
// finds worth anything is that the script it wrote replays the same game with the game binary. A few
// short cases of every kind of start, kept, then replayed: each replay ends in the very state its case
// ended in (scene, lives, clock, frames, store, everything drawn and where).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Harness.h"
#include "RunProcess.h"

using namespace bwtest;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The state without the process's own peak memory, which differs between any two processes.
std::string comparable(const std::string& state) { return std::regex_replace(state, std::regex(".*peakMemoryMB.*\n"), ""); }

TEST(SoakReplay, EveryCaseScriptReplaysToTheStateItsCaseEndedIn) {
    const std::string out = freshDir("soak");
    // No twins: a second game writing into a case's store would make its end state not the script's alone.
    auto soak = runProcess({BW_SOAK, "--seed", "6", "--cases", "8", "--events", "300", "--jobs", "2", "--keep", "--twins",
                            "0", "--out", out},
                           out + "/soak.txt", out + "/soak.txt");
    ASSERT_TRUE(soak.exited(0)) << readFile(out + "/soak.txt");
    std::set<std::string> starts;
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        const std::string script = entry.path().string();
        if (entry.path().extension() != ".txt" || entry.path().filename() == "soak.txt") continue;
        SCOPED_TRACE(script);
        ++cases;
        std::string body = readFile(script);
        // The header tells how to replay it.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(body, m, std::regex("# Replay: \\S+ --seed (\\d+) --screen (\\d+x\\d+) --platform (\\w+)")));
        std::smatch start;
        if (std::regex_search(body, start, std::regex("random events (from the \\w+|from line)"))) starts.insert(start[1]);
        const std::string dir = freshDir("replay-" + entry.path().stem().string());
        const std::string state = dir + "/state.json";
        auto replay = runProcess({BW_BINARY, "--seed", m[1].str(), "--screen", m[2].str(), "--platform", m[3].str(), "--data-dir",
                                  dir, "--temp-dir", dir, "--shots", dir, "--state", state, "--script", script},
                                 "/dev/null", dir + "/stderr.txt");
        ASSERT_TRUE(replay.exited(0)) << readFile(dir + "/stderr.txt");
        std::string caseState = script.substr(0, script.size() - 4) + ".state.json";
        EXPECT_EQ(comparable(readFile(state)), comparable(readFile(caseState)));
    }
    EXPECT_EQ(cases, 8);
    // The seed's cases start from the sounds screen, from the start of a run and from recorded runs' cuts.
    EXPECT_EQ(starts, (std::set<std::string>{"from the sounds", "from the start", "from line"}));
}

}  // namespace
