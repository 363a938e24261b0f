// Brainwarp 3: the game, and its own automation tool (see --help).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/App.h"
#include "app/Driver.h"
#include "app/Script.h"
#include "app/TempDir.h"
#include "engine/Engine.h"
#include "engine/display/Assets.h"

namespace {

const char* kHelp =
    "Brainwarp 3: fifty trick questions against the clock.\n"
    "\n"
    "usage: brainwarp3 [options]\n"
    "  --headless          no window and no audio device; virtual clock at 60 frames per second\n"
    "  --script FILE       run the commands of FILE (implies --headless), then exit\n"
    "  --frames N          headless without a script: run N frames, then exit\n"
    "  --shots DIR         where `shot` writes its PNG files (default: the current directory)\n"
    "  --state FILE        at exit, write the state of the game to FILE as JSON\n"
    "  --data-dir DIR      the documents directory, where settings.db lives\n"
    "  --temp-dir DIR      the temporary directory (screenshots for sharing, the promotion picture)\n"
    "  --screen WxH        the screen in pixels (default 960x640 in a window, 480x320 headless)\n"
    "  --platform NAME     desktop (default), ios or android: the platform the game believes it is on\n"
    "  --seed N            seed the random source with N wherever the game would seed it from the clock\n"
    "  --insets L,T,R,B    the screen's safe-area insets in pixels (a notch, rounded corners, a home\n"
    "                      indicator): the HUD and the edge controls keep inside them (default 0,0,0,0)\n"
    "  --sounds ANSWER     the sounds screen as the web page drew it before the game started: asked\n"
    "                      (shown, its buttons in place), or answered there, on or off (the game goes on\n"
    "                      to the menu with that answer)\n"
    "  --help, --version\n"
    "\n"
    "Playing on the desktop: the mouse is your finger. Keys stand in for moving the device:\n"
    "  S        shake the device\n"
    "  U (hold) hold the device upside down\n"
    "  F (hold) turn the screen to face the floor\n"
    "  F11      full screen on and off\n";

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
    eng::EngineConfig cfg;
    bw::AppOptions app;
    std::string script, shots = ".", stateFile;
    long frames = -1;
    bool headless = false, screenGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) throw std::string(a + " needs " + what);
            return argv[++i];
        };
        try {
            if (a == "--help" || a == "-h") {
                std::fputs(kHelp, stdout);
                return 0;
            } else if (a == "--version") {
                std::printf("brainwarp3 %s\n", BW_VERSION);
                return 0;
            } else if (a == "--headless") {
                headless = true;
            } else if (a == "--script") {
                script = value("a file");
                headless = true;
            } else if (a == "--frames") {
                std::string v = value("a number");
                char* end = nullptr;
                frames = std::strtol(v.c_str(), &end, 10);
                if (!end || *end || frames < 0) throw std::string("--frames needs a whole number, not '" + v + "'");
                headless = true;
            } else if (a == "--shots") {
                shots = value("a directory");
            } else if (a == "--state") {
                stateFile = value("a file");
            } else if (a == "--data-dir") {
                cfg.dataDir = value("a directory");
            } else if (a == "--temp-dir") {
                cfg.tempDir = value("a directory");
            } else if (a == "--screen") {
                std::string v = value("WxH");
                int w = 0, h = 0;
                char x = 0, extra = 0;
                if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 ||
                    h < 16 || w > 16384 || h > 16384)
                    throw std::string("--screen needs WxH in pixels, like 960x640, not '" + v + "'");
                cfg.screenW = w;
                cfg.screenH = h;
                screenGiven = true;
            } else if (a == "--platform") {
                std::string v = value("desktop, ios or android");
                if (v != "desktop" && v != "ios" && v != "android")
                    throw std::string("--platform is desktop, ios or android, not '" + v + "'");
                app.platform = v;
                cfg.platform = v;
            } else if (a == "--insets") {
                std::string v = value("L,T,R,B");
                int l = -1, t = -1, r = -1, b = -1;
                char extra = 0;
                if (std::sscanf(v.c_str(), "%d,%d,%d,%d%c", &l, &t, &r, &b, &extra) != 4 || l < 0 || t < 0 || r < 0 ||
                    b < 0 || l > 16384 || t > 16384 || r > 16384 || b > 16384)
                    throw std::string("--insets needs four whole numbers of pixels L,T,R,B, like 141,0,141,63, not '" + v +
                                      "'");
                cfg.insets = {static_cast<double>(l), static_cast<double>(t), static_cast<double>(r), static_cast<double>(b)};
            } else if (a == "--sounds") {
                std::string v = value("asked, on or off");
                if (v == "asked")
                    app.soundsBefore = bw::SoundsAskedBefore::Asked;
                else if (v == "on")
                    app.soundsBefore = bw::SoundsAskedBefore::On;
                else if (v == "off")
                    app.soundsBefore = bw::SoundsAskedBefore::Off;
                else
                    throw std::string("--sounds is asked, on or off, not '" + v + "'");
            } else if (a == "--seed") {
                std::string v = value("a number");
                char* end = nullptr;
                unsigned long long s = std::strtoull(v.c_str(), &end, 10);
                if (!end || *end || v.empty() || v[0] == '-') throw std::string("--seed needs a whole number, not '" + v + "'");
                app.seed = s;
            } else {
                throw std::string("unknown option " + a);
            }
        } catch (const std::string& msg) {
            return usage(msg);
        }
    }
    if (!screenGiven) {
        cfg.screenW = headless ? 480 : 960;
        cfg.screenH = headless ? 320 : 640;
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

    eng::Engine engine;
    if (!engine.init(cfg)) {
        std::fprintf(stderr, "brainwarp3: cannot open a window; try --headless\n");
        return 1;
    }
    bw::startApp(app);
    int status = 0;
    if (!script.empty()) {
        auto r = bw::runScript(script, shots);
        status = r.status;
        if (status != 0) std::fprintf(stderr, "%s\n", r.message.c_str());
    } else if (headless) {
        bw::Driver().frames(static_cast<int>(frames < 0 ? 600 : frames));
    } else {
        engine.runWindow();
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
    return status;
}
