// The settings store when the game dies while it writes. The game binary replays the recorded whole
// runs (tests/scripts/whole_run_*.txt) on one documents folder launch after launch and is killed
// (SIGKILL) at a moment drawn from the seed: just after the store opens or closes a transaction on
// its journal (watched through inotify), a little later, or at a random time. After every launch the
// store must pass SQLite's integrity check, keep everything committed before, and hold no medal
// without its run's best time nor a best time without its medal.
//
// BW_KILL_LAUNCHES (default 100, 25 under the sanitizers) and BW_KILL_SEED set the length and the
// seed; `make kill-soak` runs a long one. A failure names the seed, the launch and how it was cut.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "Harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Store = std::map<std::string, double>;  // the number rows, key as stored

const char* kJournal = "settings.db-journal";
const std::vector<std::string> kFinishMedals = {"RANKS", "RANKA", "RANKB", "RANKC", "RANKD", "RANKZ", "RANKM"};

// The slice the suite runs; a game built with the sanitizers starts about ten times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kSliceLaunches = 25;
#else
constexpr long kSliceLaunches = 100;
#endif

using bwtest::envNumber;
using bwtest::RecordedRun;
std::string readFile(const std::string& path) { return bwtest::readWholeFile(path); }
RecordedRun prepare(bool mirror, const std::string& dir) { return bwtest::prepareRecordedRun(mirror, dir); }

// When a launch is cut.
struct Cut {
    enum Kind { None, JournalCreated, JournalDeleted, AtTime } kind = None;
    int nth = 1;      // the n-th such journal event of the launch
    int delayUs = 0;  // how long after it (or after the start, for AtTime)
    std::string describe() const {
        switch (kind) {
            case None: return "not cut";
            case JournalCreated: return "killed " + std::to_string(delayUs) + " us after transaction " + std::to_string(nth) + " began";
            case JournalDeleted: return "killed " + std::to_string(delayUs) + " us after transaction " + std::to_string(nth) + " ended";
            case AtTime: return "killed " + std::to_string(delayUs) + " us after the start";
        }
        return "";
    }
};

Cut drawCut(std::mt19937& rng, int launchUs) {
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    Cut c;
    int r = pick(0, 99);
    if (r < 10) return c;
    if (r < 35) {
        c.kind = Cut::AtTime;
        c.delayUs = pick(0, launchUs);
        return c;
    }
    c.kind = r < 70 ? Cut::JournalCreated : Cut::JournalDeleted;
    c.nth = pick(1, 6);  // the store's set-up and check, the launch count, the crown, finishing the run
    switch (pick(0, 2)) {
        case 0: c.delayUs = 0; break;
        case 1: c.delayUs = pick(0, 300); break;
        default: c.delayUs = pick(0, 3000); break;
    }
    return c;
}

struct Outcome {
    bool killed = false;
    int exitCode = -1;
    bool hung = false;
    bool cutMidTransaction = false;  // the journal was still there: the store had a transaction open
};

void spinUntil(Clock::time_point t) {
    while (Clock::now() < t) {
    }
}

// Runs the game on `run` in `dataDir` and cuts it as `cut` says.
Outcome launch(const RecordedRun& run, const std::string& dataDir, const std::string& tempDir, const Cut& cut,
               const std::string& logPath) {
    Outcome out;
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, dataDir.c_str(), IN_CREATE | IN_DELETE);

    const auto start = Clock::now();
    const pid_t pid = bwtest::spawnGame(run, dataDir, tempDir, logPath);
    if (pid < 0) {
        close(watch);
        return out;
    }

    bool sent = false;
    auto killAfter = [&](Clock::time_point from) {
        spinUntil(from + std::chrono::microseconds(cut.delayUs));
        kill(pid, SIGKILL);
        sent = true;
    };
    int created = 0, deleted = 0;
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, sent ? 0 : WNOHANG) == pid) break;
        if (Clock::now() - start > std::chrono::seconds(30)) {
            out.hung = true;
            kill(pid, SIGKILL);
            sent = true;
            continue;
        }
        if (cut.kind == Cut::AtTime && !sent) {
            auto at = start + std::chrono::microseconds(cut.delayUs);
            if (Clock::now() >= at) {
                kill(pid, SIGKILL);
                sent = true;
                continue;
            }
        }
        pollfd p{watch, POLLIN, 0};
        poll(&p, 1, 1);
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while (!sent && (n = read(watch, buf, sizeof buf)) > 0) {
            for (char* at = buf; at < buf + n;) {
                auto* ev = reinterpret_cast<inotify_event*>(at);
                at += sizeof(inotify_event) + ev->len;
                if (sent || ev->len == 0 || std::string(ev->name) != kJournal) continue;
                const auto seenAt = Clock::now();
                if ((ev->mask & IN_CREATE) && ++created == cut.nth && cut.kind == Cut::JournalCreated) killAfter(seenAt);
                if ((ev->mask & IN_DELETE) && ++deleted == cut.nth && cut.kind == Cut::JournalDeleted) killAfter(seenAt);
            }
        }
    }
    close(watch);
    out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.cutMidTransaction = out.killed && fs::exists(dataDir + "/" + kJournal);
    return out;
}

