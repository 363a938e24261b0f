// Benchmarks: frame cost of every scene against the floor of the same draw list sent straight to SDL,
// scene builds warm and cold, start-up against a bare SDL program, headless speed, peak memory and
// heap allocations per steady frame. `make bench` runs them and prints the table and a summary.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Driver.h"
#include "app/Globals.h"
#include "app/Hud.h"
#include "app/SceneSwitcher.h"
#include "engine/Engine.h"
#include "run/StartRun.h"

extern char** environ;

// ---- heap allocations, counted ----
static std::atomic<long> g_allocs{0};
static std::atomic<bool> g_counting{false};
void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Summary {
    double frameNs = 0, floorNs = 0, allocsPerFrame = -1, warmBuildNs = 0, coldBuildNs = 0;
};
std::map<std::string, Summary> g_summary;  // key: scene@WxH (builds: scene)
std::map<std::string, double> g_figures;

// A fresh headless game on a screen of w x h pixels.
struct Game {
    eng::Engine engine;
    Game(int w, int h) {
        eng::EngineConfig cfg;
        cfg.headless = true;
        cfg.screenW = w;
        cfg.screenH = h;
        cfg.assetDir = BW_ASSET_DIR;
        cfg.dataDir = "/tmp/bw-bench-data";
        cfg.tempDir = "/tmp/bw-bench-tmp";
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
    // Enters the scene the way the game does and lets it reach its steady state.
    void enter(const std::string& name) {
        bw::Driver d;
        if (name.rfind("Question", 0) == 0) {
            bw::startRun(false, std::stoi(name.substr(8)));
        } else {
            bw::switcher.gotoScene(name);
        }
        d.wait(1500);
    }
};

std::vector<std::string> scenes() {
    std::vector<std::string> names;
    for (auto& [name, f] : bw::sceneRegistry()) names.push_back(name);
    return names;
}

void frameCost(benchmark::State& state, std::string scene, int w, int h) {
    Game g(w, h);
    g.enter(scene);
    g.engine.renderToScreen();  // the first frame decodes the pictures: that is the cold build's cost
    // Allocations per steady frame, counted over a second of frames.
    g_allocs = 0;
    g_counting = true;
    for (int i = 0; i < 60; ++i) {
        g.engine.frame();
        g.engine.renderToScreen();
    }
    g_counting = false;
    double perFrame = g_allocs / 60.0;
    auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    for (auto _ : state) {
        g.engine.frame();
        g.engine.renderToScreen();
        ++n;
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / std::max(1L, n);
    auto& s = g_summary[scene + "@" + std::to_string(w) + "x" + std::to_string(h)];
    s.frameNs = ns;
    s.allocsPerFrame = perFrame;
    state.counters["allocs/frame"] = perFrame;
}

void floorCost(benchmark::State& state, std::string scene, int w, int h) {
    Game g(w, h);
    g.enter(scene);
    std::vector<eng::DrawCall> calls;
    g.engine.renderer()->setRecorder(&calls);
    g.engine.renderToScreen();
    g.engine.renderer()->setRecorder(nullptr);
    SDL_Renderer* r = g.engine.sdlRenderer();
    auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (auto& c : calls) {
            if (c.fill) {
                SDL_SetRenderDrawBlendMode(r, c.colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(r, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
                SDL_RenderFillRectF(r, &c.dst);
                continue;
            }
            if (c.picture) {
                void* pixels = nullptr;
                int pitch = 0, tw = 0, th = 0;
                Uint32 format = 0;
                SDL_QueryTexture(c.texture, &format, nullptr, &tw, &th);
                if (SDL_LockTexture(c.texture, nullptr, &pixels, &pitch) != 0) continue;
                SDL_RenderFlush(r);
                eng::blitPicture({pixels, tw, th, pitch, format}, g.engine.renderer()->target(), c.clip, c.toTarget,
                                 c.colour, c.blend, c.smooth);
                SDL_UnlockTexture(c.texture);
                continue;
            }
            if (c.copy) {
                SDL_SetTextureBlendMode(c.texture, c.blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                if (c.blended) {
                    SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
                    SDL_SetTextureAlphaMod(c.texture, c.colour.a);
                }
                SDL_RenderCopyExF(r, c.texture, nullptr, &c.dst, c.angle, nullptr, c.flip);
                continue;
            }
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                               static_cast<int>(c.indices.size()));
        }
        ++n;
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / std::max(1L, n);
    g_summary[scene + "@" + std::to_string(w) + "x" + std::to_string(h)].floorNs = ns;
    state.counters["draw calls"] = static_cast<double>(calls.size());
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
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        ++n;
        state.PauseTiming();
        eng::engine().stage->insert(bw::HUD);  // the HUD outlives every scene
        group->removeSelf();
        state.ResumeTiming();
    }
    auto& s = g_summary[scene];
    (cold ? s.coldBuildNs : s.warmBuildNs) = total / std::max(1L, n);
}

// Runs a program and returns its wall time in ms and its peak resident memory in MB.
std::pair<double, double> runProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return {-1, -1};
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&fa);
    return {ms, ru.ru_maxrss / 1024.0};
}

void startUp(benchmark::State& state) {
    double game = 0, bare = 0;
    long n = 0;
    for (auto _ : state) {
        game += runProcess({BW_BINARY, "--headless", "--frames", "1", "--data-dir", "/tmp/bw-bench-start"}).first;
        bare += runProcess({BW_BARE_SDL, "--headless"}).first;
        ++n;
    }
    g_figures["start-up: game (ms)"] = game / n;
    g_figures["start-up: bare SDL (ms)"] = bare / n;
    g_figures["start-up ratio (budget 2)"] = game / bare;
    state.counters["ratio"] = game / bare;
}

// The longest run there is: the recorded whole run when it exists, with the seed its header names.
std::pair<std::string, std::string> longestRun() {
    std::string script = std::string(BW_SCRIPTS_DIR) + "/whole_run_normal.txt";
    std::string seed = "7";
    if (!std::ifstream(script)) return {std::string(BW_SCRIPTS_DIR) + "/run_normal_01_05.txt", seed};
    std::ifstream in(script);
    std::smatch sm;
    for (std::string line; std::getline(in, line) && line.rfind("#", 0) == 0;)
        if (std::regex_search(line, sm, std::regex("--seed ([0-9]+)"))) seed = sm[1];
    return {script, seed};
}

void headlessRun(benchmark::State& state) {
    auto [script, seed] = longestRun();
    double wallMs = 0, peak = 0;
    for (auto _ : state) {
        auto [ms, mb] = runProcess({BW_BINARY, "--script", script, "--seed", seed, "--data-dir", "/tmp/bw-bench-run",
                                    "--state", "/tmp/bw-bench-run/state.json"});
        wallMs = ms;
        peak = mb;
    }
    std::ifstream f("/tmp/bw-bench-run/state.json");
    std::string json((std::istreambuf_iterator<char>(f)), {});
    std::smatch m;
    double frames = std::regex_search(json, m, std::regex("\"frames\": ([0-9]+)")) ? std::stod(m[1]) : 0;
    double gameSeconds = frames / 60.0;
    g_figures["headless: game s per wall s (budget 100)"] = gameSeconds / (wallMs / 1000.0);
    (void)peak;
    state.counters["speed"] = gameSeconds / (wallMs / 1000.0);
}

void peakMemory(benchmark::State& state) {
    // The longest run there is, with the @4x pictures (a 1920 x 1280 screen); the game reports its own
    // peak, since a spawned child's rusage also counts what it shared with this process before exec.
    auto [script, seed] = longestRun();
    double peak = 0;
    for (auto _ : state) {
        runProcess({BW_BINARY, "--script", script, "--seed", seed, "--screen", "1920x1280", "--data-dir",
                    "/tmp/bw-bench-mem", "--state", "/tmp/bw-bench-mem/state.json"});
        std::ifstream f("/tmp/bw-bench-mem/state.json");
        std::string json((std::istreambuf_iterator<char>(f)), {});
        std::smatch m;
        peak = std::regex_search(json, m, std::regex("\"peakMemoryMB\": ([0-9.]+)")) ? std::stod(m[1]) : -1;
    }
    g_figures["peak memory, @4x pictures (MB, budget 150)"] = peak;
    state.counters["MB"] = peak;
}

void printSummary() {
    std::printf("\n%-28s %12s %12s %8s %12s %11s %11s\n", "scene@screen", "frame (us)", "floor (us)", "ratio",
                "allocs/frame", "warm (us)", "cold (us)");
    for (auto& [key, s] : g_summary) {
        if (key.find('@') == std::string::npos) continue;
        auto b = g_summary[key.substr(0, key.find('@'))];
        std::printf("%-28s %12.1f %12.1f %8.2f %12.1f %11.1f %11.1f\n", key.c_str(), s.frameNs / 1000,
                    s.floorNs / 1000, s.floorNs > 0 ? s.frameNs / s.floorNs : 0, s.allocsPerFrame,
                    b.warmBuildNs / 1000, b.coldBuildNs / 1000);
    }
    for (auto& [k, v] : g_figures) std::printf("%-44s %10.2f\n", k.c_str(), v);
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& scene : scenes()) {
        for (auto [w, h] : {std::pair{960, 640}, std::pair{1920, 1280}}) {
            std::string res = std::to_string(w) + "x" + std::to_string(h);
            benchmark::RegisterBenchmark(("frame/" + scene + "/" + res).c_str(), frameCost, scene, w, h)
                ->Unit(benchmark::kMicrosecond)->MinTime(0.2);
            benchmark::RegisterBenchmark(("floor/" + scene + "/" + res).c_str(), floorCost, scene, w, h)
                ->Unit(benchmark::kMicrosecond)->MinTime(0.2);
        }
        benchmark::RegisterBenchmark(("build-warm/" + scene).c_str(), sceneBuild, scene, false)
            ->Unit(benchmark::kMicrosecond)->Iterations(50);
        benchmark::RegisterBenchmark(("build-cold/" + scene).c_str(), sceneBuild, scene, true)
            ->Unit(benchmark::kMicrosecond)->Iterations(10);
    }
    benchmark::RegisterBenchmark("start-up", startUp)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("headless-run", headlessRun)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("peak-memory", peakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
