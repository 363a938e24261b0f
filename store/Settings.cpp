#include "store/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/platform/Errors.h"

namespace bw {

Settings settings;

namespace {
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}
void logStore(const std::string& s) { eng::logLinef("settings: %s", s.c_str()); }

// One prepared statement, finalised on scope exit; `rc` keeps why preparing failed.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    int rc = SQLITE_OK;
    Stmt(sqlite3* db, const char* sql) {
        rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) s = nullptr;
    }
    ~Stmt() {
        if (s) sqlite3_finalize(s);
    }
    explicit operator bool() const { return s != nullptr; }
    void bind(int i, const std::string& v) { sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
};

// Every statement the store runs; the health check runs them all.
const char* kCreate =
    "CREATE TABLE IF NOT EXISTS tb_settings (name VARCHAR(50) PRIMARY KEY, type VARCHAR(1), "
    "value_string TEXT, value_number NUMBER)";
const char* kLoad = "SELECT type, value_string, value_number FROM tb_settings WHERE name = ?1";
const char* kCount = "SELECT count(*) FROM tb_settings WHERE name = ?1";
const char* kAll = "SELECT name, type, value_string, value_number FROM tb_settings ORDER BY name";
const char* kUpdateNumber = "UPDATE tb_settings SET type = ?2, value_number = ?3 WHERE name = ?1";
const char* kUpdateText = "UPDATE tb_settings SET type = ?2, value_string = ?3 WHERE name = ?1";
const char* kInsertNumber = "INSERT INTO tb_settings (name, type, value_number) VALUES (?1, ?2, ?3)";
const char* kInsertText = "INSERT INTO tb_settings (name, type, value_string) VALUES (?1, ?2, ?3)";

// Another launch holds the file, or the disk is full: it passes, so the file is kept and its saves wait;
// it is neither copied to memory nor moved aside for it.
bool heldByAnother(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }
bool mayPassAtLaunch(int code) { return heldByAnother(code) || (code & 0xff) == SQLITE_FULL; }

// Failures that say only that the file cannot be written now (it is kept as it is and the launch
// plays on a copy in memory); any other failure says the file itself is unusable.
bool cannotWrite(int code) {
    switch (code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
            return true;
        default:
            return false;
    }
}
// Every number the game keeps is a count, a time in whole seconds or a flag: one an int holds is
// what any reader can take (a larger one cast to int is undefined behaviour).
bool keepableNumber(double v) { return std::isfinite(v) && v >= INT_MIN && v <= INT_MAX; }
}  // namespace

Settings::~Settings() { close(); }

void Settings::attach(sqlite3* db) {
    db_ = db;
    writes_.attach(db);
}

void Settings::close() {
    if (db_ && !inMemory_) writes_.finish();  // a last try for the saves that wait
    if (db_) sqlite3_close(db_);
    attach(nullptr);
    batchDepth_ = 0;
    batchCode_ = SQLITE_OK;
}

bool Settings::openAt(const std::string& path) {
    close();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (db) sqlite3_close(db);
        return false;
    }
    attach(db);  // waits for another launch's lock
    return true;
}

