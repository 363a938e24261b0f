#pragma once
// Writes to an SQLite file that another process may have open at the same time (the game started
// twice, or beside its own automation), for the stores that keep what a player wins. Every
// read-modify-write runs whole in one IMMEDIATE transaction: it takes the write lock before it reads,
// waiting for the other process (a deferred transaction that reads and then writes is answered BUSY
// at once, without waiting), so nothing is written from a read the other process has since changed.
// A write the file cannot take now (the lock held past the wait, a full disk, an I/O error) is kept
// and run again, whole, before the next write, whenever retry() is called and when the store
// closes, in the order the writes were made; one the file refuses for good (a constraint, a damaged
// table) is logged and dropped. It knows nothing of what is written, and never runs a write again
// once it is committed.
#include <sqlite3.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace eng {

// How long a statement waits for another process's lock: on a write's first try and at close, and
// (shorter, so that a lock held for good does not freeze the game at every retry) on a retry.
inline constexpr int kSqliteWaitMs = 2000;
inline constexpr int kSqliteRetryWaitMs = 100;

// Whether a failure may pass by itself: another process holds the file, the disk is full or would
// not write, memory ran short.
bool sqliteFailureMayPass(int code);

class SqliteWrites {
public:
    enum class State { Written, Waiting, Refused };
    using Id = unsigned long;
    // Runs inside the transaction; returns SQLITE_OK (or SQLITE_DONE), or the code of the failure
    // that undoes the transaction. It may run again later, so it owns everything it uses.
    using Body = std::function<int()>;

    // `file` names the file in log lines.
    explicit SqliteWrites(std::string file) : file_(std::move(file)) {}
    // The connection the writes go to (its busy wait is set here); nullptr detaches it.
    void attach(sqlite3* db);

    // Runs `body` in one immediate transaction, after the writes that wait (tried again first);
    // `what` names it in log lines. An exception from `body` undoes it and goes on to the caller.
    Id write(Body body, const std::string& what);
    // Whether `id` is written, waits to be written again, or was refused for good (an id not made
    // here reads as written).
    State state(Id id) const;
    // Tries the waiting writes again, in order, until one still cannot be written. True when none
    // waits.
    bool retry() { return retryWaiting(kSqliteRetryWaitMs); }
    size_t waiting() const { return waiting_.size(); }
    // At close: one last try for the writes that wait; those left are logged as lost and forgotten.
    void finish();

private:
    struct Entry {
        Id id;
        Body body;
        std::string what;
    };
    int attempt(const Body& body);  // one transaction; SQLITE_OK when committed
    bool retryWaiting(int waitMs);
    void refuse(Id id);

    sqlite3* db_ = nullptr;
    std::string file_;
    std::deque<Entry> waiting_;
    std::vector<Id> refused_;
    Id next_ = 1;
    int lastFailure_ = SQLITE_OK;  // why the writes that wait could not be made, for the log
    bool running_ = false;
};

}  // namespace eng
