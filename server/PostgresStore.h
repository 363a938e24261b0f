#pragma once
// The online service's store on PostgreSQL (`--db postgresql://...`), through libpqxx: the store for a
// service that outgrows one machine, where several service processes share one database. The schema
// and its numbered steps are SQLite's (server/Migrations.h); how the two dialects differ is said once,
// here:
//   - a byte string is BYTEA (SQLite: BLOB), and a statement's parameters are $1, $2 ... (SQLite: ?);
//   - the schema's steps are taken under an advisory lock, so that processes starting together take
//     each step once (SQLite: the file's write lock does the same);
//   - the verification queue is claimed with SELECT ... FOR UPDATE SKIP LOCKED: each process's
//     workers take the oldest run no other transaction holds, without waiting for one another (SQLite
//     has one writer, whose transaction is the lock);
//   - a player's submissions are taken one at a time under an advisory lock of the player's, so that
//     the look for an earlier run of the same replay holds across processes (SQLite: the write lock);
//   - an upsert's conflict and a row's change come back through RETURNING, not changes().
// It never keeps a connection's failure: a connection the server dropped is left and a fresh one made,
// and a transaction cut by it is tried once more; any other failure is a StoreError, the store as it was.
// Its messages never show the address's password.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/RunStore.h"

namespace srv {

class PostgresStore : public RunStore {
public:
    // Connects to `url` (a libpq address: postgresql://user@host:port/db, or ?host=/socket/folder);
    // throws StoreError (the address without its password) when the server will not answer.
    // `connections` bounds the connections this process holds at once; callers beyond wait.
    explicit PostgresStore(const std::string& url, int connections = 8);
    ~PostgresStore() override;

    void migrate() override;
    int schemaVersion() override;
    Submitted submit(const NewRun& run) override;
    std::optional<RunRecord> run(const std::string& id) override;
    std::optional<std::string> replay(const std::string& hash) override;
    std::optional<std::string> runOfReplay(const std::string& hash) override;
    std::optional<RunRecord> claimNext(const std::string& worker, std::int64_t now) override;
    void finish(const std::string& id, const Verdict& verdict, std::int64_t now) override;
    int requeueClaims(std::int64_t claimedBefore) override;
    std::int64_t pendingCount() override;
    Board leaderboard(const std::string& mode, int limit) override;
    std::optional<Board> around(const std::string& mode, const std::string& player, int count) override;
    std::optional<Standing> standing(const std::string& mode, const std::string& player) override;

private:
    // A connection taken from the pool for one transaction, given back at its end (or dropped when the
    // server broke it).
    class Lease;
    struct Connection;  // a libpqxx connection with the store's statements prepared
    std::unique_ptr<Connection> connect();
    std::unique_ptr<Connection> take();
    void giveBack(std::unique_ptr<Connection> c);
    void dropOne();
    // Runs `body` in one transaction, committed when it returns; see the opening comment for failures.
    template <class Body>
    auto transact(const char* what, Body&& body);

    std::string url_, shownUrl_;
    int most_;
    std::mutex lock_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;  // connections made and not dropped, idle or leased
};

}  // namespace srv
