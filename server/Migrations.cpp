// The steps of the online service's schema (see Migrations.h). Times are unix milliseconds; ids and
// hashes lower-case hex.
#include "server/Migrations.h"

namespace srv {

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> steps = {
        {1,
         {
             // A player is known by the hash of their token; id is the public id derived from it.
             "CREATE TABLE players ("
             " id TEXT PRIMARY KEY,"
             " token_hash TEXT NOT NULL UNIQUE,"
             " name TEXT NOT NULL,"
             " created_at BIGINT NOT NULL,"
             " named_at BIGINT NOT NULL)",
             // A replay's bytes, zlib-compressed, once by the SHA-256 of the bytes themselves.
             "CREATE TABLE replays ("
             " hash TEXT PRIMARY KEY,"
             " bytes BYTES NOT NULL,"
             " size BIGINT NOT NULL,"
             " stored_at BIGINT NOT NULL)",
             // A run: its claim, its replay, and its verification (claimed_* while a worker plays it).
             "CREATE TABLE runs ("
             " id TEXT PRIMARY KEY,"
             " player TEXT NOT NULL REFERENCES players(id),"
             " name TEXT NOT NULL,"
             " mode TEXT NOT NULL CHECK (mode IN ('normal', 'mirror')),"
             " time_ms DOUBLE PRECISION NOT NULL,"
             " time_s BIGINT NOT NULL,"
             " medal TEXT NOT NULL,"
             " replay_hash TEXT NOT NULL REFERENCES replays(hash),"
             " status TEXT NOT NULL CHECK (status IN ('pending', 'verified', 'refused')),"
             " reason TEXT NOT NULL DEFAULT '',"
             " submitted_at BIGINT NOT NULL,"
             " claimed_by TEXT,"
             " claimed_at BIGINT,"
             " verified_at BIGINT,"
             " cpu_ms BIGINT,"
             " wall_ms BIGINT,"
             " peak_kb BIGINT,"
             " UNIQUE (player, replay_hash))",
             "CREATE INDEX runs_queue ON runs (status, claimed_at, submitted_at)",
             // Each player's best verified run in each mode: the leaderboard reads it in its order.
             "CREATE TABLE bests ("
             " mode TEXT NOT NULL,"
             " player TEXT NOT NULL REFERENCES players(id),"
             " run TEXT NOT NULL REFERENCES runs(id),"
             " time_ms DOUBLE PRECISION NOT NULL,"
             " submitted_at BIGINT NOT NULL,"
             " PRIMARY KEY (mode, player))",
             "CREATE INDEX bests_order ON bests (mode, time_ms, submitted_at, run)",
         }},
    };
    return steps;
}

std::string migrationSql(const char* statement, const char* bytesType) {
    std::string sql = statement;
    const std::string type = bytesType;
    for (std::size_t at = sql.find("BYTES"); at != std::string::npos; at = sql.find("BYTES", at + type.size()))
        sql.replace(at, 5, type);
    return sql;
}

}  // namespace srv
