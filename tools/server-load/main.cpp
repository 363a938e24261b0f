// server-load: the online service under load on loopback. It starts the service itself on the database
// asked for (SQLite in a folder of its own, or a PostgreSQL of its own from Debian's package), records
// real runs with the game, then many clients at once read the leaderboards and submit those runs for a
// bounded time, and it prints what the service did: reads a second, verifications a second and a core,
// the latencies' p50 and p99. It fails (status 1) on what must never happen under load: a 5xx other
// than a full queue's 503, a lost connection, an answer of the wrong shape, a real run refused or never
// answered. It judges no speed: the figures are for reading (docs/online.md), not for passing.
//
// A C++ program rather than a node one: 200 clients are 200 threads of blocking requests here, each
// timing its own answers, so the figures are the service's and not an event loop's queue; it uses the
// same HTTP library as the service, and the tests' own PostgreSQL (tests/server_postgres_cluster.h).
#include <getopt.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <httplib.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "LoadClients.h"
#include "LoadRuns.h"
#include "RunProcess.h"
#include "server_postgres_cluster.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string backend = "sqlite";
    int clients = 200;
    double seconds = 60;
    int runs = 64;
    bool mirror = true;
    int workers = 4;
    int queue = 64;
    std::string work;
    std::string server = BW_SERVER_BINARY;
    std::string game = BW_GAME_BINARY;
};

void usage(FILE* to) {
    fprintf(to,
            "server-load [options]: the online service under load on loopback\n"
            "  --backend sqlite|postgresql  the database the service runs on (default sqlite)\n"
            "  --clients N      clients at once (default 200)\n"
            "  --seconds S      how long they play (default 60)\n"
            "  --runs N         distinct real runs recorded for them to submit (default 64)\n"
            "  --modes M        normal, or both (default): half the runs mirror runs\n"
            "  --workers N      the service's verification workers (default 4)\n"
            "  --queue N        the service's verification queue (default 64)\n"
            "  --work DIR       where the runs, the database and the logs go (default a folder in /tmp)\n"
            "  --server PATH, --game PATH   the programs (default the build's)\n");
}

// A loopback port no one listens on now.
int freePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no free loopback port");
    int port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Waits for the service to answer /api/info; false when it ended or did not answer within a minute.
bool waitForService(pid_t pid, int port) {
    httplib::Client probe("127.0.0.1", port);
    probe.set_connection_timeout(1);
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        if (auto res = probe.Get("/api/info"); res && res->status == 200) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// What each verification cost, as the service logs it ("run ID verified: N ms CPU, N ms wall, N MB
// peak"): the mean CPU time, the median wall time and the largest peak, over the runs verified.
void printVerificationCost(const std::string& log) {
    std::ifstream in(log);
    static const std::regex line(R"(^run [0-9a-f]{16} verified: (\d+) ms CPU, (\d+) ms wall, ([0-9.]+) MB peak)");
    std::vector<double> cpu, wall;
    double peak = 0;
    std::smatch m;
    for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, m, line)) {
            cpu.push_back(std::stod(m[1]));
            wall.push_back(std::stod(m[2]));
            peak = std::max(peak, std::stod(m[3]));
        }
    if (cpu.empty()) return;
    double meanCpu = 0;
    for (double c : cpu) meanCpu += c / cpu.size();
    std::sort(wall.begin(), wall.end());
    printf("  a verification   %.0f ms CPU (mean), %.0f ms wall (median), %.1f MB at most (%zu runs)\n", meanCpu,
           wall[wall.size() / 2], peak, cpu.size());
}

