// What the automation tool takes in and gives out: script numbers past their bounds are script errors
// with the file and line, a script saved with a byte-order mark runs, and the state file is valid JSON
// whatever the settings store holds; UTF-8 that is not well-formed reads the same wherever it shows.
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Harness.h"
#include "app/Driver.h"
#include "app/Script.h"
#include "engine/Api.h"
#include "engine/widgets/TextField.h"
#include "run/GameTracker.h"
#include "shell/Layout.h"
#include "store/Settings.h"

using namespace bwtest;

namespace {

// The state file read strictly (nlohmann's parser: RFC 8259, so a bare -inf or a byte that is not
// UTF-8 is a parse error).
nlohmann::json parsedState(const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        ADD_FAILURE() << "the state file is not JSON: " << e.what() << "\n" << text.substr(0, 2000);
        return nullptr;
    }
}

// Writes one settings row, replacing a row that conflicts with it. The alternative held by the
// variant chooses both the type letter and the column. The table must exist already.
void putRow(sqlite3* db, const std::string& key, const std::variant<double, std::string>& value) {
    sqlite3_stmt* st = nullptr;
    const bool num = std::holds_alternative<double>(value);
    const char* sql = num ? "INSERT OR REPLACE INTO tb_settings (name, type, value_number) VALUES (?1, 'N', ?2)"
                          : "INSERT OR REPLACE INTO tb_settings (name, type, value_string) VALUES (?1, 'C', ?2)";
    // A failed ASSERT returns from this helper only; the caller's loop goes on with the next row.
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The length is passed explicitly and SQLite does not validate the text, so control bytes and
    // broken UTF-8 reach the store as they are.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (num)
        sqlite3_bind_double(st, 2, std::get<double>(value));
    else
        sqlite3_bind_text(st, 2, std::get<std::string>(value).data(), static_cast<int>(std::get<std::string>(value).size()),
                          SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
}

using StateFile = GameTest;

TEST_F(StateFile, IsValidJsonWhateverTheStoreHolds) {
    // Rows as a damaged store or an older build may have left them, written under the game's feet.
    stopGame();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir + "/settings.db").c_str(), &db), SQLITE_OK);
    enum class Kind { Null, Number, String };
    struct Row {
        std::string key;
        std::variant<double, std::string> stored;
        Kind kind;
        double number;        // as read back, when a number
        std::string text;     // as read back, when a text
    } rows[] = {
        {"MINUSINF", -INFINITY, Kind::Null, 0, ""},
        {"PLUSINF", INFINITY, Kind::Null, 0, ""},
        {"HUGE", 1e300, Kind::Number, 1e300, ""},
        {"TINY", -2.5e-7, Kind::Number, 0, ""},
        {"WHOLE", 123456789012.0, Kind::Number, 123456789012.0, ""},
        {"CONTROL", std::string("a\x01" "b\x1f\x7f\"\\\n\t"), Kind::String, 0, std::string("a\x01" "b\x1f\x7f\"\\\n\t")},
        {"UNICODE", std::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), Kind::String, 0,
         std::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")},
        // Each ill-formed sequence one U+FFFD: two bytes that begin nothing, a sequence cut short, a
        // surrogate, an overlong "/" (the cases one by one: Utf8Everywhere below).
        {"NOTUTF8", std::string("x\xFF\xFEy\xE2\x82z\xED\xA0\x80!\xC0\xAF"), Kind::String, 0,
         std::string("x\xEF\xBF\xBD\xEF\xBF\xBDy\xEF\xBF\xBDz\xEF\xBF\xBD!\xEF\xBF\xBD")},
        {std::string("KEY\x02\xFF"), 1.0, Kind::Number, 1, ""},
    };
    for (const auto& r : rows) putRow(db, r.key, r.stored);
    sqlite3_close(db);
    startGame();
    d.wait(100);

    const nlohmann::json state = parsedState(d.stateJson());
    ASSERT_TRUE(state.is_object());
    const nlohmann::json& settings = state["settings"];
    ASSERT_TRUE(settings.is_object());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        std::string key = r.key == std::string("KEY\x02\xFF") ? std::string("KEY\x02\xEF\xBF\xBD") : r.key;
        ASSERT_TRUE(settings.contains(key)) << "the row is missing from the state";
        const nlohmann::json& v = settings[key];
        EXPECT_EQ(v.is_null(), r.kind == Kind::Null);
        EXPECT_EQ(v.is_number(), r.kind == Kind::Number);
        EXPECT_EQ(v.is_string(), r.kind == Kind::String);
        if (r.kind == Kind::Number && r.number != 0) EXPECT_DOUBLE_EQ(v.get<double>(), r.number);
        if (r.kind == Kind::String) EXPECT_EQ(v.get<std::string>(), r.text);
    }
    EXPECT_EQ(state["scene"], "soundsscreen");
    EXPECT_EQ(state["lives"], 10);
    EXPECT_TRUE(state["objects"].is_array());
}

