#include "app/Script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "app/Driver.h"
#include "app/Gestures.h"
#include "app/ScriptGrammar.h"
#include "app/Selector.h"
#include "engine/Api.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "store/Settings.h"

namespace bw {

namespace {

// A mistake found while the script runs (status 1: an expectation; 2: what only running can find, such
// as an alert without the button asked for).
struct Failure {
    int status;
    std::string what;
};

// An absent setting is shown as -, the same sign that `expect setting KEY -` uses. Numbers are
// printed to the stream's default 6 digits, which affects the message only and not the comparison.
std::string shown(const std::optional<StoredValue>& v) {
    if (!v) return "-";
    if (auto* d = std::get_if<double>(&*v)) {
        std::ostringstream o;
        o << *d;
        return o.str();
    }
    return std::get<std::string>(*v);
}

// Which coordinates tap, down, move, up and drag take: the screen as the player sees it (the
// default), or the scene's own content units, which follow the scene when the stage is mirrored.
enum class Coords { Screen, Scene };

struct Block {
    size_t open = 0;       // the line index of `repeat` or `loop`
    // Includes the pass now running: `end` takes one off before it asks whether any is left.
    int left = 0;          // passes left of a repeat
    bool loop = false;
    double deadline = 0;   // when a loop gives up, on the game clock
    std::string scene;     // the scene a loop works on; the loop ends when it is left
    // Compared at `end` with the current frame to find out whether the pass let any time go by.
    long passStart = 0;    // the frame at which this pass began
};

}  // namespace

struct ScriptRun::State {
    std::vector<std::string> lines;
    std::vector<size_t> partner;  // for each repeat/loop its end, for each end its opening line
    std::string name, shotsDir;
    size_t pc = 0;
    std::vector<Block> blocks;
    Coords coords = Coords::Screen;
    Steps running;
    bool done = false;
    ScriptResult result;
    double waitLeft = 0;
    int shakes = 0;
    double waitEnd = -1;  // when the running `wait` ends, on the gesture clock
    Pace pace;
};

namespace {

using State = ScriptRun::State;
using Values = std::vector<script::Value>;

// A command of the table below: one form of it, the step that starts it (the steps it plays, or nothing
// when it is done at once), and whether the trace notes its line (a wait's frames speak for
// themselves; coords moves nothing).
struct Command {
    script::Form form;
    Steps (*start)(State& st, const script::Line& line);
    bool quiet = false;
};

long frameNow() { return eng::engine().frames(); }
// When `ms`, as whole frames, will have passed (headless exactly that many frames on).
double deadlineAfter(double ms) { return gestureClock() + framesFor(ms) * 1000.0 / 60 - 1e-6; }

// A position as the screen is now: the visible edges move when the window changes shape.
double coordinate(const script::Position& p) {
    switch (p.edge) {
        case script::Position::Edge::Left: return layout().minVisibleX + p.offset;
        case script::Position::Edge::Right: return layout().maxVisibleX + p.offset;
        case script::Position::Edge::Top: return layout().minVisibleY + p.offset;
        case script::Position::Edge::Bottom: return layout().maxVisibleY + p.offset;
        case script::Position::Edge::None: break;
    }
    return p.offset;
}

// A point of the script's coordinates, as the screen shows it.
eng::Point onScreen(const State& st, double x, double y) {
    if (st.coords == Coords::Screen || !eng::engine().stage) return {x, y};
    return eng::engine().stage->localTransform().apply(x, y);
}
eng::Point onScreen(const State& st, const script::Value& x, const script::Value& y) {
    return onScreen(st, coordinate(x.position), coordinate(y.position));
}

// A distance of the script's coordinates, as the screen shows it (mirrored x in scene coordinates).
eng::Point shiftOnScreen(const State& st, double dx, double dy) {
    eng::Point a = onScreen(st, 0, 0), b = onScreen(st, dx, dy);
    return {b.x - a.x, b.y - a.y};
}

// Take this in the same call that found the object, before a frame can remove it; the gesture then
// notices by itself when the object goes.
std::weak_ptr<const eng::DisplayObject> weakOf(const SeenObject& o) { return o.object->weak_from_this(); }

// A switch under way already counts as having left, even while the old name is still current.
bool sceneLeft(const std::string& scene) { return switcher.inProgress() || switcher.currentName() != scene; }

SeenObject found(const Selector& s, const std::string& purpose) {
    auto o = findOne(s);
    if (!o) throw Failure{1, "expected a visible " + s.describe() + " " + purpose + ", found none"};
    return *o;
}

// ---- the steps of the commands ---------------------------------------------------------------------

Steps waitStep(State& st, const script::Line& l) {
    double ms = l.values[0].number;
    st.waitEnd = gestureClock() + framesFor(ms) * 1000.0 / 60;
    return gesture::wait(ms);
}

Steps touchStep(State& st, const script::Line& l) {
    auto p = onScreen(st, l.values[0], l.values[1]);
    if (l.command == "tap") return gesture::tap(p.x, p.y);
    if (l.command == "down") return gesture::down(p.x, p.y);
    if (l.command == "move") return gesture::move(p.x, p.y);
    return gesture::up(p.x, p.y);
}

Steps dragStep(State& st, const script::Line& l) {
    const Values& v = l.values;
    auto a = onScreen(st, v[0], v[1]), b = onScreen(st, v[2], v[3]);
    return gesture::drag(a.x, a.y, b.x, b.y, v[4].number);
}

// drag THING DX DY MS: the thing, moved by DX DY.
Steps dragThingStep(State& st, const script::Line& l) {
    const Values& v = l.values;
    auto shift = shiftOnScreen(st, v[1].number, v[2].number);
    auto o = found(v[0].thing, "to drag");
    return gesture::drag(o.x, o.y, o.x + shift.x, o.y + shift.y, v[3].number);
}

Steps tapOnStep(State&, const script::Line& l) {
    const Selector& s = l.values[0].thing;
    const int n = static_cast<int>(l.values[0].number);
    auto o = findOne(s, n);
    if (!o) {
        if (l.command == "tapany") return {};
        throw Failure{1, "expected a visible " + s.describe() + (n != 1 ? " number " + std::to_string(n) : "") +
                             " on screen, found none"};
    }
    return gesture::tap(o->x, o->y);
}

Steps rubStep(State&, const script::Line& l) {
    auto o = found(l.values[0].thing, "to rub");
    return gesture::rub(weakOf(o), l.values[1].number, l.values[2].number);
}

Steps waitForStep(State&, const script::Line& l) {
    const Selector s = l.values[0].thing;
    const int n = static_cast<int>(l.values[0].number);
    const double ms = l.values[1].number, deadline = deadlineAfter(ms);
    std::string what = s.describe() + (n != 1 ? " number " + std::to_string(n) : "");
    return [s, n, deadline, what, ms]() -> Tick {
        if (findOne(s, n)) return Tick::Done;
        if (gestureClock() >= deadline)
            throw Failure{1, "expected " + what + " within " + std::to_string(static_cast<long>(ms)) + " ms, found none"};
        return Tick::Again;
    };
}

Steps avoidStep(State&, const script::Line& l) {
    auto o = found(l.values[0].thing, "to keep away from");
    std::string scene = switcher.currentName();
    return gesture::avoid(weakOf(o), l.values[1].number, l.values[2].number, [scene] { return sceneLeft(scene); });
}

// The question on screen, played by its own solution, until it moves on.
Steps solveStep(State& st, const script::Line& l) {
    const double ms = l.values[0].number;
    const std::string scene = switcher.currentName();
    int n = 0;
    if (scene.rfind("Question", 0) == 0) n = std::atoi(scene.c_str() + 8);
    auto text = n > 0 ? solutionScript(n) : std::nullopt;
    if (!text) throw Failure{1, "expected a question with a solution on screen, found " + (scene.empty() ? "none" : scene)};
    auto inner = std::make_shared<ScriptRun>(*text, solutionName(n), st.shotsDir);
    auto deadline = std::make_shared<double>(-1);
    return [inner, deadline, scene, ms]() -> Tick {
        if (*deadline < 0) {
            if (inner->step()) return Tick::Again;
            if (inner->result().status != 0) throw Failure{inner->result().status, inner->result().message};
            *deadline = deadlineAfter(ms);
        }
        if (!switcher.inProgress() && switcher.currentName() != scene) return Tick::Done;
        if (gestureClock() >= *deadline) throw Failure{1, "expected " + scene + " to move on, found it still on screen"};
        return Tick::Again;
    };
}

Steps coordsStep(State& st, const script::Line& l) {
    st.coords = l.values[0].text == "scene" ? Coords::Scene : Coords::Screen;
    return {};
}

// A repeat of `passes`: none goes straight past its end.
Steps openRepeat(State& st, int passes) {
    if (passes <= 0) {
        st.pc = st.partner[st.pc];
        return {};
    }
    Block b;
    b.open = st.pc;
    b.passStart = frameNow();
    b.left = passes;
    st.blocks.push_back(b);
    return {};
}

Steps repeatStep(State& st, const script::Line& l) { return openRepeat(st, static_cast<int>(l.values[0].number)); }
Steps repeatGoldStampsStep(State& st, const script::Line&) { return openRepeat(st, gametracker.goldStamps()); }

// How often the letter C occurs in the text of THING.
Steps repeatLettersStep(State& st, const script::Line& l) {
    const Selector& s = l.values[2].thing;
    auto t = findOne(s);
    if (!t || !t->isText) throw Failure{1, "expected a visible text " + s.describe() + " to count in, found none"};
    return openRepeat(st, static_cast<int>(std::count(t->text.begin(), t->text.end(), l.values[1].text[0])));
}

Steps loopStep(State& st, const script::Line& l) {
    Block b;
    b.open = st.pc;
    b.passStart = frameNow();
    b.loop = true;
    b.deadline = deadlineAfter(l.values[0].number);
    b.scene = switcher.currentName();
    st.blocks.push_back(b);
    return {};
}

Steps endStep(State& st, const script::Line&) {
    if (st.blocks.empty()) throw Failure{2, "'end' without a repeat or loop"};
    Block& b = st.blocks.back();
    bool again = b.loop ? !(sceneLeft(b.scene) || gestureClock() >= b.deadline) : --b.left > 0;
    if (!again) {
        st.blocks.pop_back();
        return {};
    }
    bool idle = frameNow() == b.passStart;
    st.pc = b.open;  // the line after the opening comes next
    b.passStart = frameNow() + (idle ? 1 : 0);
    if (idle) return gesture::wait(1000.0 / 60);  // every pass of a loop takes a frame at least
    return {};
}

Steps shakeStep(State& st, const script::Line&) {
    ++st.shakes;
    return gesture::shake();
}

Steps poseStep(State&, const script::Line& l) {
    auto pose = poseNamed(l.values[0].text);
    if (!pose) throw Failure{2, "no pose is named '" + l.values[0].text + "'"};  // the table and the gestures differ
    return gesture::pose(*pose);
}

Steps gravityStep(State&, const script::Line& l) {
    const Values& v = l.values;
    return gesture::pose(eng::Pose::Custom, v[0].number, v[1].number, v[2].number);
}

// Typed at once, or a letter at a time when a demonstration paces it (a UTF-8 character is one letter).
Steps typeStep(State& st, const script::Line& l) {
    const std::string& text = l.values[0].text;
    if (st.pace.letterMs <= 0 || text.empty()) return gesture::type(text);
    Steps all;
    for (size_t i = 0; i < text.size();) {
        size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        Steps letter = gesture::type(text.substr(i, end - i));
        if (i > 0) letter = gesture::then(gesture::wait(st.pace.letterMs - 1000.0 / 60), std::move(letter));
        all = all ? gesture::then(std::move(all), std::move(letter)) : std::move(letter);
        i = end;
    }
    return all;
}
Steps keyStep(State&, const script::Line& l) { return gesture::key(l.values[0].text); }

Steps alertStep(State&, const script::Line& l) {
    auto& e = eng::engine();
    if (!e.alerts.open()) throw Failure{1, "expected an open alert, found none"};
    if (!e.answerAlert(static_cast<int>(l.values[0].number))) throw Failure{2, "the alert has no button " + l.values[0].text};
    return gesture::wait(1000.0 / 60);
}

Steps systemStep(State&, const script::Line& l) {
    eng::engine().system.emit(l.command == "suspend" ? eng::SystemEvent::Suspend : eng::SystemEvent::Resume);
    return gesture::wait(1000.0 / 60);
}

Steps shotStep(State& st, const script::Line& l) {
    std::string path = (st.shotsDir.empty() ? "." : st.shotsDir) + "/" + l.values[0].text + ".png";
    if (!eng::engine().capture(path)) throw Failure{2, "cannot write " + path};
    return {};
}

Steps quitStep(State& st, const script::Line&) {
    st.done = true;
    return {};
}

[[noreturn]] void differs(const std::string& what, const std::string& want, const std::string& found) {
    throw Failure{1, "expected " + what + " " + want + ", found " + found};
}

Steps expectSceneStep(State&, const script::Line& l) {
    const std::string scene = Driver().scene(),& want = l.values[1].text;
    if (scene != want) differs("scene", want, scene.empty() ? "none" : scene);
    return {};
}

Steps expectNumberStep(State&, const script::Line& l) {
    const std::string& what = l.values[0].text;
    int found = what == "question" ? questionmanager.getCurrentQuestionNumber()
                : what == "lives"  ? gametracker.getLives()
                                   : gametracker.getTime();
    if (static_cast<int>(l.values[1].number) != found) differs(what, l.values[1].text, std::to_string(found));
    return {};
}

Steps expectOverlayStep(State&, const script::Line& l) {
    const std::string overlay = Driver().overlay();
    if (overlay != l.values[1].text) differs("overlay", l.values[1].text, overlay);
    return {};
}

Steps expectAlertStep(State&, const script::Line& l) {
    const std::string want = "\"" + l.values[1].text + "\"";
    const auto* a = eng::engine().alerts.current();
    if (!a) differs("alert", want, "no alert");
    if (a->title != l.values[1].text) differs("alert", want, "\"" + a->title + "\"");
    return {};
}

// The store holds VALUE under KEY (`-`: nothing); a stored number is compared as a number.
Steps expectSettingStep(State&, const script::Line& l) {
    const std::string what = "setting " + l.values[1].text, &want = l.values[2].text;
    auto v = settings.loadVar(l.values[1].text);
    if (want == "-") {
        if (v) differs(what, "absent", shown(v));
        return {};
    }
    if (!v) differs(what, want, "absent");
    if (auto* num = std::get_if<double>(&*v)) {
        double wn = 0;
        try {
            wn = script::parseNumber(want, "number", -1e300, 1e300);
        } catch (const script::Mistake&) {
            differs(what, want, shown(v));
        }
        if (std::fabs(wn - *num) > 1e-9) differs(what, want, shown(v));
    } else if (std::get<std::string>(*v) != want) {
        differs(what, want, shown(v));
    }
    return {};
}

// ---- the command table -----------------------------------------------------------------------------

// Every command a script may give: its names and arguments with their bounds (the usage line comes
// from them), and the step that starts it. A line is read against the forms of its command word before
// the script runs; docs/automation.md lists this table (a test holds the two equal).
const std::vector<Command>& commands() {
    using namespace script;
    static const double kMaxGravity = 100;  // g; real sensors report a few
    static const std::vector<Command> table = {
        {{"wait", {time()}}, waitStep, true},
        {{"tap|down|move|up", {position("X", "x"), position("Y", "y")}}, touchStep},
        {{"drag", {position("X1", "x"), position("Y1", "y"), position("X2", "x"), position("Y2", "y"), time()}}, dragStep},
        {{"drag", {thing(false), shift("DX", "x"), shift("DY", "y"), time()}}, dragThingStep},
        {{"tapon|tapany", {thing(true)}}, tapOnStep},
        {{"rub", {thing(false), time(), optional(number("STROKE", "stroke", 0, 1000), 1)}}, rubStep},
        {{"waitfor", {thing(true), time()}}, waitForStep},
        {{"avoid", {thing(false), number("D", "distance", 0, 10000), time()}}, avoidStep},
        {{"solve", {optional(time(), 12000)}}, solveStep},
        {{"coords", {oneOf("screen|scene")}}, coordsStep, true},
        {{"repeat", {whole("N", "count", 0, 10000)}}, repeatStep},
        {{"repeat", {word("goldstamps")}}, repeatGoldStampsStep},
        {{"repeat", {word("letters"), letter("C"), thing(false)}}, repeatLettersStep},
        {{"loop", {time()}}, loopStep},
        {{"end", {}}, endStep},
        {{"shake", {}}, shakeStep},
        {{"pose", {oneOf("normal|upside-down|face-down")}}, poseStep},
        {{"gravity",
          {number("GX", "gravity", -kMaxGravity, kMaxGravity), number("GY", "gravity", -kMaxGravity, kMaxGravity),
           number("GZ", "gravity", -kMaxGravity, kMaxGravity)}},
         gravityStep},
        {{"type", {rawRest("TEXT")}}, typeStep},
        {{"key", {name("NAME")}}, keyStep},
        {{"alert", {whole("N", "button", -kMaxWhole, kMaxWhole)}}, alertStep},
        {{"suspend|resume", {}}, systemStep},
        {{"shot", {name("NAME")}}, shotStep},
        {{"expect", {word("scene"), name("NAME")}}, expectSceneStep},
        {{"expect", {word("question|lives|time"), whole("N", "number", -kMaxWhole, kMaxWhole)}}, expectNumberStep},
        {{"expect", {word("overlay"), oneOf("continue|none")}}, expectOverlayStep},
        {{"expect", {word("alert"), rest("TITLE", true)}}, expectAlertStep},
        {{"expect", {word("setting"), name("KEY"), rest("VALUE", false)}}, expectSettingStep},
        {{"quit", {}}, quitStep},
    };
    return table;
}

// One line of the script, read against the table.
struct ScriptLine {
    const Command* command = nullptr;  // none for a blank line or a comment
    script::Line read;
};

// Reads one line against the table: its command and checked values. Throws script::Mistake.
ScriptLine readLine(const std::string& raw) {
    ScriptLine l;
    const std::string c = script::commandWord(raw);
    if (c.empty()) return l;
    // Each command word's forms, found once (a whole run reads 4,700 lines, twice).
    struct Forms {
        std::vector<const script::Form*> forms;
        std::vector<const Command*> commands;
    };
    static const std::map<std::string, Forms> byWord = [] {
        std::map<std::string, Forms> m;
        for (const Command& cmd : commands())
            for (const std::string& n : script::namesOf(cmd.form)) {
                m[n].forms.push_back(&cmd.form);
                m[n].commands.push_back(&cmd);
            }
        return m;
    }();
    auto found = byWord.find(c);
    if (found == byWord.end()) throw script::Mistake{"unknown command '" + c + "'"};
    l.read = script::read(found->second.forms, raw);
    l.command = found->second.commands[l.read.form];
    return l;
}

// Reads every line and pairs each repeat and loop with its end. Throws the index of the first line
// that is wrong, with what was expected. The values read are not kept: each line is read again as it
// starts (a recorded whole run has 4,700 lines, whose values would hold about a megabyte more through
// the run).
void readScript(State& st) {
    st.partner.assign(st.lines.size(), 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < st.lines.size(); ++i) {
        std::string c;
        try {
            c = readLine(st.lines[i]).read.command;
        } catch (const script::Mistake& m) {
            throw std::pair<size_t, std::string>(i, m.what);
        }
        if (c == "repeat" || c == "loop") open.push_back(i);
        if (c == "end") {
            if (open.empty()) throw std::pair<size_t, std::string>(i, "'end' without a repeat or loop");
            st.partner[i] = open.back();
            st.partner[open.back()] = i;
            open.pop_back();
        }
    }
    if (!open.empty())
        throw std::pair<size_t, std::string>(open.back(),
                                             "'" + script::commandWord(st.lines[open.back()]) + "' without its 'end'");
}

// What the line would press or shake if it started now; nothing for a line that does neither, or whose
// thing is not there (it starts at once, and fails or passes as it would unpaced).
std::optional<Ahead> aheadOf(State& st, size_t index) {
    ScriptLine l;
    try {
        l = readLine(st.lines[index]);
    } catch (const script::Mistake&) {
        return std::nullopt;
    }
    if (!l.command) return std::nullopt;
    const Values& v = l.read.values;
    Ahead a;
    a.line = static_cast<int>(index);
    auto at = [&a](eng::Point p, double w = 0, double h = 0) {
        a.x = p.x;
        a.y = p.y;
        a.w = w;
        a.h = h;
        return a;
    };
    auto on = [&at](const std::optional<SeenObject>& o) -> std::optional<Ahead> {
        if (!o) return std::nullopt;
        return at({o->x, o->y}, o->w, o->h);
    };
    auto start = l.command->start;
    if (start == shakeStep || start == keyStep) {
        a.kind = start == shakeStep ? Ahead::Kind::Shake : Ahead::Kind::Key;
        return a;
    }
    if (start == touchStep) {
        if (l.read.command != "tap" && l.read.command != "down") return std::nullopt;
        return at(onScreen(st, v[0], v[1]));
    }
    if (start == dragStep) return at(onScreen(st, v[0], v[1]));
    if (start == dragThingStep || start == rubStep) return on(findOne(v[0].thing));
    if (start == tapOnStep) return on(findOne(v[0].thing, static_cast<int>(v[0].number)));
    if (start == avoidStep) return findOne(v[0].thing) ? std::optional<Ahead>(at(gesture::avoidStart())) : std::nullopt;
    return std::nullopt;
}

// While a wait runs: the first press or shake after the waits that follow it, if it can be found now.
void tellWhatComes(State& st) {
    const std::string running = script::commandWord(st.lines[st.pc]);
    if (running != "wait" && running != "waitfor") return;
    for (size_t i = st.pc + 1; i < st.lines.size(); ++i) {
        const std::string c = script::commandWord(st.lines[i]);
        if (c.empty() || c == "wait" || c == "waitfor") continue;
        if (auto a = aheadOf(st, i)) st.pace.soon(*a);
        return;
    }
}

// Starts the command of one line: returns the steps it plays, or nothing when it is done at once.
Steps start(State& st, const std::string& raw) {
    ScriptLine l;
    try {
        l = readLine(raw);
    } catch (const script::Mistake& m) {  // not to be met: the line read the same before the script ran
        throw Failure{2, m.what};
    }
    if (!l.command) {
        if (raw.find('#') != std::string::npos) gesture::note(raw.substr(raw.find('#')));
        return {};
    }
    if (!l.command->quiet) {  // the line as it reads, without its comment
        std::string said = script::withoutComment(raw);
        while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
        gesture::note("# " + said);
    }
    return l.command->start(st, l.read);
}

}  // namespace

std::vector<script::Form> scriptCommands() {
    std::vector<script::Form> out;
    for (const Command& c : commands()) out.push_back(c.form);
    return out;
}

ScriptRun::ScriptRun(const std::string& text, const std::string& name, const std::string& shotsDir)
    : s_(std::make_unique<State>()) {
    s_->name = name;
    s_->shotsDir = shotsDir;
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is not part of the first line.
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::istringstream in(bom ? text.substr(3) : text);
    for (std::string line; std::getline(in, line);) s_->lines.push_back(line);
    try {
        readScript(*s_);
    } catch (const std::pair<size_t, std::string>& bad) {
        s_->result = {2, name + ":" + std::to_string(bad.first + 1) + ": " + bad.second};
        s_->done = true;
    }
}

// Defined here because destroying the unique_ptr needs the complete State, and that is laid out in
// this source.
ScriptRun::~ScriptRun() = default;

bool ScriptRun::step() {
    State& st = *s_;
    // While the game waits for a screen's files, a script waits with it, as a player waits for the
    // screen to show before touching it (its clock, gestureClock, does not count the wait).
    if (!st.done && eng::engine().holdsScript()) return true;
    try {
        for (;;) {
            if (st.done) return false;
            if (st.running) {
                Tick t = st.running();
                if (t == Tick::Again) {
                    if (st.pace.soon) tellWhatComes(st);
                    return true;
                }
                st.running = nullptr;
                if (t == Tick::Last) {
                    ++st.pc;
                    return true;
                }
                ++st.pc;
                continue;
            }
            if (eng::engine().quitRequested() || st.pc >= st.lines.size()) {
                st.done = true;
                return false;
            }
            st.waitEnd = -1;
            if (st.pace.hold) {
                auto ahead = aheadOf(st, st.pc);
                if (ahead && st.pace.hold(*ahead)) return true;  // a frame passes, and it is asked again
            }
            Steps steps = start(st, st.lines[st.pc]);
            if (st.done) return false;
            // A block that moved on has set pc to the line before the one that comes next.
            if (!steps) {
                ++st.pc;
                continue;
            }
            st.running = std::move(steps);
        }
    } catch (const Failure& f) {
        st.result = {f.status, st.name + ":" + std::to_string(st.pc + 1) + ": " + f.what};
        st.running = nullptr;
        st.done = true;
        return false;
    }
}

bool ScriptRun::finished() const { return s_->done; }
const ScriptResult& ScriptRun::result() const { return s_->result; }
int ScriptRun::shakes() const { return s_->shakes; }
int ScriptRun::line() const { return static_cast<int>(s_->pc); }
void ScriptRun::setPace(Pace pace) { s_->pace = std::move(pace); }
double ScriptRun::waitLeftMs() const {
    if (!s_->running || s_->waitEnd < 0) return 0;
    return std::max(0.0, s_->waitEnd - gestureClock());
}

ScriptResult runScriptText(const std::string& text, const std::string& name, const std::string& shotsDir) {
    // A script with unpaired blocks is already finished here: the loop below runs no frame and its
    // error is returned.
    ScriptRun run(text, name, shotsDir);
    while (run.step()) runFrames(1);
    return run.result();
}

ScriptResult runScript(const std::string& path, const std::string& shotsDir) {
    std::ifstream f(path);
    if (!f) return {2, path + ":0: cannot read the script"};
    std::stringstream ss;
    ss << f.rdbuf();
    return runScriptText(ss.str(), path, shotsDir);
}

}  // namespace bw
