// See SqliteStore.h.
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "server/Migrations.h"

namespace srv {

namespace {
// Keeps players, runs, replays and each mode's best runs in one SQLite file, over a single
// connection shared by all threads. The public methods take mutex_, while runLocked(),
// standingLocked() and rankRange() expect it to be held already. Work that spans several
// statements runs in a Transaction, which rolls back on an exception or an early return. A run
// enters through submit() as pending, is handed out by claimNext() and is settled by finish(),
// which also updates the bests table that the ranking calls read.
const Backend kSqlite("sqlite:", [](const std::string& url) -> std::unique_ptr<RunStore> {
    // The prefix "sqlite:" is 7 characters long, so sqlite:data/runs.db leaves data/runs.db.
    // openStore() has matched the prefix before this is called.
    return std::make_unique<SqliteStore>(url.substr(7));
});

// Statement::record() reads these twelve columns by position, so a change to the list or its order
// must be made there too.
const char* kRunColumns =
    "id, player, name, mode, time_ms, time_s, medal, replay_hash, status, reason, submitted_at, "
    "COALESCE(verified_at, 0)";

// The words must stay those statusName() writes; any other word reads as pending.
RunStatus statusOf(const std::string& s) {
    return s == "verified" ? RunStatus::Verified : s == "refused" ? RunStatus::Refused : RunStatus::Pending;
}
}  // namespace

// A prepared statement, finalised when it goes out of scope; binds from 1 in the order given.
class SqliteStore::Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // A throw here skips the destructor, but nothing leaks: SQLite leaves the statement null
        // when preparing fails.
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement& bind(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string need not outlive the
        // call.
        check(sqlite3_bind_text(s_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& blob(const std::string& v) {
        check(sqlite3_bind_blob(s_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(std::int64_t v) {
        check(sqlite3_bind_int64(s_, ++n_, v));
        return *this;
    }
    Statement& bind(double v) {
        check(sqlite3_bind_double(s_, ++n_, v));
        return *this;
    }
    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        // Anything but a row or a normal end throws, a constraint failure included, and the
        // unwinding rolls back the caller's Transaction.
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    std::string text(int col) {
        // Reading as a blob with an explicit length keeps zero bytes, which compressed replays may
        // contain. NULL and an empty value both give a null pointer, hence an empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(s_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : std::string();
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(s_, col); }
    double real(int col) { return sqlite3_column_double(s_, col); }
    RunRecord record(int from = 0) {
        RunRecord r;
        r.id = text(from);
        r.player = text(from + 1);
        r.name = text(from + 2);
        r.mode = text(from + 3);
        r.timeMs = real(from + 4);
        r.time = integer(from + 5);
        r.medal = text(from + 6);
        r.replayHash = text(from + 7);
        r.status = statusOf(text(from + 8));
        r.reason = text(from + 9);
        r.submittedAt = integer(from + 10);
        r.verifiedAt = integer(from + 11);
        return r;
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() { throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
    int n_ = 0;
};

namespace {
// A transaction that rolls back unless committed (an exception on the way leaves the store as it was).
class Transaction {
public:
    // IMMEDIATE takes the file's write lock at the start, so what the transaction reads cannot be
    // changed by another process before it writes. The caller must hold mutex_, because a
    // connection has only one transaction at a time.
    Transaction(sqlite3* db, void (*exec)(sqlite3*, const char*)) : db_(db), exec_(exec) { exec_(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Calls SQLite directly and ignores the result, since exec_ may throw and a destructor
        // must not do so during unwinding.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        exec_(db_, "COMMIT");
        // Set only after COMMIT succeeds, so a failed commit is still rolled back.
        done_ = true;
    }

private:
    sqlite3* db_;
    void (*exec_)(sqlite3*, const char*);
    bool done_ = false;
};

void execOn(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed.
        std::string what = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StoreError("SQLite: " + what);
    }
}
}  // namespace

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
    if (path.empty()) throw StoreError("--db sqlite:PATH needs a file's path");
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the error text and must be
        // closed. It is null only when memory ran out, and closing null does nothing.
        std::string what = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("cannot open " + path + ": " + what);
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        // SQLite keeps this setting per connection and not in the file, so it has to be given at
        // every open.
        exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

void SqliteStore::exec(const char* sql) { execOn(db_, sql); }

int SqliteStore::schemaVersion() {
    std::lock_guard lock(mutex_);
    // Creating the table first lets the query work on a new file, where MAX over no rows is NULL
    // and becomes 0.
    exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    Statement s(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

void SqliteStore::migrate() {
    // schemaVersion() locks mutex_ itself, so it is called before the lock is taken here.
    int at = schemaVersion();
    std::lock_guard lock(mutex_);
    int latest = migrations().empty() ? 0 : migrations().back().version;
    if (at > latest)
        throw StoreError(path_ + " is of schema version " + std::to_string(at) + ", newer than this build's " +
                         std::to_string(latest));
    for (const Migration& m : migrations()) {
        if (m.version <= at) continue;
        // A step's statements and its version row commit together. From version 2 with steps up to
        // 4, a failure in step 4 leaves the store at 3, and the next start resumes with step 4.
        Transaction t(db_, execOn);
        for (const char* statement : m.statements) exec(migrationSql(statement, "BLOB").c_str());
        Statement(db_, "INSERT INTO schema_version (version) VALUES (?)").bind(std::int64_t{m.version}).step();
        t.commit();
    }
}

RunStore::Submitted SqliteStore::submit(const NewRun& r) {
    std::lock_guard lock(mutex_);
    Transaction t(db_, execOn);
    {
        Statement earlier(db_, (std::string("SELECT ") + kRunColumns + " FROM runs WHERE player = ? AND replay_hash = ?").c_str());
        earlier.bind(r.player).bind(r.replayHash);
        // Returning here rolls back a transaction that has written nothing. The match needs both
        // player and replay, so another player's run of the same replay is stored as a new one.
        if (earlier.step()) return {earlier.record(), true};
    }
    // The player and the replay are written before the run that names them. For a known player
    // only the name and its time change; the token hash and creation time stay as first stored.
    Statement(db_,
              "INSERT INTO players (id, token_hash, name, created_at, named_at) VALUES (?, ?, ?, ?, ?) "
              "ON CONFLICT (id) DO UPDATE SET name = excluded.name, named_at = excluded.named_at")
        .bind(r.player).bind(r.tokenHash).bind(r.name).bind(r.submittedAt).bind(r.submittedAt)
        .step();
    Statement(db_, "INSERT INTO replays (hash, bytes, size, stored_at) VALUES (?, ?, ?, ?) ON CONFLICT (hash) DO NOTHING")
        .bind(r.replayHash).blob(r.replayZ).bind(r.replaySize).bind(r.submittedAt)
        .step();
    Statement(db_,
              "INSERT INTO runs (id, player, name, mode, time_ms, time_s, medal, replay_hash, status, submitted_at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?)")
        .bind(r.id).bind(r.player).bind(r.name).bind(r.mode).bind(r.timeMs).bind(r.time).bind(r.medal)
        .bind(r.replayHash).bind(r.submittedAt)
        .step();
    // Reads the new row back inside the transaction, so the optional holds a value and the caller
    // gets the record as stored.
    auto stored = runLocked(r.id);
    t.commit();
    return {*stored, false};
}

std::optional<RunRecord> SqliteStore::runLocked(const std::string& id) {
    Statement s(db_, (std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = ?").c_str());
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return s.record();
}

std::optional<RunRecord> SqliteStore::run(const std::string& id) {
    std::lock_guard lock(mutex_);
    return runLocked(id);
}

std::optional<std::string> SqliteStore::replay(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT bytes FROM replays WHERE hash = ?");
    s.bind(hash);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

std::optional<std::string> SqliteStore::runOfReplay(const std::string& hash) {
    std::lock_guard lock(mutex_);
    // Ordering by id after the time makes the choice repeatable when two runs share a submission
    // time.
    Statement s(db_, "SELECT id FROM runs WHERE replay_hash = ? AND status = 'verified' ORDER BY submitted_at, id LIMIT 1");
    s.bind(hash);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

std::optional<RunRecord> SqliteStore::claimNext(const std::string& worker, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction t(db_, execOn);
    Statement s(db_, (std::string("SELECT ") + kRunColumns +
                      " FROM runs WHERE status = 'pending' AND claimed_at IS NULL ORDER BY submitted_at, id LIMIT 1")
                         .c_str());
    // With an empty queue, the early return rolls back a transaction that has changed nothing.
    if (!s.step()) return std::nullopt;
    RunRecord r = s.record();
    Statement(db_, "UPDATE runs SET claimed_by = ?, claimed_at = ? WHERE id = ?").bind(worker).bind(now).bind(r.id).step();
    t.commit();
    return r;
}

void SqliteStore::finish(const std::string& id, const Verdict& v, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction t(db_, execOn);
    // The status condition lets the first verdict stand: a later call for the same run changes no
    // row. The claim is cleared in the same update.
    Statement(db_,
              "UPDATE runs SET status = ?, reason = ?, verified_at = ?, cpu_ms = ?, wall_ms = ?, peak_kb = ?, "
              "claimed_by = NULL, claimed_at = NULL WHERE id = ? AND status = 'pending'")
        .bind(std::string(statusName(v.status))).bind(v.status == RunStatus::Refused ? v.reason : std::string())
        .bind(now).bind(v.cpuMs).bind(v.wallMs).bind(v.peakKb).bind(id)
        .step();
    // The SELECT tests the stored status again, so a run refused earlier cannot enter the bests
    // through a later Verified verdict. Repeating a Verified one leaves the row alone, as a run
    // does not beat itself.
    if (v.status == RunStatus::Verified) {
        // The player's best in the mode: this run where it is faster, or as fast and submitted earlier.
        Statement(db_,
                  "INSERT INTO bests (mode, player, run, time_ms, submitted_at) "
                  "SELECT mode, player, id, time_ms, submitted_at FROM runs WHERE id = ? AND status = 'verified' "
                  "ON CONFLICT (mode, player) DO UPDATE SET run = excluded.run, time_ms = excluded.time_ms, "
                  "submitted_at = excluded.submitted_at "
                  "WHERE excluded.time_ms < bests.time_ms OR (excluded.time_ms = bests.time_ms AND "
                  "(excluded.submitted_at < bests.submitted_at OR "
                  "(excluded.submitted_at = bests.submitted_at AND excluded.run < bests.run)))")
            .bind(id)
            .step();
    }
    t.commit();
}

int SqliteStore::requeueClaims(std::int64_t claimedBefore) {
    std::lock_guard lock(mutex_);
    // A comparison with NULL is not true, so unclaimed runs are neither touched nor counted. The
    // bound is strict: for 1000, a claim made at 999 is released and one at 1000 stays.
    Statement(db_, "UPDATE runs SET claimed_by = NULL, claimed_at = NULL WHERE status = 'pending' AND claimed_at < ?")
        .bind(claimedBefore)
        .step();
    // The count belongs to the connection's latest write, so it must be read before mutex_ is
    // released.
    return sqlite3_changes(db_);
}

std::int64_t SqliteStore::pendingCount() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT COUNT(*) FROM runs WHERE status = 'pending'");
    return s.step() ? s.integer(0) : 0;
}

// The players ranked `from` to `to` (from 1) in `mode`, with the total ranked.
Board SqliteStore::rankRange(const std::string& mode, std::int64_t from, std::int64_t to) {
    Board board;
    {
        Statement total(db_, "SELECT COUNT(*) FROM bests WHERE mode = ?");
        total.bind(mode);
        board.total = total.step() ? total.integer(0) : 0;
    }
    // An empty range still reports the total. Stopping here also keeps a negative LIMIT, which
    // SQLite takes as no limit, out of the query.
    if (to < from) return board;
    Statement s(db_,
                "SELECT b.player, p.name, b.run, r.medal, r.time_ms, r.time_s, COALESCE(r.verified_at, 0) "
                "FROM bests b JOIN players p ON p.id = b.player JOIN runs r ON r.id = b.run "
                "WHERE b.mode = ? ORDER BY b.time_ms, b.submitted_at, b.run LIMIT ? OFFSET ?");
    // Ranks 4 to 8 become LIMIT 5 OFFSET 3.
    s.bind(mode).bind(to - from + 1).bind(from - 1);
    for (std::int64_t rank = from; s.step(); ++rank) {
        BoardEntry e;
        e.rank = rank;
        e.player = s.text(0);
        e.name = s.text(1);
        e.run = s.text(2);
        e.medal = s.text(3);
        e.timeMs = s.real(4);
        e.time = s.integer(5);
        e.verifiedAt = s.integer(6);
        board.entries.push_back(std::move(e));
    }
    return board;
}

Board SqliteStore::leaderboard(const std::string& mode, int limit) {
    std::lock_guard lock(mutex_);
    return rankRange(mode, 1, std::max(0, limit));
}

std::optional<RunStore::Standing> SqliteStore::standingLocked(const std::string& mode, const std::string& player) {
    // The rank is one more than the number of rows strictly ahead, by time, then submission, then
    // run id. These keys must match the order in rankRange() and the upsert in finish(), or a
    // player's standing and board position would disagree.
    Statement s(db_,
                "SELECT (SELECT COUNT(*) FROM bests o WHERE o.mode = b.mode AND (o.time_ms < b.time_ms OR "
                "(o.time_ms = b.time_ms AND (o.submitted_at < b.submitted_at OR "
                "(o.submitted_at = b.submitted_at AND o.run < b.run))))) + 1, "
                "(SELECT COUNT(*) FROM bests o WHERE o.mode = b.mode) "
                "FROM bests b WHERE b.mode = ? AND b.player = ?");
    s.bind(mode).bind(player);
    if (!s.step()) return std::nullopt;
    return Standing{s.integer(0), s.integer(1)};
}

std::optional<RunStore::Standing> SqliteStore::standing(const std::string& mode, const std::string& player) {
    std::lock_guard lock(mutex_);
    return standingLocked(mode, player);
}

std::optional<Board> SqliteStore::around(const std::string& mode, const std::string& player, int count) {
    std::lock_guard lock(mutex_);
    auto at = standingLocked(mode, player);
    if (!at) return std::nullopt;
    count = std::max(0, count);
    // For rank 2 and a count of 3 the range is 1 to 5: the lower end stops at 1 and the upper is
    // not extended to make up for it. An upper end past the last player just yields fewer entries.
    return rankRange(mode, std::max<std::int64_t>(1, at->rank - count), at->rank + count);
}

}  // namespace srv