// ---- one reading of UTF-8 -------------------------------------------------------------------------

using Utf8Everywhere = GameTest;

// The screen as it is drawn now, as PNG bytes.
std::string screenBytes(eng::Engine& engine, const std::string& path) {
    EXPECT_TRUE(engine.capture(path));
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

TEST_F(Utf8Everywhere, AnIllFormedSequenceIsOneReplacementDrawnTypedAndInTheStateFile) {
    // Before, SDL_ttf drew an overlong "/" as "/" and a surrogate as a glyph of its own, the text
    // field counted bytes of a broken sequence as characters, and the state file replaced each byte.
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    const struct Case {
        const char* what;
        std::string bytes, read;
    } cases[] = {
        {"well-formed, up to U+10FFFF", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"an overlong '/' in two bytes", "\xC0\xAF", R},
        {"an overlong '/' in three bytes", "\xE0\x80\xAF", R},
        {"an overlong '/' in four bytes", "\xF0\x80\x80\xAF", R},
        {"an overlong NUL", "\xC0\x80", R},
        {"a high surrogate", "\xED\xA0\x80", R},
        {"a low surrogate", "\xED\xBF\xBF", R},
        {"a surrogate pair as CESU-8 writes it", "\xED\xA0\xBD\xED\xB8\x80", R + R},
        {"a sequence cut short before a letter", "\xE2\x82z", R + "z"},
        {"a sequence cut short at the end", "\xF0\x9F\x98", R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R},
        {"a first byte past F4", "\xF5\x80\x80\x80", R},
        {"stray continuation bytes", "\x80\xBF", R + R},
        {"bytes that begin nothing", "\xFE\xFF", R + R},
    };
    const std::string shotA = tempDir + "/a.png", shotB = tempDir + "/b.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string typed = "<" + c.bytes, read = "<" + c.read;

        // Drawn: as the string it reads as, whole and composed from glyphs as a changing text is.
        auto bad = eng::newText(eng::stageGroup(), typed, bw::layout().font, 30, 240, 60);
        auto changing = eng::newText(eng::stageGroup(), "<", bw::layout().font, 30, 240, 120);
        screenBytes(*engine, shotA);
        changing->setText(typed);
        const std::string drawnBad = screenBytes(*engine, shotA);
        bad->removeSelf();
        changing->removeSelf();
        auto good = eng::newText(eng::stageGroup(), read, bw::layout().font, 30, 240, 60);
        changing = eng::newText(eng::stageGroup(), "<", bw::layout().font, 30, 240, 120);
        screenBytes(*engine, shotB);
        changing->setText(read);
        EXPECT_TRUE(drawnBad == screenBytes(*engine, shotB)) << "drawn otherwise than " << read;
        good->removeSelf();
        changing->removeSelf();

        // Typed into a text field, by the script's hand: the field holds it and shows it so.
        eng::TextFieldOptions opts;
        opts.font = bw::layout().font;
        auto field = eng::TextField::create(eng::stageGroup(), opts, 240, 200);
        d.tap(240, 200);
        ASSERT_TRUE(field->hasFocus());
        auto r = bw::runScriptText("type " + typed + "\n", "s", "");
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(field->text(), read);

        // In the state file: the text the field shows, and a stored setting.
        bw::settings.saveVar("TYPED", typed);
        const nlohmann::json state = parsedState(d.stateJson());
        ASSERT_TRUE(state.is_object());
        EXPECT_EQ(state["settings"]["TYPED"], read);
        bool shown = false;
        for (const auto& o : state["objects"]) shown = shown || o.value("text", "") == read;
        EXPECT_TRUE(shown) << "no text object reads " << read;
        field->removeSelf();
    }
}

