// Numbers in settings.db that no caller can take (left by a damaged file, another program or an older
// build): each reads as damaged in the store's one read path, whatever the key, so the game takes its
// default; the menu that shows the best time never casts one to int (under UBSan a cast of 1e300 or
// 2147483648 is a report). The store does not write such a number either.
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include "Harness.h"
#include "run/GameTracker.h"
#include "store/Settings.h"

namespace {

// Every number key the game keeps.
const char* kNumberKeys[] = {"APPLAUNCHCOUNT", "BESTTIME", "BESTTIMEMIRROR", "GOTCROWN", "RANKS", "RANKA",
                             "RANKB", "RANKC", "RANKD", "RANKF", "RANKZ", "RANKM"};

struct Case {
    const char* stored;            // the SQL of what value_number holds, under type N
    std::optional<double> reads;   // what the store reads back (nullopt: absent, damaged)
    int bestTime;                  // what the game takes as the best time
};
const Case kCases[] = {
    {"100", 100.0, 100},
    {"0", 0.0, 0},
    {"150.75", 150.75, 150},
    {"2147483647", 2147483647.0, 2147483647},
    {"-2147483648", -2147483648.0, 0},  // an int, but no best time is below a second
    {"-5", -5.0, 0},
    {"2147483648", std::nullopt, 0},
    {"-2147483649", std::nullopt, 0},
    {"9223372036854775807", std::nullopt, 0},
    {"1e300", std::nullopt, 0},
    {"-1e300", std::nullopt, 0},
    {"9e999", std::nullopt, 0},   // infinity
    {"-9e999", std::nullopt, 0},
    {"NULL", std::nullopt, 0},    // what SQLite keeps for NaN
    {"'abc'", std::nullopt, 0},   // a text in the number column
    {"x'0102'", std::nullopt, 0}, // bytes
};

void putEveryKey(const std::string& dbPath, const char* stored) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE IF NOT EXISTS tb_settings (name VARCHAR(50) PRIMARY KEY, type VARCHAR(1), value_string TEXT, "
        "value_number NUMBER); DELETE FROM tb_settings;";
    for (const char* key : kNumberKeys)
        sql += std::string("INSERT INTO tb_settings (name, type, value_number) VALUES ('") + key + "', 'N', " + stored + ");";
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

class StoredNumbers : public bwtest::GameTest {
protected:
    StoredNumbers() { autoStart = false; }
};

TEST_F(StoredNumbers, EveryKeyReadsANumberOutsideAnIntsRangeAsDamagedAndTheMenuTakesItAsNone) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("stored ") + c.stored);
        putEveryKey(dataDir + "/settings.db", c.stored);
        {
            bw::Settings s;
            s.open(dataDir);
            ASSERT_FALSE(s.inMemory());
            for (const char* key : kNumberKeys) {
                auto v = s.loadVar(key);
                if (!c.reads) {
                    EXPECT_FALSE(v.has_value()) << key;
                } else {
                    ASSERT_TRUE(v && std::holds_alternative<double>(*v)) << key;
                    EXPECT_EQ(std::get<double>(*v), *c.reads) << key;
                }
            }
        }
        // As the player meets it: the menu quotes the best time; the launch is counted from what the
        // store could read (a damaged count starts again at 1).
        startGame();
        toMenu();
        EXPECT_EQ(bw::gametracker.getBestTime(), c.bestTime);
        EXPECT_EQ(bw::gametracker.getBestTimeMirror(), c.bestTime);
        // No best time yet: the menu shows none.
        if (c.bestTime > 0)
            EXPECT_FALSE(d.findText("Best Time: " + std::to_string(c.bestTime) + " sec").empty());
        else
            for (const auto& o : d.seen()) EXPECT_NE(o.text.rfind("Best Time", 0), 0u) << o.text;
        const double counted = c.reads && *c.reads + 1 <= INT_MAX ? *c.reads + 1 : c.reads ? *c.reads : 1;
        EXPECT_EQ(bw::settings.number("AppLaunchCount", -1), counted);
        stopGame();
    }
}

TEST(StoredNumbersSaved, ANumberTheStoreWouldReadAsDamagedIsNotWritten) {
    bw::Settings s;
    s.open(bwtest::freshDir("store"));
    struct Case {
        double value;
        bool written;
    } cases[] = {{2147483647.0, true}, {-2147483648.0, true}, {0.5, true},         {2147483648.0, false},
                 {-2147483649.0, false}, {1e300, false},      {INFINITY, false},   {NAN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(s.saveVar("BestTime", 7));
        EXPECT_EQ(s.saveVar("BestTime", c.value), c.written);
        EXPECT_EQ(s.number("BestTime", -1), c.written ? c.value : 7);
    }
    // In a batch, such a number keeps none of the batch's saves.
    EXPECT_FALSE(s.batch([&] {
        s.saveVar("RankS", 1);
        s.saveVar("BestTime", 1e300);
    }));
    EXPECT_FALSE(s.loadVar("RankS").has_value());
}

}  // namespace
