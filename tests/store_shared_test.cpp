// Two launches of the game on one documents folder at once: a player who starts the game twice, or a
// desktop game beside its own automation. Round after round, a normal and a mirror whole run
// (tests/scripts/whole_run_*.txt) start together on a copy of a store that already has a launch behind
// it; afterwards the store must hold both medals and both best times, the launch counted once by each,
// the game network both scores and both rank achievements, and neither launch may have played on a
// copy in memory.
//
// BW_SHARED_ROUNDS (default 20, 8 under the sanitizers) sets the rounds; `make shared-soak` runs a
// long one. A failure names the round and what was lost, with both launches' logs.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "GameProcess.h"
#include "Harness.h"
#include "QueryRows.h"
#include "RunProcess.h"
#include "engine/platform/GameNetwork.h"
#include "shell/BuildSettings.h"
#include "store/Settings.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr long kSliceRounds = 8;  // a game built with the sanitizers runs a few times slower
#else
constexpr long kSliceRounds = 20;
#endif

using bwtest::envNumber;

// The exit status of `pid`, as a shell gives it (128 + the signal that killed it).
int waitFor(pid_t pid) {
    auto end = bwtest::waitForProcess(pid);
    return end.signal ? 128 + end.signal : end.status;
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
    const double launchesBefore = bwtest::queryRows(existing + "/settings.db",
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
        auto store = bwtest::queryRows(dir + "/settings.db", "SELECT name, value_number FROM tb_settings WHERE type = 'N'");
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

        auto scores = bwtest::queryRows(dir + "/gamenetwork.db", "SELECT board, value FROM scores WHERE player = 'Local Player'");
        for (const char* board : {".besttime50", ".besttime50mirror"})
            if (scores[prefix + board] != seconds) lost.network += std::string("the score on ") + board + " is missing; ";
        auto achieved = bwtest::queryRows(dir + "/gamenetwork.db", "SELECT id, percent FROM achievements");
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

// Another launch in the middle of a save: a process of its own takes the write lock of each file (an
// immediate transaction with a row written), holds it for `ms` and undoes its transaction. Returns
// once the lock is held; waitFor() the result to know it let go.
pid_t holdWriteLock(const std::vector<std::string>& files, int ms) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<sqlite3*> dbs;
        for (const auto& f : files) {
            sqlite3* db = nullptr;
            if (sqlite3_open(f.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS held (x)", nullptr, nullptr, nullptr) != SQLITE_OK)
                _exit(3);
            dbs.push_back(db);
        }
        if (write(ready[1], "x", 1) != 1) _exit(4);
        usleep(static_cast<useconds_t>(ms) * 1000);
        for (auto* db : dbs) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        _exit(0);
    }
    close(ready[1]);
    char c;
    const bool held = pid > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    return held ? pid : -1;
}

// The store and the game network while another launch holds their file for a moment (shorter than
// the wait): the launch opens its store on the file, not a copy in memory, and every save and report
// waits for the lock and is written.
TEST(TwoLaunchesOnOneStore, AFileHeldForAMomentIsWaitedForNotPlayedInMemoryOrDropped) {
    const std::string dir = bwtest::freshDir("held");
    const std::string store = dir + "/settings.db", network = dir + "/gamenetwork.db";
    {
        bw::Settings s;
        s.open(dir);
        ASSERT_TRUE(s.saveVar("AppLaunchCount", 1));
        eng::LocalGameNetwork n(network);
    }
    const std::string board = "com.example.game.besttime50", rank = "com.example.game.ranks";
    testing::internal::CaptureStderr();
    pid_t other = holdWriteLock({store, network}, 300);
    ASSERT_GT(other, 0);
    bw::Settings s;
    s.open(dir);  // the launch check waits for the lock
    EXPECT_FALSE(s.inMemory()) << "the launch plays in memory because another one is writing";
    waitFor(other);

    other = holdWriteLock({store, network}, 300);
    ASSERT_GT(other, 0);
    EXPECT_TRUE(s.batch([&] { s.saveVar("AppLaunchCount", s.number("AppLaunchCount") + 1); }));
    EXPECT_TRUE(s.saveVar("RankS", 1));
    waitFor(other);

    {
        eng::LocalGameNetwork n(network);
        n.defineLeaderboard(board, eng::ScoreOrder::LowerIsBetter);
        other = holdWriteLock({network}, 300);
        ASSERT_GT(other, 0);
        n.submitScore(board, 100);
        n.unlockAchievement(rank, false);
        EXPECT_EQ(n.pending(), 0u);
        waitFor(other);
        EXPECT_EQ(n.leaderboard(board), (std::vector<std::pair<std::string, long>>{{"Local Player", 100}}));
        EXPECT_TRUE(n.achieved(rank));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "") << "nothing had to be told";
    EXPECT_EQ(s.number("AppLaunchCount"), 2);
    EXPECT_EQ(s.number("RankS"), 1);
}

// A lock held past the wait: the save is not dropped. It waits (the store says so), and is written
// as soon as it is tried again after the other launch lets go.
TEST(TwoLaunchesOnOneStore, ASaveWhileTheFileIsHeldPastTheWaitIsWrittenOnceItIsFree) {
    const std::string dir = bwtest::freshDir("held-long");
    bw::Settings s;
    s.open(dir);
    ASSERT_TRUE(s.saveVar("BestTime", 200));
    testing::internal::CaptureStderr();
    pid_t other = holdWriteLock({dir + "/settings.db"}, eng::kSqliteWaitMs + 500);
    ASSERT_GT(other, 0);
    EXPECT_FALSE(s.batch([&] {
        s.saveVar("BestTime", 100);
        s.saveVar("RankS", 1);
    }));
    const auto save = s.lastSave();
    EXPECT_EQ(s.kept(save), bw::Settings::Kept::NotYet);
    EXPECT_EQ(s.pending(), 1u);
    waitFor(other);
    EXPECT_TRUE(s.retryPending());
    EXPECT_EQ(s.kept(save), bw::Settings::Kept::Yes);
    EXPECT_EQ(s.number("BestTime"), 100);
    EXPECT_EQ(s.number("RankS"), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("not written yet (database is locked)"), std::string::npos) << log;
    EXPECT_NE(log.find("written now"), std::string::npos) << log;
}

}  // namespace
