#include "store/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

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
void logStore(const std::string& s) { std::fprintf(stderr, "settings: %s\n", s.c_str()); }

// One prepared statement, finalised on scope exit.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Stmt() {
        if (s) sqlite3_finalize(s);
    }
    explicit operator bool() const { return s != nullptr; }
};

const char* kCreate =
    "CREATE TABLE IF NOT EXISTS tb_settings (name VARCHAR(50) PRIMARY KEY, type VARCHAR(1), "
    "value_string TEXT, value_number NUMBER)";
}  // namespace

Settings::~Settings() { close(); }

void Settings::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool Settings::openAt(const std::string& path) {
    close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 1000);
    return true;
}

// The file opens, the table can be created and read, and SQLite finds nothing damaged.
bool Settings::healthy() {
    if (!db_) return false;
    if (sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    Stmt check(db_, "PRAGMA quick_check");
    if (!check || sqlite3_step(check.s) != SQLITE_ROW) return false;
    auto* res = reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0));
    if (!res || std::string(res) != "ok") return false;
    Stmt read(db_, "SELECT count(*) FROM tb_settings");
    return read && sqlite3_step(read.s) == SQLITE_ROW;
}

std::string Settings::moveAside() {
    for (int n = 1;; ++n) {
        std::string dest = path_ + ".corrupt-" + std::to_string(n);
        if (exists(dest)) continue;
        if (std::rename(path_.c_str(), dest.c_str()) != 0) return "";
        return dest;
    }
}

void Settings::open(const std::string& dir) {
    inMemory_ = false;
    path_ = dir + "/settings.db";
    if (openAt(path_) && healthy()) {
        if (!sqlite3_db_readonly(db_, "main")) return;
        // The file reads but cannot be written: keep playing on a copy in memory, losing nothing.
        sqlite3* mem = nullptr;
        if (sqlite3_open(":memory:", &mem) == SQLITE_OK) {
            if (sqlite3_backup* b = sqlite3_backup_init(mem, "main", db_, "main")) {
                sqlite3_backup_step(b, -1);
                sqlite3_backup_finish(b);
            }
            close();
            db_ = mem;
            inMemory_ = true;
            logStore(path_ + " is read-only; changes are kept in memory for this launch");
            return;
        }
        return;
    }
    int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
    close();
    bool damaged = exists(path_) && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_OK ||
                                     code == SQLITE_ERROR);
    if (damaged) {
        std::string moved = moveAside();
        if (!moved.empty()) {
            logStore("the settings file was damaged; kept it as " + moved + " and started a fresh one");
            if (openAt(path_) && healthy()) return;
            close();
        }
    }
    logStore("cannot write " + path_ + "; settings are kept in memory for this launch");
    inMemory_ = true;
    if (openAt(":memory:")) sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
}

std::optional<StoredValue> Settings::loadVar(const std::string& name) {
    if (!db_) return std::nullopt;
    Stmt q(db_, "SELECT type, value_string, value_number FROM tb_settings WHERE name = ?1");
    if (!q) return std::nullopt;
    std::string key = upper(name);
    sqlite3_bind_text(q.s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(q.s) != SQLITE_ROW) return std::nullopt;
    auto* type = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
    if (type && std::string(type) == "N") return StoredValue(sqlite3_column_double(q.s, 2));
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1));
    int len = sqlite3_column_bytes(q.s, 1);
    return StoredValue(text ? std::string(text, static_cast<size_t>(len)) : std::string());
}

bool Settings::saveVar(const std::string& name, const SettingValue& value) {
    if (!db_) return false;
    const double* num = std::get_if<double>(&value);
    const std::string* text = std::get_if<std::string>(&value);
    if (!num && !text) return false;  // only numbers and texts are stored
    const char* type = num ? "N" : "C";
    std::string key = upper(name);

    Stmt count(db_, "SELECT count(*) FROM tb_settings WHERE name = ?1");
    if (!count) return false;
    sqlite3_bind_text(count.s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bool present = sqlite3_step(count.s) == SQLITE_ROW && sqlite3_column_int(count.s, 0) > 0;

    const char* sql;
    if (present)
        sql = num ? "UPDATE tb_settings SET type = ?2, value_number = ?3 WHERE name = ?1"
                  : "UPDATE tb_settings SET type = ?2, value_string = ?3 WHERE name = ?1";
    else
        sql = num ? "INSERT INTO tb_settings (name, type, value_number) VALUES (?1, ?2, ?3)"
                  : "INSERT INTO tb_settings (name, type, value_string) VALUES (?1, ?2, ?3)";
    Stmt w(db_, sql);
    if (!w) return false;
    sqlite3_bind_text(w.s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(w.s, 2, type, 1, SQLITE_STATIC);
    if (num)
        sqlite3_bind_double(w.s, 3, *num);
    else
        sqlite3_bind_text(w.s, 3, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    if (sqlite3_step(w.s) != SQLITE_DONE) {
        logStore(std::string("could not save ") + key + ": " + sqlite3_errmsg(db_));
        return false;
    }
    return true;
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
    Stmt q(db_, "SELECT name, type, value_string, value_number FROM tb_settings ORDER BY name");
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