// The number rows of a file as the next launch finds it (SQLite rolls back a transaction cut short
// when the file is opened), or a description of what is wrong with the file.
std::optional<Store> readStore(const std::string& path, std::string& problem) {
    Store store;
    if (!fs::exists(path)) return store;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    auto fail = [&](const std::string& what) {
        problem = what + (db ? std::string(": ") + sqlite3_errmsg(db) : "");
        sqlite3_finalize(st);
        sqlite3_close(db);
        return std::nullopt;
    };
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return fail("cannot open " + path);
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
        return fail("the integrity check does not run on " + path);
    std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (verdict != "ok") return fail("the integrity check of " + path + " says " + verdict);
    sqlite3_finalize(st);
    st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, value_number FROM tb_settings WHERE type = 'N'", -1, &st, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            store[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_double(st, 1);
    }  // no table yet: a launch cut before the store made it
    sqlite3_finalize(st);
    sqlite3_close(db);
    return store;
}

// What is wrong with the store after a launch, given the store before it; "" when nothing is.
std::string violations(const Store& before, const Store& now, const RecordedRun& run, const Outcome& out) {
    std::ostringstream why;
    auto has = [](const Store& s, const std::string& k) { return s.count(k) > 0; };
    auto value = [](const Store& s, const std::string& k) { return s.count(k) ? s.at(k) : 0.0; };
    bool medal = false;
    for (const auto& k : kFinishMedals) medal = medal || value(now, k) == 1;
    if (medal != (value(now, "BESTTIME") > 0))
        why << (medal ? "a medal is stored without its best time; " : "a best time is stored without its medal; ");
    if ((value(now, "RANKM") == 1) != (value(now, "BESTTIMEMIRROR") > 0))
        why << "the mirror medal and the best mirror time are not stored together; ";
    for (const auto& [key, old] : before) {
        if (!has(now, key)) {
            why << key << " was committed and is gone; ";
            continue;
        }
        double v = now.at(key);
        if (key == "APPLAUNCHCOUNT" ? (v < old || v > old + 1) : key.rfind("BESTTIME", 0) == 0 ? v > old : v != old)
            why << key << " went from " << old << " to " << v << "; ";
    }
    if (value(now, "APPLAUNCHCOUNT") > value(before, "APPLAUNCHCOUNT") + 1) why << "the launch was counted twice; ";
    if (out.hung) why << "the game did not finish in 30 s; ";
    if (!out.killed) {
        if (out.exitCode != 0) why << "the game exited with " << out.exitCode << "; ";
        if (value(now, "APPLAUNCHCOUNT") != value(before, "APPLAUNCHCOUNT") + 1) why << "the finished launch was not counted; ";
        if (value(now, run.mirror ? "RANKM" : "RANKS") != 1) why << "the finished run's medal is missing; ";
        double best = value(now, "BESTTIME");
        if (best <= 0 || best > run.seconds) why << "the finished run's best time is missing; ";
        if (run.mirror && (value(now, "BESTTIMEMIRROR") <= 0 || value(now, "BESTTIMEMIRROR") > run.seconds))
            why << "the finished run's best mirror time is missing; ";
    }
    return why.str();
}

// No launch may find its store damaged and move it aside.
std::string movedAside(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            return "the store was found damaged and moved aside as " + e.path().filename().string() + "; ";
    return "";
}

