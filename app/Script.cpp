#include "app/Script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "app/Driver.h"
#include "app/Gestures.h"
#include "app/Selector.h"
#include "engine/Api.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Globals.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "store/Settings.h"

namespace bw {

namespace {

struct Failure {
    int status;
    std::string what;
};

// Every number a script gives has a bound: past it the line is a script error, never a cast that
// overflows (a wait of 1e12 ms is a typo, not thirty years of frames).
constexpr double kMaxTimeMs = 3600000;   // one hour of game time in one command
constexpr double kMaxCoordinate = 100000;  // content units, far beyond any screen's margins
constexpr double kMaxGravity = 100;      // g; real sensors report a few
constexpr double kMaxWhole = 1000000000;

double number(const std::string& s, const char* what, double lo, double hi) {
    double v = 0;
    try {
        size_t used = 0;
        v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v)) throw std::invalid_argument(s);
    } catch (const std::out_of_range&) {
        throw Failure{2, std::string(what) + " '" + s + "' is out of range"};
    } catch (...) {
        throw Failure{2, std::string("bad ") + what + " '" + s + "'"};
    }
    if (v < lo || v > hi) {
        std::ostringstream range;
        range << std::setprecision(12) << lo << " to " << hi;
        throw Failure{2, std::string(what) + " '" + s + "' is out of range (" + range.str() + ")"};
    }
    return v;
}

double timeMs(const std::string& s) { return number(s, "time", 0, kMaxTimeMs); }
double coordinate(const std::string& s, const char* what) { return number(s, what, -kMaxCoordinate, kMaxCoordinate); }

