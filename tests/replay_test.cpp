// Replays (engine/input/Replay.h, app/Replays.h, docs/replays.md): what goes in comes back bit for bit,
// a whole run recorded as it is played plays back to the very same run (questions, lives, clock and
// every split to the millisecond), and a damaged, oversized or other build's replay is refused with
// its message before anything of it is played.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>

#include "Harness.h"
#include "RunProcess.h"
#include "app/App.h"
#include "app/Driver.h"
#include "app/Replays.h"
#include "app/Script.h"
#include "engine/Engine.h"
#include "engine/display/Assets.h"
#include "engine/input/Replay.h"
#include "run/RunRules.h"
#include "shell/Random.h"
#include "shell/SceneSwitcher.h"

using namespace bwtest;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// --- A replay written by hand, field by field, as docs/replays.md describes the bytes. ----------------

void var(std::string& o, std::uint64_t v) {
    while (v >= 0x80) {
        o += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    o += static_cast<char>(v);
}
std::uint64_t zig(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
void str(std::string& o, const std::string& s) {
    var(o, s.size());
    o += s;
}
void thousandths(std::string& o, std::int64_t k) { var(o, zig(k) << 1); }
void exactNumber(std::string& o, double d) {
    var(o, 1);
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) o += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

struct Hand {
    std::string build = eng::replayBuild(), platform = "desktop";
    std::uint64_t w = 480, h = 320, notes = 0, version = 1;
    std::string noteName = "n", noteValue = "v";
    std::uint64_t frames = 1;
    std::string body = std::string(1, '\0');  // one virtual frame without input
    std::string bytes() const {
        std::string o = "BWREPLAY";
        o += static_cast<char>(version);
        str(o, build);
        str(o, platform);
        var(o, w);
        var(o, h);
        for (int i = 0; i < 4; ++i) thousandths(o, 0);
        thousandths(o, 1000);
        var(o, notes);
        for (std::uint64_t i = 0; i < notes; ++i) {
            str(o, noteName);
            str(o, noteValue);
        }
        var(o, frames);
        o += body;
        const Uint32 crc = SDL_crc32(0, o.data(), o.size());
        for (int i = 0; i < 4; ++i) o += static_cast<char>((crc >> (8 * i)) & 0xFF);
        return o;
    }
};

// A frame at an exact time, without input: its tag, then the time's eight bytes.
void exactTime(std::string& o, double t) {
    var(o, 2);
    std::uint64_t bits;
    std::memcpy(&bits, &t, 8);
    for (int i = 0; i < 8; ++i) o += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A frame of virtual time with `n` inputs, each written by `one`.
std::string frameWith(std::uint64_t n, const std::function<void(std::string&)>& one) {
    std::string o;
    var(o, 4);  // virtual clock, input follows
    var(o, n);
    for (std::uint64_t i = 0; i < n; ++i) one(o);
    return o;
}
std::string touchAt(double x, bool exact) {
    std::string o(1, static_cast<char>(1));  // a touch, Began
    var(o, zig(0));
    exact ? exactNumber(o, x) : thousandths(o, static_cast<std::int64_t>(x * 1000));
    thousandths(o, 0);
    return o;
}

bool reads(const std::string& bytes, std::string& error) {
    eng::Replay r;
    return r.read(bytes, error);
}

// --- What a recorder writes and a replay reads back. ---------------------------------------------------

eng::ReplayInput touchInput(eng::TouchEvent::Phase p, double x, double y, int id) {
    eng::ReplayInput i;
    i.kind = eng::ReplayInput::Kind::Touch;
    i.phase = p, i.x = x, i.y = y, i.id = id;
    return i;
}
eng::ReplayInput motionInput(double gx, double gy, double gz, double t, bool shake = false) {
    eng::ReplayInput i;
    i.kind = eng::ReplayInput::Kind::Motion;
    i.motion = eng::AccelEvent{gx, gy, gz, shake, t};
    return i;
}
eng::ReplayInput keyInput(const std::string& name, bool down, const std::string& text) {
    eng::ReplayInput i;
    i.kind = eng::ReplayInput::Kind::Key;
    i.key.name = name, i.key.down = down, i.key.text = text;
    return i;
}
eng::ReplayInput otherInput(eng::ReplayInput::Kind k, int id) {
    eng::ReplayInput i;
    i.kind = k;
    i.id = id;
    return i;
}

// A phone's header: a notched landscape screen, its insets and notes of a run.
eng::ReplayHeader phoneHeader() {
    eng::ReplayHeader h;
    h.build = eng::replayBuild();
    h.platform = "android";
    h.screenW = 2532;
    h.screenH = 1170;
    h.insets = {141, 0, 141, 63};
    h.pointPixels = 3;
    h.notes = {{"seed", "4242"}, {"store:Name", "sZoë"}};
    return h;
}

struct RecordedFrame {
    double t;
    std::vector<eng::ReplayInput> in;
};

// Frames of every clock: the virtual one, the device's whole milliseconds at uneven gaps (a stall of
// half a second among them), and a time no millisecond count gives; input of every kind with numbers
// no thousandth gives back, a held device's reading repeated frame after frame.
std::vector<RecordedFrame> framesOfEveryClockAndInput() {
    const double third = 1.0 / 3.0;
    return {
        {1000.0 / 60.0, {}},
        {2000.0 / 60.0, {touchInput(eng::TouchEvent::Began, 110, 160, 0)}},
        {50, {motionInput(-1, 0, 0, 50)}},
        {67, {motionInput(-1, 0, 0, 67)}},  // the same reading again
        {83, {touchInput(eng::TouchEvent::Moved, 110.123456789, -3.5, 2), motionInput(-1, 0, 0, 83)}},
        {100, {motionInput(-1, 0, 0, 83)}},  // a page's latest reading again, its time and all
        {117, {motionInput(-1, 0, 0, 83), motionInput(-1, 0, 0, 117)}},
        {583, {motionInput(0.98 + third / 1000, 0.01, -0.2, 580.25, true)}},
        {583, {keyInput("Return", true, ""), keyInput("", true, "Zoë #1"), keyInput("BackSpace", false, "")}},
        {600 + third, {otherInput(eng::ReplayInput::Kind::Alert, 2)}},
        {617 + third, {otherInput(eng::ReplayInput::Kind::System, static_cast<int>(eng::SystemEvent::Suspend)),
                       otherInput(eng::ReplayInput::Kind::System, static_cast<int>(eng::SystemEvent::Resume))}},
        {634, {otherInput(eng::ReplayInput::Kind::Pose, static_cast<int>(eng::Pose::UpsideDown))}},
        {1e7, {touchInput(eng::TouchEvent::Ended, 1e6, -1e6, -7), touchInput(eng::TouchEvent::Cancelled, 0.001, 0, 999)}},
    };
}

// Every field the input's kind carries is the same, bit for bit.
void expectSameInput(const eng::ReplayInput& a, const eng::ReplayInput& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.id, b.id);
    if (a.kind == eng::ReplayInput::Kind::Touch) {
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
    if (a.kind == eng::ReplayInput::Kind::Motion) {
        EXPECT_EQ(a.motion.xGravity, b.motion.xGravity);
        EXPECT_EQ(a.motion.yGravity, b.motion.yGravity);
        EXPECT_EQ(a.motion.zGravity, b.motion.zGravity);
        EXPECT_EQ(a.motion.time, b.motion.time);
        EXPECT_EQ(a.motion.isShake, b.motion.isShake);
    }
    if (a.kind == eng::ReplayInput::Kind::Key) {
        EXPECT_EQ(a.key.name, b.key.name);
        EXPECT_EQ(a.key.down, b.key.down);
        EXPECT_EQ(a.key.text, b.key.text);
    }
}

// The replay's next frame is `want`: its time and its input, in order.
void expectNextFrame(eng::Replay& r, const RecordedFrame& want) {
    std::vector<eng::ReplayInput> got;
    double t = -1;
    ASSERT_TRUE(r.next(t, [&](const eng::ReplayInput& in) { got.push_back(in); }));
    EXPECT_EQ(t, want.t);
    ASSERT_EQ(got.size(), want.in.size());
    for (std::size_t k = 0; k < got.size(); ++k) expectSameInput(got[k], want.in[k]);
}

TEST(Replay, WhatIsRecordedComesBackBitForBit) {
    eng::ReplayRecorder rec;
    const eng::ReplayHeader h = phoneHeader();
    rec.start(h);
    const std::vector<RecordedFrame> frames = framesOfEveryClockAndInput();
    for (const auto& f : frames) {
        for (const auto& in : f.in) rec.input(in);
        rec.frame(f.t);
    }
    eng::Replay r;
    std::string error;
    ASSERT_TRUE(r.read(rec.bytes(), error)) << error;
    EXPECT_EQ(r.header().platform, "android");
    EXPECT_EQ(r.header().screenW, 2532);
    EXPECT_EQ(r.header().insets, (eng::Insets{141, 0, 141, 63}));
    EXPECT_EQ(r.header().notes, h.notes);
    ASSERT_EQ(r.frames(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(expectNextFrame(r, frames[i]));
    }
    double t = 0;
    EXPECT_FALSE(r.next(t, [](const eng::ReplayInput&) {}));
    EXPECT_TRUE(r.over());
}

TEST(Replay, AHeldDeviceCostsOneByteAFrame) {
    // An hour of a device held still at 60 frames a second, on a clock of whole milliseconds.
    eng::ReplayRecorder rec;
    eng::ReplayHeader h;
    h.build = eng::replayBuild();
    h.screenW = 480, h.screenH = 320;
    rec.start(h);
    double t = 0;
    const int frames = 60 * 60;
    for (int i = 1; i <= frames; ++i) {
        t += i % 3 ? 17 : 16;
        eng::ReplayInput in;
        in.kind = eng::ReplayInput::Kind::Motion;
        in.motion.time = t;
        rec.input(in);
        rec.frame(t);
    }
    EXPECT_LT(rec.bytes().size(), frames + 64u);
}

// A hand-written replay with one change.
std::string handWith(const std::function<void(Hand&)>& change) {
    Hand h;
    change(h);
    return h.bytes();
}

struct RefusalCase {
    const char* what;
    std::string bytes;
    const char* message;  // "" when it plays
};

// Each limit at its bound (it plays) and past it (refused), and each way a replay can be damaged.
std::vector<RefusalCase> refusalCases(const std::string& good) {
    const auto with = handWith;
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    std::string trailing = with([](Hand& h) { h.body += '\0'; });
    const std::string longText(eng::ReplayLimits::kText, 'k');
    return {
        {"not a replay", "PNG....", "this is not a replay"},
        {"empty", "", "this is not a replay"},
        {"a byte changed", flipped, "damaged"},
        {"another build", with([](Hand& h) { h.build = "brainwarp3 0.0.1"; }), "recorded by brainwarp3 0.0.1, and this is"},
        {"another format", with([](Hand& h) { h.version = 2; }), "another format (version 2)"},
        {"oversized", std::string("BWREPLAY") + std::string(eng::ReplayLimits::kFileBytes, '\1'), "too large"},
        {"bytes past the last frame", trailing, "bytes past its last frame"},
        {"the largest screen", with([](Hand& h) { h.w = h.h = eng::ReplayLimits::kScreenPixels; }), ""},
        {"a screen too large", with([](Hand& h) { h.w = eng::ReplayLimits::kScreenPixels + 1; }), "description is damaged"},
        {"no screen", with([](Hand& h) { h.h = 0; }), "description is damaged"},
        {"the most notes", with([](Hand& h) { h.notes = eng::ReplayLimits::kNotes; }), ""},
        {"a note too many", with([](Hand& h) { h.notes = eng::ReplayLimits::kNotes + 1; }), "description is damaged"},
        {"the longest name", with([&](Hand& h) { h.noteName = longText; h.notes = 1; }), ""},
        {"a name too long", with([&](Hand& h) { h.noteName = longText + "k"; h.notes = 1; }), "description is damaged"},
        {"more frames than a replay holds",
         with([](Hand& h) { h.frames = eng::ReplayLimits::kFrames + 1; }), "description is damaged"},
        {"fewer frames than it says", with([](Hand& h) { h.frames = 2; }), "frame 2 is damaged"},
        {"the most input in a frame",
         with([](Hand& h) { h.body = frameWith(eng::ReplayLimits::kEventsPerFrame, [](std::string& o) { o += touchAt(1, false); }); }),
         ""},
        {"too much input in a frame",
         with([](Hand& h) {
             h.body = frameWith(eng::ReplayLimits::kEventsPerFrame + 1, [](std::string& o) { o += touchAt(1, false); });
         }),
         "frame 1 is damaged"},
        {"the farthest touch", with([](Hand& h) { h.body = frameWith(1, [](std::string& o) { o += touchAt(1e6, false); }); }), ""},
        {"a touch too far", with([](Hand& h) { h.body = frameWith(1, [](std::string& o) { o += touchAt(1e6 + 0.001, false); }); }),
         "frame 1 is damaged"},
        {"a touch nowhere", with([](Hand& h) { h.body = frameWith(1, [](std::string& o) { o += touchAt(NAN, true); }); }),
         "frame 1 is damaged"},
        {"an alert's button 0", with([](Hand& h) { h.body = frameWith(1, [](std::string& o) { o += '\4'; var(o, zig(0)); }); }),
         "frame 1 is damaged"},
        {"an event no player sends",
         with([](Hand& h) {
             h.body = frameWith(1, [](std::string& o) { o += '\5'; var(o, zig(static_cast<int>(eng::SystemEvent::Exit))); });
         }),
         "frame 1 is damaged"},
        {"an input of no kind", with([](Hand& h) { h.body = frameWith(1, [](std::string& o) { o += '\7'; }); }), "frame 1 is damaged"},
        {"a clock a rounding back, as the game's can step",
         with([](Hand& h) {
             h.frames = 2;
             h.body.clear();
             for (double t : {100.0, std::nextafter(100.0, 0.0)}) exactTime(h.body, t);
         }),
         ""},
        {"a time past the bound", with([](Hand& h) { h.body.clear(); exactTime(h.body, 1e12 * 1.5); }), "frame 1 is damaged"},
    };
}

// Cut at every length, and random bytes after a replay's opening: never read, never a crash.
void expectCutOrJunkNeverReads(const std::string& good) {
    std::string error;
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(reads(good.substr(0, n), error)) << n;
    std::mt19937 rng(24);
    for (int i = 0; i < 2000; ++i) {
        std::string junk = good.substr(0, 9 + rng() % (good.size() - 9));
        const std::size_t extra = rng() % 64;
        for (std::size_t k = 0; k < extra; ++k) junk += static_cast<char>(rng());
        eng::Replay r;
        (void)r.read(junk, error);
    }
}

TEST(Replay, DamagedOversizedAndOtherBuildsAreRefusedWithTheirMessage) {
    const std::string good = Hand().bytes();
    std::string error;
    ASSERT_TRUE(reads(good, error)) << error;
    for (const auto& c : refusalCases(good)) {
        SCOPED_TRACE(c.what);
        error.clear();
        const bool ok = reads(c.bytes, error);
        if (!*c.message) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    expectCutOrJunkNeverReads(good);
}

// --- The game recording and playing back. ------------------------------------------------------------

// The state without what differs between any two processes or launches (memory, frames run).
std::string comparable(const std::string& state) {
    return std::regex_replace(state, std::regex(".*peakMemoryMB.*\n"), "");
}

struct Played {
    std::string state, replay;
};

// The game plays `script` (through `wrapper` when one is given: xvfb-run for a window), recording it.
Played playScript(const std::string& dir, const std::string& script, const std::vector<std::string>& extra = {},
                  const std::vector<std::string>& wrapper = {}) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = wrapper;
    std::vector<std::string> game = {BW_BINARY, "--seed", "4242", "--script", script, "--data-dir", dir + "/data",
                                     "--temp-dir", dir + "/tmp", "--state", dir + "/state.json", "--record", dir + "/run.bwreplay"};
    args.insert(args.end(), game.begin(), game.end());
    args.insert(args.end(), extra.begin(), extra.end());
    auto end = runProcess(args, dir + "/log.txt", dir + "/log.txt");
    EXPECT_TRUE(end.exited(0)) << end.how() << "\n" << readFile(dir + "/log.txt");
    return {readFile(dir + "/state.json"), dir + "/run.bwreplay"};
}

std::string playReplay(const std::string& dir, const std::string& replay, int& status, std::string& log) {
    std::filesystem::create_directories(dir);
    auto end = runProcess({BW_BINARY, "--replay", replay, "--headless", "--temp-dir", dir + "/tmp", "--state", dir + "/replayed.json"},
                          dir + "/replay-log.txt", dir + "/replay-log.txt");
    status = end.status;
    log = end.how() + "\n" + readFile(dir + "/replay-log.txt");
    return readFile(dir + "/replayed.json");
}

// A JSON field's line of the state file.
std::string field(const std::string& state, const std::string& name) {
    std::smatch m;
    if (std::regex_search(state, m, std::regex("\"" + name + "\": ([^\n]*)\n"))) return m[1];
    return "(none)";
}

class RecordedWholeRun : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordedWholeRun, PlaysBackToTheSameState) {
    // The recorded whole run, its replay written at the end, played back without a window: the same
    // state, every split to the millisecond, the store, the screen, frame for frame. The run's end kept
    // the replay beside the store too, as the last run and the best of its mode; it plays the same run.
    const std::string mode = GetParam();
    const std::string dir = freshDir("replay-" + mode);
    auto played = playScript(dir, std::string(BW_SCRIPTS_DIR) + "/whole_run_" + mode + ".txt");
    int status = -1;
    std::string log;
    const std::string replayed = playReplay(dir, played.replay, status, log);
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(comparable(replayed), comparable(played.state));
    const auto bytes = std::filesystem::file_size(played.replay);
    std::printf("the recorded whole %s run: a replay of %ju bytes\n", mode.c_str(), static_cast<std::uintmax_t>(bytes));
    EXPECT_LE(bytes, 64u << 10);
    for (bool best : {false, true}) {
        const std::string kept = bw::replayPath(dir + "/data", best, mode == "mirror");
        ASSERT_TRUE(std::filesystem::exists(kept)) << kept;
        const std::string state = playReplay(dir + (best ? "/best" : "/last"), kept, status, log);
        ASSERT_EQ(status, 0) << log;
        for (const char* f : {"question", "lives", "time", "splits", "goldStampCount"})
            EXPECT_EQ(field(state, f), field(played.state, f)) << f << (best ? " (best run)" : " (last run)");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordedWholeRun, ::testing::Values("normal", "mirror"));

class RealTimeWholeRun : public ::testing::TestWithParam<const char*> {};

TEST_P(RealTimeWholeRun, RecordedInAWindowPlaysBackToTheSameState) {
    // A whole run played in a window under Xvfb on the device's clock: its frames are as far apart as
    // the display and the machine make them, never 1000/60 ms exactly. Its replay, played back without a
    // window on no clock but the replay's own, ends in the very same state.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run here (apt-get install xvfb)";
    const std::string mode = GetParam();
    const std::string dir = freshDir("realtime-" + mode);
    std::string script = readFile(std::string(BW_SCRIPTS_DIR) + "/whole_run_solved.txt");
    script = std::regex_replace(script, std::regex("\"MODE\""), mode == "mirror" ? "\" Mirror\"" : "\" Normal\"");
    writeFile(dir + "/run.txt", script);
    // xvfb-run's own environment: the game's sound goes nowhere, its window to the virtual screen.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto played = playScript(dir, dir + "/run.txt", {"--real-time", "--screen", "480x320"},
                             {"xvfb-run", "-a", "-s", "-screen 0 1280x800x24"});
    unsetenv("SDL_AUDIODRIVER");
    int status = -1;
    std::string log;
    const std::string replayed = playReplay(dir, played.replay, status, log);
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(field(played.state, "scene"), "\"gamecomplete\",");
    EXPECT_EQ(comparable(replayed), comparable(played.state));
    std::printf("the whole %s run in real time: a replay of %ju bytes\n", mode.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(played.replay)));
    EXPECT_LE(std::filesystem::file_size(played.replay), 64u << 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, RealTimeWholeRun, ::testing::Values("normal", "mirror"));

// --- A replay played where the screens wait for their files (a page loading by need). --------------

// One launch of the game in this process, as the binary makes it: recording its session, or playing a
// replay in a fresh documents folder.
class Launch {
public:
    Launch(const std::string& dir, std::unique_ptr<eng::Replay> replay = nullptr) {
        std::filesystem::create_directories(dir + "/tmp");
        eng::EngineConfig cfg;
        cfg.assetDir = BW_ASSET_DIR;
        cfg.dataDir = dir + "/data";
        cfg.tempDir = dir + "/tmp";
        bw::AppOptions app;
        app.seed = 4242;
        if (replay) bw::configureForReplay(*replay, cfg, app);
        EXPECT_TRUE(engine.init(cfg));
        if (replay)
            bw::playReplay(engine, std::move(replay), app);
        else
            bw::recordSession(engine, app);
        bw::startApp(app);
    }
    ~Launch() {
        // The session's hooks name this engine: the next launch in this process must not hear them.
        bw::setRunEndListener(nullptr);
        bw::setSeedHooks(nullptr, nullptr);
        bw::stopApp();
        bw::switcher.clearExtraScenes();
        engine.shutdown();
        eng::clearPackages();
    }
    std::string state() const { return bw::Driver().stateJson(); }
    eng::Engine engine;
};

// The screen before a run and every question from the second on come each in a package of its own that
// arrives `frames` frames after the game asks for it, as on a slow link (the other screens are there).
struct SlowPackages {
    explicit SlowPackages(int frames) : delay(frames) {
        eng::expectPackage("pregame", {"pregame-on-its-way.png"}, {"pregame"});
        for (int q = 2; q <= 50; ++q) {
            const std::string scene = "Question" + std::to_string(q);
            eng::expectPackage("q" + std::to_string(q), {scene + "-on-its-way.png"}, {scene});
        }
        eng::setPackageRequester([this](const std::string& p) { asked.emplace(p, eng::engine().frames()); },
                                 [](const std::string&, double& a, double& t) { a = 0, t = 1; });
    }
    ~SlowPackages() { eng::clearPackages(); }  // the requester names this link
    // Called each frame: the packages whose time has come arrive.
    void arrive() {
        for (auto it = asked.begin(); it != asked.end();) {
            if (eng::engine().frames() - it->second < delay) {
                ++it;
                continue;
            }
            eng::packageArrived(it->first);
            it = asked.erase(it);
        }
    }
    int delay;
    std::map<std::string, long> asked;
};

// The replay `bytes` played to its end, its questions' files arriving `delay` frames after the game
// asks for them (0: every file is there); the state it ends in with the game time, and how many frames
// waited for files.
std::string playWithFilesOnTheirWay(const std::string& dir, const std::string& bytes, int delay, long& heldFrames) {
    auto replay = std::make_unique<eng::Replay>();
    std::string error;
    EXPECT_TRUE(replay->read(bytes, error)) << error;
    Launch played(dir, std::move(replay));
    std::optional<SlowPackages> link;
    if (delay > 0) link.emplace(delay);
    heldFrames = 0;
    while (played.engine.playingReplay()) {
        if (link) link->arrive();
        played.engine.frame();
        heldFrames += played.engine.heldForFiles();
    }
    return "game time " + std::to_string(played.engine.now()) + "\n" + played.state();
}

// The replay `bytes` up to the frame that brings its `touches`-th lifted finger, that frame its last.
std::string upToTouch(const std::string& bytes, int touches) {
    eng::Replay whole;
    std::string error;
    EXPECT_TRUE(whole.read(bytes, error)) << error;
    eng::ReplayRecorder cut;
    cut.start(whole.header());
    double t = 0;
    while (touches > 0 && whole.next(t, [&](const eng::ReplayInput& in) {
        cut.input(in);
        if (in.kind == eng::ReplayInput::Kind::Touch && in.phase == eng::TouchEvent::Ended) --touches;
    }))
        cut.frame(t);
    return cut.bytes();
}

TEST(ReplayWithFilesOnTheirWay, EndsWhereTheRunDidWhenItsScreensWaitForTheirFiles) {
    // A run recorded where every screen is there (the desktop), played back where a touch leads to a
    // question whose files are still on their way (a page on a slow link): the switch waits, game time
    // held and the replay with it, for a few frames or many. Each question is the same, with the same
    // outcome and lives, every split comes to the millisecond and every object on the screen is where
    // it was: the wait costs the run nothing, and the frame whose touch began it is played whole once
    // it is over, as where the files were there. The run is the recorded whole run's first questions,
    // each touch the frame after its question came: to the sixth question, and cut at the menu's touch
    // on Play! (the replay's last frame then waits: it is over once that frame is played whole).
    const std::string dir = freshDir("replay-files-on-their-way");
    std::string bytes;
    {
        Launch run(dir + "/recorded");
        const std::string whole = readFile(std::string(BW_SCRIPTS_DIR) + "/whole_run_normal.txt");
        const auto r = bw::runScriptText(whole.substr(0, whole.find("# Question 6\n")), "whole_run_normal.txt", dir);
        ASSERT_EQ(r.status, 0) << r.message;
        ASSERT_EQ(field(run.state(), "question"), "6,");
        bytes = run.engine.recorder.bytes();
    }
    // The sounds screen's Off, then the menu's Play!, which asks for the screen before a run.
    const std::pair<std::string, std::string> replays[] = {{"to-question-6", bytes},
                                                           {"cut-at-play", upToTouch(bytes, 2)}};
    for (const auto& [name, replay] : replays) {
        SCOPED_TRACE("the replay " + name);
        long held = 0;
        const std::string there = playWithFilesOnTheirWay(dir + "/" + name, replay, 0, held);
        ASSERT_EQ(held, 0);
        for (int delay : {1, 4, 40}) {
            SCOPED_TRACE("packages arrive " + std::to_string(delay) + " frames after they are asked for");
            const std::string state =
                playWithFilesOnTheirWay(dir + "/" + name + "-" + std::to_string(delay), replay, delay, held);
            EXPECT_GE(held, delay) << "no question waited for its files";
            EXPECT_EQ(state.substr(0, state.find('\n')), there.substr(0, there.find('\n')));
            for (const char* f : {"scene", "question", "lives", "time", "splits", "goldStampCount"})
                EXPECT_EQ(field(state, f), field(there, f)) << f;
            EXPECT_EQ(state.substr(state.find("\"objects\":")), there.substr(there.find("\"objects\":")));
        }
    }
}

TEST(ReplayFile, OneThatCannotBePlayedIsRefusedWithItsMessage) {
    // Through the game binary, as a player hands it a file: a damaged, a cut, a missing and another
    // build's replay end the headless play with status 2 and say why; nothing is played.
    const std::string dir = freshDir("replay-refused");
    auto played = playScript(dir, std::string(BW_SCRIPTS_DIR) + "/run_normal_01_05.txt");
    const std::string good = readFile(played.replay);
    ASSERT_GT(good.size(), 100u);
    std::string damaged = good;
    damaged[damaged.size() / 3] ^= 0x01;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {damaged, "damaged or was cut short"},
        {good.substr(0, good.size() / 2), "damaged or was cut short"},
        {"", "this is not a replay"},
    };
    int i = 0;
    for (const auto& [bytes, message] : cases) {
        const std::string file = dir + "/bad" + std::to_string(i++) + ".bwreplay";
        writeFile(file, bytes);
        int status = -1;
        std::string log;
        playReplay(dir, file, status, log);
        EXPECT_EQ(status, 2) << message;
        EXPECT_NE(log.find(message), std::string::npos) << log;
        EXPECT_NE(log.find(file), std::string::npos) << log;
    }
    int status = -1;
    std::string log;
    playReplay(dir, dir + "/no-such.bwreplay", status, log);
    EXPECT_EQ(status, 2);
    EXPECT_NE(log.find("cannot read the replay"), std::string::npos) << log;
}

}  // namespace
