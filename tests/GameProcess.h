#pragma once
// The game binary started as a player or a tool starts it, for the tests that need real processes on
// one documents folder (a launch killed while it writes, two launches at once): the recorded whole runs
// made ready for a store that already has launches behind it, and the game spawned on one of them with
// its output in a log.
#include <sys/types.h>

#include <string>
#include <vector>

namespace bwtest {

// A recorded whole run (tests/scripts/whole_run_*.txt) without its closing checks of the store (they
// describe the first finish on a fresh store; here the store carries other launches).
struct RecordedRun {
    std::string script;  // the run as written to the test's folder
    std::string seed;
    bool mirror = false;
    int seconds = 0;  // the run's time
};
RecordedRun prepareRecordedRun(bool mirror, const std::string& dir);

// Starts the game binary with `options`, standard output and error into `logPath`; returns its process
// id, or -1 when it could not start.
pid_t spawnGame(const std::vector<std::string>& options, const std::string& logPath);
// Starts the game on `run` with `dataDir` as its documents folder, standard output and error into
// `logPath`; returns its process id, or -1 when it could not start.
pid_t spawnGame(const RecordedRun& run, const std::string& dataDir, const std::string& tempDir, const std::string& logPath);

std::string readWholeFile(const std::string& path);

}  // namespace bwtest
