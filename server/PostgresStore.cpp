/*
 * Keeps players, replays, runs and each player's best run in PostgreSQL, over a bounded pool of
 * connections shared by threads. Each public operation hands a body to transact(), which leases a
 * connection, runs the body in one transaction, commits, and turns failures into StoreError. A run
 * goes in through submit() as pending, is marked by claimNext(), and ends in finish(), which also
 * updates the bests the boards are read from. migrate() has to bring the tables up before those
 * operations can work. The pool's idle_ and open_ are shared state, used under lock_ once the
 * constructor is done.
 */
#include "server/PostgresStore.h"

#include <pqxx/pqxx>
#include <regex>
#include <type_traits>
#include <utility>

#include "server/Migrations.h"

namespace srv {

namespace {

// The statements every connection prepares once (name, SQL).
const std::vector<std::pair<const char*, const char*>>& statements() {
    static const std::vector<std::pair<const char*, const char*>> list = {
        // One player's submissions one at a time, across processes: the look for an earlier one holds.
        {"player_lock", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))"},
        // The columns of a run are in the order runFrom() reads them.
        {"run", "SELECT id, player, name, mode, medal, replay_hash, reason, time_ms, time_s, status, submitted_at,"
                " verified_at FROM runs WHERE id = $1"},
        {"run_of_player", "SELECT id, player, name, mode, medal, replay_hash, reason, time_ms, time_s, status,"
                          " submitted_at, verified_at FROM runs WHERE player = $1 AND replay_hash = $2"},
        {"player_upsert", "INSERT INTO players (id, token_hash, name, created_at, named_at) VALUES ($1, $2, $3, $4, $4)"
                          " ON CONFLICT (id) DO UPDATE SET name = EXCLUDED.name, named_at = EXCLUDED.named_at"},
        {"replay_insert", "INSERT INTO replays (hash, bytes, size, stored_at) VALUES ($1, $2, $3, $4)"
                          " ON CONFLICT (hash) DO NOTHING"},
        {"run_insert", "INSERT INTO runs (id, player, name, mode, time_ms, time_s, medal, replay_hash, status,"
                       " submitted_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 'pending', $9)"
                       " ON CONFLICT (player, replay_hash) DO NOTHING RETURNING id"},
        {"replay", "SELECT bytes FROM replays WHERE hash = $1"},
        {"runOfReplay", "SELECT id FROM runs WHERE replay_hash = $1 AND status = 'verified' ORDER BY submitted_at, id LIMIT 1"},
        // The oldest run pending and unclaimed that no other transaction holds: several processes'
        // workers claim at once without waiting for each other, and never the same run.
        {"claim", "UPDATE runs SET claimed_by = $1, claimed_at = $2 WHERE id = ("
                  " SELECT id FROM runs WHERE status = 'pending' AND claimed_at IS NULL"
                  " ORDER BY submitted_at, id LIMIT 1 FOR UPDATE SKIP LOCKED)"
                  " RETURNING id, player, name, mode, medal, replay_hash, reason, time_ms, time_s, status,"
                  " submitted_at, verified_at"},
        {"finish", "UPDATE runs SET status = $2, reason = $3, verified_at = $4, cpu_ms = $5, wall_ms = $6,"
                   " peak_kb = $7, claimed_by = NULL, claimed_at = NULL WHERE id = $1 AND status = 'pending'"
                   " RETURNING player, mode, time_ms, submitted_at"},
        // A player's best: this run where it is faster, or as fast and earlier.
        {"best_upsert", "INSERT INTO bests (mode, player, run, time_ms, submitted_at) VALUES ($1, $2, $3, $4, $5)"
                        " ON CONFLICT (mode, player) DO UPDATE SET run = EXCLUDED.run, time_ms = EXCLUDED.time_ms,"
                        " submitted_at = EXCLUDED.submitted_at"
                        " WHERE (EXCLUDED.time_ms, EXCLUDED.submitted_at, EXCLUDED.run)"
                        " < (bests.time_ms, bests.submitted_at, bests.run)"},
        {"requeue", "UPDATE runs SET claimed_by = NULL, claimed_at = NULL"
                    " WHERE status = 'pending' AND claimed_at IS NOT NULL AND claimed_at < $1"},
        {"pending", "SELECT count(*) FROM runs WHERE status = 'pending'"},
        {"ranked", "SELECT count(*) FROM bests WHERE mode = $1"},
        {"top", "SELECT b.player, p.name, b.run, r.medal, r.time_ms, r.time_s, r.verified_at"
                " FROM bests b JOIN runs r ON r.id = b.run JOIN players p ON p.id = b.player"
                " WHERE b.mode = $1 ORDER BY b.time_ms, b.submitted_at, b.run LIMIT $2"},
        {"best_of", "SELECT time_ms, submitted_at, run FROM bests WHERE mode = $1 AND player = $2"},
        // The players ahead of a best (time, submission, run): its rank less one.
        {"ahead", "SELECT count(*) FROM bests WHERE mode = $1 AND (time_ms, submitted_at, run) < ($2, $3, $4)"},
        {"before", "SELECT b.player, p.name, b.run, r.medal, r.time_ms, r.time_s, r.verified_at"
                   " FROM bests b JOIN runs r ON r.id = b.run JOIN players p ON p.id = b.player"
                   " WHERE b.mode = $1 AND (b.time_ms, b.submitted_at, b.run) < ($2, $3, $4)"
                   " ORDER BY b.time_ms DESC, b.submitted_at DESC, b.run DESC LIMIT $5"},
        {"from", "SELECT b.player, p.name, b.run, r.medal, r.time_ms, r.time_s, r.verified_at"
                 " FROM bests b JOIN runs r ON r.id = b.run JOIN players p ON p.id = b.player"
                 " WHERE b.mode = $1 AND (b.time_ms, b.submitted_at, b.run) >= ($2, $3, $4)"
                 " ORDER BY b.time_ms, b.submitted_at, b.run LIMIT $5"},
    };
    return list;
}

// The key of the advisory lock the schema's steps are taken under ("bw3 schema").
constexpr long long kSchemaLock = 0x6277337363686d61LL;

// Anything else reads as Pending; the CHECK on runs.status allows only 'pending' besides the two
// tested.
RunStatus statusFrom(const std::string& s) {
    if (s == "verified") return RunStatus::Verified;
    if (s == "refused") return RunStatus::Refused;
    return RunStatus::Pending;
}

// Reads by position, not by column name: "run", "run_of_player" and the RETURNING of "claim" must
// keep one column order, and a change to it must be made in all three and here. verified_at is
// NULL until finish() sets it, and reads as 0.
RunRecord runFrom(const pqxx::row& r) {
    RunRecord run;
    run.id = r[0].as<std::string>();
    run.player = r[1].as<std::string>();
    run.name = r[2].as<std::string>();
    run.mode = r[3].as<std::string>();
    run.medal = r[4].as<std::string>();
    run.replayHash = r[5].as<std::string>();
    run.reason = r[6].as<std::string>();
    run.timeMs = r[7].as<double>();
    run.time = r[8].as<std::int64_t>();
    run.status = statusFrom(r[9].as<std::string>());
    run.submittedAt = r[10].as<std::int64_t>();
    run.verifiedAt = r[11].is_null() ? 0 : r[11].as<std::int64_t>();
    return run;
}

// The rows of "top", "before" and "from" share this column order. They carry no rank, so the
// caller works it out from the row's place.
BoardEntry entryFrom(const pqxx::row& r, std::int64_t rank) {
    BoardEntry e;
    e.rank = rank;
    e.player = r[0].as<std::string>();
    e.name = r[1].as<std::string>();
    e.run = r[2].as<std::string>();
    e.medal = r[3].as<std::string>();
    e.timeMs = r[4].as<double>();
    e.time = r[5].as<std::int64_t>();
    e.verifiedAt = r[6].is_null() ? 0 : r[6].as<std::int64_t>();
    return e;
}

// The address as an operator may see it: without its password.
std::string withoutPassword(const std::string& url) {
    static const std::regex inUserInfo(R"(^(postgres(?:ql)?://[^:@/?]*):[^@/?]*@)");
    static const std::regex inQuery(R"(([?&]password=)[^&]*)");
    return std::regex_replace(std::regex_replace(url, inUserInfo, "$1:***@"), inQuery, "$1***");
}

std::unique_ptr<RunStore> openPostgres(const std::string& url) { return std::make_unique<PostgresStore>(url); }
// Both spellings of the scheme lead to the same opener; withoutPassword() matches both too.
const Backend postgresql("postgresql://", openPostgres);
const Backend postgres("postgres://", openPostgres);

}  // namespace

