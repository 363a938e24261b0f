// bw_soak: the random-input soak. Runs cases of random input against fresh games, each in a process of
// its own (so a crash or a sanitizer report ends only that case), several at a time, and sums them up.
// A failing case prints its seed, the sanitizer's or the game's report, and the script that replays it
// with the game binary.
//
//   bw_soak [--seed S] [--cases N] [--events N] [--jobs J] [--out DIR] [--keep] [--timeout SEC] [--twins N]
//   bw_soak --case SEED [--events N]      one case again, by the seed a failure printed
// --twins N: one case in N (default 8; 0 for none) has a twin, a second game on its documents folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "SoakCase.h"
#include "shell/SceneSwitcher.h"

namespace {

struct Options {
    std::uint64_t seed = 1;
    int cases = 20;
    int events = 1500;
    int jobs = 2;
    std::string out = "soak";
    bool keep = false;
    int timeoutSec = 600;
    int twins = 8;  // one case in this many has a twin on its documents folder (0: none)
    std::vector<std::uint64_t> only;  // --case
};

const char* kUsage =
    "usage: bw_soak [--seed S] [--cases N] [--events N] [--jobs J] [--out DIR] [--keep] [--timeout SEC] [--twins N]\n"
    "       bw_soak --case SEED [--events N] [--out DIR]\n";

// A file that cannot be opened reads as an empty string, not as an error. The callers lean on this
// when a case ended before writing its stats or its log.
std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The heart of a sanitizer's or the game's report: from its first error line, the frames that name
// source files, up to `n` lines.
std::string reportOf(const std::string& log, int n) {
    static const char* starts[] = {"ERROR: ", "runtime error:", "soak: line", "exception", "error"};
    size_t from = std::string::npos;
    // The earliest match in the log wins, whatever the order of the markers. A marker that is
    // absent gives npos, the largest size_t, so it cannot win the minimum.
    for (const char* s : starts) from = std::min(from, log.find(s));
    if (from == std::string::npos) from = 0;
    // Backs up to the start of the matching line, so that whatever precedes the marker there, such
    // as a process number, is printed too.
    from = log.rfind('\n', from) == std::string::npos ? 0 : log.rfind('\n', from) + 1;
    std::istringstream in(log.substr(from));
    std::string out;
    int lines = 0;
    // Only kept lines count towards `n`; the skipped library frames do not use up the allowance.
    for (std::string l; std::getline(in, l) && lines < n;) {
        if (l.find("Shadow bytes") != std::string::npos) break;
        bool frame = l.find("    #") == 0;
        if (frame && l.find("/usr/include/") != std::string::npos) continue;  // the standard library's inside
        out += "    " + l + "\n";
        ++lines;
    }
    return out;
}

// Steps back over n + 1 newlines, the first being the one that ends the text. For "a\nb\nc\n" and
// n = 2 the stops are 5, 3 and 1, which leaves "b\nc\n". Text with fewer newlines comes back
// whole. The text must not be empty, since the final substr would then start past its end.
std::string lastLines(const std::string& text, int n) {
    size_t pos = text.size();
    for (int i = 0; i <= n && pos > 0; ++i) {
        pos = text.rfind('\n', pos - 1);
        if (pos == std::string::npos) return text;
    }
    return text.substr(pos + 1);
}

// What the parent remembers of one child process until it is reaped. `killed` is set just before
// the parent sends SIGKILL, which tells a timeout from a death by some other signal.
struct Running {
    soak::CasePlan plan;
    soak::CaseFiles files;
    std::string log;
    std::chrono::steady_clock::time_point started;
    bool killed = false;
};

std::string statusText(int ws, bool killed, int timeoutSec) {
    if (killed) return "no end after " + std::to_string(timeoutSec) + " s (a hang)";
    if (WIFSIGNALED(ws)) return std::string("killed by signal ") + std::to_string(WTERMSIG(ws)) + " (" + strsignal(WTERMSIG(ws)) + ")";
    switch (WEXITSTATUS(ws)) {
        case soak::kScriptRejected: return "the script runner refused a command";
        case soak::kExpectationFailed: return "a recorded run did not replay";
        case soak::kCallbackError: return "an exception escaped a callback";
        case soak::kCommandTooSlow: return "one command took too long";
        case soak::kCaseSetupFailed: return "the case could not start";
        case soak::kTwinLostSomething: return "two games on one store lost something (or the second one failed)";
        case soak::kCheckFailed: return "a check of the game's did not hold";
        case soak::kReplayFailed: return "the case's replay did not play back to its end, or a damaged one was read";
        case 23: return "LeakSanitizer reported leaks";
        default: return "exit status " + std::to_string(WEXITSTATUS(ws)) + " (a sanitizer report or a crash)";
    }
}

// Replays a failed case's script with the game binary, as a developer would.
std::string replay(const Running& r) {
    std::string dir = r.files.dir + "/replay";
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = {BW_BINARY};
    std::istringstream options(r.plan.options());
    for (std::string word; options >> word;) args.push_back(word);
    args.insert(args.end(), {"--data-dir", dir, "--temp-dir", dir, "--shots", dir, "--script", r.files.script});
    std::string how = bwtest::runProcess(args, "/dev/null", dir + "/stderr.txt").how();
    std::string err = readFile(dir + "/stderr.txt");
    bool reported = err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos;
    auto summary = err.find("SUMMARY: ");
    if (summary != std::string::npos) return how + ", " + err.substr(summary, err.find('\n', summary) - summary);
    return how + (reported ? ", with a sanitizer report" : "") + (err.empty() ? "" : "; its last words:\n" + lastLines(err, 6));
}

}  // namespace