// Proves the store works as it will be used: SQLite finds nothing damaged, every row reads, and a
// number and a text saved through the store's own statements (insert and update of each kind) read
// back unchanged. The saves are rolled back with the whole transaction, which leaves the file as it was
// and syncs nothing (a savepoint released would commit: a write and four syncs at every launch). A
// table of other columns, a view, or a trigger that swallows writes fails here rather than silently
// saving nothing later. The transaction is immediate: one that reads first and then writes would be
// answered BUSY at once, without waiting, whenever another launch is writing.
Settings::Health Settings::check() {
    problem_.clear();
    auto fail = [this](int code, const std::string& what) {
        problem_ = what + ": " + sqlite3_errmsg(db_);
        if (mayPassAtLaunch(code)) return heldByAnother(code) ? Health::Busy : Health::Full;
        return cannotWrite(code) ? Health::CannotWrite : Health::Damaged;
    };
    if (int rc = sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return fail(rc, "tb_settings cannot be created");
    {
        Stmt q(db_, "PRAGMA quick_check");
        if (!q) return fail(q.rc, "the file cannot be checked");
        int rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW) return fail(rc, "the file cannot be checked");
        auto* res = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        if (!res || std::string(res) != "ok") {
            problem_ = "SQLite finds it damaged: " + std::string(res ? res : "");
            return Health::Damaged;
        }
    }
    for (const char* sql : {kAll, kLoad, kCount}) {
        Stmt q(db_, sql);
        if (!q) return fail(q.rc, "tb_settings cannot be read");
        int rc;
        while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) return fail(rc, "tb_settings cannot be read");
    }

    if (int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return fail(rc, "the file cannot be written");
    struct Probe {
        const char* key;
        SettingValue value;
        StoredValue expected;
    } probes[] = {
        {"HEALTH CHECK", 1.5, StoredValue(1.5)},                                             // insert a number
        {"HEALTH CHECK", std::string("01"), StoredValue(std::string("01"))},                // update to a text
        {"HEALTH CHECK", 2.0, StoredValue(2.0)},                                             // update to a number
        {"HEALTH CHECK TEXT", std::string("a 'b'"), StoredValue(std::string("a 'b'"))},  // insert a text
    };
    Health health = Health::Good;
    for (const auto& p : probes) {
        if (int rc = write(p.key, p.value); rc != SQLITE_DONE) {
            problem_ = "tb_settings cannot be written: " + writeError_;
            health = heldByAnother(rc)          ? Health::Busy
                     : (rc & 0xff) == SQLITE_FULL ? Health::Full
                     : cannotWrite(rc)            ? Health::CannotWrite
                                                  : Health::Damaged;
            break;
        }
        if (loadVar(p.key) != std::optional<StoredValue>(p.expected)) {
            problem_ = "tb_settings does not keep what is saved in it";
            health = Health::Damaged;
            break;
        }
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return health;
}

// The check, while another launch holds the file: each try waits for its lock, and a file still held
// after a few is used as it is (its saves wait for the other launch), never played in memory. On a
// full disk the file is used as it is too: its saves wait for room.
Settings::Health Settings::checkWaitingForOthers() {
    constexpr int kTries = 3;
    Health health = Health::Busy;
    for (int i = 0; i < kTries && health == Health::Busy; ++i) health = check();
    if (health == Health::Busy) logStore(path_ + " is held by another launch of the game (" + problem_ + "); saves wait for it");
    if (health == Health::Full) logStore(path_ + " cannot be written now (" + problem_ + "); saves wait for room");
    return health == Health::Busy || health == Health::Full ? Health::Good : health;
}

// Moves the file aside, with its journal (a journal left behind would be replayed into the fresh file).
std::string Settings::moveAside() {
    for (int n = 1;; ++n) {
        std::string dest = path_ + ".corrupt-" + std::to_string(n);
        if (exists(dest)) continue;
        if (std::rename(path_.c_str(), dest.c_str()) != 0) return "";
        if (exists(path_ + "-journal")) std::rename((path_ + "-journal").c_str(), (dest + "-journal").c_str());
        return dest;
    }
}

bool Settings::copyToMemory() {
    sqlite3* mem = nullptr;
    if (sqlite3_open(":memory:", &mem) != SQLITE_OK) {
        if (mem) sqlite3_close(mem);
        return false;
    }
    int rc = SQLITE_ERROR;
    if (sqlite3_backup* b = sqlite3_backup_init(mem, "main", db_, "main")) {
        sqlite3_backup_step(b, -1);
        rc = sqlite3_backup_finish(b);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(mem);
        return false;
    }
    close();
    attach(mem);
    inMemory_ = true;
    return true;
}

void Settings::open(const std::string& dir) {
    close();
    inMemory_ = false;
    damagedLogged_.clear();
    path_ = dir + "/settings.db";
    Health health = openAt(path_) ? checkWaitingForOthers() : Health::CannotWrite;
    if (health == Health::Good) return;

    if (health == Health::CannotWrite && db_) {
        // The file reads but cannot be written (a read-only file, or a folder where the journal
        // cannot be created): keep it as it is and play on a copy in memory, losing nothing.
        const std::string why = problem_;
        if (copyToMemory()) {
            health = check();
            if (health == Health::Good) {
                logStore(path_ + " cannot be written (" + why + "); changes are kept in memory for this launch");
                return;
            }
        }
    }
    if (health == Health::Damaged) {
        close();
        std::string moved = moveAside();
        if (!moved.empty()) {
            logStore("the settings file could not be used (" + problem_ + "); kept it as " + moved +
                     " and started a fresh one");
            inMemory_ = false;
            if (openAt(path_) && checkWaitingForOthers() == Health::Good) return;
        } else {
            logStore("the settings file could not be used (" + problem_ + ") and cannot be moved aside");
        }
    }
    close();
    logStore("cannot write " + path_ + "; settings are kept in memory for this launch");
    inMemory_ = true;
    if (openAt(":memory:")) sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
}

std::optional<StoredValue> Settings::loadVar(const std::string& name) {
    if (!db_) return std::nullopt;
    Stmt q(db_, kLoad);
    const std::string key = upper(name);
    int rc = q ? SQLITE_OK : q.rc;
    if (q) {
        q.bind(1, key);
        rc = sqlite3_step(q.s);
    }
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) {
            logStore("could not read " + key + ": " + sqlite3_errmsg(db_));
            if (batchDepth_ > 0 && batchCode_ == SQLITE_OK) batchCode_ = rc;  // nothing is saved from a misread
        }
        return std::nullopt;
    }
    auto* type = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
    if (type && std::string(type) == "N") {
        const int kind = sqlite3_column_type(q.s, 2);
        const double v = sqlite3_column_double(q.s, 2);
        if ((kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) && keepableNumber(v)) return StoredValue(v);
        if (std::find(damagedLogged_.begin(), damagedLogged_.end(), key) == damagedLogged_.end()) {
            damagedLogged_.push_back(key);
            const auto* shown = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 2));
            logStore(key + " holds a damaged number (" + (shown ? std::string(shown).substr(0, 40) : "none") +
                     "); it reads as not saved");
        }
        return std::nullopt;
    }
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1));
    int len = sqlite3_column_bytes(q.s, 1);
    return StoredValue(text ? std::string(text, static_cast<size_t>(len)) : std::string());
}