int whole(const std::string& s, const char* what) {
    double v = number(s, what, -kMaxWhole, kMaxWhole);
    if (v != std::floor(v)) throw Failure{2, std::string(what) + " '" + s + "' is not a whole number"};
    return static_cast<int>(v);
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// The rest of the line after the first `skip` words.
std::string rest(const std::string& line, int skip) {
    size_t i = 0;
    for (int k = 0; k < skip; ++k) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::string r = line.substr(i);
    while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
    return r;
}

void need(const std::vector<std::string>& w, size_t n, const char* usage) {
    if (w.size() != n) throw Failure{2, std::string("usage: ") + usage};
}

std::string shown(const std::optional<StoredValue>& v) {
    if (!v) return "-";
    if (auto* d = std::get_if<double>(&*v)) {
        std::ostringstream o;
        o << *d;
        return o.str();
    }
    return std::get<std::string>(*v);
}

void expect(const std::vector<std::string>& w, const std::string& line) {
    Driver d;
    if (w.size() < 2) throw Failure{2, "usage: expect WHAT VALUE"};
    std::string what = w[1];
    if (what == "setting" && w.size() >= 3) what += " " + w[2];
    auto mismatch = [&](const std::string& want, const std::string& found) {
        throw Failure{1, "expected " + what + " " + want + ", found " + found};
    };
    if (what == "scene") {
        need(w, 3, "expect scene NAME");
        if (d.scene() != w[2]) mismatch(w[2], d.scene().empty() ? "none" : d.scene());
    } else if (what == "question" || what == "lives" || what == "time") {
        need(w, 3, "expect question|lives|time N");
        int want = whole(w[2], "number");
        int found = what == "question" ? questionmanager.getCurrentQuestionNumber()
                    : what == "lives"  ? gametracker.getLives()
                                       : gametracker.getTime();
        if (want != found) mismatch(w[2], std::to_string(found));
    } else if (what == "overlay") {
        need(w, 3, "expect overlay continue|none");
        if (w[2] != "continue" && w[2] != "none") throw Failure{2, "overlay is 'continue' or 'none'"};
        if (d.overlay() != w[2]) mismatch(w[2], d.overlay());
    } else if (what == "alert") {
        std::string title = rest(line, 2);
        const auto* a = eng::engine().alerts.current();
        if (!a) mismatch("\"" + title + "\"", "no alert");
        if (a->title != title) mismatch("\"" + title + "\"", "\"" + a->title + "\"");
    } else if (w[1] == "setting") {
        if (w.size() < 4) throw Failure{2, "usage: expect setting KEY VALUE"};
        std::string want = rest(line, 3);
        auto v = settings.loadVar(w[2]);
        if (want == "-") {
            if (v) mismatch("absent", shown(v));
            return;
        }
        if (!v) mismatch(want, "absent");
        if (auto* num = std::get_if<double>(&*v)) {
            double wn;
            try {
                wn = number(want, "number", -1e300, 1e300);
            } catch (const Failure&) {
                mismatch(want, shown(v));
                return;
            }
            if (std::fabs(wn - *num) > 1e-9) mismatch(want, shown(v));
        } else if (std::get<std::string>(*v) != want) {
            mismatch(want, shown(v));
        }
    } else {
        throw Failure{2, "unknown expectation '" + what + "'"};
    }
}

eng::Pose poseNamed(const std::string& n) {
    if (n == "normal") return eng::Pose::Normal;
    if (n == "upside-down") return eng::Pose::UpsideDown;
    if (n == "face-down") return eng::Pose::FaceDown;
    throw Failure{2, "unknown pose '" + n + "' (normal, upside-down or face-down)"};
}

// Which coordinates tap, down, move, up and drag take: the screen as the player sees it (the
// default), or the scene's own content units, which follow the scene when the stage is mirrored.
enum class Coords { Screen, Scene };

struct Block {
    size_t open = 0;       // the line index of `repeat` or `loop`
    int left = 0;          // passes left of a repeat
    bool loop = false;
    double deadline = 0;   // when a loop gives up, on the game clock
    std::string scene;     // the scene a loop works on; the loop ends when it is left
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
};

namespace {

long frameNow() { return eng::engine().frames(); }
// When `ms`, as whole frames, will have passed (headless exactly that many frames on).
double deadlineAfter(double ms) { return gestureClock() + framesFor(ms) * 1000.0 / 60 - 1e-6; }

// A position: a coordinate, or a visible edge (left, right, top, bottom) with an optional +N or -N.
double position(const std::string& s, const char* what) {
    static const std::pair<const char*, const double*> edges[] = {
        {"left", &minVisibleX}, {"right", &maxVisibleX}, {"top", &minVisibleY}, {"bottom", &maxVisibleY}};
    for (const auto& [edge, value] : edges) {
        std::string e = edge;
        if (s.rfind(e, 0) != 0) continue;
        if (s.size() == e.size()) return *value;
        char sign = s[e.size()];
        if (sign != '+' && sign != '-') break;
        double d = coordinate(s.substr(e.size() + 1), what);
        return *value + (sign == '+' ? d : -d);
    }
    return coordinate(s, what);
}

// A point of the script's coordinates, as the screen shows it.
eng::Point onScreen(const ScriptRun::State& st, double x, double y) {
    if (st.coords == Coords::Screen || !eng::engine().stage) return {x, y};
    return eng::engine().stage->localTransform().apply(x, y);
}

// A distance of the script's coordinates, as the screen shows it (mirrored x in scene coordinates).
eng::Point shiftOnScreen(const ScriptRun::State& st, double dx, double dy) {
    eng::Point a = onScreen(st, 0, 0), b = onScreen(st, dx, dy);
    return {b.x - a.x, b.y - a.y};
}

std::vector<std::string> quotedWords(const std::string& line) {
    try {
        return scriptWords(line);
    } catch (const std::invalid_argument& e) {
        throw Failure{2, e.what()};
    }
}

// A thing on the screen: NAME [N] [filters] (see app/Selector.h); N only where `withIndex`.
Selector thing(const std::vector<std::string>& w, size_t& i, int* index) {
    try {
        if (i >= w.size() || !looksLikeSelector(w[i]))
            throw std::invalid_argument("a picture file, a \"text\" or a #name is missing");
        std::vector<std::string> name{w[i]};
        size_t j = 0;
        Selector s = readSelector(name, j);
        ++i;
        if (index && i < w.size() && !w[i].empty() &&
            (std::isdigit(static_cast<unsigned char>(w[i][0])) || w[i][0] == '-')) {
            *index = whole(w[i], "index");
            ++i;
        }
        readFilters(s, w, i);
        return s;
    } catch (const std::invalid_argument& e) {
        throw Failure{2, e.what()};
    }
}

std::weak_ptr<const eng::DisplayObject> weakOf(const SeenObject& o) { return o.object->weak_from_this(); }

bool sceneLeft(const std::string& scene) { return switcher.inProgress() || switcher.currentName() != scene; }

// How many passes a `repeat` makes: a number, `goldstamps` (the gold stamps counted so far), or
// `letters C THING` (how often the letter C occurs in the text of THING).
int passes(const std::vector<std::string>& w) {
    if (w.size() < 2) throw Failure{2, "usage: repeat N | repeat goldstamps | repeat letters C THING"};
    if (w[1] == "goldstamps") {
        need(w, 2, "repeat goldstamps");
        return gametracker.goldStamps();
    }
    if (w[1] == "letters") {
        if (w.size() < 4 || w[2].size() != 1) throw Failure{2, "usage: repeat letters C THING"};
        size_t i = 3;
        Selector s = thing(w, i, nullptr);
        if (i != w.size()) throw Failure{2, "usage: repeat letters C THING"};
        auto t = findOne(s);
        if (!t || !t->isText) throw Failure{1, "expected a visible text " + s.describe() + " to count in, found none"};
        return static_cast<int>(std::count(t->text.begin(), t->text.end(), w[2][0]));
    }
    need(w, 2, "repeat N");
    int n = whole(w[1], "count");
    if (n < 0 || n > 10000) throw Failure{2, "repeat needs a whole count from 0 to 10000"};
    return n;
}

// The line without its comment. `#` starts a comment, except inside a quoted text and where it opens
// a #name (a `#` right before a letter, after the command word).
std::string withoutComment(const std::string& raw) {
    bool quoted = false;
    size_t first = raw.find_first_not_of(" \t");
    for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] == '"') quoted = !quoted;
        if (raw[k] != '#' || quoted) continue;
        bool opensName = k > first && std::isspace(static_cast<unsigned char>(raw[k - 1])) && k + 1 < raw.size() &&
                         std::isalpha(static_cast<unsigned char>(raw[k + 1]));
        if (!opensName) return raw.substr(0, k);
    }
    return raw;
}

