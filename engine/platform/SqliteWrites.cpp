/*
 * Makes each write one transaction and keeps those the database cannot take yet in a queue, oldest
 * first. write empties the queue before trying the new body, attempt runs a body between BEGIN and
 * COMMIT, and the result code decides whether the write is done, waits or is refused. running_
 * marks a body in progress and blocks nested writes and retries. attach must come before the first
 * write, and finish before the connection is detached.
 */
#include "engine/platform/SqliteWrites.h"

#include <algorithm>
#include <cstdio>

#include "engine/platform/Errors.h"

namespace eng {

bool sqliteFailureMayPass(int code) {
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
    // SQLITE_BUSY.
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
            return true;
        default:
            return false;
    }
}

void SqliteWrites::attach(sqlite3* db) {
    db_ = db;
    if (db_) sqlite3_busy_timeout(db_, kSqliteWaitMs);
}

int SqliteWrites::attempt(const Body& body) {
    // IMMEDIATE takes the write lock up front, so what the body reads cannot be changed by another
    // connection before it writes.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    running_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};
    try {
        rc = body();
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // A body may hand back its last step's SQLITE_DONE; any other code but SQLITE_OK, SQLITE_ROW
    // included, undoes the write.
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // A COMMIT answered BUSY leaves the transaction open: undone here, the whole write runs again later.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

void SqliteWrites::refuse(Id id) {
    refused_.push_back(id);
    if (refused_.size() > 64) refused_.erase(refused_.begin());  // only recent answers are asked for
}

SqliteWrites::Id SqliteWrites::write(Body body, const std::string& what) {
    const Id id = next_++;
    // Closed; or asked for from inside a write, which would nest transactions: a fault of the caller's.
    if (!db_ || !BW_CHECK(!running_, "a write asked for from inside a write: ", what)) {
        eng::logLinef("%s: %s cannot be written now", file_.c_str(), what.c_str());
        refuse(id);
        return id;
    }
    if (!retryWaiting(kSqliteWaitMs)) {  // the writes before it come first
        waiting_.push_back({id, std::move(body), what});
        eng::logLinef("%s: %s waits behind the writes not made yet", file_.c_str(), what.c_str());
        return id;
    }
    // An exception from the body reaches the caller from here, after the rollback; in a retry it
    // is caught and the write refused.
    const int rc = attempt(body);
    if (rc == SQLITE_OK) return id;
    if (sqliteFailureMayPass(rc)) {
        lastFailure_ = rc;
        waiting_.push_back({id, std::move(body), what});
        eng::logLinef("%s: %s is not written yet (%s); it will be tried again", file_.c_str(), what.c_str(),
                      sqlite3_errstr(rc));
    } else {
        refuse(id);
        eng::logLinef("%s: %s was not kept (%s)", file_.c_str(), what.c_str(), sqlite3_errstr(rc));
    }
    return id;
}

bool SqliteWrites::retryWaiting(int waitMs) {
    if (waiting_.empty()) return true;
    if (!db_ || running_) return false;
    sqlite3_busy_timeout(db_, waitMs);
    while (!waiting_.empty()) {
        Entry& e = waiting_.front();
        int rc = SQLITE_ERROR;
        try {
            rc = attempt(e.body);
        } catch (...) {
            rc = SQLITE_ABORT;  // the write itself failed: not worth another try
        }
        // Stopping here keeps the order: with A, B and C waiting and B busy, A is written, B and C
        // stay, and the answer is false. A write refused for good is dropped and the loop goes on.
        if (rc != SQLITE_OK && sqliteFailureMayPass(rc)) {
            lastFailure_ = rc;
            break;
        }
        if (rc == SQLITE_OK) {
            eng::logLinef("%s: %s is written now", file_.c_str(), e.what.c_str());
        } else {
            refuse(e.id);
            eng::logLinef("%s: %s was not kept (%s)", file_.c_str(), e.what.c_str(), sqlite3_errstr(rc));
        }
        waiting_.pop_front();
    }
    sqlite3_busy_timeout(db_, kSqliteWaitMs);
    return waiting_.empty();
}

// Written is the answer by elimination: neither waiting nor among the refusals still listed.
SqliteWrites::State SqliteWrites::state(Id id) const {
    for (const auto& e : waiting_)
        if (e.id == id) return State::Waiting;
    if (std::find(refused_.begin(), refused_.end(), id) != refused_.end()) return State::Refused;
    return State::Written;
}

void SqliteWrites::finish() {
    // With no connection attached this gives up at once, and each waiting write is logged as lost
    // below.
    retryWaiting(kSqliteWaitMs);
    for (const auto& e : waiting_)
        eng::logLinef("%s: %s is lost: it could not be written before the game closed (%s)", file_.c_str(),
                      e.what.c_str(), sqlite3_errstr(lastFailure_));
    waiting_.clear();
}

}  // namespace eng
