// The automation's lists say what the programs do: docs/automation.md's tables of script commands and
// options are the runner's command table and the program's option table, tools/web-run lists the
// table's browser options in its --help, and it takes and refuses the shared options as the game does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "Harness.h"
#include "app/Options.h"
#include "app/Script.h"

namespace {

const std::string kDocs = std::string(BW_SOURCE_DIR) + "/docs/automation.md";
const std::string kWebRun = std::string(BW_SOURCE_DIR) + "/tools/web-run";

// The status stays -1 for a run that did not exit normally, a value no exit status can take.
struct Ran {
    int status = -1;
    std::string out, err;
};

// The command goes through the shell, which splits the arguments and would interpret special
// characters in them. Each run writes to a new directory, so outputs never mix, and input comes
// from /dev/null, so a program that reads it meets the end at once.
Ran run(const std::string& program, const std::string& args) {
    const std::string dir = bwtest::freshDir("run");
    const std::string cmd = program + " " + args + " >" + dir + "/out 2>" + dir + "/err </dev/null";
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED has said yes.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, bwtest::readWholeFile(dir + "/out"), bwtest::readWholeFile(dir + "/err")};
}

// The table under the heading `## TITLE` of the documentation: its rows, each its cells as written
// (a `\|` inside a cell is a pipe of the cell's text).
std::vector<std::vector<std::string>> docsTable(const std::string& title) {
    std::istringstream in(bwtest::readWholeFile(kDocs));
    std::vector<std::vector<std::string>> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Each level-two heading switches reading on or off, so the table ends at the next one. A
        // "### " heading does not match the prefix and leaves the state alone.
        if (line.rfind("## ", 0) == 0) inside = line == "## " + title;
        if (!inside || line.rfind("|", 0) != 0 || line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        std::string cell;
        // Starts after the leading pipe. A cell is stored when its closing pipe is met, so text
        // after the last pipe of a line is dropped: "| a | b | c" gives two cells, a and b.
        for (size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
                // The backslash is kept, because code() writes pipes in the same escaped form and
                // the two are compared as text.
                cell += "\\|";
                ++i;
            } else if (line[i] == '|') {
                // A cell of nothing but spaces has no first character to find, and taking a
                // substring from npos would throw; it becomes an empty cell instead.
                const size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
                cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
                cell.clear();
            } else {
                cell += line[i];
            }
        }
        rows.push_back(cells);
    }
    // Erasing from an empty vector is undefined, so a heading that is not found yields no rows and
    // the comparison fails in the ordinary way.
    if (!rows.empty()) rows.erase(rows.begin());  // the heading row
    return rows;
}

// Puts the text in backquotes and escapes its pipes, which would otherwise end the table cell: a|b
// becomes a\|b inside the quotes.
std::string code(const std::string& s) {
    std::string out = "`";
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out + "`";
}

// A stream's default of six digits would turn 1234567 into 1.23457e+06; twelve keep it whole, and
// 10.0 is still shown as 10.
std::string shownNumber(double v) {
    std::ostringstream o;
    o << std::setprecision(12) << v;
    return o.str();
}

// What the arguments of a form may be, as the documentation's second column says it.
std::string bounds(const bw::script::Form& f) {
    using K = bw::script::Arg::Kind;
    std::vector<std::pair<std::string, std::string>> parts;  // names, what they may be
    for (const auto& a : f.args) {
        std::string may;
        const std::string range = shownNumber(a.lo) + " to " + shownNumber(a.hi);
        switch (a.kind) {
            case K::Word:
            // This continues the loop over the arguments, not just the switch: fixed words have no
            // range to describe, so they add no part.
            case K::OneOf: continue;
            case K::Time: may = range + " ms"; break;
            case K::Position: may = range + ", or an edge: left, right, top, bottom, with +N or -N"; break;
            case K::Shift:
            case K::Number: may = range; break;
            case K::Whole: may = "whole, " + range; break;
            case K::Name: may = "one word"; break;
            case K::Letter: may = "one character"; break;
            case K::Thing: may = "a picture file, a \"text\" or a #name"; break;
            case K::Rest: may = std::string("the rest of the line") + (a.optional ? ", may be empty" : ""); break;
            case K::RawRest: may = "the rest of the line, `#` and all"; break;
        }
        // The two rest-of-line kinds are left out because they have no number to show as a
        // default.
        if (a.optional && a.kind != K::Rest && a.kind != K::RawRest) may += ", default " + shownNumber(a.byDefault);
        std::string names = a.kind == K::Thing ? "THING" : a.shown;
        // Neighbours with the same wording share one part: X and Y that both run from 0 to 10
        // become "X, Y: 0 to 10". Arguments with another one between them are not merged.
        if (!parts.empty() && parts.back().second == may)
            parts.back().first += ", " + names;
        else
            parts.push_back({names, may});
        // For a thing with an index, the argument's limits bound the index and not the thing, so N
        // gets a part of its own after THING.
        if (a.kind == K::Thing && a.withIndex) parts.push_back({"N", "whole, " + range + ", default 1"});
    }
    std::string out;
    for (const auto& [names, may] : parts) out += (out.empty() ? "" : "; ") + names + ": " + may;
    return out.empty() ? "-" : out;
}

// Writes the rows in the documentation's own table form, so the expected table in a failure
// message can be copied into the document as it stands.
std::string shownTable(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& r : rows) {
        out += "|";
        for (const auto& c : r) out += " " + c + " |";
        out += "\n";
    }
    return out;
}

