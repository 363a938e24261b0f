// What the automation tool takes in and gives out: script numbers past their bounds are script errors
// with the file and line, a script saved with a byte-order mark runs, and the state file is valid JSON
// whatever the settings store holds.
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Harness.h"
#include "app/Driver.h"
#include "app/Script.h"
#include "run/GameTracker.h"

using namespace bwtest;

namespace {

// A strict JSON reader (RFC 8259): any deviation, a bare -inf or a byte that is not UTF-8 included,
// is a parse error.
struct Json {
    // Says which of the members below holds the value; the others keep their defaults, so a reader
    // checks kind before trusting n, s, items or fields.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    // An absent key gives a shared Null value instead of an insertion or an exception, so lookups
    // work on a const value. A missing field and a stored null therefore look alike here; code
    // that must tell them apart asks fields.count().
    const Json& operator[](const std::string& k) const {
        static const Json none;
        auto it = fields.find(k);
        return it == fields.end() ? none : it->second;
    }
};

// Recursive descent over one text: value() picks a method by the first character, and array() and
// object() call value() again for what they contain. Each method moves i_ past what it accepts and
// returns false on the first error, which every caller passes up. One reader parses one text,
// since i_ is never reset.
class JsonReader {
public:
    explicit JsonReader(const std::string& t) : t_(t) {}
    bool parse(Json& out) {
        if (!value(out)) return false;
        space();
        // A complete value is not enough: "{} x" stops at the x and is refused, so two documents
        // run together or trailing junk cannot pass.
        return i_ == t_.size() ? true : fail("text after the value");
    }
    std::string error;

private:
    bool fail(const std::string& why) {
        // Only the first failure is recorded. The innermost method fails first and knows the exact
        // byte, so a vaguer message from a caller, such as "expected a key", does not replace it.
        if (error.empty()) error = why + " at byte " + std::to_string(i_);
        return false;
    }
    // Just the four blanks JSON permits; std::isspace would also let a vertical tab or a form feed
    // through.
    void space() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
    }
    // Moves on only after a full match, so value() can try one word after another from the same
    // place. What follows is not examined: in "nullx" the x is left for the caller to refuse.
    bool word(const char* w) {
        std::string s(w);
        if (t_.compare(i_, s.size(), s) != 0) return false;
        i_ += s.size();
        return true;
    }
    bool value(Json& v) {
        space();
        if (i_ >= t_.size()) return fail("end of text");
        char c = t_[i_];
        if (c == '{') return object(v);
        if (c == '[') return array(v);
        // The comma operator sets the kind first and then returns the result of string().
        if (c == '"') return v.kind = Json::String, string(v.s);
        if (word("null")) return v.kind = Json::Null, true;
        if (word("true")) return v.kind = Json::Bool, v.b = true, true;
        if (word("false")) return v.kind = Json::Bool, v.b = false, true;
        // Whatever matched nothing above must be a number, so "inf", "nan" and stray characters
        // end in the "not a value" error.
        return number(v);
    }
    bool digits() {
        size_t start = i_;
        while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
        // At least one digit is required, which is what refuses "1." and "1e".
        return i_ > start;
    }
    bool number(Json& v) {
        size_t start = i_;
        if (i_ < t_.size() && t_[i_] == '-') ++i_;
        // A leading zero stands alone: in "012" the number ends after the 0, and the 1 is then
        // refused as text where a comma, a bracket or the end should be.
        if (i_ < t_.size() && t_[i_] == '0')
            ++i_;
        else if (!digits())
            return fail("not a value");
        if (i_ < t_.size() && t_[i_] == '.') {
            ++i_;
            if (!digits()) return fail("no digits after the point");
        }
        if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
            ++i_;
            if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
            if (!digits()) return fail("no digits in the exponent");
        }
        v.kind = Json::Number;
        // The grammar is checked before strtod sees the text, because strtod by itself would also
        // accept "inf", "nan" and hexadecimal.
        v.n = std::strtod(t_.substr(start, i_ - start).c_str(), nullptr);
        return true;
    }
    // Appends one code point as UTF-8, six bits to each continuation byte. For 0x20AC the third
    // branch gives 0xE0|2, 0x80|2 and 0x80|0x2C, that is E2 82 AC. Surrogates must be sorted out
    // before the call.
    static void put(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool hex4(unsigned& cp) {
        // Checked once up front, so the loop can read four characters without testing the end each
        // time.
        if (i_ + 4 > t_.size()) return fail("short \\u escape");
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            char h = t_[i_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) return fail("bad \\u escape");
            cp = cp * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : std::tolower(h) - 'a' + 10);
        }
        return true;
    }
    bool string(std::string& out) {
        ++i_;  // the opening quote
        while (i_ < t_.size()) {
            unsigned char c = static_cast<unsigned char>(t_[i_]);
            if (c == '"') return ++i_, true;
            // Control characters below 0x20 must arrive escaped. 0x7F is not among them and may
            // stand raw.
            if (c < 0x20) return fail("a raw control character in a string");
            if (c == '\\') {
                if (++i_ >= t_.size()) return fail("end of text in an escape");
                char e = t_[i_++];
                // The two strings run in parallel: the letter's position in the first picks the
                // character in the second, so n at position 5 gives a newline.
                const std::string simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
                if (auto k = simple.find(e); k != std::string::npos) {
                    out += meant[k];
                } else if (e == 'u') {
                    unsigned cp = 0;
                    if (!hex4(cp)) return false;
                    // Code points above 0xFFFF are written as two escapes, a high half and then a
                    // low half; either half without the other is an error.
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned lo = 0;
                        if (!word("\\u") || !hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return fail("a lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return fail("a lone surrogate");
                    }
                    put(out, cp);
                } else {
                    return fail("a bad escape");
                }
                continue;
            }
            // Raw UTF-8: the lead byte says how many continuation bytes follow.
            int n = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
            // The last continuation byte must lie inside the text, so the loop below cannot read
            // past the end.
            if (n < 0 || i_ + static_cast<size_t>(n) >= t_.size()) return fail("a byte that is not UTF-8");
            // Keeps the payload bits of the lead byte: five, four or three of them for one, two or
            // three continuation bytes. 0xE2 with n = 2 leaves 2.
            unsigned cp = n == 0 ? c : c & (0x3F >> n);
            for (int k = 1; k <= n; ++k) {
                unsigned char x = static_cast<unsigned char>(t_[i_ + static_cast<size_t>(k)]);
                if ((x & 0xC0) != 0x80) return fail("a byte that is not UTF-8");
                cp = cp << 6 | (x & 0x3F);
            }
            // The smallest code point that needs each length. Anything lower is an overlong form:
            // E0 80 80 decodes to 0, below 0x800, and is refused. ED A0 80 decodes to 0xD800 and
            // falls to the surrogate test.
            const unsigned least[] = {0, 0x80, 0x800, 0x10000};
            if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail("a byte that is not UTF-8");
            // The code point served only for the checks; the bytes themselves are copied
            // unchanged.
            out.append(t_, i_, static_cast<size_t>(n) + 1);
            i_ += static_cast<size_t>(n) + 1;
        }
        return fail("an unterminated string");
    }
    bool array(Json& v) {
        v.kind = Json::Array;
        ++i_;
        space();
        // The empty array is settled before the loop. Inside it a value must follow every comma,
        // so "[1,]" is an error.
        if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
        for (;;) {
            Json item;
            if (!value(item)) return false;
            v.items.push_back(std::move(item));
            space();
            if (i_ < t_.size() && t_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
            return fail("expected , or ]");
        }
    }
    bool object(Json& v) {
        v.kind = Json::Object;
        ++i_;
        space();
        if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
        for (;;) {
            space();
            std::string key;
            if (i_ >= t_.size() || t_[i_] != '"' || !string(key)) return fail("expected a key");
            space();
            if (i_ >= t_.size() || t_[i_++] != ':') return fail("expected :");
            Json item;
            if (!value(item)) return false;
            // When a key comes twice the later value replaces the earlier one without an error.
            v.fields[key] = std::move(item);
            space();
            if (i_ < t_.size() && t_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
            return fail("expected , or }");
        }
    }
    // A reference, not a copy: the text has to outlive the reader, so do not pass a temporary.
    const std::string& t_;
    size_t i_ = 0;
};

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
    // What goes into the store and what the state must show for it. JSON has no infinity, so both
    // infinities are expected as null. The literals are split after \x01 because a following b
    // would be read as another hex digit.
    struct Row {
        std::string key;
        std::variant<double, std::string> stored;
        Json::Kind kind;
        double number;        // as read back, when a number
        std::string text;     // as read back, when a text
    } rows[] = {
        {"MINUSINF", -INFINITY, Json::Null, 0, ""},
        {"PLUSINF", INFINITY, Json::Null, 0, ""},
        {"HUGE", 1e300, Json::Number, 1e300, ""},
        {"TINY", -2.5e-7, Json::Number, 0, ""},
        {"WHOLE", 123456789012.0, Json::Number, 123456789012.0, ""},
        {"CONTROL", std::string("a\x01" "b\x1f\x7f\"\\\n\t"), Json::String, 0, std::string("a\x01" "b\x1f\x7f\"\\\n\t")},
        {"UNICODE", std::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), Json::String, 0,
         std::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {"NOTUTF8", std::string("x\xFF\xFEy\xE2\x82z\xED\xA0\x80!\xC0\xAF"), Json::String, 0,
         std::string("x\xEF\xBF\xBD\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!\xEF\xBF\xBD\xEF\xBF\xBD")},
        {std::string("KEY\x02\xFF"), 1.0, Json::Number, 1, ""},
    };
    for (const auto& r : rows) putRow(db, r.key, r.stored);
    sqlite3_close(db);
    startGame();
    d.wait(100);

    const std::string text = d.stateJson();
    Json state;
    JsonReader reader(text);
    ASSERT_TRUE(reader.parse(state)) << reader.error << "\n" << text.substr(0, 2000);
    const Json& settings = state["settings"];
    ASSERT_EQ(settings.kind, Json::Object);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        // Keys are repaired like values: the lone FF byte comes out as U+FFFD (EF BF BD), while
        // the control byte 02 survives through its escape.
        std::string key = r.key == std::string("KEY\x02\xFF") ? std::string("KEY\x02\xEF\xBF\xBD") : r.key;
        // Without this check a lost infinity row would pass, since looking up a missing key also
        // yields Null.
        ASSERT_TRUE(settings.fields.count(key)) << "the row is missing from the state";
        const Json& v = settings[key];
        EXPECT_EQ(v.kind, r.kind);
        // An expected number of 0 means that only the kind is compared, as for the TINY row.
        if (r.kind == Json::Number && r.number != 0) EXPECT_DOUBLE_EQ(v.n, r.number);
        // Each undecodable byte is expected as its own U+FFFD: the cut-off E2 82 gives two, the
        // encoded surrogate ED A0 80 gives three.
        if (r.kind == Json::String) EXPECT_EQ(v.s, r.text);
    }
    EXPECT_EQ(state["scene"].s, "soundsscreen");
    EXPECT_EQ(state["lives"].n, 10);
    EXPECT_EQ(state["objects"].kind, Json::Array);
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
