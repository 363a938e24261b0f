#include "engine/platform/GameNetwork.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/platform/Errors.h"

namespace eng {

namespace {
const char* kTables =
    "CREATE TABLE IF NOT EXISTS scores (board TEXT, player TEXT, value INTEGER);"
    "CREATE TABLE IF NOT EXISTS achievements (id TEXT PRIMARY KEY, percent REAL)";
}  // namespace

LocalGameNetwork::LocalGameNetwork(std::string dbPath) {
    int rc = sqlite3_open(dbPath.c_str(), &db_);
    if (rc == SQLITE_OK) {
        writes_.attach(db_);  // waits for another launch's lock
        // The tables are made once; another launch making them at the same time is waited for.
        for (int tries = 0; tries < 3; ++tries)
            if ((rc = sqlite3_exec(db_, kTables, nullptr, nullptr, nullptr)) == SQLITE_OK || (rc & 0xff) != SQLITE_BUSY) break;
    }
    if (rc != SQLITE_OK) {
        eng::logLinef("game network: cannot use %s (%s); scores are kept in memory", dbPath.c_str(),
                      sqlite3_errstr(rc));
        if (db_) sqlite3_close(db_);
        sqlite3_open(":memory:", &db_);
        writes_.attach(db_);
        sqlite3_exec(db_, kTables, nullptr, nullptr, nullptr);
    }
}

LocalGameNetwork::~LocalGameNetwork() {
    writes_.finish();  // a last try for the reports that wait
    writes_.attach(nullptr);
    if (db_) sqlite3_close(db_);
}

void LocalGameNetwork::login(std::function<void(const std::string&)> listener) {
    pending_ = std::move(listener);
    if (answer == LoginAnswer::Pending) return;
    // The answer comes later, as an event of its own.
    engine().post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) deliverPendingLogin();
    });
}

void LocalGameNetwork::deliverPendingLogin() {
    if (!pending_) return;
    // Moved out and cleared before the call, so a listener that logs in again keeps its new
    // request, and a second delivery finds nothing to do.
    auto l = std::move(pending_);
    pending_ = nullptr;
    // The answer is read at delivery, not at login; anything but success gives an empty name.
    l(answer == LoginAnswer::Success ? playerName : std::string());
}

ScoreOrder LocalGameNetwork::order(const std::string& board) const {
    auto it = orders_.find(board);
    return it == orders_.end() ? ScoreOrder::HigherIsBetter : it->second;
}

namespace {
// The player's best on the board, in the board's order: one query of each order, chosen by the board.
const char* kBestOf[2] = {
    "SELECT min(value) FROM scores WHERE board = ?1 AND player = ?2 AND typeof(value) IN ('integer', 'real')",
    "SELECT max(value) FROM scores WHERE board = ?1 AND player = ?2 AND typeof(value) IN ('integer', 'real')"};
// The typeof test matters because SQLite can store text in an INTEGER column and sorts it above
// numbers, so max would pick it. Equal scores are ordered by player name.
const char* kBoard[2] = {
    "SELECT player, min(value) AS best FROM scores WHERE board = ?1 AND player IS NOT NULL "
    "AND typeof(value) IN ('integer', 'real') GROUP BY player ORDER BY best ASC, player LIMIT ?2",
    "SELECT player, max(value) AS best FROM scores WHERE board = ?1 AND player IS NOT NULL "
    "AND typeof(value) IN ('integer', 'real') GROUP BY player ORDER BY best DESC, player LIMIT ?2"};
// The result must match the order of both query arrays: 0 is the min query, 1 the max query.
int index(ScoreOrder o) { return o == ScoreOrder::LowerIsBetter ? 0 : 1; }

// Runs one statement with the board (or the achievement), the player and the value where it takes
// them; SQLITE_DONE when it ran.
int run(sqlite3* db, const char* sql, const std::string& board, const std::string& player, const long* value) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, board.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(s) >= 2) sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
        if (value) sqlite3_bind_int64(s, 3, *value);
        rc = sqlite3_step(s);
    }
    sqlite3_finalize(s);
    return rc;
}
}  // namespace

void LocalGameNetwork::submitScore(const std::string& board, long value) {
    ++submissions_;
    const ScoreOrder o = order(board);
    // The best is read inside the transaction that replaces it: another launch's better score, kept
    // in the meantime, stays.
    auto keep = [this, board, player = playerName, value, o]() -> int {
        long best = value;
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, kBestOf[index(o)], -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(s, 1, board.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) {
                long kept = static_cast<long>(sqlite3_column_int64(s, 0));
                best = o == ScoreOrder::LowerIsBetter ? std::min(kept, value) : std::max(kept, value);
            }
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW) return rc;
        // One row a player: the best replaces whatever the player had on the board.
        rc = run(db_, "DELETE FROM scores WHERE board = ?1 AND player = ?2", board, player, nullptr);
        if (rc != SQLITE_DONE) return rc;
        return run(db_, "INSERT INTO scores (board, player, value) VALUES (?1, ?2, ?3)", board, player, &best);
    };
    writes_.write(keep, "a score on " + board);
}

void LocalGameNetwork::unlockAchievement(const std::string& id, bool) {
    ++unlocks_;
    writes_.write(
        [this, id]() -> int {
            // An achievement already held is not written again.
            return run(db_,
                       "INSERT INTO achievements (id, percent) VALUES (?1, 100) "
                       "ON CONFLICT (id) DO UPDATE SET percent = 100 WHERE percent IS NOT 100",
                       id, std::string(), nullptr);
        },
        "the achievement " + id);
}

std::vector<std::pair<std::string, long>> LocalGameNetwork::leaderboard(const std::string& board, int limit) {
    std::vector<std::pair<std::string, long>> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, kBoard[index(order(board))], -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, board.c_str(), -1, SQLITE_TRANSIENT);
        // SQLite reads a negative limit as no limit; 0 gives an empty list.
        sqlite3_bind_int(s, 2, limit);
        while (sqlite3_step(s) == SQLITE_ROW) {
            auto* player = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (player) out.emplace_back(player, static_cast<long>(sqlite3_column_int64(s, 1)));
        }
    }
    sqlite3_finalize(s);
    return out;
}

bool LocalGameNetwork::achieved(const std::string& id) {
    sqlite3_stmt* s = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM achievements WHERE id = ?1", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        // The row's presence is enough; its percent is not looked at.
        found = sqlite3_step(s) == SQLITE_ROW;
    }
    sqlite3_finalize(s);
    return found;
}

}  // namespace eng