TEST(StoreUnderKill, EveryLaunchCutWhileWritingLeavesAWholeConsistentStore) {
    const long launches = envNumber("BW_KILL_LAUNCHES", kSliceLaunches);
    const long seed = envNumber("BW_KILL_SEED", 20261224);
    const std::string base = bwtest::freshDir("kill");
    const RecordedRun runs[2] = {prepare(false, base), prepare(true, base)};
    ASSERT_FALSE(runs[0].seed.empty());
    ASSERT_GT(runs[0].seconds, 0);
    const std::string tempDir = base + "/temp", log = base + "/game.log";
    fs::create_directories(tempDir);

    // One launch that is not cut: it finishes the run, and its length bounds the cuts at a random time.
    int launchUs = 0;
    {
        std::string dir = base + "/uncut";
        fs::create_directories(dir);
        const auto t0 = Clock::now();
        const Outcome o = launch(runs[0], dir, tempDir, Cut{}, log);
        launchUs = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
        ASSERT_EQ(o.exitCode, 0) << readFile(log);
    }

    std::mt19937 rng(static_cast<unsigned>(seed));
    std::string dir;
    Store before;
    int left = 0, trials = 0, killed = 0, midTransaction = 0, finished = 0;
    for (long i = 1; i <= launches; ++i) {
        if (left == 0) {  // a fresh folder now and then, so first finishes (and their first best times) recur
            dir = base + "/documents-" + std::to_string(++trials);
            fs::create_directories(dir);
            before.clear();
            left = std::uniform_int_distribution<int>(1, 5)(rng);
        }
        --left;
        const RecordedRun& run = runs[std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 1 : 0];
        const Cut cut = drawCut(rng, launchUs);
        const Outcome out = launch(run, dir, tempDir, cut, log);
        killed += out.killed;
        midTransaction += out.cutMidTransaction;
        finished += !out.killed;

        std::string problem;
        auto now = readStore(dir + "/settings.db", problem);
        std::string network;
        if (fs::exists(dir + "/gamenetwork.db")) readStore(dir + "/gamenetwork.db", network);
        std::string why = problem.empty() ? violations(before, *now, run, out) : problem + "; ";
        why += network + movedAside(dir);
        ASSERT_EQ(why, "") << "launch " << i << " of " << launches << " (BW_KILL_SEED=" << seed << ", "
                           << (run.mirror ? "mirror" : "normal") << " run, " << cut.describe() << ")\n"
                           << readFile(log);
        before = *now;
    }
    std::cout << launches << " launches in " << trials << " documents folders: " << killed << " killed ("
              << midTransaction << " inside a transaction), " << finished << " finished\n";
    // The cuts really fall while the store writes; otherwise the soak proves nothing.
    EXPECT_GT(killed, launches / 3);
    EXPECT_GT(midTransaction, 0);
    EXPECT_GT(finished, 0);
}

// A run whose medal cannot be stored keeps no best time either: the result screen's saves stand or
// fall together. The store refuses the medal through a trigger, as a full disk would refuse it.
TEST(StoreUnderKill, AMedalTheStoreRefusesTakesItsBestTimeWithIt) {
    const std::string dir = bwtest::freshDir("refuse");
    const RecordedRun run = prepare(false, dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/settings.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE tb_settings (name VARCHAR(50) PRIMARY KEY, type VARCHAR(1), value_string TEXT, "
                           "value_number NUMBER);"
                           "CREATE TRIGGER refuse BEFORE INSERT ON tb_settings WHEN NEW.name = 'RANKS' "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const Outcome out = launch(run, dir, dir, Cut{}, dir + "/game.log");
    ASSERT_FALSE(out.killed);
    EXPECT_EQ(out.exitCode, 0) << readFile(dir + "/game.log");
    std::string problem;
    auto store = readStore(dir + "/settings.db", problem);
    ASSERT_TRUE(store) << problem;
    EXPECT_EQ(store->count("RANKS"), 0u);
    EXPECT_EQ(store->count("BESTTIME"), 0u) << "the best time was kept without its medal";
    EXPECT_EQ(store->count("APPLAUNCHCOUNT"), 1u);  // what was saved on its own is kept
    EXPECT_NE(readFile(dir + "/game.log").find("RANKS"), std::string::npos) << "the refused save is not logged";
}

}  // namespace
