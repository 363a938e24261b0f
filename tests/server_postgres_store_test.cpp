// The online service's PostgreSQL store, through the store interface, on the tests' own PostgreSQL:
// what it must hold where several service processes share one database (the schema's steps taken once,
// each queued run claimed by one worker, a player's same replay counted once), the leaderboards' order,
// and a connection the server drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/Migrations.h"
#include "server/RunStore.h"
#include "server_postgres_cluster.h"

namespace {

using srv::RunStatus;

std::string hex(std::uint64_t n, std::size_t width) {
    static const char digits[] = "0123456789abcdef";
    std::string s(width, '0');
    for (std::size_t i = width; i-- > 0 && n;) {
        s[i] = digits[n & 15];
        n >>= 4;
    }
    return s;
}

std::string playerId(int p) { return hex(0xa0000 + p, 16); }

// A run of player `p` with replay `r` (its bytes: every byte value, so that none is lost on the way).
srv::NewRun newRun(int id, int p, int r, double timeMs, std::int64_t at, const std::string& mode = "normal") {
    srv::NewRun run;
    run.id = hex(0xbeef0000u + id, 16);
    run.player = playerId(p);
    run.tokenHash = hex(0x70000 + p, 64);
    run.name = "Player " + std::to_string(p);
    run.mode = mode;
    run.timeMs = timeMs;
    run.time = static_cast<std::int64_t>(timeMs / 1000);
    run.medal = "RankS";
    run.replayHash = hex(0x4e000 + r, 64);
    for (int b = 0; b < 256; ++b) run.replayZ += static_cast<char>((b + r) & 255);
    run.replaySize = 15637;
    run.submittedAt = at;
    return run;
}

srv::Verdict verdict(RunStatus status) {
    srv::Verdict v;
    v.status = status;
    v.reason = status == RunStatus::Refused ? "the run ends on the menu" : "";
    v.cpuMs = 120;
    v.wallMs = 140;
    v.peakKb = 30000;
    return v;
}

void verify(srv::RunStore& store, const srv::NewRun& run, std::int64_t now) {
    store.submit(run);
    store.finish(run.id, verdict(RunStatus::Verified), now);
}

}  // namespace

TEST(PostgresStore, SchemaStepsAreTakenOnceByProcessesStartingTogether) {
    std::string db = bwtest::freshPostgresDatabase();
    // Eight service processes starting at once on a fresh database: every one opens it, none fails
    // on a table another is creating, and each step is recorded once.
    std::vector<std::thread> starts;
    std::atomic<int> opened{0};
    std::mutex errorsLock;
    std::vector<std::string> errors;
    for (int i = 0; i < 8; ++i)
        starts.emplace_back([&] {
            try {
                auto store = srv::openStore(db);
                if (store->schemaVersion() == srv::migrations().back().version) ++opened;
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> hold(errorsLock);
                errors.push_back(e.what());
            }
        });
    for (auto& t : starts) t.join();
    EXPECT_EQ(opened, 8) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(bwtest::queryPostgres(db, "SELECT count(*) FROM schema_version"), std::to_string(srv::migrations().size()));

    // A database a newer service moved on is refused, not written.
    EXPECT_EQ(bwtest::queryPostgres(db, "INSERT INTO schema_version VALUES (999, 0)"), "");
    try {
        srv::openStore(db);
        FAIL() << "a database of a newer schema was opened";
    } catch (const srv::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("999"), std::string::npos) << e.what();
    }
}

TEST(PostgresStore, RunsComeBackAsStoredAndAPlayersSameReplayCountsOnce) {
    std::string db = bwtest::freshPostgresDatabase();
    auto store = srv::openStore(db);
    srv::NewRun first = newRun(1, 1, 1, 99000.002, 1000);
    auto stored = store->submit(first);
    EXPECT_FALSE(stored.existed);
    auto back = store->run(first.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->player, first.player);
    EXPECT_EQ(back->name, first.name);
    EXPECT_EQ(back->mode, "normal");
    EXPECT_EQ(back->timeMs, 99000.002) << "the claimed time lost digits";
    EXPECT_EQ(back->time, 99);
    EXPECT_EQ(back->medal, "RankS");
    EXPECT_EQ(back->status, RunStatus::Pending);
    EXPECT_EQ(back->submittedAt, 1000);
    EXPECT_EQ(store->replay(first.replayHash), first.replayZ) << "the replay's bytes changed on the way";
    EXPECT_FALSE(store->run("0000000000000000"));
    EXPECT_FALSE(store->replay(hex(1, 64)));

    // The same player's same replay again, under a new name: the first run, and nothing of the second.
    srv::NewRun again = newRun(2, 1, 1, 99000.002, 2000);
    again.name = "Renamed";
    auto repeated = store->submit(again);
    EXPECT_TRUE(repeated.existed);
    EXPECT_EQ(repeated.run.id, first.id);
    EXPECT_FALSE(store->run(again.id));
    EXPECT_EQ(store->pendingCount(), 1);

    // The same bytes from another player: a run of theirs, the bytes kept once.
    srv::NewRun other = newRun(3, 2, 1, 99000.002, 3000);
    EXPECT_FALSE(store->submit(other).existed);
    EXPECT_EQ(store->pendingCount(), 2);
    EXPECT_EQ(store->replay(first.replayHash), first.replayZ);

    // Submitted at once by many processes (a store each, opened beforehand): still one run of the
    // player's replay, and no submission fails on another's.
    std::vector<std::unique_ptr<srv::RunStore>> processes;
    for (int i = 0; i < 8; ++i) processes.push_back(srv::openStore(db));
    for (int round = 0; round < 4; ++round) {
        std::vector<std::thread> racers;
        std::atomic<bool> go{false};
        std::atomic<int> fresh{0}, failed{0};
        for (int i = 0; i < 8; ++i)
            racers.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                try {
                    if (!processes[i]->submit(newRun(100 * round + 10 + i, 3, 7 + round, 98000, 4000 + i)).existed) ++fresh;
                } catch (const srv::StoreError&) {
                    ++failed;
                }
            });
        go = true;
        for (auto& t : racers) t.join();
        EXPECT_EQ(fresh, 1) << "round " << round;
        EXPECT_EQ(failed, 0) << "a submission failed on another's at the same moment, round " << round;
    }
    EXPECT_EQ(store->pendingCount(), 6);
}