struct PostgresStore::Connection {
    explicit Connection(const std::string& url) : c(url) {}
    pqxx::connection c;
};

// Holds one pool connection for a scope. Its destructor hands the connection back, or after drop()
// gives up its slot, so each take() is matched on every way out. If take() throws, the destructor
// does not run, and take() has already returned the slot itself.
class PostgresStore::Lease {
public:
    explicit Lease(PostgresStore& store) : store_(store), c_(store.take()) {}
    ~Lease() {
        if (c_) store_.giveBack(std::move(c_));
        else store_.dropOne();
    }
    pqxx::connection& connection() { return c_->c; }
    // Closes the connection at once. connection() must not be called after this, since c_ is then
    // empty.
    void drop() { c_.reset(); }

private:
    PostgresStore& store_;
    std::unique_ptr<Connection> c_;
};

// At least one connection is allowed: with most_ at 0, take() would wait for ever once the first
// connection was dropped.
PostgresStore::PostgresStore(const std::string& url, int connections)
    : url_(url), shownUrl_(withoutPassword(url)), most_(std::max(1, connections)) {
    // The first connection now: a server that will not answer is the operator's to hear at start.
    giveBack(connect());
    // giveBack() does not count connections, as it normally returns one that take() counted, so
    // this first one is counted by hand.
    open_ = 1;
}

