// Benchmarks, and one table of every performance budget with its figure and whether it holds:
//  - frame cost of every scene in its busy phase (2.5 s of frames from 1.5 s after it starts: the
//    clock's second tick, bombs' counts, added objects) against the floor, the same frames' SDL calls
//    replayed with no display tree, tweens or timers, at 960 x 640 and 1920 x 1280;
//  - heap allocations in those frames, apart from the frames that add display objects;
//  - warm and cold scene builds;
//  - start-up against a bare SDL program (medians);
//  - the CPU time of a still screen against a busy one, headless and in a window (when a display is
//    there: `make bench` gives it Xvfb);
//  - peak memory of a whole run with the @4x pictures, each frame drawn, in a process of its own, and
//    resident memory over 100 whole runs in one process.
// Ratios come from one run; absolute times move with the machine's load.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CountingNew.h"
#include "RunProcess.h"
#include "app/App.h"
#include "app/Driver.h"
#include "app/Script.h"
#include "engine/Engine.h"
#include "engine/display/Renderer.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/StartRun.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"

using bwtest::runProcess;

namespace {

constexpr int kBusyFrames = 150;  // 2.5 s of game time
const char* kSelf = nullptr;       // this program, for the measurements that need a process of their own

struct SceneFigures {
    double frameNs = 0, floorNs = 0;
    long steadyAllocs = 0, steadyAllocFrames = 0;  // in frames that add no display object
    long addingAllocs = 0, objectsAdded = 0;       // in frames that do
};
std::map<std::string, SceneFigures> g_frames;  // key: scene@WxH
std::map<std::string, std::pair<double, double>> g_builds;  // scene -> warm, cold (ns)
std::map<std::string, double> g_figures;

// Every run keeps its stores and figures in a folder of its own (made on first use, removed at exit), so
// two benchmarks at once never share a settings store.
std::string scratch(const std::string& name) {
    static const std::string root = [] {
        char pattern[] = "/tmp/bw-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            std::perror("bench: no scratch folder in /tmp");
            std::exit(2);
        }
        std::string dir = made;
        static std::string forExit = dir;
        std::atexit([] { std::filesystem::remove_all(forExit); });
        return dir;
    }();
    return root + "/" + name;
}