TEST(AutomationDocs, ScriptCommandsAreTheRunnersTable) {
    // The command and its arguments come from the table; the meaning is the documentation's own.
    std::vector<std::vector<std::string>> want;
    // The rows are compared as one text in the table's order, so a command that is documented but
    // in another place fails as well.
    for (const auto& f : bw::scriptCommands()) want.push_back({code(bw::script::usage(f)), bounds(f)});
    auto rows = docsTable("Script commands");
    std::vector<std::vector<std::string>> have;
    for (const auto& r : rows) {
        // A row with too few cells is filled up with empty ones, so it fails the comparison
        // instead of being read past its end.
        have.push_back({r.size() > 0 ? r[0] : "", r.size() > 1 ? r[1] : ""});
        EXPECT_TRUE(r.size() == 3 && !r[2].empty()) << "a row says what its command does: " << shownTable({r});
    }
    EXPECT_EQ(shownTable(have), shownTable(want)) << "docs/automation.md's commands and arguments, as the table has them:\n"
                                                  << shownTable(want);
}

TEST(AutomationDocs, OptionsAreTheProgramsTable) {
    std::vector<std::vector<std::string>> want;
    for (const auto& o : bw::programOptions()) {
        // An empty argument text marks an option that takes no value; its name then stands alone,
        // without a trailing space.
        std::string head = std::string(o.name) + (*o.argument ? std::string(" ") + o.argument : "");
        // A null description means that the option does not exist for that program, which the
        // documentation shows as a dash.
        want.push_back({code(head), o.game ? o.game : "-", o.browser ? o.browser : "-"});
    }
    EXPECT_EQ(shownTable(docsTable("Options")), shownTable(want)) << "docs/automation.md's options, as the table has them:\n"
                                                                  << shownTable(want);
}

TEST(AutomationOptions, HelpListsTheTableInBothPrograms) {
    Ran game = run(BW_BINARY, "--help");
    ASSERT_EQ(game.status, 0) << game.err;
    // The list is looked for as one block, so a changed order or wording fails just as a lost
    // option does; other help text may stand around it.
    EXPECT_NE(game.out.find(bw::optionList(false)), std::string::npos) << game.out;
    Ran web = run(kWebRun, "--help");
    ASSERT_EQ(web.status, 0) << web.err;
    // tools/web-run's own --help lists the table's browser options, in its order and words.
    EXPECT_NE(web.out.find(bw::optionList(true)), std::string::npos) << "tools/web-run --help:\n"
                                                                    << web.out << "\nthe table's browser options:\n"
                                                                    << bw::optionList(true);
}

TEST(AutomationOptions, BothProgramsTakeAndRefuseTheSameValues) {
    struct Case {
        std::string args;
        std::string message;  // on standard error after "PROGRAM: "
        bool browser;         // tools/web-run takes the option too
    } cases[] = {
        // A value taken, then an unknown option: the message is about the unknown one.
        {"--screen 960x640 --bogus", "unknown option --bogus", true},
        {"--insets 141,0,141,63 --bogus", "unknown option --bogus", true},
        {"--seed 42 --platform ios --headless --temp-dir /tmp --data-dir /tmp/x --bogus", "unknown option --bogus", true},
        {"--screen huge", "--screen needs WxH in pixels, like 960x640, not 'huge'", true},
        {"--screen 8x640", "--screen needs WxH in pixels, like 960x640, not '8x640'", true},
        {"--screen 960x99999", "--screen needs WxH in pixels, like 960x640, not '960x99999'", true},
        {"--screen", "--screen needs WxH", true},
        {"--insets 1,2,3", "--insets needs four whole numbers of pixels L,T,R,B, like 141,0,141,63, not '1,2,3'", true},
        {"--insets 1,2,3,4,5", "--insets needs four whole numbers of pixels L,T,R,B, like 141,0,141,63, not '1,2,3,4,5'", true},
        {"--insets -1,0,0,0", "--insets needs four whole numbers of pixels L,T,R,B, like 141,0,141,63, not '-1,0,0,0'", true},
        {"--insets 1,2,3,x", "--insets needs four whole numbers of pixels L,T,R,B, like 141,0,141,63, not '1,2,3,x'", true},
        {"--insets 99999,0,0,0", "--insets needs four whole numbers of pixels L,T,R,B, like 141,0,141,63, not '99999,0,0,0'",
         true},
        {"--seed -1", "--seed needs a whole number, not '-1'", true},
        {"--seed +5", "--seed needs a whole number, not '+5'", true},
        {"--seed 4x", "--seed needs a whole number, not '4x'", true},
        {"--platform windows", "--platform is desktop, ios or android, not 'windows'", true},
        {"--state", "--state needs a file", true},
        {"--bogus", "unknown option --bogus", true},
        {"--frames -3", "--frames needs a whole number, not '-3'", false},
        {"--frames 10x", "--frames needs a whole number, not '10x'", false},
        {"--sounds maybe", "--sounds is asked, on or off, not 'maybe'", false},  // the page's own answer, not web-run's
        {"--touch", "unknown option --touch", false},  // the browser's own: the game has no touch screen to ask for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Ran game = run(BW_BINARY, c.args);
        EXPECT_EQ(game.status, 2);
        // The whole error output is compared, so an extra line, or a complaint about the value
        // that should have been taken, fails the case too.
        EXPECT_EQ(game.err, "brainwarp3: " + c.message + "\n(see --help)\n");
        if (!c.browser) continue;
        // The same arguments must give the same words from the second program; the name in front
        // is the one difference allowed.
        Ran web = run(kWebRun, c.args);
        EXPECT_EQ(web.status, 2);
        EXPECT_EQ(web.err, "web-run: " + c.message + "\n(see --help)\n");
    }
}

}  // namespace
