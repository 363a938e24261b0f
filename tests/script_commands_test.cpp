// The script commands that read the screen: what they find, and the clear message a mistake gets.
#include "Harness.h"

#include <filesystem>

#include "GameProcess.h"
#include "app/Script.h"
#include "engine/Api.h"
#include "run/GameTracker.h"
#include "shell/Layout.h"
#include "shell/Solutions.h"

using namespace bwtest;

namespace {

class ScriptCommands : public GameTest {
protected:
    bw::ScriptResult play(const std::string& text) { return bw::runScriptText(text, "t.txt", ""); }
};

TEST_F(ScriptCommands, MistakesSayWhatAndWhere) {
    d.wait(600);  // the sounds screen's sliders are in
    struct Case {
        const char* script;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"waitfor NoSuch.png 100", 1, "t.txt:1: expected NoSuch.png within 100 ms, found none"},
        {"wait 1\nrepeat 3\ntap 1 1", 2, "t.txt:2: 'repeat' without its 'end'"},
        {"end", 2, "t.txt:1: 'end' without a repeat or loop"},
        {"loop 100\nrepeat 2\nend", 2, "t.txt:1: 'loop' without its 'end'"},
        {"tapon \"Off", 2, "t.txt:1: a quoted text is not closed"},
        {"tapon Off.png inset", 2, "t.txt:1: 'inset' needs a distance from 0 to 10000"},
        {"tapon \"Off\" within 5 bogus", 2, "t.txt:1: 'within D' needs a thing after it"},
        {"tapon \"Off\" sparkly", 2, "t.txt:1: usage: tapon|tapany THING [N] [FILTERS]; 'sparkly' is not a filter"},
        {"tapon nothing", 2, "t.txt:1: a picture file, a \"text\" or a #name is missing"},
        {"coords sideways", 2, "t.txt:1: coords takes 'screen' or 'scene', not 'sideways'"},
        {"repeat -1\nend", 2, "t.txt:1: count '-1' is out of range (0 to 10000)"},
        {"repeat letters mm \"Off\"\nend", 2, "t.txt:1: repeat letters needs one character, not 'mm'"},
        {"repeat\nend", 2, "t.txt:1: usage: repeat N | repeat goldstamps | repeat letters C THING [FILTERS]"},
        {"pose sideways", 2, "t.txt:1: pose takes 'normal', 'upside-down' or 'face-down', not 'sideways'"},
        {"expect colour red", 2,
         "t.txt:1: usage: expect scene NAME | expect question|lives|time N | expect overlay continue|none | "
         "expect alert TITLE | expect setting KEY VALUE"},
        {"expect lives", 2, "t.txt:1: usage: expect question|lives|time N"},
        {"expect overlay open", 2, "t.txt:1: expect overlay takes 'continue' or 'none', not 'open'"},
        {"expect setting RankS", 2, "t.txt:1: usage: expect setting KEY VALUE"},
        {"wait 100 200", 2, "t.txt:1: usage: wait MS"},
        {"shake twice", 2, "t.txt:1: usage: shake"},
        {"key", 2, "t.txt:1: usage: key NAME"},
        {"drag 1 2", 2, "t.txt:1: usage: drag X1 Y1 X2 Y2 MS | drag THING [FILTERS] DX DY MS"},
        {"drag \"Off\" 1 2", 2, "t.txt:1: usage: drag THING [FILTERS] DX DY MS"},
        {"solve 99999999", 2, "t.txt:1: time '99999999' is out of range (0 to 3600000)"},
        // The whole script is read before its first line runs: the tap on "Off" never happens.
        {"tapon \"Off\"\nwait 400\nexpect scene menu\nshake twice", 2, "t.txt:4: usage: shake"},
        {"tapon \"Off\"\nwait 400\nrepeat 2\nshake", 2, "t.txt:3: 'repeat' without its 'end'"},
        {"solve", 1, "t.txt:1: expected a question with a solution on screen, found soundsscreen"},
        {"drag Nothing.png 1 2 100", 1, "t.txt:1: expected a visible Nothing.png to drag, found none"},
        {"rub \"Off\" 100 2000", 2, "t.txt:1: stroke '2000' is out of range (0 to 1000)"},
        {"avoid #nobody 100 100", 1, "t.txt:1: expected a visible #nobody to keep away from, found none"},
        {"tap left+x 10", 2, "t.txt:1: bad x 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const long before = engine->frames();
        auto r = play(c.script);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        if (c.status == 2) EXPECT_EQ(engine->frames(), before) << "a script with a mistake plays nothing";
    }
    EXPECT_EQ(d.scene(), "soundsscreen") << "no mistake touched anything";
}

TEST_F(ScriptCommands, ThingsAreFoundByTextPatternNameAndEdge) {
    d.wait(600);
    bw::gametracker.setGoldStamps(3);
    struct Step {
        const char* what;
        const char* script;
        int frames;  // the frames it takes, or -1 where that is not the point
    };
    const Step steps[] = {
        {"`#` before a name is not a comment; a quoted text may hold one; a `*` matches the rest",
         "waitfor \"Of*\" 100  # the sounds screen's Off\ntapany \"#no such text\"\ntapon \"*ff\"\nwait 400\n"
         "expect scene menu",
         -1},
        {"loops and repeats pass frames: three shakes and a loop of 100 ms that has nothing to do",
         "repeat goldstamps\nshake\nend\nloop 100\ntapany Nothing.png\nend", 3 + 6},
        {"a repeat of none skips its lines", "repeat 0\nshake\nend", 0},
        {"the edges of the visible screen stand for their coordinates: the cheats screen's Back, 30 units up from the "
         "bottom",
         "tapon \"Cheats\"\nwait 400\nexpect scene cheatsscreen\ntap left+240 bottom-30\nwait 400\nexpect scene menu", -1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        const long before = engine->frames();
        auto r = play(st.script);
        EXPECT_EQ(r.status, 0) << r.message;
        if (st.frames >= 0) EXPECT_EQ(engine->frames() - before, st.frames);
    }
}

// Every script the game and its tests play is read whole by the runner without a mistake: the recorded
// runs, the tours and the browser's scripts, and each question's solution.
TEST_F(ScriptCommands, EveryScriptWeShipReadsAgainstTheTable) {
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const auto& f : std::filesystem::directory_iterator(BW_SCRIPTS_DIR))
        scripts.push_back({f.path().filename().string(), bwtest::readWholeFile(f.path().string())});
    for (int n = 1; n <= 50; ++n)
        if (auto text = bw::solutionScript(n)) scripts.push_back({bw::solutionName(n), *text});
    ASSERT_GT(scripts.size(), 50u);
    for (const auto& [name, text] : scripts) {
        bw::ScriptRun run(text, name, "");
        EXPECT_EQ(run.result().status, 0) << run.result().message;
        EXPECT_FALSE(run.finished()) << name;
    }
}

}  // namespace
