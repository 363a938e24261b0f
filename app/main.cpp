// Brainwarp 3: the game, and its own automation tool (see --help).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/App.h"
#include "app/Driver.h"
#include "app/Options.h"
#include "app/Replays.h"
#include "app/Script.h"
#include "app/TempDir.h"
#include "app/Watch.h"
#include "engine/Engine.h"
#include "engine/display/Assets.h"

namespace {

// The returned 2 is the exit status for a bad command line, so main can pass it straight on.
int usage(const std::string& msg) {
    std::fprintf(stderr, "brainwarp3: %s\n(see --help)\n", msg.c_str());
    return 2;
}

// The link /proc/self/exe gives the real program path however it was started; argv0 serves only
// when the link cannot be read. readlink writes no closing zero, so the string is built from the
// returned length. "/opt/game/brainwarp3" gives "/opt/game", and a path without a slash gives ".".
std::string exeDir(const char* argv0) {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

// A replay to play, read whole and checked before anything starts. One that cannot be played says
// why: headless on standard error (false: the program ends); in a window on the screen, and the game
// starts as usual (`refused` holds the message).
bool takeReplay(const bw::ProgramOptions& options, bool headless, std::unique_ptr<eng::Replay>& replay,
                std::string& refused) {
    if (options.replay.empty()) return true;
    replay = std::make_unique<eng::Replay>();
    if (bw::loadReplay(options.replay, *replay, refused)) return true;
    replay.reset();
    if (!headless) return true;
    std::fprintf(stderr, "brainwarp3: %s\n", refused.c_str());
    return false;
}

// The engine's folders and services for this run of the program.
void configureEngine(eng::EngineConfig& cfg, bool headless, const char* argv0) {
    // Downloads and shared screenshots go to a folder of the player's own, named by an absolute path.
    if (cfg.tempDir.empty()) {
        std::string why;
        cfg.tempDir = bw::privateTempDir(why);
        if (cfg.tempDir.empty()) std::fprintf(stderr, "brainwarp3: %s; using the system's temporary folder\n", why.c_str());
    } else {
        cfg.tempDir = bw::absoluteDir(cfg.tempDir);
    }
    cfg.headless = headless;
    cfg.liveServices = !headless;
    const char* assets = std::getenv("BRAINWARP_ASSETS");
    cfg.assetDir = assets && *assets ? assets : exeDir(argv0) + "/assets";
}

}  // namespace

namespace bw {
// Plays the session as asked: a replay to its end, a script, a number of headless frames, or the
// player's own game in a window. Returns the exit status. In the web build a script waits for the
// browser from inside it (asyncify: cmake/web-asyncify-only.json names it).
int runSession(eng::Engine& engine, const bw::ProgramOptions& options, bool headless) {
    if (engine.playingReplay() && headless) {
        while (engine.playingReplay() && !engine.quitRequested()) engine.frame();
        return 0;
    }
    if (!options.script.empty()) {
        auto r = bw::runScript(options.script, options.shots);
        if (r.status != 0) std::fprintf(stderr, "%s\n", r.message.c_str());
        return r.status;
    }
    if (headless) {
        bw::Driver().frames(static_cast<int>(options.frames < 0 ? 600 : options.frames));
        return 0;
    }
    engine.runWindow();
    return 0;
}
}  // namespace bw

namespace {

// What the session leaves behind, as asked: its replay (--record) and the game's state (--state).
// Returns the exit status, made 2 by a file that cannot be written.
int writeResults(eng::Engine& engine, const bw::ProgramOptions& options, int status) {
    if (!options.record.empty()) {
        std::string why;
        if (!bw::writeWhole(options.record, bw::sessionReplay(engine), why)) {
            std::fprintf(stderr, "brainwarp3: %s\n", why.c_str());
            if (status == 0) status = 2;
        }
    }
    if (!options.stateFile.empty()) {
        std::ofstream out(options.stateFile);
        out << bw::Driver().stateJson();
        if (!out) {
            std::fprintf(stderr, "brainwarp3: cannot write %s\n", options.stateFile.c_str());
            if (status == 0) status = 2;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    bw::ProgramOptions options;
    std::string error;
    if (!bw::readOptions(argc, argv, options, error)) return usage(error);
    if (options.help) {
        std::fputs(bw::helpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("brainwarp3 %s\n", BW_VERSION);
        return 0;
    }
    const bool headless = options.headless && !options.realTime;
    std::unique_ptr<eng::Replay> replay;
    std::string replayRefused;
    if (!takeReplay(options, headless, replay, replayRefused)) return 2;
    if (!options.script.empty() && !std::ifstream(options.script)) {
        std::fprintf(stderr, "%s:0: cannot read the script\n", options.script.c_str());
        return 2;
    }
    eng::EngineConfig& cfg = options.engine;
    configureEngine(cfg, headless, argv[0]);
    bw::AppOptions app = options.app;
    // Headless, the replay is the launch; in a window it is watched (app/Watch.h) from the player's own.
    const bool playing = replay != nullptr && headless;
    if (playing) bw::configureForReplay(*replay, cfg, app);

    eng::Engine engine;
    if (!engine.init(cfg)) {
        std::fprintf(stderr, "brainwarp3: cannot open a window; try --headless\n");
        return 1;
    }
    if (playing)
        bw::playReplay(engine, std::move(replay), app);
    else if (!headless || !options.record.empty())
        bw::recordSession(engine, app);
    bw::startApp(app);
    if (replay) bw::watchReplay(std::move(replay), {});  // in a window: watched from the player's own game
    if (!replayRefused.empty()) engine.alerts.show("Cannot play this replay", replayRefused, {"OK"});
    const int status = writeResults(engine, options, bw::runSession(engine, options, headless));
    bw::stopApp();
    engine.shutdown();
    // The replay played in a folder of its own (configureForReplay).
    if (playing) {
        std::error_code ec;
        std::filesystem::remove_all(cfg.dataDir, ec);
    }
    return status;
}
