#include "GameProcess.h"

#include <fcntl.h>
#include <spawn.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

extern char** environ;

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
        if (line.rfind("expect time ", 0) == 0) run.seconds = std::stoi(line.substr(12));
        out << line << "\n";
    }
    run.script = dir + "/" + (mirror ? "mirror" : "normal") + ".txt";
    std::ofstream(run.script) << out.str();
    return run;
}

pid_t spawnGame(const RecordedRun& run, const std::string& dataDir, const std::string& tempDir, const std::string& logPath) {
    return spawnGame({"--script", run.script, "--seed", run.seed, "--data-dir", dataDir, "--temp-dir", tempDir}, logPath);
}

pid_t spawnGame(const std::vector<std::string>& options, const std::string& logPath) {
    std::vector<std::string> args = {BW_BINARY};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, BW_BINARY, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

}  // namespace bwtest
