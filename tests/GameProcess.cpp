/*
 * Turns a recorded script into one that fits a used store, and launches the game binary on it. The
 * prepared run carries the script's path and seed to the spawn, where they become command-line
 * options. Both spawn forms end in spawnProcess(), with one log for output and error.
 */
#include "GameProcess.h"

#include "RunProcess.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace bwtest {

std::string readWholeFile(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

RecordedRun prepareRecordedRun(bool mirror, const std::string& dir) {
    RecordedRun run;
    run.mirror = mirror;
    std::string body = readWholeFile(std::string(BW_SCRIPTS_DIR) + "/whole_run_" + (mirror ? "mirror" : "normal") + ".txt");
    std::smatch m;
    if (std::regex_search(body, m, std::regex("--seed (\\d+)"))) run.seed = m[1].str();
    std::istringstream in(body);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("expect setting", 0) == 0) continue;
        // "expect time 200" gives 200, since the prefix is 12 characters long. The line itself
        // stays in the script, so the replay still checks it.
        if (line.rfind("expect time ", 0) == 0) run.seconds = std::stoi(line.substr(12));
        out << line << "\n";
    }
    run.script = dir + "/" + (mirror ? "mirror" : "normal") + ".txt";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before a game is spawned on it.
    std::ofstream(run.script) << out.str();
    return run;
}

pid_t spawnGame(const RecordedRun& run, const std::string& dataDir, const std::string& tempDir, const std::string& logPath) {
    return spawnGame({"--script", run.script, "--seed", run.seed, "--data-dir", dataDir, "--temp-dir", tempDir}, logPath);
}

pid_t spawnGame(const std::vector<std::string>& options, const std::string& logPath) {
    std::vector<std::string> args = {BW_BINARY};
    args.insert(args.end(), options.begin(), options.end());
    return spawnProcess(args, logPath, logPath);
}

}  // namespace bwtest
