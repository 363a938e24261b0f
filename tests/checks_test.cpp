// The engine's checks and its one channel for what goes wrong: a BW_CHECK that does not hold is logged
// with its place, counted, and fails the running test; one that holds costs nothing and says nothing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Errors.h"
#include "engine/platform/SqliteWrites.h"

namespace {

// Catches what the channel says for the length of a test; standard error again afterwards.
class Channel : public ::testing::Test {
protected:
    // The error counts and the sink live outside the fixture, so they are cleared before each
    // test; otherwise counts such as failedChecks() would carry over from the test before.
    void SetUp() override {
        eng::resetErrors();
        eng::setErrorSink([this](const std::string& line) { said.push_back(line); });
    }
    void TearDown() override {
        // The sink's closure holds this fixture's pointer, so it is taken out before the fixture
        // and its vector are destroyed.
        eng::setErrorSink(nullptr);
        eng::resetErrors();
    }
    std::vector<std::string> said;
};

// Counts evaluations of a message argument. It stays 0 only if BW_CHECK leaves its message pieces
// unevaluated when the condition holds.
int g_piecesMade = 0;
int piece() { return ++g_piecesMade; }

TEST_F(Channel, ACheckThatHoldsSaysNothingAndMakesNoMessage) {
    ::testing::TestPartResultArray failures;
    bool held = false;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(&failures);
        held = BW_CHECK(2 + 2 == 4, "arithmetic ", piece());
    }
    // The expectations stand after the catcher's scope: inside it, their own failures would land
    // in the array and not fail this test.
    EXPECT_TRUE(held);
    EXPECT_EQ(failures.size(), 0);
    EXPECT_EQ(g_piecesMade, 0) << "the message of a check that holds is made";
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(eng::failedChecks(), 0);
}

TEST_F(Channel, ACheckThatFailsIsLoggedOnceWithItsPlaceAndFailsTheTestEachTime) {
    ::testing::TestPartResultArray failures;
    std::vector<bool> held;
    // The offset counts from this line to the BW_CHECK in the loop, so adding or removing a line
    // between the two means changing it.
    const int line = __LINE__ + 5;  // the line of the check below
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(&failures);
        for (int i = 0; i < 2; ++i) {
            int lives = -1;
            held.push_back(BW_CHECK(lives >= 0, "lives below zero: ", lives));
        }
    }
    EXPECT_EQ(held, (std::vector<bool>{false, false})) << "a failed check lets the caller take its safe way";
    // Two passes through one check give two counted failures and two test failures, but a single
    // line in the channel.
    EXPECT_EQ(eng::failedChecks(), 2);
    ASSERT_EQ(failures.size(), 2) << "each failure fails the test";
    for (int i = 0; i < failures.size(); ++i) {
        const auto& f = failures.GetTestPartResult(i);
        EXPECT_TRUE(f.nonfatally_failed());
        EXPECT_STREQ(f.file_name(), __FILE__);
        EXPECT_EQ(f.line_number(), line);
        EXPECT_NE(std::string(f.message()).find("(lives >= 0): lives below zero: -1"), std::string::npos) << f.message();
    }
    const std::string want = std::string("check failed at ") + __FILE__ + ":" + std::to_string(line) +
                             " (lives >= 0): lives below zero: -1";
    EXPECT_EQ(said, std::vector<std::string>{want}) << "logged once";

    // Another check that fails is a line of its own.
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(&failures);
        // The message is built before its own line reaches the sink, so said.size() reads 1 here
        // although the vector holds 2 lines afterwards.
        BW_CHECK(said.empty(), "the channel said ", said.size(), " lines");
    }
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[1].find("(said.empty()): the channel said 1 lines"), std::string::npos) << said[1];
}

TEST_F(Channel, LinesReachTheSinkWholeAndStandardErrorWithoutOne) {
    const std::string longName(3000, 'x');  // longer than the formatting's first buffer
    eng::logLinef("cannot load sound %s: %s", longName.c_str(), "no such file");
    eng::logLine("one plain line");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "cannot load sound " + longName + ": no such file");
    EXPECT_EQ(said[1], "one plain line");

    eng::setErrorSink(nullptr);
    ::testing::internal::CaptureStderr();
    // %g drops trailing zeros, so 30.0 is expected as "30" and -2.5 stays "-2.5".
    eng::logLinef("physics: units per metre must be above 0 (got %g); using %g", -2.5, 30.0);
    eng::reportError("timer", "boom");
    eng::reportError("timer", "boom");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "physics: units per metre must be above 0 (got -2.5); using 30\n"
              "error in timer callback: boom\n");
    EXPECT_EQ(eng::caughtErrors(), 2) << "every error is counted, each logged once";
}

// A write asked for from inside another write would nest transactions: the check fails, the inner
// write is refused and the outer one is kept.
TEST_F(Channel, AWriteFromInsideAWriteFailsItsCheckAndTheOuterWriteIsKept) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (v INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    eng::SqliteWrites writes("test.db");
    writes.attach(db);
    // Declared out here because the outer write's closure sets it and the state is read after that
    // closure has ended.
    eng::SqliteWrites::Id inner = 0;
    ::testing::TestPartResultArray failures;
    eng::SqliteWrites::Id outer = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(&failures);
        outer = writes.write(
            [&] {
                // This closure must not run: its insert would leave a 2 in the table beside the
                // outer write's 1.
                inner = writes.write([&] { return sqlite3_exec(db, "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr); },
                                     "the inner value");
                return sqlite3_exec(db, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
            },
            "the outer value");
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("from inside a write: the inner value"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
    EXPECT_EQ(writes.state(inner), eng::SqliteWrites::State::Refused);
    EXPECT_EQ(writes.state(outer), eng::SqliteWrites::State::Written);
    // group_concat joins the rows into one string, so a single step shows the whole table: "1" as
    // wanted, or both values had the inner insert been kept. With no rows it gives NULL, hence the
    // fallback to an empty string below.
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(v) FROM t", -1, &read, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    const unsigned char* kept = sqlite3_column_text(read, 0);
    EXPECT_STREQ(kept ? reinterpret_cast<const char*>(kept) : "", "1") << "the outer write alone is kept";
    // The text belongs to the statement, so it is compared before this call; the statement must
    // also be finalized before sqlite3_close, which otherwise refuses with SQLITE_BUSY.
    sqlite3_finalize(read);
    // The writes object outlives the connection in this scope, so it lets go of db before db is
    // closed.
    writes.attach(nullptr);
    sqlite3_close(db);
}

}  // namespace