// ---- script numbers --------------------------------------------------------------------------------

using ScriptInput = GameTest;

TEST_F(ScriptInput, NumbersPastTheirBoundsAreScriptErrorsWithTheLine) {
    struct Case {
        std::string script;
        std::string message;  // after "s:LINE: "
    } cases[] = {
        // Without a bound, the first of these ran a single frame and the second never ended.
        {"wait 100\nwait 1e12\n", "2: time '1e12' is out of range"},
        {"wait 4e10\n", "1: time '4e10' is out of range"},
        {"wait 1e400\n", "1: time '1e400' is out of range"},
        {"wait -5\n", "1: time '-5' is out of range"},
        {"drag 10 10 200 200 -100\n", "1: time '-100' is out of range"},
        {"drag 10 10 200 200 1e15\n", "1: time '1e15' is out of range"},
        {"rub background.png -1\n", "1: time '-1' is out of range"},
        {"tap 1e300 5\n", "1: x '1e300' is out of range"},
        {"move 5 -4e9\n", "1: y '-4e9' is out of range"},
        {"expect lives 1e12\n", "1: number '1e12' is out of range"},
        {"expect lives 9.5\n", "1: number '9.5' is not a whole number"},
        {"tapon background.png 3e9\n", "1: index '3e9' is out of range"},
        {"alert 1e10\n", "1: button '1e10' is out of range"},
        {"gravity 1e9 0 0\n", "1: gravity '1e9' is out of range"},
        {"wait nan\n", "1: bad time 'nan'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const long before = engine->frames();
        auto r = bw::runScriptText(c.script, "s", "");
        ASSERT_EQ(r.status, 2) << r.message;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the message may go on after the expected part.
        EXPECT_EQ(r.message.rfind("s:" + c.message, 0), 0u) << r.message;
        EXPECT_LE(engine->frames() - before, 6) << "a refused command runs no frames";
    }
    // Numbers inside the bounds still do what they say.
    const long before = engine->frames();
    auto r = bw::runScriptText("wait 1000\nexpect lives 10\ndrag 10 10 20 20 0\n", "s", "");
    EXPECT_EQ(r.status, 0) << r.message;
    // The wait of 1000 ms gives the 60 frames; the drag, even with a time of 0, accounts for the
    // other 3.
    EXPECT_EQ(engine->frames() - before, 60 + 3);
}

TEST_F(ScriptInput, AByteOrderMarkIsNotPartOfTheFirstCommand) {
    // Both line endings are tried, since a carriage return left on a line would spoil its last
    // word.
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
        const long before = engine->frames();
        auto r = bw::runScriptText("\xEF\xBB\xBFwait 100" + eol + "expect scene soundsscreen" + eol, "s", "");
        EXPECT_EQ(r.status, 0) << r.message;
        // Exactly the 6 frames of "wait 100" show that the first command really ran and was not
        // skipped along with the mark.
        EXPECT_EQ(engine->frames() - before, 6);
    }
    // Only at the very start: elsewhere the mark is a stray character in a command.
    auto r = bw::runScriptText("wait 100\n\xEF\xBB\xBFwait 100\n", "s", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message.rfind("s:2: unknown command", 0), 0u) << r.message;
}

}  // namespace
