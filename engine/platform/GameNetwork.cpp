#include "engine/platform/GameNetwork.h"

#include <cstdio>

#include "engine/Engine.h"

namespace eng {

LocalGameNetwork::LocalGameNetwork(std::string dbPath) {
    if (sqlite3_open(dbPath.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_,
                     "CREATE TABLE IF NOT EXISTS scores (board TEXT, player TEXT, value INTEGER);"
                     "CREATE TABLE IF NOT EXISTS achievements (id TEXT PRIMARY KEY, percent REAL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "game network: cannot use %s; scores are kept in memory\n", dbPath.c_str());
        if (db_) sqlite3_close(db_);
        sqlite3_open(":memory:", &db_);
        sqlite3_exec(db_,
                     "CREATE TABLE scores (board TEXT, player TEXT, value INTEGER);"
                     "CREATE TABLE achievements (id TEXT PRIMARY KEY, percent REAL)",
                     nullptr, nullptr, nullptr);
    }
}

LocalGameNetwork::~LocalGameNetwork() {
    if (db_) sqlite3_close(db_);
}

void LocalGameNetwork::login(std::function<void(const std::string&)> listener) {
    pending_ = std::move(listener);
    if (answer == LoginAnswer::Pending) return;
    // The answer comes later, as an event of its own.
    engine().post([this] { deliverPendingLogin(); });
}

void LocalGameNetwork::deliverPendingLogin() {
    if (!pending_) return;
    auto l = std::move(pending_);
    pending_ = nullptr;
    l(answer == LoginAnswer::Success ? playerName : std::string());
}

void LocalGameNetwork::submitScore(const std::string& board, long value) {
    ++submissions_;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO scores (board, player, value) VALUES (?1, ?2, ?3)", -1, &s, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(s, 1, board.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, playerName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 3, value);
        sqlite3_step(s);
    }
    sqlite3_finalize(s);
}

void LocalGameNetwork::unlockAchievement(const std::string& id, bool) {
    ++unlocks_;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO achievements (id, percent) VALUES (?1, 100)", -1, &s,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
    }
    sqlite3_finalize(s);
}

std::vector<std::pair<std::string, long>> LocalGameNetwork::leaderboard(const std::string& board, int limit) {
    std::vector<std::pair<std::string, long>> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT player, value FROM scores WHERE board = ?1 ORDER BY value ASC LIMIT ?2", -1, &s,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, board.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, limit);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1));
    }
    sqlite3_finalize(s);
    return out;
}

bool LocalGameNetwork::achieved(const std::string& id) {
    sqlite3_stmt* s = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM achievements WHERE id = ?1", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(s) == SQLITE_ROW;
    }
    sqlite3_finalize(s);
    return found;
}

}  // namespace eng
