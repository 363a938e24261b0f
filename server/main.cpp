// brainwarp3-server: the game's online service (docs/online.md). Reads its options, opens the store,
// re-queues the runs whose verification a previous process left unfinished, starts the verifier pool
// and serves until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "server/Api.h"
#include "server/RunStore.h"
#include "server/Verifier.h"

namespace {

const char* kHelp =
    "brainwarp3-server: the online leaderboard, every run proven by playing its replay again\n"
    "  --db URL          sqlite:PATH (default sqlite:brainwarp3-server.db) or postgresql://...\n"
    "  --host HOST       the address to listen on (default 127.0.0.1)\n"
    "  --port N          the port (default 8090; 0: a free one, printed)\n"
    "  --site DIR        serve the web build's site from DIR too\n"
    "  --game PATH       the game's program that plays the replays (default: brainwarp3 beside this one)\n"
    "  --workers N       verifications at once (default: one a core)\n"
    "  --queue N         runs waiting for verification at most (default 256; past it: 503)\n"
    "  --cpu S           CPU seconds a verification may take (default 60)\n"
    "  --wall S          wall seconds a verification may take (default 120)\n"
    "  --memory MB       address space of a verification (default 1024; 0: no limit)\n"
    "  --rate N          API requests a second per address (default 20, bursts of 60)\n"
    "  --token-rate N    submissions a second per player (default 1, bursts of 10)\n"
    "  --threads N       connections served at once (default 64)\n";

int usage(const std::string& why) {
    std::fprintf(stderr, "brainwarp3-server: %s\n(see --help)\n", why.c_str());
    return 2;
}

bool number(const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && end != text && out >= lo && out <= hi;
}

std::string shown(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string besideMe(const char* name) {
    std::error_code ec;
    auto me = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? name : (me.parent_path() / name).string();
}

// What the command line asks for (the numbers are read as doubles and bounded, see readOptions).
struct Config {
    std::string db = "sqlite:brainwarp3-server.db", host = "127.0.0.1", site, game = besideMe("brainwarp3");
    double port = 8090, workers = std::max(1u, std::thread::hardware_concurrency()), queue = 256, cpu = 60, wall = 120,
           memory = 1024, rate = 20, tokenRate = 1, threads = 64;
};

// Reads the options into `c`; the program's status when it must end now (--help, or a bad option).
std::optional<int> readOptions(int argc, char** argv, Config& c) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (i + 1 >= argc) return usage(a + " needs a value, or is not an option");
        const char* v = argv[++i];
        struct Num {
            const char* name;
            double* out;
            double lo, hi;
        } nums[] = {{"--port", &c.port, 0, 65535},        {"--workers", &c.workers, 1, 256}, {"--queue", &c.queue, 1, 1e6},
                    {"--cpu", &c.cpu, 1, 3600},            {"--wall", &c.wall, 0.05, 7200},      {"--memory", &c.memory, 0, 1 << 20},
                    {"--rate", &c.rate, 0.01, 1e6},        {"--token-rate", &c.tokenRate, 0.001, 1e6},
                    {"--threads", &c.threads, 1, 4096}};
        bool known = false;
        for (auto& n : nums)
            if (a == n.name) {
                known = true;
                if (!number(v, n.lo, n.hi, *n.out)) return usage(a + " " + v + ": not a number from " +
                                                                 shown(n.lo) + " to " + shown(n.hi));
            }
        if (known) continue;
        if (a == "--db") c.db = v;
        else if (a == "--host") c.host = v;
        else if (a == "--site") c.site = v;
        else if (a == "--game") c.game = v;
        else return usage("unknown option " + a);
    }
    if (access(c.game.c_str(), X_OK) != 0) return usage("--game " + c.game + ": not a program this user can run");
    return std::nullopt;
}

// The store at `db`, every run an earlier process left claimed queued again; null (said why) when it cannot open.
std::unique_ptr<srv::RunStore> openAndRequeue(const std::string& db) {
    try {
        auto store = srv::openStore(db);
        // Whatever an earlier process had claimed, it will never finish: every claim goes back in the queue.
        int requeued = store->requeueClaims(srv::nowMs() + 1);
        std::printf("brainwarp3-server: %s, schema %d, %lld runs pending (%d taken up again)\n", db.c_str(),
                    store->schemaVersion(), static_cast<long long>(store->pendingCount()), requeued);
        return store;
    } catch (const srv::StoreError& e) {
        std::fprintf(stderr, "brainwarp3-server: %s\n", e.what());
        return nullptr;
    }
}

srv::VerifyLimits verifyLimits(const Config& c) {
    srv::VerifyLimits limits;
    limits.game = std::filesystem::absolute(c.game).string();
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') limits.tempRoot = tmp;
    limits.cpuSeconds = static_cast<int>(c.cpu);
    limits.wallSeconds = c.wall;
    limits.memoryMB = static_cast<std::int64_t>(c.memory);
    return limits;
}

srv::ApiOptions apiOptions(const Config& c) {
    srv::ApiOptions options;
    options.queue = static_cast<std::size_t>(c.queue);
    options.perAddress = c.rate;
    options.addressBurst = c.rate * 3;
    options.perToken = c.tokenRate;
    options.tokenBurst = std::max(1.0, c.tokenRate * 10);
    options.site = c.site;
    return options;
}

// Serves until one of the `stopping` signals arrives (or listening fails).
void serveUntilStopped(srv::Api& api, const sigset_t& stopping) {
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopping, &sig);
        api.stop();
    });
    api.listen();
    // listen() also returns when it fails: the stopper is then woken by a signal of our own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
}

}  // namespace

int main(int argc, char** argv) {
    // SIGINT and SIGTERM are taken by one thread of ours (sigwait), never in the middle of another's work:
    // blocked here, before any thread starts, so every thread inherits the mask.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    signal(SIGPIPE, SIG_IGN);
    Config c;
    if (auto status = readOptions(argc, argv, c)) return *status;

    std::unique_ptr<srv::RunStore> store = openAndRequeue(c.db);
    if (!store) return 1;

    std::unique_ptr<srv::Api> api;
    srv::VerifierPool pool(*store, verifyLimits(c), static_cast<int>(c.workers));
    try {
        api = std::make_unique<srv::Api>(*store, pool, apiOptions(c));
    } catch (const std::exception& e) {
        return usage(e.what());
    }
    int bound = api->bind(c.host, static_cast<int>(c.port), static_cast<int>(c.threads));
    if (bound <= 0) {
        std::fprintf(stderr, "brainwarp3-server: cannot listen on %s:%d\n", c.host.c_str(), static_cast<int>(c.port));
        return 1;
    }
    std::printf("brainwarp3-server: listening on http://%s:%d/ (%d verification workers)\n", c.host.c_str(), bound,
                static_cast<int>(c.workers));
    std::fflush(stdout);
    serveUntilStopped(*api, stopping);
    std::printf("brainwarp3-server: stopped\n");
    return 0;
}