// Defined here because destroying the idle connections needs the full Connection type.
PostgresStore::~PostgresStore() = default;

// Every statement is prepared before the connection can be lent, so a body may use any of them by
// name on whichever connection it gets. The error shows shownUrl_, not url_, to keep the password
// out of the message.
std::unique_ptr<PostgresStore::Connection> PostgresStore::connect() {
    try {
        auto c = std::make_unique<Connection>(url_);
        for (const auto& [name, sql] : statements()) c->c.prepare(name, sql);
        return c;
    } catch (const std::exception& e) {
        throw StoreError("--db " + shownUrl_ + ": cannot connect to PostgreSQL: " + e.what());
    }
}

// Lends an idle connection, the last one returned first, or opens a new one while open_ is below
// most_, and otherwise waits with no time limit. open_ counts connections idle, lent and still
// being opened.
std::unique_ptr<PostgresStore::Connection> PostgresStore::take() {
    std::unique_lock<std::mutex> hold(lock_);
    freed_.wait(hold, [this] { return !idle_.empty() || open_ < most_; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
    }
    // The slot is counted before the lock is let go. With most_ 4 and open_ 3, two threads
    // arriving together would otherwise both see room and open a fifth connection.
    ++open_;
    // Connecting waits on the network, so it is done unlocked and other threads can go on taking
    // and returning connections.
    hold.unlock();
    try {
        return connect();
    } catch (...) {
        // The slot reserved above is given up, or each failed connect would shrink the pool for
        // good.
        dropOne();
        throw;
    }
}

void PostgresStore::giveBack(std::unique_ptr<Connection> c) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        idle_.push_back(std::move(c));
    }
    // Notified after the lock is released, so the woken thread does not wake only to wait for it.
    freed_.notify_one();
}

void PostgresStore::dropOne() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        --open_;
    }
    // A waiter may now open a connection of its own, since open_ has gone below most_.
    freed_.notify_one();
}