// Writes one row (the key already upper-cased); returns SQLITE_DONE, or the failure's code with its
// message in writeError_.
int Settings::write(const std::string& key, const SettingValue& value) {
    writeError_.clear();
    int rc = writeRow(key, value);
    if (rc != SQLITE_DONE && writeError_.empty()) writeError_ = sqlite3_errmsg(db_);
    return rc;
}

int Settings::writeRow(const std::string& key, const SettingValue& value) {
    const double* num = std::get_if<double>(&value);
    const std::string* text = std::get_if<std::string>(&value);
    if (!num && !text) return SQLITE_MISUSE;

    Stmt count(db_, kCount);
    if (!count) return count.rc;
    count.bind(1, key);
    int rc = sqlite3_step(count.s);
    if (rc != SQLITE_ROW) return rc;
    bool present = sqlite3_column_int(count.s, 0) > 0;

    Stmt w(db_, present ? (num ? kUpdateNumber : kUpdateText) : (num ? kInsertNumber : kInsertText));
    if (!w) return w.rc;
    w.bind(1, key);
    w.bind(2, num ? "N" : "C");
    if (num)
        sqlite3_bind_double(w.s, 3, *num);
    else
        w.bind(3, *text);
    rc = sqlite3_step(w.s);
    if (rc != SQLITE_DONE) writeError_ = sqlite3_errmsg(db_);  // before finalising clears it
    return rc;
}

bool Settings::saveVar(const std::string& name, const SettingValue& value) {
    if (!db_) return false;
    if (!std::holds_alternative<double>(value) && !std::holds_alternative<std::string>(value))
        return false;  // only numbers and texts are stored
    const std::string key = upper(name);
    if (const double* num = std::get_if<double>(&value); num && !keepableNumber(*num)) {
        logStore("did not save " + key + ": " + std::to_string(*num) + " is not a number the game keeps");
        if (batchDepth_ > 0 && batchCode_ == SQLITE_OK) batchCode_ = SQLITE_MISMATCH;
        return false;
    }
    if (batchDepth_ == 0) {  // a save of its own: one transaction, made again later if it must wait
        lastSave_ = writes_.write([this, key, value] { return runBatch([&] { saveVar(key, value); }); }, key);
        return writes_.state(lastSave_) == eng::SqliteWrites::State::Written;
    }
    if (batchCode_ != SQLITE_OK) return false;  // the batch keeps none of its saves now
    const int rc = write(key, value);
    if (rc == SQLITE_DONE) return true;
    // A failure that may pass is told once by the writes that wait, not at every try again.
    if (!eng::sqliteFailureMayPass(rc)) logStore("could not save " + key + ": " + writeError_);
    batchCode_ = rc;
    return false;
}

int Settings::runBatch(const std::function<void()>& writes) {
    batchDepth_ = 1;
    batchCode_ = SQLITE_OK;
    struct Leave {
        int& depth;
        ~Leave() { depth = 0; }
    } leave{batchDepth_};
    writes();
    return batchCode_;
}

bool Settings::batch(const std::function<void()>& writes) {
    if (!db_) return false;
    if (batchDepth_ > 0) {  // joins the batch already open
        ++batchDepth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{batchDepth_};
        writes();
        return batchCode_ == SQLITE_OK;
    }
    lastSave_ = writes_.write([this, writes] { return runBatch(writes); }, "a set of saves made together");
    return writes_.state(lastSave_) == eng::SqliteWrites::State::Written;
}

Settings::Kept Settings::kept(SaveId id) const {
    if (!db_ || inMemory_) return Kept::No;
    switch (writes_.state(id)) {
        case eng::SqliteWrites::State::Waiting: return Kept::NotYet;
        case eng::SqliteWrites::State::Refused: return Kept::No;
        case eng::SqliteWrites::State::Written: break;
    }
    return copied_ ? copied_() : Kept::Yes;
}

double Settings::number(const std::string& name, double fallback) {
    auto v = loadVar(name);
    if (!v) return fallback;
    if (auto* d = std::get_if<double>(&*v)) return *d;
    return fallback;
}

std::vector<std::pair<std::string, StoredValue>> Settings::all() {
    std::vector<std::pair<std::string, StoredValue>> out;
    if (!db_) return out;
    Stmt q(db_, kAll);
    if (!q) return out;
    while (sqlite3_step(q.s) == SQLITE_ROW) {
        auto* n = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1));
        std::string key = n ? n : "";
        if (t && std::string(t) == "N")
            out.emplace_back(key, StoredValue(sqlite3_column_double(q.s, 3)));
        else {
            auto* s = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 2));
            out.emplace_back(key, StoredValue(std::string(s ? s : "")));
        }
    }
    return out;
}

}  // namespace bw