// Starts the command of one line: returns the steps it plays, or nothing when it is done at once.
Steps start(ScriptRun::State& st, const std::string& raw) {
    std::string line = withoutComment(raw);
    auto w = words(line);
    if (w.empty()) {
        if (raw.find('#') != std::string::npos) gesture::note(raw.substr(raw.find('#')));
        return {};
    }
    if (w[0] != "wait" && w[0] != "coords") {  // those the trace repeats as they are, or not at all
        std::string said = line;
        while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
        gesture::note("# " + said);
    }
    auto& e = eng::engine();
    const std::string& c = w[0];
    if (c == "wait") {
        need(w, 2, "wait MS");
        double ms = timeMs(w[1]);
        st.waitEnd = gestureClock() + framesFor(ms) * 1000.0 / 60;
        return gesture::wait(ms);
    }
    if (c == "tap" || c == "down" || c == "move" || c == "up") {
        need(w, 3, "tap|down|move|up X Y");
        auto p = onScreen(st, position(w[1], "x"), position(w[2], "y"));
        if (c == "tap") return gesture::tap(p.x, p.y);
        if (c == "down") return gesture::down(p.x, p.y);
        if (c == "move") return gesture::move(p.x, p.y);
        return gesture::up(p.x, p.y);
    }
    if (c == "drag") {
        auto q = quotedWords(line);
        if (q.size() > 1 && looksLikeSelector(q[1])) {  // drag THING DX DY MS: the thing, moved by DX DY
            size_t i = 1;
            Selector s = thing(q, i, nullptr);
            if (q.size() - i != 3) throw Failure{2, "usage: drag THING DX DY MS"};
            auto shift = shiftOnScreen(st, coordinate(q[i], "x"), coordinate(q[i + 1], "y"));
            double ms = timeMs(q[i + 2]);
            auto o = findOne(s);
            if (!o) throw Failure{1, "expected a visible " + s.describe() + " to drag, found none"};
            return gesture::drag(o->x, o->y, o->x + shift.x, o->y + shift.y, ms);
        }
        need(w, 6, "drag X1 Y1 X2 Y2 MS | drag THING DX DY MS");
        auto a = onScreen(st, position(w[1], "x"), position(w[2], "y"));
        auto b = onScreen(st, position(w[3], "x"), position(w[4], "y"));
        return gesture::drag(a.x, a.y, b.x, b.y, timeMs(w[5]));
    }
    if (c == "tapon" || c == "tapany") {
        auto q = quotedWords(line);
        size_t i = 1;
        int n = 1;
        if (q.size() < 2) throw Failure{2, "usage: tapon THING [N] | tapany THING"};
        Selector s = thing(q, i, &n);
        if (i != q.size()) throw Failure{2, "usage: tapon THING [N] [filters] | tapany THING [filters]; '" + q[i] + "' is none"};
        auto o = findOne(s, n);
        if (!o) {
            if (c == "tapany") return {};
            throw Failure{1, "expected a visible " + s.describe() + (n != 1 ? " number " + std::to_string(n) : "") +
                                 " on screen, found none"};
        }
        return gesture::tap(o->x, o->y);
    }
    if (c == "rub") {
        auto q = quotedWords(line);
        size_t i = 1;
        if (q.size() < 3) throw Failure{2, "usage: rub THING MS [STROKE]"};
        Selector s = thing(q, i, nullptr);
        if (q.size() - i != 1 && q.size() - i != 2) throw Failure{2, "usage: rub THING MS [STROKE]"};
        double ms = timeMs(q[i]);
        double stroke = q.size() - i == 2 ? number(q[i + 1], "stroke", 0, 1000) : 1;
        auto o = findOne(s);
        if (!o) throw Failure{1, "expected a visible " + s.describe() + " to rub, found none"};
        return gesture::rub(weakOf(*o), ms, stroke);
    }
    if (c == "waitfor") {
        auto q = quotedWords(line);
        if (q.size() < 3) throw Failure{2, "usage: waitfor THING [N] MS"};
        double ms = timeMs(q.back());
        q.pop_back();
        size_t i = 1;
        int n = 1;
        Selector s = thing(q, i, &n);
        if (i != q.size()) throw Failure{2, "usage: waitfor THING [N] [filters] MS; '" + q[i] + "' is none"};
        double deadline = deadlineAfter(ms);
        std::string what = s.describe() + (n != 1 ? " number " + std::to_string(n) : "");
        return [s, n, deadline, what, ms]() -> Tick {
            if (findOne(s, n)) return Tick::Done;
            if (gestureClock() >= deadline)
                throw Failure{1, "expected " + what + " within " + std::to_string(static_cast<long>(ms)) + " ms, found none"};
            return Tick::Again;
        };
    }
    if (c == "avoid") {
        auto q = quotedWords(line);
        size_t i = 1;
        if (q.size() < 4) throw Failure{2, "usage: avoid THING DISTANCE MS"};
        Selector s = thing(q, i, nullptr);
        if (q.size() - i != 2) throw Failure{2, "usage: avoid THING DISTANCE MS"};
        double distance = number(q[i], "distance", 0, 10000), ms = timeMs(q[i + 1]);
        auto o = findOne(s);
        if (!o) throw Failure{1, "expected a visible " + s.describe() + " to keep away from, found none"};
        std::string scene = switcher.currentName();
        return gesture::avoid(weakOf(*o), distance, ms, [scene] { return sceneLeft(scene); });
    }
    if (c == "solve") {  // the question on screen, played by its own solution, until it moves on
        if (w.size() > 2) throw Failure{2, "usage: solve [MS]"};
        double ms = w.size() == 2 ? timeMs(w[1]) : 12000;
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
    if (c == "coords") {
        need(w, 2, "coords screen|scene");
        if (w[1] != "screen" && w[1] != "scene") throw Failure{2, "coords are 'screen' or 'scene'"};
        st.coords = w[1] == "scene" ? Coords::Scene : Coords::Screen;
        return {};
    }
    if (c == "repeat" || c == "loop") {
        auto q = c == "repeat" ? quotedWords(line) : w;
        Block b;
        b.open = st.pc;
        b.passStart = frameNow();
        if (c == "repeat") {
            b.left = passes(q);
        } else {
            need(w, 2, "loop MS");
            double ms = timeMs(w[1]);
            b.loop = true;
            b.deadline = deadlineAfter(ms);
            b.scene = switcher.currentName();
        }
        if (!b.loop && b.left <= 0) {
            st.pc = st.partner[st.pc];  // straight past the end
            return {};
        }
        st.blocks.push_back(b);
        return {};
    }
    if (c == "end") {
        need(w, 1, "end");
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
    if (c == "shake") {
        need(w, 1, "shake");
        ++st.shakes;
        return gesture::shake();
    }
    if (c == "pose") {
        need(w, 2, "pose normal|upside-down|face-down");
        return gesture::pose(poseNamed(w[1]));
    }
    if (c == "gravity") {
        need(w, 4, "gravity GX GY GZ");
        auto g = [&](const std::string& v) { return number(v, "gravity", -kMaxGravity, kMaxGravity); };
        return gesture::pose(eng::Pose::Custom, g(w[1]), g(w[2]), g(w[3]));
    }
    if (c == "type") return gesture::type(rest(raw, 1));
    if (c == "key") {
        need(w, 2, "key NAME");
        return gesture::key(w[1]);
    }
    if (c == "alert") {
        need(w, 2, "alert N");
        int n = whole(w[1], "button");
        if (!e.alerts.open()) throw Failure{1, "expected an open alert, found none"};
        if (!e.answerAlert(n)) throw Failure{2, "the alert has no button " + w[1]};
        return gesture::wait(1000.0 / 60);
    }
    if (c == "suspend" || c == "resume") {
        need(w, 1, "suspend|resume");
        e.system.emit(c == "suspend" ? eng::SystemEvent::Suspend : eng::SystemEvent::Resume);
        return gesture::wait(1000.0 / 60);
    }
    if (c == "shot") {
        need(w, 2, "shot NAME");
        std::string path = (st.shotsDir.empty() ? "." : st.shotsDir) + "/" + w[1] + ".png";
        if (!e.capture(path)) throw Failure{2, "cannot write " + path};
        return {};
    }
    if (c == "expect") {
        expect(w, line);
        return {};
    }
    if (c == "quit") {
        st.done = true;
        return {};
    }
    throw Failure{2, "unknown command '" + c + "'"};
}

// Pairs each repeat and loop with its end; an error names the line that has no partner.
void pairBlocks(ScriptRun::State& st) {
    st.partner.assign(st.lines.size(), 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < st.lines.size(); ++i) {
        auto w = words(withoutComment(st.lines[i]));
        if (w.empty()) continue;
        if (w[0] == "repeat" || w[0] == "loop") open.push_back(i);
        if (w[0] == "end") {
            if (open.empty()) throw std::pair<size_t, std::string>(i, "'end' without a repeat or loop");
            st.partner[i] = open.back();
            st.partner[open.back()] = i;
            open.pop_back();
        }
    }
    if (!open.empty()) throw std::pair<size_t, std::string>(open.back(), "'" + words(st.lines[open.back()])[0] + "' without its 'end'");
}

}  // namespace

ScriptRun::ScriptRun(const std::string& text, const std::string& name, const std::string& shotsDir)
    : s_(std::make_unique<State>()) {
    s_->name = name;
    s_->shotsDir = shotsDir;
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is not part of the first line.
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::istringstream in(bom ? text.substr(3) : text);
    for (std::string line; std::getline(in, line);) s_->lines.push_back(line);
    try {
        pairBlocks(*s_);
    } catch (const std::pair<size_t, std::string>& bad) {
        s_->result = {2, name + ":" + std::to_string(bad.first + 1) + ": " + bad.second};
        s_->done = true;
    }
}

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
                if (t == Tick::Again) return true;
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
double ScriptRun::waitLeftMs() const {
    if (!s_->running || s_->waitEnd < 0) return 0;
    return std::max(0.0, s_->waitEnd - gestureClock());
}

ScriptResult runScriptText(const std::string& text, const std::string& name, const std::string& shotsDir) {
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