TEST(PostgresStore, WorkersOfSeveralProcessesClaimEachRunOnceOldestFirst) {
    std::string db = bwtest::freshPostgresDatabase();
    auto front = srv::openStore(db);
    const int runs = 120;
    for (int i = 0; i < runs; ++i) front->submit(newRun(i, i, i, 90000 + i, 10000 - i));  // the last is the oldest
    auto oldest = front->claimNext("probe", 1);
    ASSERT_TRUE(oldest);
    EXPECT_EQ(oldest->id, newRun(runs - 1, 0, 0, 0, 0).id);
    EXPECT_EQ(front->requeueClaims(2), 1);

    // Four processes of two workers each (a store each: connections of their own), claiming until the
    // queue is empty: every run played by one worker only.
    std::mutex claimsLock;
    std::map<std::string, int> claims;
    std::vector<std::thread> workers;
    for (int p = 0; p < 4; ++p) {
        auto store = std::shared_ptr<srv::RunStore>(srv::openStore(db));
        for (int w = 0; w < 2; ++w)
            workers.emplace_back([store, p, w, &claims, &claimsLock] {
                std::string name = "p" + std::to_string(p) + "w" + std::to_string(w);
                while (auto run = store->claimNext(name, 5)) {
                    {
                        std::lock_guard<std::mutex> hold(claimsLock);
                        ++claims[run->id];
                    }
                    store->finish(run->id, verdict(RunStatus::Verified), 6);
                }
            });
    }
    for (auto& t : workers) t.join();
    EXPECT_EQ(claims.size(), static_cast<std::size_t>(runs));
    for (auto& [id, n] : claims) EXPECT_EQ(n, 1) << id << " was played by " << n << " workers";
    EXPECT_EQ(front->pendingCount(), 0);
    EXPECT_EQ(front->leaderboard("normal", 100).total, runs);

    // A worker that died with its claim: released when claimed before the given time, not after.
    front->submit(newRun(500, 500, 500, 1, 1));
    front->submit(newRun(501, 501, 501, 1, 2));
    ASSERT_TRUE(front->claimNext("dies", 100));
    ASSERT_TRUE(front->claimNext("lives", 200));
    EXPECT_FALSE(front->claimNext("idle", 201));
    EXPECT_EQ(front->pendingCount(), 2);
    EXPECT_EQ(front->requeueClaims(150), 1);
    auto again = front->claimNext("next", 300);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, newRun(500, 0, 0, 0, 0).id);
    // A verdict comes once: the second worker's of a run played twice changes nothing.
    front->finish(again->id, verdict(RunStatus::Refused), 301);
    front->finish(again->id, verdict(RunStatus::Verified), 302);
    EXPECT_EQ(front->run(again->id)->status, RunStatus::Refused);
    EXPECT_EQ(front->run(again->id)->verifiedAt, 301);
    EXPECT_EQ(front->run(again->id)->reason, "the run ends on the menu");
}

