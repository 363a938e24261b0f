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

int usage(const std::string& msg) {
    std::fprintf(stderr, "brainwarp3: %s\n(see --help)\n", msg.c_str());
    return 2;
}

std::string exeDir(const char* argv0) {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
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
    eng::EngineConfig& cfg = options.engine;
    const std::string &script = options.script, &shots = options.shots, &stateFile = options.stateFile;
    const long frames = options.frames;
    const bool headless = options.headless && !options.realTime;
    // A replay to play: read whole and checked before anything starts; one that cannot be played says
    // why (headless: on standard error; in a window: on the screen, and the game starts as usual).
    std::unique_ptr<eng::Replay> replay;
    std::string replayError;
    if (!options.replay.empty()) {
        replay = std::make_unique<eng::Replay>();
        if (!bw::loadReplay(options.replay, *replay, replayError)) {
            replay.reset();
            if (headless) {
                std::fprintf(stderr, "brainwarp3: %s\n", replayError.c_str());
                return 2;
            }
        }
    }
    if (!script.empty()) {
        std::ifstream probe(script);
        if (!probe) {
            std::fprintf(stderr, "%s:0: cannot read the script\n", script.c_str());
            return 2;
        }
    }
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
    cfg.assetDir = assets && *assets ? assets : exeDir(argv[0]) + "/assets";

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
    if (replay) bw::watchReplay(std::move(replay), {});
    if (!replayError.empty()) engine.alerts.show("Cannot play this replay", replayError, {"OK"});
    int status = 0;
    if (engine.playingReplay() && headless) {
        while (engine.playingReplay() && !engine.quitRequested()) engine.frame();
    } else if (!script.empty()) {
        auto r = bw::runScript(script, shots);
        status = r.status;
        if (status != 0) std::fprintf(stderr, "%s\n", r.message.c_str());
    } else if (headless) {
        bw::Driver().frames(static_cast<int>(frames < 0 ? 600 : frames));
    } else {
        engine.runWindow();
    }
    if (!options.record.empty()) {
        std::string why;
        if (!bw::writeWhole(options.record, bw::sessionReplay(engine), why)) {
            std::fprintf(stderr, "brainwarp3: %s\n", why.c_str());
            if (status == 0) status = 2;
        }
    }
    if (!stateFile.empty()) {
        std::ofstream out(stateFile);
        out << bw::Driver().stateJson();
        if (!out) {
            std::fprintf(stderr, "brainwarp3: cannot write %s\n", stateFile.c_str());
            if (status == 0) status = 2;
        }
    }
    bw::stopApp();
    engine.shutdown();
    if (playing) {
        std::error_code ec;
        std::filesystem::remove_all(cfg.dataDir, ec);
    }
    return status;
}