// Runs body in one transaction and returns its result after the commit. body can run up to three
// times, so it must build its result afresh and leave nothing behind in what it captures. It must
// not call transact() itself: that would take a second connection while holding the first, and
// with a pool of one would wait for ever.
template <class Body>
auto PostgresStore::transact(const char* what, Body&& body) {
    for (int attempt = 1;; ++attempt) {
        // Inside the loop but outside the try: each attempt ends its own lease, the handlers can
        // still drop it, and the transaction is gone before the connection goes back. A failure to
        // connect is thrown from here and is not retried.
        Lease lease(*this);
        try {
            pqxx::work w(lease.connection());
            // A void result cannot be held in a variable across the commit, hence the two
            // branches.
            if constexpr (std::is_void_v<decltype(body(w))>) {
                body(w);
                w.commit();
                return;
            } else {
                auto result = body(w);
                w.commit();
                return result;
            }
        } catch (const pqxx::broken_connection& e) {
            // The server dropped this connection (a restart, an idle timeout): a fresh one, once.
            lease.drop();
            if (attempt < 2) continue;
            throw StoreError(std::string(what) + ": the connection to PostgreSQL broke: " + e.what());
        } catch (const pqxx::transaction_rollback& e) {
            // A deadlock or serialisation failure between processes: the transaction is tried again.
            if (attempt < 3) continue;
            throw StoreError(std::string(what) + ": " + e.what());
        } catch (const StoreError&) {
            // A StoreError thrown by a body keeps its own words; the handler below would wrap it
            // again.
            throw;
        } catch (const std::exception& e) {
            // Also pqxx::in_doubt_error: a commit whose outcome is unknown is not made twice.
            if (!lease.connection().is_open()) lease.drop();
            throw StoreError(std::string(what) + ": " + e.what());
        }
    }
}

