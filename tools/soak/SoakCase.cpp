#include "SoakCase.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "QueryRows.h"
#include "RunProcess.h"
#include "RandomEvents.h"
#include "Rng.h"
#include "app/App.h"
#include "app/Driver.h"
#include "app/Replays.h"
#include "app/Script.h"
#include "engine/Engine.h"
#include "engine/platform/Errors.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"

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

// A file that cannot be opened gives an empty list, not an error.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

// Both recordings are read on the first call and kept until the program ends, so the returned
// reference stays valid.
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
    return bw::layout().minVisibleX == 0 && bw::layout().minVisibleY == 0 && bw::layout().maxVisibleX == bw::WIDTH &&
           bw::layout().maxVisibleY == bw::HEIGHT;
}

// On a screen of another shape the layout moves with the screen's edges: a recorded tap whose note
// names the picture or text it touched goes to that object's centre (the one nearest the recorded
// point), as the recording's player would have touched it.
std::string retarget(const std::string& line) {
    // Lines that are not a tap with two numbers and a note come back unchanged. The width of 7 in
    // the format leaves room for the terminating zero in cmd.
    double x, y;
    char cmd[8] = {};
    if (std::sscanf(line.c_str(), "%7s %lf %lf", cmd, &x, &y) != 3 || std::string(cmd) != "tap") return line;
    auto hash = line.find('#');
    if (hash == std::string::npos) return line;
    std::string label = line.substr(hash + 1);
    while (!label.empty() && label.front() == ' ') label.erase(0, 1);
    std::vector<bw::SeenObject> found;
    bw::Driver d;
    // The length test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
        found = d.findText(label.substr(1, label.size() - 2));
    else if (label.size() > 4 && label.compare(label.size() - 4, 4, ".png") == 0)
        found = d.findImage(label);
    if (found.empty()) return line;
    const bw::SeenObject* best = &found[0];
    for (const auto& o : found)
        if (std::hypot(o.x - x, o.y - y) < std::hypot(best->x - x, best->y - y)) best = &o;
    // The note is kept, so the written script still says what was touched. A tap at 100 200 noted
    // "Go", with that text now centred on 90 210, becomes a tap at 90 210 with the same note.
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
        // After a failed write the descriptor is dropped and later lines are skipped without a
        // message; the case itself goes on.
        if (fd_ >= 0 && ::write(fd_, l.data(), l.size()) < 0) fd_ = -1;
    }

private:
    int fd_;
};

// The twin: the game binary on the case's documents folder, playing a recorded whole run without its
// closing checks of the store (they describe a store of its own). It dies with the case.
struct Twin {
    pid_t pid = -1;
    std::string log;
};

