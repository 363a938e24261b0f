// The settings store: what players keep between launches.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "Harness.h"
#include "RunProcess.h"
#include "store/Settings.h"

using bw::Settings;
using bw::SettingValue;
using bw::StoredValue;
namespace fs = std::filesystem;

namespace {
std::string text(const std::optional<StoredValue>& v) { return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "<not text>"; }
double number(const std::optional<StoredValue>& v) { return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -12345; }

// Runs SQL on the settings file through a connection of its own, as another program would.
void execOn(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

// The first column of the first row of a query on the file, as text ("" when none).
std::string queryOn(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(dbPath.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A fresh documents folder whose settings file holds `values`, the store closed again.
std::string folderHolding(std::initializer_list<std::pair<const char*, SettingValue>> values) {
    std::string dir = bwtest::freshDir("store");
    Settings s;
    s.open(dir);
    for (const auto& [key, value] : values) s.saveVar(key, value);
    return dir;
}

// Runs `body` in a child process, as a user without privileges when asked (root writes anywhere, so
// folder permissions only hold for someone else); returns its exit status, or -1 when it did not exit.
int inChildProcess(const std::function<int()>& body, bool unprivileged = false) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        ::_exit(body());
    }
    return bwtest::waitForProcess(pid).status;
}
}  // namespace

TEST(SettingsStore, KeysValuesAndKindsRoundTrip) {
    Settings s;
    s.open(bwtest::freshDir("store"));
    ASSERT_FALSE(s.inMemory());
    struct Case {
        const char* saveAs;
        SettingValue value;
        const char* readAs;
        std::optional<StoredValue> expected;
    } cases[] = {
        {"BestTime", 123.0, "besttime", StoredValue(123.0)},                       // any mix of case
        {"Zero", 0.0, "ZERO", StoredValue(0.0)},                                  // 0 is a value, not absent
        {"Quote", std::string("it's \"quoted\"; DROP TABLE tb_settings; --"), "quote",
         StoredValue(std::string("it's \"quoted\"; DROP TABLE tb_settings; --"))},  // stored unchanged
        {"Empty", std::string(""), "Empty", StoredValue(std::string(""))},
        {"Unicode", std::string("Brainwarp ★ 3"), "UNICODE", StoredValue(std::string("Brainwarp ★ 3"))},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(s.saveVar(c.saveAs, c.value)) << c.saveAs;
        auto got = s.loadVar(c.readAs);
        EXPECT_EQ(got, c.expected) << c.saveAs;
    }
    EXPECT_FALSE(s.loadVar("NeverSaved").has_value());
}

TEST(SettingsStore, OtherKindsOfValueLeaveTheRowAsItWas) {
    Settings s;
    s.open(bwtest::freshDir("store"));
    s.saveVar("Lives", 5);
    EXPECT_FALSE(s.saveVar("Lives", SettingValue(true)));
    EXPECT_FALSE(s.saveVar("Lives", SettingValue(std::monostate{})));
    EXPECT_EQ(number(s.loadVar("Lives")), 5);
    EXPECT_FALSE(s.saveVar("Fresh", SettingValue(false)));
    EXPECT_FALSE(s.loadVar("Fresh").has_value());
}

TEST(SettingsStore, AKeyThatChangesKindReadsTheNewKind) {
    Settings s;
    s.open(bwtest::freshDir("store"));
    s.saveVar("Promo", 7);
    s.saveVar("Promo", "link+value");
    EXPECT_EQ(text(s.loadVar("promo")), "link+value");
    s.saveVar("Promo", 8);
    EXPECT_EQ(number(s.loadVar("PROMO")), 8);
}

TEST(SettingsStore, KeepsItsRowsAcrossLaunchesInTheTableLayout) {
    std::string dir = folderHolding({{"RankS", SettingValue(1.0)}, {"SavedNorvanePromo", SettingValue(std::string("abc"))}});
    Settings again;
    again.open(dir);
    EXPECT_EQ(number(again.loadVar("RankS")), 1);
    again.close();
    // The file is the documented table: name upper-cased, type N or C.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/settings.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, type, value_string, value_number FROM tb_settings ORDER BY name", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "RANKS");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "N");
    EXPECT_EQ(sqlite3_column_type(st, 2), SQLITE_NULL);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "SAVEDNORVANEPROMO");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "C");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A launch that only reads leaves the file exactly as it was: the check that proves the store can be