TEST(PostgresStore, LeaderboardsRankEachPlayersBestTiesByTheEarlierRun) {
    auto store = srv::openStore(bwtest::freshPostgresDatabase());
    // (run, player, replay, time, submitted, verdict): player 1's later faster run replaces its best,
    // player 2's later slower one does not, player 3 ties player 4 and submitted earlier, player 5 is
    // refused, player 6 still pending, player 7 ran in mirror mode only.
    struct Row {
        int run, player;
        double timeMs;
        std::int64_t at;
        RunStatus status;
        std::string mode = "normal";
    };
    const std::vector<Row> rows = {
        {1, 1, 120000, 10, RunStatus::Verified}, {2, 2, 100000, 20, RunStatus::Verified},
        {3, 1, 95000, 30, RunStatus::Verified},  {4, 2, 130000, 40, RunStatus::Verified},
        {5, 4, 110000, 55, RunStatus::Verified}, {6, 3, 110000, 50, RunStatus::Verified},
        {7, 5, 1000, 60, RunStatus::Refused},    {8, 6, 2000, 70, RunStatus::Pending},
        {9, 7, 90000, 80, RunStatus::Verified, "mirror"},
    };
    for (const Row& r : rows) {
        store->submit(newRun(r.run, r.player, r.run, r.timeMs, r.at, r.mode));
        if (r.status != RunStatus::Pending) store->finish(newRun(r.run, 0, 0, 0, 0).id, verdict(r.status), 1000 + r.at);
    }
    // The latest name is the one shown.
    srv::NewRun renamed = newRun(20, 3, 20, 200000, 90);
    renamed.name = "Third, renamed";
    store->submit(renamed);

    srv::Board board = store->leaderboard("normal", 10);
    EXPECT_EQ(board.total, 4);
    std::vector<std::string> order;
    for (const auto& e : board.entries) order.push_back(e.player);
    EXPECT_EQ(order, (std::vector<std::string>{playerId(1), playerId(2), playerId(3), playerId(4)}));
    ASSERT_EQ(board.entries.size(), 4u);
    EXPECT_EQ(board.entries[0].rank, 1);
    EXPECT_EQ(board.entries[0].run, newRun(3, 0, 0, 0, 0).id);
    EXPECT_EQ(board.entries[0].timeMs, 95000);
    EXPECT_EQ(board.entries[0].verifiedAt, 1030);
    EXPECT_EQ(board.entries[1].run, newRun(2, 0, 0, 0, 0).id);
    EXPECT_EQ(board.entries[2].name, "Third, renamed");
    EXPECT_EQ(board.entries[3].rank, 4);
    EXPECT_EQ(store->leaderboard("normal", 2).entries.size(), 2u);
    EXPECT_EQ(store->leaderboard("normal", 2).total, 4);
    EXPECT_EQ(store->leaderboard("mirror", 10).total, 1);

    // Around: the neighbours, cut at either end of the board, ranks as on the board.
    struct Case {
        int player, count;
        std::vector<int> players;
        std::int64_t firstRank;
    };
    for (const Case& c : std::vector<Case>{{1, 1, {1, 2}, 1}, {3, 1, {2, 3, 4}, 2}, {4, 5, {1, 2, 3, 4}, 1},
                                           {2, 0, {2}, 2}}) {
        auto around = store->around("normal", playerId(c.player), c.count);
        ASSERT_TRUE(around) << "player " << c.player;
        EXPECT_EQ(around->total, 4);
        std::vector<std::string> got, want;
        for (const auto& e : around->entries) got.push_back(e.player);
        for (int p : c.players) want.push_back(playerId(p));
        EXPECT_EQ(got, want) << "around player " << c.player << ", " << c.count << " each side";
        for (std::size_t i = 0; i < around->entries.size(); ++i)
            EXPECT_EQ(around->entries[i].rank, c.firstRank + static_cast<std::int64_t>(i));
    }
    for (int unranked : {5, 6, 7, 99}) EXPECT_FALSE(store->around("normal", playerId(unranked), 3)) << unranked;
    auto standing = store->standing("normal", playerId(3));
    ASSERT_TRUE(standing);
    EXPECT_EQ(standing->rank, 3);
    EXPECT_EQ(standing->of, 4);
    EXPECT_FALSE(store->standing("mirror", playerId(1)));
}

TEST(PostgresStore, AConnectionTheServerDropsIsReplacedAndABadAddressSaysWhyWithoutItsPassword) {
    std::string db = bwtest::freshPostgresDatabase();
    auto store = srv::openStore(db);
    verify(*store, newRun(1, 1, 1, 100000, 1), 2);
    // The server ends every session of the store (a restart, an operator, an idle timeout).
    std::string dropped = bwtest::queryPostgres(db, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                                       " WHERE datname = current_database() AND pid <> pg_backend_pid()");
    EXPECT_NE(dropped, "0") << dropped;
    EXPECT_EQ(store->leaderboard("normal", 10).total, 1);
    verify(*store, newRun(2, 2, 2, 90000, 3), 4);
    EXPECT_EQ(store->leaderboard("normal", 10).entries.at(0).player, playerId(2));

    std::string unreachable = "postgresql://bw:s3cret@127.0.0.1:1/none?connect_timeout=2";
    try {
        srv::openStore(unreachable);
        FAIL() << "a store opened on nothing";
    } catch (const srv::StoreError& e) {
        std::string why = e.what();
        EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
        EXPECT_NE(why.find("cannot connect"), std::string::npos) << why;
    }
}