// Each step commits together with its schema_version row, and PostgreSQL rolls back table changes
// too, so a crash leaves whole steps and the next start goes on from the last one.
void PostgresStore::migrate() {
    const auto& steps = migrations();
    int newest = steps.empty() ? 0 : steps.back().version;
    auto current = [](pqxx::dbtransaction& w) {
        w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
        return w.exec1("SELECT coalesce(max(version), 0) FROM schema_version")[0].as<int>();
    };
    // The lock first: two processes starting together would both create schema_version otherwise.
    int found = transact("migrate", [&](pqxx::dbtransaction& w) {
        w.exec1("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
        return current(w);
    });
    // A database ahead of this build stops the start before any step is looked at.
    if (found > newest)
        throw StoreError("--db " + shownUrl_ + ": the database is at schema version " + std::to_string(found) +
                         ", newer than this build's " + std::to_string(newest) + ": run a newer service on it");
    for (const Migration& step : steps) {
        transact("migrate", [&](pqxx::dbtransaction& w) {
            // Taken again for each step, because the lock ends with its transaction. Of two
            // processes starting on an empty database, one applies step 1 while the other waits
            // here, then reads version 1 and returns.
            w.exec1("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
            if (current(w) >= step.version) return;  // another process took it meanwhile
            for (const char* statement : step.statements) w.exec(migrationSql(statement, "BYTEA"));
            // The version row holds the server's own clock, in milliseconds.
            w.exec_params("INSERT INTO schema_version (version, applied_at) VALUES ($1,"
                          " (extract(epoch FROM now()) * 1000)::BIGINT)",
                          step.version);
        });
    }
}

// Only reads, unlike migrate(). to_regclass gives NULL for a missing table where a plain SELECT
// would fail, so a database never migrated reports 0.
int PostgresStore::schemaVersion() {
    return transact("schema version", [](pqxx::dbtransaction& w) {
        if (w.exec1("SELECT to_regclass('schema_version') IS NULL")[0].as<bool>()) return 0;
        return w.exec1("SELECT coalesce(max(version), 0) FROM schema_version")[0].as<int>();
    });
}

// Stores a run as pending, or returns the player's earlier run of the same replay. The player and
// the replay go in before the run because runs refers to both by foreign key.
RunStore::Submitted PostgresStore::submit(const NewRun& run) {
    return transact("submit", [&](pqxx::dbtransaction& w) {
        Submitted out;
        // Held until the transaction ends. Two players whose ids hash alike merely wait for each
        // other.
        w.exec_prepared("player_lock", run.player);
        pqxx::result earlier = w.exec_prepared("run_of_player", run.player, run.replayHash);
        // A repeat changes nothing, not even the player's name, so a client may send the same
        // submission again.
        if (!earlier.empty()) {
            out.run = runFrom(earlier[0]);
            out.existed = true;
            return out;
        }
        // A known player keeps created_at and takes the name sent with this run; the run row keeps
        // its own copy of the name.
        w.exec_prepared("player_upsert", run.player, run.tokenHash, run.name, run.submittedAt);
        // The same replay from another player is already stored, and its row is then left as it
        // is.
        w.exec_prepared("replay_insert", run.replayHash, pqxx::binarystring(run.replayZ), run.replaySize,
                        run.submittedAt);
        pqxx::result made = w.exec_prepared("run_insert", run.id, run.player, run.name, run.mode, run.timeMs, run.time,
                                            run.medal, run.replayHash, run.submittedAt);
        // The insert returns no row on a conflict. With the player's lock held that needs a writer
        // that did not take it; throwing rolls back the player's new name as well.
        if (made.empty()) throw StoreError("submit: the replay of run " + run.id + " came in twice at once");
        // Read back, so the caller gets the row as stored, with the defaults the table filled in.
        out.run = runFrom(w.exec_prepared("run", run.id).at(0));
        return out;
    });
}

std::optional<RunRecord> PostgresStore::run(const std::string& id) {
    return transact("run", [&](pqxx::dbtransaction& w) -> std::optional<RunRecord> {
        pqxx::result r = w.exec_prepared("run", id);
        if (r.empty()) return std::nullopt;
        return runFrom(r[0]);
    });
}

// Returns the bytes as submit() stored them from replayZ; nothing is inflated here.
std::optional<std::string> PostgresStore::replay(const std::string& hash) {
    return transact("replay", [&](pqxx::dbtransaction& w) -> std::optional<std::string> {
        pqxx::result r = w.exec_prepared("replay", hash);
        if (r.empty()) return std::nullopt;
        return pqxx::binarystring(r[0][0]).str();
    });
}

// Looks across all players for the earliest submitted verified run of this replay; pending and
// refused ones do not count.
std::optional<std::string> PostgresStore::runOfReplay(const std::string& hash) {
    return transact("runOfReplay", [&](pqxx::dbtransaction& w) -> std::optional<std::string> {
        pqxx::result r = w.exec_prepared("runOfReplay", hash);
        if (r.empty()) return std::nullopt;
        return r[0][0].c_str();
    });
}

// The run stays pending while claimed; claimed_at alone keeps it from being claimed again, until
// finish() ends it or requeueClaims() releases it.
std::optional<RunRecord> PostgresStore::claimNext(const std::string& worker, std::int64_t now) {
    return transact("claim", [&](pqxx::dbtransaction& w) -> std::optional<RunRecord> {
        pqxx::result r = w.exec_prepared("claim", worker, now);
        if (r.empty()) return std::nullopt;
        return runFrom(r[0]);
    });
}

void PostgresStore::finish(const std::string& id, const Verdict& verdict, std::int64_t now) {
    // Written as a result, a pending status would clear the claim and put the run back in the
    // queue.
    if (verdict.status == RunStatus::Pending) throw StoreError("finish " + id + ": a verdict is verified or refused");
    transact("finish", [&](pqxx::dbtransaction& w) {
        // A reason is a refusal's only.
        std::string reason = verdict.status == RunStatus::Refused ? verdict.reason : std::string();
        pqxx::result r = w.exec_prepared("finish", id, statusName(verdict.status), reason, now, verdict.cpuMs,
                                         verdict.wallMs, verdict.peakKb);
        // Finished already (a claim released and played twice keeps its first verdict), or no such run.
        if (r.empty()) return;
        // Only verified runs reach bests, in the same transaction as their status, so a board
        // cannot miss a run already marked verified.
        if (verdict.status != RunStatus::Verified) return;
        const pqxx::row& run = r[0];
        // "finish" returns player, mode, time and submission, while "best_upsert" wants the mode
        // first, hence run[1] before run[0]. Against a best of 61000 ms, a run of 60500 replaces
        // it, and another of 61000 submitted later does not.
        w.exec_prepared("best_upsert", run[1].as<std::string>(), run[0].as<std::string>(), id, run[2].as<double>(),
                        run[3].as<std::int64_t>());
    });
}

// Releases claims made strictly before the given time: with 5000, a claim at 4999 goes back to the
// queue and one at 5000 stays. A worker still playing a released run can finish it all the same,
// and the first verdict stands.
int PostgresStore::requeueClaims(std::int64_t claimedBefore) {
    return transact("requeue", [&](pqxx::dbtransaction& w) {
        return static_cast<int>(w.exec_prepared("requeue", claimedBefore).affected_rows());
    });
}

// Claimed runs are still pending, so those being played are counted as well as those waiting.
std::int64_t PostgresStore::pendingCount() {
    return transact("pending", [](pqxx::dbtransaction& w) { return w.exec_prepared1("pending")[0].as<std::int64_t>(); });
}

// total counts every ranked player, however few entries the limit lets through. The order breaks
// ties by submission and then run id, so ranks run 1, 2, 3 with none shared. PostgreSQL rejects a
// negative LIMIT, so one becomes 0.
Board PostgresStore::leaderboard(const std::string& mode, int limit) {
    return transact("leaderboard", [&](pqxx::dbtransaction& w) {
        Board board;
        board.total = w.exec_prepared1("ranked", mode)[0].as<std::int64_t>();
        std::int64_t rank = 0;
        for (const auto& row : w.exec_prepared("top", mode, std::max(0, limit))) board.entries.push_back(entryFrom(row, ++rank));
        return board;
    });
}

// Gives the player's own entry with up to count entries on each side, or nullopt if they have no
// best in this mode. At rank 5 with count 2 the board holds ranks 3 to 7; at rank 1 nothing comes
// before.
std::optional<Board> PostgresStore::around(const std::string& mode, const std::string& player, int count) {
    return transact("around", [&](pqxx::dbtransaction& w) -> std::optional<Board> {
        pqxx::result best = w.exec_prepared("best_of", mode, player);
        if (best.empty()) return std::nullopt;
        double timeMs = best[0][0].as<double>();
        std::int64_t submittedAt = best[0][1].as<std::int64_t>();
        std::string run = best[0][2].as<std::string>();
        count = std::max(0, count);
        Board board;
        board.total = w.exec_prepared1("ranked", mode)[0].as<std::int64_t>();
        std::int64_t rank = w.exec_prepared1("ahead", mode, timeMs, submittedAt, run)[0].as<std::int64_t>() + 1;
        pqxx::result before = w.exec_prepared("before", mode, timeMs, submittedAt, run, count);
        // "before" comes nearest first, so it is walked backwards. For rank 5 with two rows ahead,
        // the first pushed gets 5 - 2 + 0 = 3 and the next 5 - 2 + 1 = 4.
        for (auto row = before.rbegin(); row != before.rend(); ++row)
            board.entries.push_back(entryFrom(*row, rank - static_cast<std::int64_t>(before.size()) +
                                                        static_cast<std::int64_t>(board.entries.size())));
        std::int64_t at = rank;
        // "from" includes the player's own best, hence the one row more.
        for (const auto& row : w.exec_prepared("from", mode, timeMs, submittedAt, run, count + 1))
            board.entries.push_back(entryFrom(row, at++));
        return board;
    });
}

std::optional<RunStore::Standing> PostgresStore::standing(const std::string& mode, const std::string& player) {
    return transact("standing", [&](pqxx::dbtransaction& w) -> std::optional<Standing> {
        pqxx::result best = w.exec_prepared("best_of", mode, player);
        if (best.empty()) return std::nullopt;
        Standing s;
        s.of = w.exec_prepared1("ranked", mode)[0].as<std::int64_t>();
        // "ahead" counts only bests strictly before this one, so 3 ahead make rank 4, and the
        // player in front gets 0 + 1.
        s.rank = w.exec_prepared1("ahead", mode, best[0][0].as<double>(), best[0][1].as<std::int64_t>(),
                                  best[0][2].as<std::string>())[0].as<std::int64_t>() + 1;
        return s;
    });
}

}  // namespace srv