// written at every launch commits nothing (a commit there would write and sync the file each time).
TEST(SettingsStore, OpeningAStoreToReadLeavesItsFileAsItWas) {
    std::string dir = folderHolding({{"RankS", SettingValue(1.0)}});
    const std::string db = dir + "/settings.db";
    auto bytes = [&db] {
        std::ifstream in(db, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    ASSERT_FALSE(before.empty());
    {
        Settings s;
        s.open(dir);
        EXPECT_FALSE(s.inMemory());
        EXPECT_EQ(number(s.loadVar("RankS")), 1);
        EXPECT_FALSE(s.loadVar("HEALTH CHECK")) << "the check's probe rows are not kept";
    }
    EXPECT_TRUE(bytes() == before) << "opening and reading the store changed its file";
    EXPECT_FALSE(fs::exists(db + "-journal"));
}

TEST(SettingsStore, ADamagedFileIsKeptAsideAndAFreshStoreStarts) {
    std::string dir = bwtest::freshDir("store");
    {
        std::ofstream f(dir + "/settings.db", std::ios::binary);
        f << "this is not a database, just a damaged file of some length......................";
    }
    Settings s;
    s.open(dir);
    EXPECT_FALSE(s.inMemory());
    EXPECT_TRUE(fs::exists(dir + "/settings.db.corrupt-1"));
    EXPECT_TRUE(s.saveVar("BestTime", 200));
    EXPECT_EQ(number(s.loadVar("BestTime")), 200);
    // A second damaged file does not overwrite the first one kept aside.
    s.close();
    {
        std::ofstream f(dir + "/settings.db", std::ios::binary | std::ios::trunc);
        f << "damaged again .........................................................";
    }
    Settings t;
    t.open(dir);
    EXPECT_TRUE(fs::exists(dir + "/settings.db.corrupt-2"));
    std::ifstream first(dir + "/settings.db.corrupt-1");
    std::string content((std::istreambuf_iterator<char>(first)), {});
    EXPECT_NE(content.find("not a database"), std::string::npos);
}

TEST(SettingsStore, AnUnwritableDirectoryFallsBackToMemoryAndLosesNothing) {
    if (::geteuid() == 0) {
        // root writes anywhere: use a path whose parent is a file instead.
        std::string base = bwtest::freshDir("store");
        std::ofstream(base + "/file") << "x";
        Settings s;
        s.open(base + "/file/sub");
        EXPECT_TRUE(s.inMemory());
        EXPECT_TRUE(s.saveVar("RankA", 1));
        EXPECT_EQ(number(s.loadVar("RankA")), 1);
        return;
    }
    std::string dir = folderHolding({{"BestTime", SettingValue(300.0)}});
    ::chmod((dir + "/settings.db").c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
    Settings s;
    s.open(dir);
    EXPECT_TRUE(s.inMemory());
    EXPECT_EQ(number(s.loadVar("BestTime")), 300);  // the medals and times are still read
    EXPECT_TRUE(s.saveVar("BestTime", 250));
    EXPECT_EQ(number(s.loadVar("BestTime")), 250);
    ::chmod(dir.c_str(), 0755);
}

// A file whose tb_settings the store's statements cannot use is treated as damaged: kept aside,
// logged, and a fresh store that really saves takes its place. One the statements can use stays.
TEST(SettingsStore, ATableTheStoreCannotReallyUseIsKeptAsideAndAFreshOneSaves) {
    const char* kRows = "CREATE TABLE rows (name, type, value_string, value_number);"
                        "INSERT INTO rows VALUES ('RANKS', 'N', NULL, 1);";
    struct Case {
        const char* what;
        std::string sql;
        bool keptAside;
    } cases[] = {
        {"other columns", "CREATE TABLE tb_settings (key TEXT PRIMARY KEY, value TEXT)", true},
        {"a view", std::string(kRows) + "CREATE VIEW tb_settings AS SELECT * FROM rows", true},
        {"a view whose triggers swallow every write",
         std::string(kRows) +
             "CREATE VIEW tb_settings AS SELECT * FROM rows;"
             "CREATE TRIGGER ins INSTEAD OF INSERT ON tb_settings BEGIN SELECT 1; END;"
             "CREATE TRIGGER upd INSTEAD OF UPDATE ON tb_settings BEGIN SELECT 1; END;",
         true},
        {"an extra column that must be filled",
         "CREATE TABLE tb_settings (name VARCHAR(50) PRIMARY KEY, type VARCHAR(1), value_string TEXT, "
         "value_number NUMBER, owner TEXT NOT NULL)",
         true},
        {"a text column that turns texts into numbers",
         "CREATE TABLE tb_settings (name VARCHAR(50) PRIMARY KEY, type VARCHAR(1), value_string INTEGER, "
         "value_number NUMBER)",
         true},
        {"an extra column with a default (usable)",
         "CREATE TABLE tb_settings (name VARCHAR(50) PRIMARY KEY, type VARCHAR(1), value_string TEXT, "
         "value_number NUMBER, note TEXT DEFAULT '');"
         "INSERT INTO tb_settings (name, type, value_number) VALUES ('RANKS', 'N', 1)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = bwtest::freshDir("store");
        std::string db = dir + "/settings.db";
        execOn(db, c.sql);
        std::string schema = queryOn(db, "SELECT group_concat(sql, ';') FROM sqlite_master");

        testing::internal::CaptureStderr();
        {
            Settings s;
            s.open(dir);
            EXPECT_FALSE(s.inMemory());
            EXPECT_TRUE(s.saveVar("BestTime", 123));
            EXPECT_TRUE(s.saveVar("SavedNorvanePromo", "0042"));
        }
        std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(fs::exists(dir + "/settings.db.corrupt-1"), c.keptAside);
        if (c.keptAside) {
            EXPECT_NE(log.find("kept it as " + db + ".corrupt-1"), std::string::npos) << log;
            EXPECT_EQ(queryOn(db + ".corrupt-1", "SELECT group_concat(sql, ';') FROM sqlite_master"), schema);
        } else {
            EXPECT_EQ(log, "");
        }
        // What was saved is there at the next launch.
        Settings again;
        again.open(dir);
        EXPECT_EQ(number(again.loadVar("BestTime")), 123);
        EXPECT_EQ(text(again.loadVar("SavedNorvanePromo")), "0042");
        if (!c.keptAside) EXPECT_EQ(number(again.loadVar("RankS")), 1);
    }
}

// A documents folder where nothing can be created (so no journal) holding a settings file that can
// be written: the launch plays on a copy in memory, as for a read-only file, and the file is untouched.
TEST(SettingsStore, AFolderWhereTheJournalCannotBeCreatedKeepsTheLaunchInMemory) {
    std::string dir = folderHolding({{"BestTime", SettingValue(300.0)}});
    const std::string db = dir + "/settings.db";
    if (::geteuid() == 0) {  // the child runs as nobody: the folder and the file are its own
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(db.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    int status = inChildProcess([&] {
        if (::access(db.c_str(), W_OK) != 0 || ::access(dir.c_str(), W_OK) == 0) return 10;  // not the case to test
        Settings s;
        s.open(dir);
        if (!s.inMemory()) return 1;
        if (number(s.loadVar("BestTime")) != 300) return 2;  // everything stored is still read
        if (!s.saveVar("BestTime", 250) || !s.saveVar("RankA", 1)) return 3;
        if (number(s.loadVar("BestTime")) != 250 || number(s.loadVar("RankA")) != 1) return 4;
        bool ok = s.batch([&] { s.saveVar("RankS", 1); });
        return ok && number(s.loadVar("RankS")) == 1 ? 0 : 5;
    }, /*unprivileged=*/true);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(status, 0) << "1: the file was used although no journal can be created; 2-5: the copy in memory "
                            "does not read or keep what is saved; 10: the folder or file permissions did not hold";
    EXPECT_EQ(queryOn(db, "SELECT value_number FROM tb_settings WHERE name = 'BESTTIME'"), "300");
    EXPECT_FALSE(fs::exists(db + ".corrupt-1"));
}

// Saves made together are kept together: all when every one succeeds, none when one fails, an
// exception escapes, or the process dies before the end.
TEST(SettingsStore, ABatchKeepsAllOfItsSavesOrNone) {
    std::string dir = bwtest::freshDir("store");
    const std::string db = dir + "/settings.db";
    Settings s;
    s.open(dir);

    bool inner = false;
    EXPECT_TRUE(s.batch([&] {
        s.saveVar("BestTime", 98);
        EXPECT_EQ(number(s.loadVar("BestTime")), 98);  // the batch reads its own saves
        inner = s.batch([&] { s.saveVar("RankS", 1); });  // a batch inside joins it
        EXPECT_EQ(queryOn(db, "SELECT count(*) FROM tb_settings"), "0");  // nothing is visible outside yet
    }));
    EXPECT_TRUE(inner);
    EXPECT_EQ(queryOn(db, "SELECT count(*) FROM tb_settings"), "2");

    // A save that fails takes the batch's other saves with it.
    execOn(db, "CREATE TRIGGER refuse BEFORE INSERT ON tb_settings WHEN NEW.name = 'RANKM' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.batch([&] {
        s.saveVar("BestTimeMirror", 90);
        s.saveVar("RankM", 1);
        s.saveVar("RankA", 1);
    }));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("RANKM"), std::string::npos) << log;
    for (const char* key : {"BestTimeMirror", "RankM", "RankA"}) EXPECT_FALSE(s.loadVar(key).has_value()) << key;
    EXPECT_TRUE(s.saveVar("RankA", 1));  // the store goes on saving afterwards

    // An exception: nothing of the batch is kept, and the exception goes on to its caller.
    EXPECT_THROW(s.batch([&] {
        s.saveVar("BestTime", 50);
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_EQ(number(s.loadVar("BestTime")), 98);

    // The process dies in the middle of a batch: the next launch finds none of its saves.
    s.close();
    int status = inChildProcess([&] {
        Settings child;
        child.open(dir);
        child.batch([&] {
            child.saveVar("BestTime", 40);
            ::kill(::getpid(), SIGKILL);
        });
        return 0;
    });
    EXPECT_EQ(status, -1);  // killed
    Settings next;
    next.open(dir);
    EXPECT_EQ(number(next.loadVar("BestTime")), 98);
    EXPECT_EQ(queryOn(db, "PRAGMA integrity_check"), "ok");
}
