#include "app/Script.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "app/Driver.h"
#include "app/Globals.h"
#include "app/SceneSwitcher.h"
#include "engine/Api.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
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

bool runLine(const std::string& raw, const std::string& shotsDir) {
    std::string line = raw;
    if (auto h = line.find('#'); h != std::string::npos) line = line.substr(0, h);
    auto w = words(line);
    if (w.empty()) return true;
    Driver d;
    auto& e = eng::engine();
    const std::string& c = w[0];
    if (c == "wait") {
        need(w, 2, "wait MS");
        d.wait(timeMs(w[1]));
    } else if (c == "tap" || c == "down" || c == "move" || c == "up") {
        need(w, 3, "tap|down|move|up X Y");
        double x = coordinate(w[1], "x"), y = coordinate(w[2], "y");
        if (c == "tap") d.tap(x, y);
        if (c == "down") d.down(x, y);
        if (c == "move") d.move(x, y);
        if (c == "up") d.up(x, y);
    } else if (c == "drag") {
        need(w, 6, "drag X1 Y1 X2 Y2 MS");
        d.drag(coordinate(w[1], "x"), coordinate(w[2], "y"), coordinate(w[3], "x"), coordinate(w[4], "y"), timeMs(w[5]));
    } else if (c == "tapon" || c == "tapany") {
        if (w.size() != 2 && !(c == "tapon" && w.size() == 3)) throw Failure{2, "usage: tapon IMAGE [N] | tapany IMAGE"};
        int n = w.size() == 3 ? whole(w[2], "index") : 1;
        if (!d.tapOn(w[1], n) && c == "tapon")
            throw Failure{1, "expected a visible " + w[1] + (n != 1 ? " number " + w[2] : "") + " on screen, found none"};
    } else if (c == "rub") {
        need(w, 3, "rub IMAGE MS");
        if (!d.rub(w[1], timeMs(w[2]))) throw Failure{1, "expected a visible " + w[1] + " to rub, found none"};
    } else if (c == "shake") {
        need(w, 1, "shake");
        d.shake();
    } else if (c == "pose") {
        need(w, 2, "pose normal|upside-down|face-down");
        e.setPose(poseNamed(w[1]));
        d.frames(1);
    } else if (c == "gravity") {
        need(w, 4, "gravity GX GY GZ");
        auto g = [&](const std::string& v) { return number(v, "gravity", -kMaxGravity, kMaxGravity); };
        e.setPose(eng::Pose::Custom, g(w[1]), g(w[2]), g(w[3]));
        d.frames(1);
    } else if (c == "type") {
        std::string text = rest(raw, 1);
        eng::KeyEvent ke;
        ke.text = text;
        e.keys.emit(ke);
        d.frames(1);
    } else if (c == "key") {
        need(w, 2, "key NAME");
        eng::KeyEvent ke;
        ke.name = w[1];
        ke.down = true;
        e.keys.emit(ke);
        ke.down = false;
        e.keys.emit(ke);
        d.frames(1);
    } else if (c == "alert") {
        need(w, 2, "alert N");
        int n = whole(w[1], "button");
        if (!e.alerts.open()) throw Failure{1, "expected an open alert, found none"};
        if (!e.alerts.answer(n)) throw Failure{2, "the alert has no button " + w[1]};
        d.frames(1);
    } else if (c == "suspend" || c == "resume") {
        need(w, 1, "suspend|resume");
        e.system.emit(c == "suspend" ? eng::SystemEvent::Suspend : eng::SystemEvent::Resume);
        d.frames(1);
    } else if (c == "shot") {
        need(w, 2, "shot NAME");
        std::string path = (shotsDir.empty() ? "." : shotsDir) + "/" + w[1] + ".png";
        if (!e.capture(path)) throw Failure{2, "cannot write " + path};
    } else if (c == "expect") {
        expect(w, line);
    } else if (c == "quit") {
        return false;
    } else {
        throw Failure{2, "unknown command '" + c + "'"};
    }
    return true;
}

}  // namespace

ScriptResult runScriptText(const std::string& text, const std::string& name, const std::string& shotsDir) {
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is not part of the first line.
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::istringstream in(bom ? text.substr(3) : text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        try {
            if (!runLine(line, shotsDir)) break;
        } catch (const Failure& f) {
            return {f.status, name + ":" + std::to_string(n) + ": " + f.what};
        }
        if (eng::engine().quitRequested()) break;
    }
    return {0, ""};
}

ScriptResult runScript(const std::string& path, const std::string& shotsDir) {
    std::ifstream f(path);
    if (!f) return {2, path + ":0: cannot read the script"};
    std::stringstream ss;
    ss << f.rdbuf();
    return runScriptText(ss.str(), path, shotsDir);
}

}  // namespace bw
