// The settings store: what players keep between launches.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "store/Settings.h"

using bw::Settings;
using bw::SettingValue;
using bw::StoredValue;
namespace fs = std::filesystem;

namespace {
std::string text(const std::optional<StoredValue>& v) { return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "<not text>"; }
double number(const std::optional<StoredValue>& v) { return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -12345; }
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
    std::string dir = bwtest::freshDir("store");
    {
        Settings s;
        s.open(dir);
        s.saveVar("RankS", 1);
        s.saveVar("SavedNorvanePromo", "abc");
    }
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
    std::string dir = bwtest::freshDir("store");
    {
        Settings s;
        s.open(dir);
        s.saveVar("BestTime", 300);
    }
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