// The soak in order: the options read, the cases started `jobs` at a time and collected as each ends
// (its figures, a failure replayed), then the summary. More than 80 lines as one sequence, because the
// cases running, the counts and the scenes visited are shared by all three parts.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bw_soak: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--seed") o.seed = std::stoull(value());
            else if (a == "--cases") o.cases = std::stoi(value());
            else if (a == "--events") o.events = std::stoi(value());
            else if (a == "--jobs") o.jobs = std::max(1, std::stoi(value()));
            else if (a == "--out") o.out = value();
            else if (a == "--keep") o.keep = true;
            else if (a == "--timeout") o.timeoutSec = std::stoi(value());
            else if (a == "--case") o.only.push_back(std::stoull(value()));
            else if (a == "--twins") o.twins = std::max(0, std::stoi(value()));
            else if (a == "--help") {
                std::fputs(kUsage, stdout);
                return 0;
            } else {
                std::fprintf(stderr, "bw_soak: unknown option %s\n%s", a.c_str(), kUsage);
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "bw_soak: bad value for %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    std::vector<std::uint64_t> seeds = o.only;
    if (seeds.empty())
        for (int i = 0; i < o.cases; ++i) seeds.push_back(o.seed * 1000000 + static_cast<std::uint64_t>(i));
    std::filesystem::create_directories(o.out);
    const std::string out = std::filesystem::absolute(o.out).string();
    const std::string binary = std::filesystem::absolute(BW_BINARY).lexically_normal().string();
    std::printf("soak: %zu cases of %d random events, seed %llu, %d at a time, in %s\n", seeds.size(), o.events,
                static_cast<unsigned long long>(o.seed), o.jobs, out.c_str());
    std::fflush(stdout);

    auto t0 = std::chrono::steady_clock::now();
    std::map<pid_t, Running> running;
    size_t nextCase = 0;
    int failures = 0;
    long events = 0, waits = 0, frames = 0;
    std::map<std::string, int> starts;
    std::set<std::string> visited;
    auto finish = [&](Running& r, int ws) {
        bool ok = !r.killed && WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
        std::istringstream stats(readFile(r.files.stats));
        for (std::string key, value; stats >> key && std::getline(stats >> std::ws, value);) {
            if (key == "events") events += std::stol(value);
            if (key == "waits") waits += std::stol(value);
            if (key == "frames") frames += std::stol(value);
            if (key == "scene") visited.insert(value);
        }
        if (!std::filesystem::exists(r.files.stats)) {
            // The case died: its events are the commands of its script after the mark.
            std::istringstream script(readFile(r.files.script));
            bool random = false;
            for (std::string l; std::getline(script, l);) {
                if (random && !l.empty() && l[0] != '#') {
                    ++events;
                    if (l.rfind("wait", 0) == 0) ++waits;
                }
                if (l == soak::kRandomEventsMark) random = true;
            }
        }
        ++starts[r.plan.start + (r.plan.start == "sounds" ? "" : r.plan.mirror ? " mirror" : " normal") +
                 (r.plan.twin ? " with a twin" : "")];
        if (ok) {
            if (!o.keep) std::filesystem::remove_all(r.files.dir);
            if (!o.keep) std::filesystem::remove(r.files.script);
            std::filesystem::remove(r.log);
            std::filesystem::remove(r.files.stats);
            return;
        }
        ++failures;
        std::string log = readFile(r.log);
        std::printf("\nsoak: FAILED case %llu: %s\n  %s\n", static_cast<unsigned long long>(r.plan.seed),
                    statusText(ws, r.killed, o.timeoutSec).c_str(), r.plan.describe().c_str());
        std::printf("  its report (%s):\n%s", r.log.c_str(), reportOf(log, 30).c_str());
        std::printf("  the script that replays it: %s\n    %s %s --data-dir \"$(mktemp -d)\" --script %s\n",
                    r.files.script.c_str(), binary.c_str(), r.plan.options().c_str(), r.files.script.c_str());
        std::printf("  or: bw_soak --case %llu --events %d\n", static_cast<unsigned long long>(r.plan.seed),
                    r.plan.events);
        std::printf("  replayed by the game binary: %s\n", replay(r).c_str());
        std::fflush(stdout);
    };

    while (nextCase < seeds.size() || !running.empty()) {
        while (nextCase < seeds.size() && static_cast<int>(running.size()) < o.jobs) {
            Running r;
            r.plan = soak::planCase(seeds[nextCase++], o.events, o.twins);
            std::string base = out + "/case-" + std::to_string(r.plan.seed);
            r.files = {base + ".txt", base + ".d", base + ".stats", o.keep ? base + ".state.json" : ""};
            r.log = base + ".log";
            r.started = std::chrono::steady_clock::now();
            std::fflush(stdout);
            pid_t pid = fork();
            if (pid < 0) {
                std::perror("bw_soak: fork");
                return 2;
            }
            if (pid == 0) {
                int fd = ::open(r.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    dup2(fd, 1);
                    dup2(fd, 2);
                    close(fd);
                }
                int status = soak::runCase(r.plan, r.files, binary);
                std::fflush(nullptr);
                std::exit(status);  // exit, not _exit: LeakSanitizer checks at exit
            }
            running.emplace(pid, std::move(r));
        }
        int ws = 0;
        pid_t pid = waitpid(-1, &ws, WNOHANG);
        if (pid > 0) {
            auto it = running.find(pid);
            if (it != running.end()) {
                finish(it->second, ws);
                running.erase(it);
            }
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        for (auto& [p, r] : running)
            if (!r.killed && now - r.started > std::chrono::seconds(o.timeoutSec)) {
                r.killed = true;
                kill(p, SIGKILL);
            }
        usleep(20000);
    }

    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("\nsoak: %zu cases, %ld random events (%ld of them waits), %ld frames, in %.1f s; %d failed\n",
                seeds.size(), events, waits, frames, secs, failures);
    std::string startList;
    for (auto& [k, v] : starts) startList += "  " + k + ": " + std::to_string(v);
    std::printf("soak: cases by start:%s\n", startList.c_str());
    std::vector<std::string> missed;
    for (auto& [name, factory] : bw::sceneRegistry())
        if (!visited.count(name)) missed.push_back(name);
    std::printf("soak: %zu of %zu scenes visited", bw::sceneRegistry().size() - missed.size(),
                bw::sceneRegistry().size());
    if (!missed.empty()) {
        std::printf("; not visited:");
        for (auto& m : missed) std::printf(" %s", m.c_str());
    }
    std::printf("\n");
    return failures ? 1 : 0;
}
