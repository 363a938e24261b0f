// Several services on one PostgreSQL database, as the service grows past one machine: each run a
// service accepted is verified, and the runs a service that died had claimed are taken up by one that
// lives, without a restart of any.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "RecordedRuns.h"
#include "ServerProcess.h"
#include "server_postgres_cluster.h"

using namespace srvtest;

namespace {

std::vector<std::string> serviceOn(const std::string& db, const std::string& game, const std::string& workers,
                                   const std::string& wall) {
    // The test's polls all come from one address: its limit lifted.
    std::vector<std::string> options = {"--db", db, "--game", game, "--workers", workers, "--wall", wall, "--rate", "1000"};
#ifdef BW_SANITIZE
    options.insert(options.end(), {"--memory", "0"});
#endif
    return options;
}

// Submits `run` under `tok` to `server`; the run's id, or "" with the answer in `why`.
std::string submitTo(const ServerProcess& server, const std::string& tok, const RecordedRun& run, std::string& why) {
    auto body = submission(tok, "Sam", run.mode, run.timeMs, run.time, run.medal, run.replay).dump();
    auto answer = server.client().Post("/api/runs", body, "application/json");
    if (!answer || answer->status != 202) {
        why = answer ? std::to_string(answer->status) + " " + answer->body : "no answer";
        return "";
    }
    return nlohmann::json::parse(answer->body)["id"].get<std::string>();
}

// Waits up to 20 s for `sql` on `db` to answer `value`.
bool awaitValue(const std::string& db, const std::string& sql, const std::string& value) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bwtest::queryPostgres(db, sql) != value) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TEST(ServicesOnOnePostgres, AServiceThatDiesLeavesItsClaimedRunsToTheOthers) {
    std::string why;
    if (!bwtest::postgresInstalled(why)) GTEST_SKIP() << why;
    const RecordedRun& run = recordedRun("normal");
    std::string db = bwtest::freshPostgresDatabase();

    // The service that will die: its verifications never end (a game that sleeps, a wall time far off).
    // Two workers: the second's start takes up the first's claim, which the first's worker plays on.
    ServerProcess dying(serviceOn(db, BW_STAND_IN_SLEEP, "2", "600"));
    ASSERT_TRUE(dying.ok()) << dying.output();
    std::string held = submitTo(dying, token("d1"), run, why);
    ASSERT_FALSE(held.empty()) << why;
    ASSERT_TRUE(awaitValue(db, "SELECT claimed_at IS NOT NULL FROM runs WHERE id = '" + held + "'", "t"))
        << "the first service never claimed its run";

    // A second service on the same database, with the real game: it verifies what it is sent, and what
    // the first is sent too once it has claimed it.
    ServerProcess living(serviceOn(db, BW_GAME_BINARY, "1", "2"));
    ASSERT_TRUE(living.ok()) << living.output();
    EXPECT_EQ(awaitVerdict(living, held, 30)["status"], "verified") << "a run claimed at the second's start";
    std::string own = submitTo(living, token("d2"), run, why);
    ASSERT_FALSE(own.empty()) << why;
    EXPECT_EQ(awaitVerdict(living, own, 30)["status"], "verified");

    // The first claims another run, and dies with it while the second goes on.
    std::string orphan = submitTo(dying, token("d3"), run, why);
    ASSERT_FALSE(orphan.empty()) << why;
    ASSERT_TRUE(awaitValue(db, "SELECT claimed_at IS NOT NULL OR status <> 'pending' FROM runs WHERE id = '" + orphan + "'", "t"));
    bool claimedByTheDying = bwtest::queryPostgres(db, "SELECT status FROM runs WHERE id = '" + orphan + "'") == "pending";
    dying.kill();
    EXPECT_TRUE(claimedByTheDying) << "the second service took the run first; nothing was left to take up";
    // No service starts again: the living one takes the dead one's claim up by itself.
    EXPECT_EQ(awaitVerdict(living, orphan, 30)["status"], "verified") << living.output();
    auto answer = living.client().Get("/api/leaderboard?mode=normal");
    ASSERT_TRUE(answer);
    EXPECT_EQ(nlohmann::json::parse(answer->body, nullptr, false)["total"], 3) << answer->status << " " << answer->body;
    EXPECT_EQ(living.stop(), 0);
}
