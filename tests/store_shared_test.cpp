// Two launches of the game on one documents folder at once: a player who starts the game twice, or a
// desktop game beside its own automation. Round after round, a normal and a mirror whole run
// (tests/scripts/whole_run_*.txt) start together on a copy of a store that already has a launch behind
// it; afterwards the store must hold both medals and both best times, the launch counted once by each,
// the game network both scores and both rank achievements, and neither launch may have played on a
// copy in memory.
//
// BW_SHARED_ROUNDS (default 20, 4 under the sanitizers) sets the rounds; `make shared-soak` runs a
// long one. A failure names the round and what was lost, with both launches' logs.
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "GameProcess.h"
#include "Harness.h"
#include "shell/BuildSettings.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr long kSliceRounds = 4;  // a game built with the sanitizers starts about ten times slower
#else
constexpr long kSliceRounds = 20;
#endif

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// Every row of a query on a file, its first column as key and its second as number.
std::map<std::string, double> rows(const std::string& path, const char* sql) {
    std::map<std::string, double> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                if (auto* k = sqlite3_column_text(st, 0)) out[reinterpret_cast<const char*>(k)] = sqlite3_column_double(st, 1);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

int waitFor(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What one round lost, by kind.
struct Losses {
    std::string settings, network, launches;
    bool any() const { return !settings.empty() || !network.empty() || !launches.empty(); }
};

TEST(TwoLaunchesOnOneStore, NormalAndMirrorRunsTogetherKeepEverythingBothFinished) {
    const long rounds = envNumber("BW_SHARED_ROUNDS", kSliceRounds);
    const std::string base = bwtest::freshDir("shared");
    const bwtest::RecordedRun normal = bwtest::prepareRecordedRun(false, base);
    const bwtest::RecordedRun mirror = bwtest::prepareRecordedRun(true, base);
    ASSERT_EQ(normal.seconds, mirror.seconds);  // the checks below take one time for both
    const double seconds = normal.seconds;
    const std::string prefix = bw::build::gameNetworkIdPrefix();

    // The existing store: what one launch that stops at the sounds screen leaves.
    const std::string existing = base + "/existing";
    fs::create_directories(existing);
    ASSERT_EQ(waitFor(bwtest::spawnGame({"--headless", "--frames", "10", "--data-dir", existing, "--temp-dir", existing},
                                        base + "/existing.log")),
              0)
        << bwtest::readWholeFile(base + "/existing.log");
    const double launchesBefore = rows(existing + "/settings.db",
                                       "SELECT name, value_number FROM tb_settings")["APPLAUNCHCOUNT"];
    ASSERT_EQ(launchesBefore, 1);
    ASSERT_TRUE(fs::exists(existing + "/gamenetwork.db"));

    int lostSettings = 0, lostNetwork = 0, miscounted = 0;
    std::ostringstream failures;
    const auto t0 = std::chrono::steady_clock::now();
    for (long round = 1; round <= rounds; ++round) {
        const std::string dir = base + "/round-" + std::to_string(round);
        fs::create_directories(dir + "/temp");
        for (const char* f : {"settings.db", "gamenetwork.db"}) fs::copy_file(existing + "/" + f, dir + "/" + f);
        const std::string normalLog = dir + "/normal.log", mirrorLog = dir + "/mirror.log";
        const pid_t a = bwtest::spawnGame(normal, dir, dir + "/temp", normalLog);
        const pid_t b = bwtest::spawnGame(mirror, dir, dir + "/temp", mirrorLog);
        const int exitA = waitFor(a), exitB = waitFor(b);
        const std::string logs = bwtest::readWholeFile(normalLog) + bwtest::readWholeFile(mirrorLog);

        Losses lost;
        auto store = rows(dir + "/settings.db", "SELECT name, value_number FROM tb_settings WHERE type = 'N'");
        for (const char* medal : {"RANKS", "RANKM", "GOTCROWN"})
            if (store[medal] != 1) lost.settings += std::string(medal) + " missing; ";
        for (const char* best : {"BESTTIME", "BESTTIMEMIRROR"})
            if (store[best] != seconds) lost.settings += std::string(best) + " is " + std::to_string(store[best]) + "; ";
        if (logs.find("in memory") != std::string::npos) lost.settings += "a launch played on a copy in memory; ";
        if (exitA != 0 || exitB != 0)
            lost.settings += "the runs exited with " + std::to_string(exitA) + " and " + std::to_string(exitB) + "; ";
        if (store["APPLAUNCHCOUNT"] != launchesBefore + 2)
            lost.launches = "the launch count went from " + std::to_string(launchesBefore) + " to " +
                            std::to_string(store["APPLAUNCHCOUNT"]) + "; ";

        auto scores = rows(dir + "/gamenetwork.db", "SELECT board, value FROM scores WHERE player = 'Local Player'");
        for (const char* board : {".besttime50", ".besttime50mirror"})
            if (scores[prefix + board] != seconds) lost.network += std::string("the score on ") + board + " is missing; ";
        auto achieved = rows(dir + "/gamenetwork.db", "SELECT id, percent FROM achievements");
        for (const char* rank : {".ranks", ".rankm"})
            if (achieved[prefix + rank] != 100) lost.network += std::string("the achievement ") + rank + " is missing; ";

        lostSettings += !lost.settings.empty();
        lostNetwork += !lost.network.empty();
        miscounted += !lost.launches.empty();
        if (lost.any() && lostSettings + lostNetwork + miscounted <= 3)
            failures << "round " << round << ": " << lost.settings << lost.network << lost.launches << "\n"
                     << logs << "\n";
        if (!lost.any()) fs::remove_all(dir);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << rounds << " rounds of two launches on one store in " << secs << " s: " << lostSettings
              << " lost settings, " << lostNetwork << " lost game network reports, " << miscounted
              << " counted the launches wrong\n";
    EXPECT_EQ(lostSettings + lostNetwork + miscounted, 0) << failures.str();
}

}  // namespace