void printFigures(const Options& o, const bwload::LoadFigures& f) {
    auto perSecond = [&](long n) { return n / f.seconds; };
    printf("server-load: %s, %d clients for %.0f s, %d workers, a queue of %d\n", o.backend.c_str(), o.clients,
           f.seconds, o.workers, o.queue);
    printf("  reads            %8.0f a second (%ld)   p50 %7.1f ms   p99 %7.1f ms\n", perSecond(f.reads), f.reads,
           f.readMs.percentile(50), f.readMs.percentile(99));
    printf("  submissions      %8.1f a second (%ld: %ld accepted, %ld again, %ld queue full, %ld limited)"
           "   p50 %7.1f ms   p99 %7.1f ms\n",
           perSecond(f.submissions), f.submissions, f.accepted, f.repeated, f.queueFull, f.limited,
           f.submitMs.percentile(50), f.submitMs.percentile(99));
    printf("  verifications    %8.1f a second, %.1f a second a core (%ld, %ld more after the window)\n",
           perSecond(f.verified), perSecond(f.verified) / o.workers, f.verified, f.verifiedAfter);
    printf("  submitted to verified   p50 %7.1f ms   p99 %7.1f ms\n", f.verifyMs.percentile(50),
           f.verifyMs.percentile(99));
    printf("  answers:");
    for (auto& [status, n] : f.statuses) printf(" %d x%ld", status, n);
    printf("\n");
}

