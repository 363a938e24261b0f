// The local game network's leaderboards: each player appears once, with the best score in the
// board's order, whatever an older or damaged file holds.
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "engine/platform/GameNetwork.h"
#include "services/GameNetworkManager.h"
#include "shell/BuildSettings.h"

using namespace bwtest;
using Rows = std::vector<std::pair<std::string, long>>;

namespace {

// Opens its own connection, creating the file if there is none, and runs every statement in the
// string. A failed open ends only this helper: the calling test goes on with the failure recorded.
void execOn(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    // The message is set only on failure, and freeing a null pointer does nothing.
    sqlite3_free(err);
    sqlite3_close(db);
}

// Counts the player's rows over all boards. It returns -1 if the file cannot be opened or the
// table cannot be queried, so a broken file never passes for one with no rows.
long rowsOf(const std::string& dbPath, const std::string& player) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    long n = -1;
    if (sqlite3_open(dbPath.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM scores WHERE player = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, player.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    }
    // The statement goes first: SQLite refuses to close a connection that still has an unfinalized
    // one. Both calls accept null, so the failure path comes through here too.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

}  // namespace

TEST(LocalLeaderboard, KeepsEachPlayersBestInTheBoardsOrder) {
    struct Case {
        const char* what;
        eng::ScoreOrder order;
        Rows expected;
    } cases[] = {
        {"times, fewer seconds first", eng::ScoreOrder::LowerIsBetter, {{"Bo", 120}, {"Ada", 150}}},
        {"points, more first", eng::ScoreOrder::HigherIsBetter, {{"Ada", 400}, {"Bo", 250}}},
    };
    // Each order meets a worse score after a better one. With fewer first, Ada's closing 400 must
    // not replace her 150; with more first, her 150 must not replace 300, nor Bo's 120 his 250.
    const std::pair<const char*, long> submitted[] = {{"Ada", 300}, {"Bo", 250}, {"Ada", 150}, {"Bo", 120}, {"Ada", 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = freshDir("net") + "/gamenetwork.db";
        {
            // The inner scope destroys this network before the file is read from outside and
            // opened again.
            eng::LocalGameNetwork net(path);
            net.defineLeaderboard("board", c.order);
            for (const auto& [player, value] : submitted) {
                net.playerName = player;
                net.submitScore("board", value);
            }
            EXPECT_EQ(net.leaderboard("board"), c.expected);
            EXPECT_EQ(net.leaderboard("board", 1), Rows(c.expected.begin(), c.expected.begin() + 1));
            // Submissions that did not improve a score are counted too.
            EXPECT_EQ(net.submissions(), 5);
        }
        EXPECT_EQ(rowsOf(path, "Ada"), 1);  // the file keeps one row a player, not every submission
        EXPECT_EQ(rowsOf(path, "Bo"), 1);
        // A second network on the same file has seen no submissions, so its standings can only
        // come from what was stored.
        eng::LocalGameNetwork again(path);
        again.defineLeaderboard("board", c.order);
        EXPECT_EQ(again.leaderboard("board"), c.expected);
    }
}

TEST(LocalLeaderboard, AnAchievementIsWrittenOnceAndAPartOneIsCompleted) {
    const std::string path = freshDir("net") + "/gamenetwork.db";
    {
        eng::LocalGameNetwork made(path);  // makes the file and its tables
    }
    execOn(path, "INSERT INTO achievements VALUES ('half', 50)");
    eng::LocalGameNetwork net(path);
    struct Case {
        // The order matters: the second "first" and the second "half" rely on the unlock before
        // them having been stored.
        const char* id;
        bool writes;
    } cases[] = {{"first", true}, {"first", false}, {"half", true}, {"half", false}, {"second", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The file's change counter shows a write even when the stored value stays the same, which
        // reading the row back would not.
        const unsigned before = sqliteChangeCounter(path);
        net.unlockAchievement(c.id, false);
        EXPECT_TRUE(net.achieved(c.id));
        EXPECT_EQ(sqliteChangeCounter(path) != before, c.writes);
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT percent FROM achievements WHERE id = 'half'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_double(st, 0), 100);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A file from a build that kept every submission, with a row damaged: the menu's leaderboard view
// opens and shows each player once; the next submission leaves one row for the player.
class OlderLeaderboardFile : public GameTest {
protected:
    // The game must not start in the base SetUp, because the old file has to be in the data folder
    // first.
    OlderLeaderboardFile() { autoStart = false; }
    void SetUp() override {
        GameTest::SetUp();
        const std::string board = bw::build::gameNetworkIdPrefix() + ".besttime50";
        path = dataDir + "/gamenetwork.db";
        // This scores table has no key, so one player can hold several rows. The text 'fast' stays
        // text in the INTEGER column, since SQLite cannot convert it to a number.
        execOn(path, "CREATE TABLE scores (board TEXT, player TEXT, value INTEGER);"
                     "CREATE TABLE achievements (id TEXT PRIMARY KEY, percent REAL);"
                     "INSERT INTO scores VALUES ('" + board + "', 'Local Player', 300), ('" + board +
                         "', 'Local Player', 140), ('" + board + "', 'Local Player', 210), ('" + board +
                         "', NULL, 90), ('" + board + "', 'Ada', 'fast'), ('" + board + "', 'Ada', 200)");
        startGame();
        toMenu();
    }
    std::string path;
};

TEST_F(OlderLeaderboardFile, TheViewOpensWithEachPlayerOnceAndTheNextScoreLeavesOneRow) {
    ASSERT_TRUE(bw::gameNetwork.isLoggedIn());
    ASSERT_TRUE(d.tapOn("OverlayGameCenter.png"));
    ASSERT_TRUE(bw::gameNetwork.leaderboardsOpen());
    shot("leaderboards_older_file");
    // Local Player's 300, 140 and 210 shrink to 140. The row with no player would lead with 90 if
    // it counted.
    EXPECT_FALSE(d.findText("1. Local Player  140 s").empty());
    EXPECT_FALSE(d.findText("2. Ada  200 s").empty());
    // "3. " would be a third place; the times belong to the nameless row and to Local Player's
    // slower runs.
    for (const char* gone : {"3. ", "90 s", "210 s", "300 s"}) {
        bool seen = false;
        for (const auto& t : d.seen()) seen = seen || (t.isText && t.text.find(gone) != std::string::npos);
        EXPECT_FALSE(seen) << gone;
    }
    auto close = d.findText("Close");
    ASSERT_FALSE(close.empty());  // the whole view was built
    d.tap(close[0].x, close[0].y);
    EXPECT_FALSE(bw::gameNetwork.leaderboardsOpen());

    // 180 is slower than 140, so the best stays, yet this submission must still reduce the three
    // old rows to one.
    bw::gameNetwork.setHighScore(bw::build::gameNetworkIdPrefix() + ".besttime50", 180);  // not a better time
    EXPECT_EQ(rowsOf(path, "Local Player"), 1);
    EXPECT_EQ(bw::gameNetwork.local()->leaderboard(bw::build::gameNetworkIdPrefix() + ".besttime50")[0],
              (std::pair<std::string, long>{"Local Player", 140}));
}

// The game let its network go before the login's answer came (the game stopped and started again in
// one process, as a watched replay does): the answer reaches nothing.
TEST_F(GameTest, ALoginsAnswerDoesNotReachANetworkLetGoBeforeIt) {
    bool answered = false;
    auto net = std::make_unique<eng::LocalGameNetwork>(":memory:");
    // The answer comes in a later frame, not inside the call, which leaves time to destroy the
    // network in between.
    net->login([&answered](const std::string&) { answered = true; });
    net.reset();
    d.frames(2);
    EXPECT_FALSE(answered);
    // And one still there is answered.
    eng::LocalGameNetwork kept(":memory:");
    // The same two frames are enough for an answer here, so the silence above is not just a wait
    // that was too short.
    kept.login([&answered](const std::string&) { answered = true; });
    d.frames(2);
    EXPECT_TRUE(answered);
}
