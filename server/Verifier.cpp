// See Verifier.h.
#include "server/Verifier.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/input/Replay.h"
#include "server/Codec.h"

namespace srv {

namespace {

constexpr std::size_t kStateBytes = 8u << 20;   // the state file read back, at most
constexpr std::size_t kLogBytes = 64u << 10;    // the child's output kept, at most
constexpr rlim_t kFileBytes = 32u << 20;        // any file the child writes

// The buffer is sized by the limit and then cut to what arrived, so a huge file costs no more
// memory than the limit. A file that is missing or cannot be opened reads as an empty string,
// which callers cannot tell from an empty file.
std::string readUpTo(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string out(limit, '\0');
    in.read(out.data(), static_cast<std::streamsize>(limit));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the stream is tested, so that a full disk shows here: an error met only when
    // the destructor closes the file would be lost. A failed open also ends as false, since the
    // stream is already in its failed state.
    return static_cast<bool>(out.flush());
}

// `started` is false only when fork failed. A program that could not be executed still counts as
// started, and shows as exit status 126 or 127 in `status`, which is the raw wait status to be
// taken apart with the W* macros.
struct ChildResult {
    bool started = false, timedOut = false;
    int status = 0;
    std::int64_t cpuMs = 0, wallMs = 0, peakKb = 0;
};

// Runs `argv` with the limits; everything it needs is made before fork, so that the child calls only
// what is safe between fork and exec in a program with threads.
ChildResult runChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir,
                     const std::string& log, const VerifyLimits& limits) {
    // These hold pointers into the strings of `args` and `env`, not copies, and end with the null
    // that execve needs. Building them in the child instead would allocate memory, and another
    // thread may have held the allocator's lock at the fork.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ChildResult r;
    auto start = std::chrono::steady_clock::now();
    // Taken before the fork, so that the child can compare it with its getppid() and notice that
    // it has already been given another parent.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        setpgid(0, 0);  // its own group: the wall-time kill reaches whatever it starts
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // and a service killed takes its verifications with it
        if (getppid() != parent) _exit(126);  // (the service was gone before that took hold)
        // The child has no input to wait for, and both its output streams go to the log, from
        // which verifyRun tells the reason for a failure. _exit is used on errors because exit
        // would run the service's own exit handlers and flush its copied stdio buffers.
        int devnull = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (devnull < 0 || out < 0) _exit(126);
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(out, 2);
        // Comes after the dup2 calls: the log and /dev/null stay open as 0, 1 and 2, while the
        // descriptors inherited from the service, its store and connections among them, are
        // closed.
        close_range(3, ~0U, 0);
        // The soft limit sends SIGXCPU and the hard one, a second later, SIGKILL. With 60 seconds,
        // a child that ignores the first signal at 60 is killed at 61; verifyRun recognises both
        // endings.
        struct rlimit cpu = {static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        if (limits.memoryMB > 0) {
            rlim_t bytes = static_cast<rlim_t>(limits.memoryMB) << 20;
            struct rlimit as = {bytes, bytes};
            // Past this limit allocations fail rather than the child being killed, so running out
            // shows as an error of the program's own, which verifyRun looks for in the log.
            setrlimit(RLIMIT_AS, &as);
        }
        struct rlimit none = {0, 0}, files = {kFileBytes, kFileBytes}, fds = {1024, 1024};
        setrlimit(RLIMIT_CORE, &none);
        setrlimit(RLIMIT_FSIZE, &files);
        setrlimit(RLIMIT_NOFILE, &fds);
        // The folder changes before execve, which does not search PATH, so a relative program path
        // or temporary root would be looked up from the private folder. main passes both as
        // absolute paths.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    r.started = true;
    // Done on both sides of the fork, so the group exists whichever process runs first. Once the
    // child has called execve this one fails, harmlessly, because the child has made the group
    // itself.
    setpgid(pid, pid);
    auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(limits.wallSeconds));
    struct rusage usage{};
    for (;;) {
        // Polled rather than waited for, so that the same loop can watch the deadline. After the
        // kill it goes on until the child is reaped, which also fills in `usage`; the flag makes
        // the kill happen once.
        pid_t done = wait4(pid, &r.status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline && !r.timedOut) {
            r.timedOut = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(-pid, SIGKILL);  // anything it left behind in its group
    r.wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // User and system time together. For 1.25 s and 0.5 s: 1 whole second gives 1000, and 750000
    // microseconds give 750, so 1750 ms.
    r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    r.peakKb = usage.ru_maxrss;
    return r;
}

Verdict refused(std::string reason) {
    Verdict v;
    v.status = RunStatus::Refused;
    v.reason = std::move(reason);
    return v;
}

std::string seconds(double ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", ms / 1000);
    return buf;
}

// At most `n` bytes of `s`, never half a UTF-8 sequence (the reason is sent as JSON, which must be UTF-8).
std::string clipped(const std::string& s, std::size_t n) {
    // Beyond this test s[n] is a valid index. The loop steps back while the first byte left out is
    // a continuation byte: "aé" is three bytes, and cut at 2 it would split the é, so n drops to 1
    // and "a" is returned.
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// The played state held against the claim.
Verdict judge(const nlohmann::json& state, const Claim& claim) {
    auto field = [&](const char* name) -> const nlohmann::json* {
        auto it = state.find(name);
        return it == state.end() ? nullptr : &*it;
    };
    const auto *scene = field("scene"), *mode = field("mode"), *time = field("time"), *medal = field("medal"),
               *splits = field("splits");
    // Types are checked before any get<>(), which would throw on a wrong one. The time must be a
    // JSON integer: 83 is accepted, 83.0 is not.
    if (!scene || !scene->is_string() || !mode || !mode->is_string() || !time || !time->is_number_integer() ||
        !medal || !medal->is_string() || !splits || !splits->is_array())
        return refused("the play gave no state to judge");
    // The game names the medal of a run once it is finished, and no medal before: a run lost, or a
    // replay cut before the end, has none.
    if (*medal == "none")
        return refused("the run does not finish: its play ends on " + clipped(scene->get<std::string>(), 300) +
                       " with no run finished");
    if (*mode != claim.mode)
        return refused("the claimed mode is " + claim.mode + " but the run played is " + clipped(mode->get<std::string>(), 32));
    if (time->get<std::int64_t>() != claim.time)
        return refused("the claimed time is " + std::to_string(claim.time) + " s but the run played takes " +
                       std::to_string(time->get<std::int64_t>()) + " s");
    if (*medal != claim.medal)
        return refused("the claimed medal is " + claim.medal + " but the run played wins " + clipped(medal->get<std::string>(), 32));
    // The whole seconds were compared exactly; the milliseconds are summed as doubles, so they may
    // differ by up to 1. Splits of 40000.4 and 43455.2 make 83455.6, which passes for a claim of
    // 83456 and fails for one of 83457.
    double sum = 0;
    for (auto& s : *splits) {
        auto ms = s.find("ms");
        // find() on a value that is not an object returns end(), so calling it before the
        // is_object() test does no harm.
        if (!s.is_object() || ms == s.end() || !ms->is_number()) return refused("the play gave no state to judge");
        sum += ms->get<double>();
    }
    if (std::fabs(sum - claim.timeMs) > 1)
        return refused("the claimed time is " + seconds(claim.timeMs) + " s but the run played takes " + seconds(sum) + " s");
    Verdict v;
    v.status = RunStatus::Verified;
    return v;
}

}  // namespace

// The system clock, because claim times are kept in the store and compared by other processes; a
// steady clock has no meaning outside its own machine's run. Durations in this file use the steady
// clock.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Goes from cheap to costly: the replay's own header is checked here, then the child plays it,
// then judge compares the resulting state. Failures come back as a refused verdict with a reason,
// including those of the service itself, such as a folder it could not make.
Verdict verifyRun(const std::string& bytes, const Claim& claim, const VerifyLimits& limits) {
    {
        // The block ends the parsed replay's life before the child starts, so its memory is not
        // held during the play.
        eng::Replay replay;
        std::string error;
        if (!replay.read(bytes, error)) return refused("the replay cannot be played: " + error);
        const std::string* mode = replay.header().note("mode");
        if (!mode) return refused("the replay is not of a kept run (it notes no mode)");
        if (*mode != claim.mode) return refused("the claimed mode is " + claim.mode + " but the replay is of a " + *mode + " run");
    }
    std::string dir = limits.tempRoot + "/bw-verify-XXXXXX";
    // mkdtemp writes the chosen name over the X's in `dir` itself and makes the folder for this
    // user only. The paths below must therefore be built after it.
    if (!mkdtemp(dir.data())) return refused("the service could not make a folder to play it in");
    // Removes the folder on each return from here on. The error code form is used because an
    // exception leaving a destructor would end the service.
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir};
    std::string file = dir + "/run.bwreplay", state = dir + "/state.json", log = dir + "/log.txt";
    if (!writeFile(file, bytes)) return refused("the service could not write the replay to play it");
    ChildResult child = runChild({limits.game, "--replay", file, "--headless", "--state", state},
                                 {"HOME=" + dir, "TMPDIR=" + dir, "LANG=C.UTF-8", "SDL_AUDIODRIVER=dummy"}, dir, log, limits);
    Verdict v;
    std::string output = readUpTo(log, kLogBytes);
    // The order of these cases matters: a child killed at the wall time also counts as signalled,
    // with SIGKILL, and would otherwise be reported as a crash.
    if (!child.started) {
        v = refused("the service could not start the game to play it");
    } else if (child.timedOut) {
        char wall[32];
        std::snprintf(wall, sizeof wall, "%g", limits.wallSeconds);
        v = refused(std::string("the replay's play passed its wall time of ") + wall + " s");
    } else if (WIFSIGNALED(child.status)) {
        int sig = WTERMSIG(child.status);
        // SIGKILL can have other senders, so it counts as the CPU limit only when the time used
        // bears it out: at a limit of 60, 61000 ms does and 2000 ms does not.
        if (sig == SIGXCPU || (sig == SIGKILL && child.cpuMs >= limits.cpuSeconds * 1000))
            v = refused("the replay's play passed its CPU time of " + std::to_string(limits.cpuSeconds) + " s");
        else if (output.find("bad_alloc") != std::string::npos || output.find("out of memory") != std::string::npos)
            v = refused("the replay's play passed its memory limit of " + std::to_string(limits.memoryMB) + " MB");
        else
            v = refused(std::string("the replay's play crashed (") + strsignal(sig) + ")");
    } else if (WEXITSTATUS(child.status) != 0) {
        // The child's first line, as printable ASCII: its bytes are anything, and the reason goes out as JSON.
        std::string line;
        // Bytes are replaced one for one, so the line can later be cut at 200 without splitting a
        // character. Where char is signed, bytes from 0x80 up are negative and fail the first
        // comparison.
        for (char c : output.substr(0, output.find('\n'))) line += c >= 0x20 && c < 0x7f ? c : '?';
        if (output.find("bad_alloc") != std::string::npos || output.find("out of memory") != std::string::npos)
            v = refused("the replay's play passed its memory limit of " + std::to_string(limits.memoryMB) + " MB");
        else
            v = refused("the replay's play failed (status " + std::to_string(WEXITSTATUS(child.status)) + ")" +
                        (line.empty() ? "" : ": " + line.substr(0, 200)));
    } else {
        // One byte more than allowed is asked for, so that a file of exactly 8388608 bytes passes
        // and a longer one is noticed instead of being silently cut. A missing file gives empty
        // text, which does not parse and is refused; the parser is told not to throw.
        std::string text = readUpTo(state, kStateBytes + 1);
        auto json = nlohmann::json::parse(text, nullptr, false);
        if (text.size() > kStateBytes || json.is_discarded() || !json.is_object())
            v = refused("the play gave no state to judge");
        else
            v = judge(json, claim);
    }
    // Set last, because the branches above replace the whole verdict.
    v.cpuMs = child.cpuMs;
    v.wallMs = child.wallMs;
    v.peakKb = child.peakKb;
    return v;
}

// The threads start using the members at once, which is why `threads_` is declared last in the
// class. The store is held by reference and must outlive the pool.
VerifierPool::VerifierPool(RunStore& store, VerifyLimits limits, int workers)
    : store_(store), limits_(std::move(limits)), instance_(randomHexId()) {
    for (int i = 0; i < std::max(1, workers); ++i) threads_.emplace_back([this, i] { work(i); });
}

// A worker in the middle of a run finishes it first, so the join can last about as long as the
// wall time allows.
VerifierPool::~VerifierPool() {
    stop_ = true;
    cv_.notify_all();
    for (auto& t : threads_) t.join();
}

void VerifierPool::wake() {
    {
        // The count changes under the mutex, so a worker cannot test it and fall asleep in
        // between. A count, unlike the bare notification, also lets the worker tell a real wake
        // from a spurious one.
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    cv_.notify_one();
}

void VerifierPool::work(int index) {
    std::string worker = instance_ + "/" + std::to_string(index);
    auto nextSweep = std::chrono::steady_clock::now();
    while (!stop_) {
        // On a store several services share, one that died leaves its claims, and no start of ours takes
        // them up again. A claim older than twice the wall time is no verification's any more (its child
        // is killed at the wall time; services sharing a store share their limits): one worker hands
        // such claims back, every wall time.
        if (index == 0 && std::chrono::steady_clock::now() >= nextSweep) {
            // The wall time held between 1 and 30 seconds: the default 120 sweeps every 30 s, and
            // 0.05 every 1 s. Worker 0 sweeps only between its runs, so a long one delays it.
            auto every = std::chrono::milliseconds(static_cast<long>(std::clamp(limits_.wallSeconds, 1.0, 30.0) * 1000));
            nextSweep = std::chrono::steady_clock::now() + every;
            try {
                if (int n = store_.requeueClaims(nowMs() - static_cast<std::int64_t>(2 * limits_.wallSeconds * 1000)))
                    std::printf("brainwarp3-server: %d runs claimed past twice the wall time taken up again\n", n);
            } catch (const StoreError& e) {
                std::fprintf(stderr, "brainwarp3-server: the queue: %s\n", e.what());
            }
        }
        std::optional<RunRecord> run;
        try {
            run = store_.claimNext(worker, nowMs());
        } catch (const StoreError& e) {
            std::fprintf(stderr, "brainwarp3-server: the queue: %s\n", e.what());
        }
        // Reached both when the queue is empty and when claimNext threw, so a failing store is
        // retried after a pause and not in a tight loop.
        if (!run) {
            std::unique_lock lock(mutex_);
            std::uint64_t seen = wakes_;
            cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_ || wakes_ != seen; });
            continue;
        }
        Verdict v;
        try {
            // The stored replay is compressed, and its unpacked size is bounded. One that is
            // missing, damaged or too large becomes a refusal, so the run leaves the queue instead
            // of being claimed again.
            auto z = store_.replay(run->replayHash);
            auto bytes = z ? zlibUncompress(*z, eng::ReplayLimits::kFileBytes) : std::nullopt;
            v = bytes ? verifyRun(*bytes, Claim{run->mode, run->medal, run->timeMs, run->time}, limits_)
                      : refused("the replay kept for it cannot be read");
            store_.finish(run->id, v, nowMs());
            std::printf("run %s %s: %lld ms CPU, %lld ms wall, %.1f MB peak%s%s\n", run->id.c_str(), statusName(v.status),
                        static_cast<long long>(v.cpuMs), static_cast<long long>(v.wallMs), v.peakKb / 1024.0,
                        v.reason.empty() ? "" : ": ", v.reason.c_str());
            std::fflush(stdout);
        } catch (const StoreError& e) {
            // Left claimed: the next start re-queues it.
            std::fprintf(stderr, "brainwarp3-server: run %s: %s\n", run->id.c_str(), e.what());
        }
    }
}

}  // namespace srv