Twin startTwin(const CasePlan& plan, const std::string& binary, const std::string& dir, const std::string& dataDir) {
    Twin twin;
    const std::string script = dir + "/twin.txt";
    twin.log = dir + "/twin.log";
    {
        std::ofstream out(script);
        for (const auto& l : recording(plan.twinMirror))
            if (l.rfind("expect setting", 0) != 0) out << l << "\n";
    }
    std::filesystem::create_directories(dir + "/twin-tmp");
    const std::string seed = std::to_string(kRecordedSeed), tmp = dir + "/twin-tmp";
    twin.pid = fork();
    if (twin.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fd = ::open(twin.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl(binary.c_str(), binary.c_str(), "--script", script.c_str(), "--seed", seed.c_str(), "--data-dir",
              dataDir.c_str(), "--temp-dir", tmp.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return twin;
}

// Waits for the twin and says what the two games lost between them ("" when nothing): each launch
// counted once, the twin's medal, best time and game network reports kept, no launch in memory.
std::string twinLosses(const CasePlan& plan, const Twin& twin, const std::string& dataDir) {
    const bwtest::ProcessEnd end = bwtest::waitForProcess(twin.pid);
    if (end.status < 0 && !end.signal) return "the second game did not start; ";
    std::string lost;
    std::ifstream in(twin.log);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    if (!end.exited(0)) lost += "the second game ended with " + end.how() + "; ";
    if (log.find("in memory") != std::string::npos) lost += "the second game played on a copy in memory; ";
    auto store = bwtest::queryRows(dataDir + "/settings.db", "SELECT name, value_number FROM tb_settings WHERE type = 'N'");
    if (store["APPLAUNCHCOUNT"] != 2) lost += "the launch count is " + std::to_string(store["APPLAUNCHCOUNT"]) + ", not 2; ";
    if (store[plan.twinMirror ? "RANKM" : "RANKS"] != 1) lost += "the second game's medal is missing; ";
    if (store["BESTTIME"] <= 0 || (plan.twinMirror && store["BESTTIMEMIRROR"] <= 0)) lost += "its best time is missing; ";
    const std::string prefix = bw::build::gameNetworkIdPrefix();
    auto achieved = bwtest::queryRows(dataDir + "/gamenetwork.db", "SELECT id, percent FROM achievements");
    if (achieved[prefix + (plan.twinMirror ? ".rankm" : ".ranks")] != 100) lost += "its rank achievement is missing; ";
    auto scores = bwtest::queryRows(dataDir + "/gamenetwork.db", "SELECT board, value FROM scores");
    if (plan.twinMirror && scores[prefix + ".besttime50mirror"] <= 0) lost += "its mirror score is missing; ";
    if (scores[prefix + ".besttime50"] <= 0) lost += "the best time score is missing; ";
    if (!lost.empty()) lost += "its log:\n" + log;
    return lost;
}

}  // namespace

std::string CasePlan::describe() const {
    std::string what = start == "sounds" ? "from the sounds screen"
                       : start == "run"  ? std::string("from the start of a ") + (mirror ? "mirror" : "normal") + " run"
                                         : "from line " + std::to_string(cutLines) + " of " +
                                              (mirror ? "whole_run_mirror.txt" : "whole_run_normal.txt");
    return std::to_string(events) + " random events " + what + ", screen " + std::to_string(screenW) + "x" +
           std::to_string(screenH) + ", " + platform +
           (twin ? std::string(", beside a second game playing the recorded ") + (twinMirror ? "mirror" : "normal") +
                       " run on the same documents folder"
                 : "");
}

// These flags carry the same seed, screen and platform that runCase() sets directly. They go into
// the replay line of the script, so both must change together.
std::string CasePlan::options() const {
    return "--seed " + std::to_string(gameSeed) + " --screen " + std::to_string(screenW) + "x" +
           std::to_string(screenH) + " --platform " + platform;
}

CasePlan planCase(std::uint64_t seed, int events, int twinEvery) {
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
    // Drawn from a source of its own, so a seed's case is otherwise the one it always was.
    Rng twinRng(seed ^ 0x5eed7a1e5eed7a1eull);
    p.twin = twinEvery > 0 && twinRng.below(twinEvery) == 0;
    p.twinMirror = twinRng.chance(0.5);
    return p;
}

// The case's own replay: it reads back; cut, with bytes changed or with random bytes in it, it is
// refused with a message and never read past its bounds (the gate runs this under the sanitizers);
// and played back by the game binary (a case without a twin, whose store is its own) it ends in the
// state the case ended in. "" when all holds, otherwise what did not.
std::string checkReplay(const CasePlan& plan, const std::string& bytes, const std::string& endState, const std::string& dir,
                        const std::string& binary) {
    std::string error;
    eng::Replay replay;
    if (!replay.read(bytes, error)) {
        std::ofstream(dir + "/case.bwreplay", std::ios::binary) << bytes;
        return "its replay does not read back: " + error + " (" + dir + "/case.bwreplay)";
    }
    Rng rng(plan.seed ^ 0x5eedu);
    for (int i = 0; i < 64; ++i) {
        std::string damaged = bytes;
        switch (i % 3) {
            case 0: damaged.resize(static_cast<std::size_t>(rng.below(static_cast<int>(bytes.size())))); break;
            case 1: damaged[static_cast<std::size_t>(rng.below(static_cast<int>(bytes.size())))] ^= static_cast<char>(1 + rng.below(255)); break;
            default:
                for (int k = 0, n = rng.between(1, 32); k < n; ++k)
                    damaged[static_cast<std::size_t>(rng.below(static_cast<int>(bytes.size())))] = static_cast<char>(rng.bits());
        }
        if (damaged == bytes) continue;
        eng::Replay r;
        error.clear();
        if (r.read(damaged, error)) return "a damaged copy of its replay was read (" + std::to_string(i) + ")";
        if (error.empty()) return "a damaged copy of its replay was refused without a message";
    }
    if (plan.twin) return "";  // the twin wrote to the store too: its end is not the replay's alone
    const std::string file = dir + "/case.bwreplay";
    std::ofstream(file, std::ios::binary) << bytes;
    auto end = bwtest::runProcess({binary, "--replay", file, "--headless", "--temp-dir", dir + "/tmp", "--state", dir + "/replayed.json"},
                                  dir + "/replay.log", dir + "/replay.log");
    if (!end.exited(0)) return "its replay did not play: " + end.how() + " (" + dir + "/replay.log)";
    std::ifstream in(dir + "/replayed.json");
    std::stringstream replayed;
    replayed << in.rdbuf();
    const std::regex memory(".*peakMemoryMB.*\n");
    if (std::regex_replace(replayed.str(), memory, "") != std::regex_replace(endState, memory, ""))
        return "its replay ended elsewhere than the case (" + dir + "/replayed.json)";
    return "";
}

// One case in this process, as the game binary runs a script: the game started as for --script, the
// case's commands run one a frame (the recording's part, then the random events), the twin waited for,
// the state and the figures written. It is one function of more than 80 lines because its steps share
// the game, the driver, the script and the files from the first line to the last; apart, each step
// would take all of them.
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
    Twin twin;
    if (plan.twin) {
        twin = startTwin(plan, binary, files.dir, files.dir + "/data");
        script.write("# Beside it, on the same documents folder: " + binary + " --script " + files.dir + "/twin.txt --seed " +
                     std::to_string(kRecordedSeed) + " --data-dir SAME");
    }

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
    bw::recordSession(engine, app);  // as every session is recorded; its replay is checked at the end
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
        int errorsBefore = eng::caughtErrors(), checksBefore = eng::failedChecks();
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
        } else if (eng::failedChecks() != checksBefore) {
            std::fprintf(stderr, "soak: line %d `%s`: a check did not hold (logged above)\n", line, command.c_str());
            status = kCheckFailed;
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
            if (plan.twin && l.compare(first, 15, "expect setting ") == 0) {
                // The recording's checks of the store describe a store of its own; the twin writes here too.
                script.write("# (the store is shared with the twin) " + l);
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
    const std::string endState = d.stateJson();
    if (!files.state.empty()) std::ofstream(files.state) << endState;
    const std::string replay = bw::sessionReplay(engine);
    // The end of the script: the application exits, as the game binary does.
    bw::stopApp();
    engine.shutdown();
    if (status == kCaseOk) {
        const std::string wrong = checkReplay(plan, replay, endState, files.dir, binary);
        if (!wrong.empty()) {
            std::fprintf(stderr, "soak: %s\n", wrong.c_str());
            status = kReplayFailed;
        }
    }
    if (plan.twin) {
        const std::string lost = twinLosses(plan, twin, files.dir + "/data");
        if (!lost.empty()) {
            std::fprintf(stderr, "soak: the two games on one store: %s\n", lost.c_str());
            if (status == kCaseOk) status = kTwinLostSomething;
        }
    }

    std::ofstream stats(files.stats);
    stats << "events " << events << "\nwaits " << waits << "\nframes " << engine.frames() << "\n";
    for (const auto& s : visited)
        if (!s.empty()) stats << "scene " << s << "\n";
    return status;
}

}  // namespace soak
