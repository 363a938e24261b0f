// The script commands that read the screen: what they find, and the clear message a mistake gets.
#include "Harness.h"

#include "app/Script.h"
#include "engine/Api.h"
#include "run/GameTracker.h"
#include "shell/Globals.h"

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
        {"tapon \"Off\" sparkly", 2, "t.txt:1: usage: tapon THING [N] [filters] | tapany THING [filters]; 'sparkly' is none"},
        {"tapon nothing", 2, "t.txt:1: a picture file, a \"text\" or a #name is missing"},
        {"coords sideways", 2, "t.txt:1: coords are 'screen' or 'scene'"},
        {"repeat -1\nend", 2, "t.txt:1: repeat needs a whole count from 0 to 10000"},
        {"repeat letters mm \"Off\"\nend", 2, "t.txt:1: usage: repeat letters C THING"},
        {"solve", 1, "t.txt:1: expected a question with a solution on screen, found soundsscreen"},
        {"drag Nothing.png 1 2 100", 1, "t.txt:1: expected a visible Nothing.png to drag, found none"},
        {"rub \"Off\" 100 2000", 2, "t.txt:1: stroke '2000' is out of range (0 to 1000)"},
        {"avoid #nobody 100 100", 1, "t.txt:1: expected a visible #nobody to keep away from, found none"},
        {"tap left+x 10", 2, "t.txt:1: bad x 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = play(c.script);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
    }
    EXPECT_EQ(d.scene(), "soundsscreen") << "no mistake touched anything";
}

TEST_F(ScriptCommands, ThingsAreFoundByTextPatternNameAndEdge) {
    d.wait(600);
    // `#` before a name is not a comment; a quoted text may hold one; a `*` matches the rest.
    EXPECT_EQ(play("waitfor \"Of*\" 100  # the sounds screen's Off\ntapany \"#no such text\"\ntapon \"*ff\"\nwait 400\n"
                   "expect scene menu")
                  .status,
              0);
    // Loops and repeats pass frames: three shakes and a loop of 100 ms that has nothing to do.
    long frames = engine->frames();
    bw::gametracker.setGoldStamps(3);
    ASSERT_EQ(play("repeat goldstamps\nshake\nend\nloop 100\ntapany Nothing.png\nend").status, 0);
    EXPECT_EQ(engine->frames() - frames, 3 + 6);
    ASSERT_EQ(play("repeat 0\nshake\nend").status, 0);
    EXPECT_EQ(engine->frames() - frames, 3 + 6) << "a repeat of none skips its lines";
    // The edges of the visible screen stand for their coordinates: the cheats screen's Back, 30 units up
    // from the bottom.
    EXPECT_EQ(play("tapon \"Cheats\"\nwait 400\nexpect scene cheatsscreen\ntap left+240 bottom-30\nwait 400\n"
                   "expect scene menu")
                  .status,
              0);
}

}  // namespace