// Reads the options into `o`; the program's status when it must end now (--help, or a bad option).
std::optional<int> readOptions(int argc, char** argv, Options& o) {
    static const option longOptions[] = {
        {"backend", required_argument, nullptr, 'b'}, {"clients", required_argument, nullptr, 'c'},
        {"seconds", required_argument, nullptr, 's'}, {"runs", required_argument, nullptr, 'r'},
        {"workers", required_argument, nullptr, 'w'}, {"queue", required_argument, nullptr, 'q'},
        {"work", required_argument, nullptr, 'd'},    {"server", required_argument, nullptr, 'S'},
        {"game", required_argument, nullptr, 'g'},    {"modes", required_argument, nullptr, 'm'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
        try {
            switch (c) {
                case 'b': o.backend = optarg; break;
                case 'c': o.clients = std::stoi(optarg); break;
                case 's': o.seconds = std::stod(optarg); break;
                case 'r': o.runs = std::stoi(optarg); break;
                case 'w': o.workers = std::stoi(optarg); break;
                case 'q': o.queue = std::stoi(optarg); break;
                case 'd': o.work = optarg; break;
                case 'S': o.server = optarg; break;
                case 'g': o.game = optarg; break;
                case 'm':
                    if (std::string(optarg) != "normal" && std::string(optarg) != "both") {
                        usage(stderr);
                        return 2;
                    }
                    o.mirror = std::string(optarg) == "both";
                    break;
                case 'h': usage(stdout); return 0;
                default: usage(stderr); return 2;
            }
        } catch (const std::exception&) {
            fprintf(stderr, "server-load: %s takes a number\n", argv[optind - 1]);
            return 2;
        }
    }
    if ((o.backend != "sqlite" && o.backend != "postgresql") || o.clients < 1 || o.clients > 2000 || o.seconds <= 0 ||
        o.seconds > 3600 || o.runs < 1 || o.runs > 10000 || o.workers < 1 || o.queue < 1) {
        usage(stderr);
        return 2;
    }
    return std::nullopt;
}

// The work folder: a fresh one in /tmp when none was asked for; false (said why) when it cannot be made.
bool makeWork(Options& o) {
    if (o.work.empty()) {
        char pattern[] = "/tmp/bw-server-load-XXXXXX";
        if (!mkdtemp(pattern)) {
            perror("server-load: mkdtemp");
            return false;
        }
        o.work = pattern;
    }
    fs::create_directories(o.work);
    return true;
}

// The real runs the clients submit, recorded with the game on every core.
std::vector<bwload::RunClaim> recordRuns(const Options& o) {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    auto t0 = std::chrono::steady_clock::now();
    std::vector<bwload::RunClaim> runs =
        bwload::recordRuns(o.game, BW_SCRIPTS_DIR, o.work + "/runs", o.runs, o.mirror, static_cast<int>(cores));
    printf("server-load: %d real runs recorded in %.1f s\n", o.runs,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return runs;
}

// A fresh database of the backend asked for, as the service's --db; a PostgreSQL is started in `postgres`.
std::string freshDatabase(const Options& o, std::unique_ptr<bwtest::PostgresCluster>& postgres) {
    if (o.backend == "postgresql") {
        // Durable, as a service's database is: a commit waits for the disk.
        postgres = std::make_unique<bwtest::PostgresCluster>(bwtest::PostgresCluster::Options{
            .parent = o.work + "/postgres", .durable = true, .maxConnections = 200});
        return postgres->newDatabase();
    }
    // A fresh database every time: a run of an earlier load is not this one's.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(o.work + "/runs.db" + suffix);
    return "sqlite:" + o.work + "/runs.db";
}

// The service started on `db` and `port`, writing to `log`; its pid, or -1.
pid_t spawnService(const Options& o, const std::string& db, int port, const std::string& log) {
    // Every client comes from 127.0.0.1: the limit per address is lifted (each player's own stays).
    std::vector<std::string> args = {o.server, "--db", db, "--host", "127.0.0.1", "--port", std::to_string(port),
                                     "--game", o.game, "--workers", std::to_string(o.workers), "--queue",
                                     std::to_string(o.queue), "--rate", "1000000"};
#ifdef BW_SANITIZE
    // The sanitizers' game reserves terabytes of address space: no address-space limit for it.
    args.insert(args.end(), {"--memory", "0"});
#endif
    return bwtest::spawnProcess(args, log, log);
}

// Whether the load went as it must (no 5xx but a full queue's 503, no fault, every accepted run
// settled, some run accepted); what went wrong is printed.
bool loadWentWell(const bwload::LoadFigures& figures, const bwload::LoadOptions& load) {
    bool fine = figures.faults == 0 && figures.unsettled == 0;
    for (auto& [status, n] : figures.statuses)
        if (status >= 500 && status != 503) fine = false;
    for (const std::string& s : figures.faultSamples) fprintf(stderr, "server-load: %s\n", s.c_str());
    if (figures.unsettled)
        fprintf(stderr, "server-load: %ld accepted runs were still pending %.0f s after the window\n",
                figures.unsettled, load.settleSeconds);
    if (figures.accepted == 0) {
        fprintf(stderr, "server-load: no run was accepted\n");
        fine = false;
    }
    return fine;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (auto status = readOptions(argc, argv, o)) return *status;
    signal(SIGPIPE, SIG_IGN);
    bool ownWork = o.work.empty();
    if (!makeWork(o)) return 2;

    int result = 1;
    pid_t server = -1;
    std::unique_ptr<bwtest::PostgresCluster> postgres;
    try {
        std::vector<bwload::RunClaim> runs = recordRuns(o);
        std::string db = freshDatabase(o, postgres);
        int port = freePort();
        std::string log = o.work + "/server.log";
        server = spawnService(o, db, port, log);
        if (server < 0 || !waitForService(server, port))
            throw std::runtime_error("the service did not start; its log is " + log);

        bwload::LoadOptions load;
        load.port = port;
        load.clients = o.clients;
        load.seconds = o.seconds;
        load.runs = std::move(runs);
        bwload::LoadFigures figures = bwload::runLoad(load);
        printFigures(o, figures);
        kill(server, SIGTERM);  // its log complete
        waitpid(server, nullptr, 0);
        server = -1;
        printVerificationCost(log);
        result = loadWentWell(figures, load) ? 0 : 1;
    } catch (const std::exception& e) {
        fprintf(stderr, "server-load: %s\n", e.what());
    }
    if (server > 0) {
        kill(server, SIGTERM);
        int status = 0;
        waitpid(server, &status, 0);
    }
    postgres.reset();
    if (ownWork && result == 0) fs::remove_all(o.work);
    if (result != 0) fprintf(stderr, "server-load: the logs are in %s\n", o.work.c_str());
    return result;
}
