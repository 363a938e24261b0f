#include "SoakCase.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "RandomEvents.h"
#include "Rng.h"
#include "app/App.h"
#include "app/Driver.h"
#include "app/Script.h"
#include "engine/Engine.h"
#include "engine/platform/Errors.h"
#include "shell/Globals.h"

namespace soak {

namespace {

struct Shape {
    int w, h;
};
// 3:2 (where the recorded runs replay as recorded) at every pixel size, then the other shapes phones
// and tablets have.
const Shape kThreeTwo[] = {{480, 320}, {960, 640}, {1440, 960}, {1920, 1280}, {2880, 1920}};
const Shape kOther[] = {{1280, 720}, {1920, 1080}, {640, 360}, {1024, 768}, {2048, 1536},
                        {2436, 1125}, {2532, 1170}, {2560, 1600}, {800, 480}};
const char* kPlatforms[] = {"desktop", "ios", "android"};
// The seed the recorded runs were made with: their random questions come out as recorded with it.
constexpr std::uint64_t kRecordedSeed = 4242;

std::string recordingPath(bool mirror) {
    return std::string(BW_SCRIPTS_DIR) + (mirror ? "/whole_run_mirror.txt" : "/whole_run_normal.txt");
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

const std::vector<std::string>& recording(bool mirror) {
    static const std::vector<std::string> normal = readLines(recordingPath(false));
    static const std::vector<std::string> mirrored = readLines(recordingPath(true));
    return mirror ? mirrored : normal;
}

// The line of the recording where the first question begins (the run has started).
int firstQuestionLine(bool mirror) {
    const auto& lines = recording(mirror);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("# Question 1", 0) == 0) return static_cast<int>(i);
    return 0;
}

bool contentFillsScreen() {
    return bw::minVisibleX == 0 && bw::minVisibleY == 0 && bw::maxVisibleX == bw::WIDTH &&
           bw::maxVisibleY == bw::HEIGHT;
}

// On a screen of another shape the layout moves with the screen's edges: a recorded tap whose note
// names the picture or text it touched goes to that object's centre (the one nearest the recorded
// point), as the recording's player would have touched it.
std::string retarget(const std::string& line) {
    double x, y;
    char cmd[8] = {};
    if (std::sscanf(line.c_str(), "%7s %lf %lf", cmd, &x, &y) != 3 || std::string(cmd) != "tap") return line;
    auto hash = line.find('#');
    if (hash == std::string::npos) return line;
    std::string label = line.substr(hash + 1);
    while (!label.empty() && label.front() == ' ') label.erase(0, 1);
    std::vector<bw::SeenObject> found;
    bw::Driver d;
    if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
        found = d.findText(label.substr(1, label.size() - 2));
    else if (label.size() > 4 && label.compare(label.size() - 4, 4, ".png") == 0)
        found = d.findImage(label);
    if (found.empty()) return line;
    const bw::SeenObject* best = &found[0];
    for (const auto& o : found)
        if (std::hypot(o.x - x, o.y - y) < std::hypot(best->x - x, best->y - y)) best = &o;
    return "tap " + num(best->x) + " " + num(best->y) + "  # " + label;
}

class Script {
public:
    explicit Script(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
    ~Script() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Written straight to the file: a crash in the next command leaves it there.
    void write(const std::string& line) {
        std::string l = line + "\n";
        if (fd_ >= 0 && ::write(fd_, l.data(), l.size()) < 0) fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace

std::string CasePlan::describe() const {
    std::string what = start == "sounds" ? "from the sounds screen"
                       : start == "run"  ? std::string("from the start of a ") + (mirror ? "mirror" : "normal") + " run"
                                         : "from line " + std::to_string(cutLines) + " of " +
                                              (mirror ? "whole_run_mirror.txt" : "whole_run_normal.txt");
    return std::to_string(events) + " random events " + what + ", screen " + std::to_string(screenW) + "x" +
           std::to_string(screenH) + ", " + platform;
}

std::string CasePlan::options() const {
    return "--seed " + std::to_string(gameSeed) + " --screen " + std::to_string(screenW) + "x" +
           std::to_string(screenH) + " --platform " + platform;
}

CasePlan planCase(std::uint64_t seed, int events) {
    Rng rng(seed);
    CasePlan p;
    p.seed = seed;
    p.events = events;
    Shape s = rng.chance(0.6) ? rng.pick(kThreeTwo) : rng.pick(kOther);
    p.screenW = s.w;
    p.screenH = s.h;
    p.platform = rng.pick(kPlatforms);
    p.mirror = rng.chance(0.5);
    int roll = rng.below(100);
    if (roll < 15) {
        p.start = "sounds";
        p.gameSeed = rng.bits() % 1000000;
    } else if (roll < 30) {
        p.start = "run";
        p.gameSeed = rng.bits() % 1000000;
        p.cutLines = firstQuestionLine(p.mirror);
    } else {
        p.start = "cut";
        p.gameSeed = kRecordedSeed;
        p.cutLines = rng.between(firstQuestionLine(p.mirror), static_cast<int>(recording(p.mirror).size()));
    }
    return p;
}

int runCase(const CasePlan& plan, const CaseFiles& files, const std::string& binary) {
    Script script(files.script);
    if (!script.ok()) {
        std::fprintf(stderr, "soak: cannot write %s\n", files.script.c_str());
        return kCaseSetupFailed;
    }
    script.write("# Soak case " + std::to_string(plan.seed) + ": " + plan.describe() + ".");
    script.write("# Replay: " + binary + " " + plan.options() +
                 " --data-dir \"$(mktemp -d)\" --temp-dir \"$(mktemp -d)\" --shots \"$(mktemp -d)\" --script THIS_FILE");
    std::filesystem::create_directories(files.dir + "/data");
    std::filesystem::create_directories(files.dir + "/tmp");
    std::filesystem::create_directories(files.dir + "/shots");

    // As the game binary starts for a script.
    eng::EngineConfig cfg;
    cfg.headless = true;
    cfg.liveServices = false;
    cfg.screenW = plan.screenW;
    cfg.screenH = plan.screenH;
    cfg.platform = plan.platform;  // as the binary's --platform sets it, so that a replay ends alike
    cfg.assetDir = BW_ASSET_DIR;
    cfg.dataDir = files.dir + "/data";
    cfg.tempDir = files.dir + "/tmp";
    eng::Engine engine;
    if (!engine.init(cfg)) return kCaseSetupFailed;
    bw::AppOptions app;
    app.platform = plan.platform;
    app.seed = plan.gameSeed;
    bw::startApp(app);

    const std::string shots = files.dir + "/shots";
    const double slowLimitMs = 20000;
    int line = 2, status = kCaseOk;
    long events = 0, waits = 0;
    std::set<std::string> visited;
    bw::Driver d;
    auto note = [&] {
        visited.insert(d.scene());
        if (d.overlay() != "none") visited.insert(d.overlay() + " overlay");
    };
    // Runs one command as the script runner does; false when the case must stop.
    auto run = [&](const std::string& command) {
        int errorsBefore = eng::caughtErrors();
        script.write(command);
        ++line;
        auto t0 = std::chrono::steady_clock::now();
        auto r = bw::runScriptText(command, "soak", shots);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        note();
        if (r.status != 0) {
            std::fprintf(stderr, "soak: line %d `%s`: %s\n", line, command.c_str(), r.message.c_str());
            status = r.status == 1 ? kExpectationFailed : kScriptRejected;
        } else if (eng::caughtErrors() != errorsBefore) {
            std::fprintf(stderr, "soak: line %d `%s`: an exception escaped a callback (logged above)\n", line,
                         command.c_str());
            status = kCallbackError;
        } else if (ms > slowLimitMs) {
            std::fprintf(stderr, "soak: line %d `%s` took %.0f ms\n", line, command.c_str(), ms);
            status = kCommandTooSlow;
        }
        return status == kCaseOk && !engine.quitRequested();
    };

    note();
    bool going = true;
    if (plan.start != "sounds") {
        const auto& rec = recording(plan.mirror);
        const bool asRecorded = contentFillsScreen();
        for (int i = 0; i < plan.cutLines && going; ++i) {
            std::string l = rec[static_cast<size_t>(i)];
            auto first = l.find_first_not_of(" \t");
            if (first == std::string::npos || l[first] == '#') {
                script.write(l);
                ++line;
                continue;
            }
            if (l.compare(first, 7, "expect ") == 0 && !asRecorded) {
                // Off the recorded shape, the recording plays as far as it holds; then random events.
                auto r = bw::runScriptText(l, "soak", shots);
                if (r.status != 0) {
                    script.write("# The recording stops holding here on this screen: " + r.message.substr(r.message.find(": ") + 2));
                    ++line;
                    break;
                }
                script.write(l);
                ++line;
                continue;
            }
            going = run(asRecorded ? l : retarget(l));
        }
    }
    script.write(kRandomEventsMark);
    ++line;
    RandomEvents random(plan.seed ^ 0x9e3779b97f4a7c15ull);
    for (int i = 0; i < plan.events && going; ++i) {
        std::string command = random.next();
        if (command.rfind("wait", 0) == 0) ++waits;
        ++events;
        going = run(command);
    }
    if (!files.state.empty()) std::ofstream(files.state) << d.stateJson();
    // The end of the script: the application exits, as the game binary does.
    bw::stopApp();
    engine.shutdown();

    std::ofstream stats(files.stats);
    stats << "events " << events << "\nwaits " << waits << "\nframes " << engine.frames() << "\n";
    for (const auto& s : visited)
        if (!s.empty()) stats << "scene " << s << "\n";
    return status;
}

}  // namespace soak