std::string res(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// A fresh headless game on a screen of w x h pixels.
struct Game {
    eng::Engine engine;
    Game(int w, int h, bool headless = true) {
        eng::EngineConfig cfg;
        cfg.headless = headless;
        cfg.screenW = w;
        cfg.screenH = h;
        cfg.assetDir = BW_ASSET_DIR;
        // A store of its own: every game is a first launch, with no promotion fetched in the background
        // (from the second launch on one is, and whether it arrives within the measured frames moved the
        // figures of whole scenes).
        static int games = 0;
        cfg.dataDir = scratch("data-" + std::to_string(++games));
        cfg.tempDir = scratch("tmp");
        engine.init(cfg);
        bw::AppOptions o;
        o.seed = 1;
        bw::startApp(o);
        bw::Driver().wait(100);
    }
    ~Game() {
        bw::stopApp();
        engine.shutdown();
    }
    // Enters the scene the way the game does and lets it run into its busy phase.
    void enter(const std::string& name) {
        bw::Driver d;
        if (name.rfind("Question", 0) == 0) {
            bw::startRun(false, std::stoi(name.substr(8)));
        } else if (name == "gamecomplete") {
            // As after question 50: a run of 200 seconds is finished (its first build stores the medal
            // and the best time; a build for the same run again stores nothing new).
            bw::startRun(false, 50);
            d.wait(100);  // the switch to it is over
            bw::gametracker.updateTime(200);
            bw::questionmanager.gotoNextQuestion();  // as answering it does: the clock stops, the HUD goes
        } else {
            bw::switcher.gotoScene(name);
        }
        d.wait(1500);
        engine.renderToScreen();  // the first frame decodes the pictures: that is the cold build's cost
    }
};

std::vector<std::string> scenes() {
    std::vector<std::string> names;
    for (auto& [name, f] : bw::sceneRegistry()) names.push_back(name);
    return names;
}

double sinceNs(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void replay(SDL_Renderer* r, SDL_Surface* target, const std::vector<eng::DrawCall>& calls);

// The busy frames as the game runs them (update and draw), their allocations, and their floor: each
// frame drawn again with its SDL calls recorded, and those calls alone replayed, the better of two
// replays. The floor is taken frame by frame beside the game's own, so that both are measured on the
// same machine at the same moment (a core that slows for a second slows both), and while the frame's
// textures hold what it drew (a text that outgrows its texture gets a new one).
SceneFigures runFrames(const std::string& scene, int w, int h) {
    Game g(w, h);
    g.enter(scene);
    SceneFigures f;
    std::vector<eng::DrawCall> calls;
    for (int i = 0; i < kBusyFrames; ++i) {
        long made = eng::DisplayObject::createdCount();
        bwtest::counting::start();
        auto t0 = std::chrono::steady_clock::now();
        g.engine.frame();
        g.engine.renderToScreen();
        f.frameNs += sinceNs(t0);
        long allocs = bwtest::counting::stop();
        long added = eng::DisplayObject::createdCount() - made;
        if (added > 0) {
            f.objectsAdded += added;
            f.addingAllocs += allocs;
        } else {
            f.steadyAllocs += allocs;
            f.steadyAllocFrames += allocs > 0;
        }
        calls.clear();
        g.engine.renderer()->setRecorder(&calls);
        g.engine.renderToScreen();
        g.engine.renderer()->setRecorder(nullptr);
        double best = 1e300;
        for (int pass = 0; pass < 2; ++pass) {
            auto r0 = std::chrono::steady_clock::now();
            replay(g.engine.sdlRenderer(), g.engine.renderer()->target(), calls);
            best = std::min(best, sinceNs(r0));
        }
        f.floorNs += best;
    }
    f.frameNs /= kBusyFrames;
    f.floorNs /= kBusyFrames;
    return f;
}

// A recorded call's rectangles and colour as SDL takes them.
SDL_Rect sdl(const eng::DrawRect& d) { return {d.x, d.y, d.w, d.h}; }
SDL_FRect sdl(const eng::DrawFRect& d) { return {d.x, d.y, d.w, d.h}; }
SDL_Color sdl(const eng::DrawColour& d) { return {d.r, d.g, d.b, d.a}; }

void replay(SDL_Renderer* r, SDL_Surface* target, const std::vector<eng::DrawCall>& calls) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (auto& c : calls) {
        if (c.fill) {
            SDL_SetRenderDrawBlendMode(r, c.colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
            const SDL_FRect dst = sdl(c.dst);
            SDL_RenderFillRectF(r, &dst);
        } else if (c.picture) {
            void* pixels = nullptr;
            int pitch = 0, tw = 0, th = 0;
            Uint32 format = 0;
            SDL_QueryTexture(c.texture, &format, nullptr, &tw, &th);
            if (SDL_LockTexture(c.texture, nullptr, &pixels, &pitch) != 0) continue;
            SDL_RenderFlush(r);
            eng::blitPicture({pixels, tw, th, pitch, format}, target, sdl(c.clip), c.toTarget, sdl(c.colour), c.blend,
                             c.smooth);
            SDL_UnlockTexture(c.texture);
        } else if (c.copy) {
            SDL_SetTextureBlendMode(c.texture, c.blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            if (c.blended) {
                SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
                SDL_SetTextureAlphaMod(c.texture, c.colour.a);
            }
            const SDL_Rect src = sdl(c.src);
            const SDL_FRect dst = sdl(c.dst);
            SDL_RenderCopyExF(r, c.texture, src.w > 0 ? &src : nullptr, &dst, c.angle, nullptr,
                              static_cast<SDL_RendererFlip>(c.flip));
        } else {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            if (c.texture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                               static_cast<int>(c.indices.size()));
        }
    }
}

void frameCost(benchmark::State& state, std::string scene, int w, int h) {
    SceneFigures best;
    for (auto _ : state) {
        // The better of two runs of the game against the better of their floors; the allocations of
        // the run that made more.
        SceneFigures a = runFrames(scene, w, h), b = runFrames(scene, w, h);
        best = a.steadyAllocs >= b.steadyAllocs ? a : b;
        best.frameNs = std::min(a.frameNs, b.frameNs);
        best.floorNs = std::min(a.floorNs, b.floorNs);
    }
    g_frames[scene + "@" + res(w, h)] = best;
    state.counters["frame us"] = best.frameNs / 1000;
    state.counters["floor us"] = best.floorNs / 1000;
    state.counters["steady allocs"] = static_cast<double>(best.steadyAllocs);
}

void sceneBuild(benchmark::State& state, std::string scene, bool cold) {
    Game g(960, 640);
    g.enter(scene);  // a first visit: textures cached
    auto factory = bw::sceneRegistry().at(scene);
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            g.engine.images.clear();
            g.engine.texts.clear();
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        auto group = factory();
        if (cold) g.engine.renderToScreen();  // from cold, the first frame decodes what the scene shows
        total += sinceNs(t0);
        ++n;
        state.PauseTiming();
        eng::engine().stage->insert(bw::HUD);  // the HUD outlives every scene
        group->removeSelf();
        state.ResumeTiming();
    }
    auto& b = g_builds[scene];
    (cold ? b.second : b.first) = total / std::max(1L, n);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void startUp(benchmark::State& state) {
    std::vector<double> game, bare;
    for (auto _ : state) {
        game.push_back(runProcess({BW_BINARY, "--headless", "--frames", "1", "--data-dir", scratch("start")}).ms);
        bare.push_back(runProcess({BW_BARE_SDL, "--headless"}).ms);
    }
    g_figures["start-up game ms"] = median(game);
    g_figures["start-up bare ms"] = median(bare);
    state.counters["game ms"] = median(game);
    state.counters["bare ms"] = median(bare);
    state.counters["ratio"] = median(game) / median(bare);
}

// The longest run there is: the recorded whole run, with the seed its header names.
std::pair<std::string, unsigned long long> longestRun() {
    std::string script = std::string(BW_SCRIPTS_DIR) + "/whole_run_normal.txt";
    unsigned long long seed = 7;
    std::ifstream in(script);
    std::smatch sm;
    for (std::string line; std::getline(in, line) && line.rfind("#", 0) == 0;)
        if (std::regex_search(line, sm, std::regex("--seed ([0-9]+)"))) seed = std::stoull(sm[1]);
    return {script, seed};
}

void headlessRun(benchmark::State& state) {
    auto [script, seed] = longestRun();
    double wallMs = 1e300;
    for (auto _ : state) {
        wallMs = std::min(wallMs, runProcess({BW_BINARY, "--script", script, "--seed", std::to_string(seed),
                                              "--data-dir", scratch("run"), "--state", scratch("run/state.json")})
                                      .ms);
    }
    std::ifstream f(scratch("run/state.json"));
    const auto played = nlohmann::json::parse(f, nullptr, false);
    const double frames = played.is_object() ? played.value("frames", 0.0) : 0;
    g_figures["headless speed"] = frames / 60.0 / (wallMs / 1000.0);
}

// /proc/self/status figures in MB (VmHWM is this program's own peak since it started).
double statusMB(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key) + 1) / 1024.0;
    return -1;
}

// In a process of its own (this program again): `runs` whole runs at 1920 x 1280 (the @4x pictures),
// every `drawEvery`-th frame drawn (a window draws them all; a picture shows for far more than a few
// frames, so each is decoded all the same). Prints the peak and the resident memory after runs.
int wholeRunsMode(int runs, int drawEvery) {
    auto [script, seed] = longestRun();
    std::string text;
    {
        std::ifstream in(script);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    double afterFirst = 0, afterTenth = 0;
    for (int i = 1; i <= runs; ++i) {
        std::filesystem::remove_all(scratch("runs"));
        eng::Engine engine;
        eng::EngineConfig cfg;
        cfg.headless = true;
        cfg.screenW = 1920;
        cfg.screenH = 1280;
        cfg.assetDir = BW_ASSET_DIR;
        cfg.dataDir = scratch("runs");
        cfg.tempDir = scratch("runs-tmp");
        if (!engine.init(cfg)) return 3;
        bw::AppOptions o;
        o.seed = seed;
        bw::startApp(o);
        long frame = 0;
        auto drawing = engine.sched.onFrame([&engine, &frame, drawEvery] {
            if (frame++ % drawEvery == 0) engine.renderToScreen();
        });
        auto r = bw::runScriptText(text, script, scratch("runs-tmp"));
        drawing.cancel();
        bw::stopApp();
        engine.shutdown();
        if (r.status != 0) {
            std::printf("failed %s\n", r.message.c_str());
            return 4;
        }
        if (i == 1) afterFirst = statusMB("VmRSS:");
        if (i == 10) afterTenth = statusMB("VmRSS:");
    }
    std::printf("peak %.1f first %.1f tenth %.1f last %.1f\n", statusMB("VmHWM:"), afterFirst, afterTenth,
                statusMB("VmRSS:"));
    return 0;
}

std::map<std::string, double> readFigures(const std::string& path) {
    std::map<std::string, double> m;
    std::ifstream in(path);
    std::string key;
    double v;
    while (in >> key >> v) m[key] = v;
    return m;
}

void peakMemory(benchmark::State& state) {
    for (auto _ : state) {
        runProcess({kSelf, "--whole-runs", "1", "4"}, scratch("mem1.txt"));
        runProcess({kSelf, "--whole-runs", "100", "240"}, scratch("mem100.txt"));
    }
    auto one = readFigures(scratch("mem1.txt")), hundred = readFigures(scratch("mem100.txt"));
    g_figures["peak MB"] = one.count("peak") ? one["peak"] : -1;
    g_figures["rss after 1 of 100"] = hundred.count("first") ? hundred["first"] : -1;
    g_figures["rss after 10 of 100"] = hundred.count("tenth") ? hundred["tenth"] : -1;
    g_figures["rss after 100 of 100"] = hundred.count("last") ? hundred["last"] : -1;
}

// In a process of its own: `seconds` of the scene after it settled, each frame drawn only when it
// changed, as a window does; headless frames follow each other at once. Prints the CPU seconds and how
// many frames were drawn.
int stillMode(const std::string& scene, double seconds, bool window) {
    Game g(960, 640, !window);
    g.enter(scene);
    if (window) g.engine.renderToScreen();
    struct rusage r0 {}, r1 {};
    long drawn = 0, frames = 0;
    getrusage(RUSAGE_SELF, &r0);
    if (window) {
        auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
            Uint64 start = SDL_GetTicks64();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            long before = g.engine.frames();
            g.engine.frame();  // draws when something changed
            frames += g.engine.frames() - before;
            Uint64 spent = SDL_GetTicks64() - start;
            if (spent < 16) SDL_Delay(static_cast<Uint32>(16 - spent));
        }
    } else {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i, ++frames) {
            g.engine.frame();
            drawn += g.engine.drawIfChanged();
        }
    }
    getrusage(RUSAGE_SELF, &r1);
    auto cpu = [](const rusage& r) {
        return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    std::printf("cpu %.3f frames %ld drawn %ld\n", cpu(r1) - cpu(r0), frames, drawn);
    return 0;
}

void stillScreen(benchmark::State& state) {
    bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    for (auto _ : state) {
        for (auto [scene, tag] : {std::pair{"menu", "menu"}, std::pair{"Question12", "busy"}}) {
            runProcess({kSelf, "--still", scene, "headless"}, scratch("still.txt"));
            auto h = readFigures(scratch("still.txt"));
            g_figures[std::string("cpu headless ") + tag] = h.count("cpu") ? h["cpu"] : -1;
            if (!display) continue;
            runProcess({kSelf, "--still", scene, "window"}, scratch("still.txt"));
            auto w = readFigures(scratch("still.txt"));
            g_figures[std::string("cpu window ") + tag] = w.count("cpu") ? w["cpu"] : -1;
        }
    }
}

struct Row {
    std::string budget, figure;
    bool holds;
};

void printTable() {
    std::printf("\n%-30s %10s %10s %7s %13s %14s\n", "scene@screen", "frame(us)", "floor(us)", "ratio",
                "steady allocs", "allocs/added");
    int within = 0, scenesMeasured = 0, allocFree = 0;
    double worst = 0;
    std::string worstKey;
    long addedObjects = 0, addedAllocs = 0;
    for (auto& [key, f] : g_frames) {
        double ratio = f.floorNs > 0 ? f.frameNs / f.floorNs : 0;
        std::printf("%-30s %10.1f %10.1f %7.2f %13ld %14s\n", key.c_str(), f.frameNs / 1000, f.floorNs / 1000, ratio,
                    f.steadyAllocs,
                    f.objectsAdded ? (std::to_string(f.addingAllocs / f.objectsAdded) + " (" +
                                      std::to_string(f.objectsAdded) + " added)")
                                         .c_str()
                                   : "-");
        ++scenesMeasured;
        within += ratio <= 1.25;
        allocFree += f.steadyAllocs == 0;
        if (ratio > worst) {
            worst = ratio;
            worstKey = key;
        }
        addedObjects += f.objectsAdded;
        addedAllocs += f.addingAllocs;
    }
    int warmUnder = 0;
    double worstWarm = 0, worstCold = 0;
    std::string worstWarmScene, worstColdScene;
    for (auto& [scene, b] : g_builds) {
        warmUnder += b.first < 1e6;
        if (b.first > worstWarm) worstWarm = b.first, worstWarmScene = scene;
        if (b.second > worstCold) worstCold = b.second, worstColdScene = scene;
    }
    auto fig = [](double v, const char* unit) {
        char b[64];
        std::snprintf(b, sizeof b, "%.2f%s", v, unit);
        return std::string(b);
    };
    auto get = [](const char* k) { return g_figures.count(k) ? g_figures[k] : -1.0; };
    std::vector<Row> rows;
    rows.push_back({"frame within 1.25 x floor (960x640, 1920x1280)",
                    std::to_string(within) + " of " + std::to_string(scenesMeasured) + ", worst " + fig(worst, "") +
                        " " + worstKey,
                    within == scenesMeasured});
    rows.push_back({"no allocation in steady frames (2.5 s)",
                    std::to_string(allocFree) + " of " + std::to_string(scenesMeasured) +
                        (addedObjects ? ", " + std::to_string(addedAllocs / addedObjects) + " a display object added"
                                      : std::string()),
                    allocFree == scenesMeasured});
    double menuH = get("cpu headless menu"), busyH = get("cpu headless busy");
    rows.push_back({"still screen: CPU s of 10 s, menu vs Question12, headless",
                    fig(menuH, "") + " vs " + fig(busyH, ""), menuH >= 0 && menuH < 0.25 * busyH});
    double menuW = get("cpu window menu"), busyW = get("cpu window busy");
    if (menuW >= 0)
        rows.push_back({"still screen: CPU s of 10 s, menu vs Question12, window", fig(menuW, "") + " vs " + fig(busyW, ""),
                        menuW < 0.25 * busyW});
    else
        rows.push_back({"still screen: CPU s of 10 s, in a window", "no display", false});
    double game = get("start-up game ms"), bare = get("start-up bare ms");
    rows.push_back({"start-up <= 1.5 x bare SDL (medians)",
                    fig(game, " ms") + " vs " + fig(bare, " ms") + ": " + fig(game / bare, ""), game / bare <= 1.5});
    double peak = get("peak MB");
    rows.push_back({"peak memory, whole run @4x, own process < 100 MB", fig(peak, " MB"), peak > 0 && peak < 100});
    double r1 = get("rss after 1 of 100"), r10 = get("rss after 10 of 100"), r100 = get("rss after 100 of 100");
    rows.push_back({"resident memory flat over 100 whole runs",
                    fig(r1, "") + " / " + fig(r10, "") + " / " + fig(r100, " MB after 1/10/100"),
                    r1 > 0 && r100 - r10 < 3});
    rows.push_back({"every warm scene build < 1 ms",
                    std::to_string(warmUnder) + " of " + std::to_string(g_builds.size()) + ", worst " +
                        fig(worstWarm / 1000, " us ") + worstWarmScene + "; cold worst " +
                        fig(worstCold / 1e6, " ms ") + worstColdScene,
                    warmUnder == static_cast<int>(g_builds.size())});
    rows.push_back({"headless game s per wall s (whole run)", fig(get("headless speed"), ""), get("headless speed") >= 100});
    std::printf("\n| budget | figure | holds |\n|---|---|---|\n");
    for (auto& r : rows) std::printf("| %s | %s | %s |\n", r.budget.c_str(), r.figure.c_str(), r.holds ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
    kSelf = argv[0];
    if (argc == 4 && std::strcmp(argv[1], "--whole-runs") == 0)
        return wholeRunsMode(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])));
    if (argc == 4 && std::strcmp(argv[1], "--still") == 0)
        return stillMode(argv[2], 10.0, std::strcmp(argv[3], "window") == 0);
    // The frame figures compare the game with its floor, one run each: pinned to the core it starts on
    // (and so are the programs it starts), both are measured alike. Unpinned, a move to another core or
    // another core's clock moved single figures by a third either way.
    if (int cpu = sched_getcpu(); cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) std::fprintf(stderr, "bench: on core %d\n", cpu);
    }
    for (const auto& scene : scenes()) {
        for (auto [w, h] : {std::pair{960, 640}, std::pair{1920, 1280}})
            benchmark::RegisterBenchmark(("frame/" + scene + "/" + res(w, h)).c_str(), frameCost, scene, w, h)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        benchmark::RegisterBenchmark(("build-warm/" + scene).c_str(), sceneBuild, scene, false)
            ->Unit(benchmark::kMicrosecond)->Iterations(50);
        benchmark::RegisterBenchmark(("build-cold/" + scene).c_str(), sceneBuild, scene, true)
            ->Unit(benchmark::kMicrosecond)->Iterations(10);
    }
    benchmark::RegisterBenchmark("start-up", startUp)->Unit(benchmark::kMillisecond)->Iterations(15);
    benchmark::RegisterBenchmark("headless-run", headlessRun)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("still-screen", stillScreen)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("memory", peakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
