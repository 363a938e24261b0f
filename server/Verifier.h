#pragma once
// Proves a run by playing its replay again: the engine's reader checks the file first (its bounds, its
// CRC, its build, its mode note), then the game's own program plays it headless in a child process
// (`GAME --replay FILE --headless --state OUT`) with limits on CPU seconds and address space, a wall time
// past which it is killed, no descriptor of the service's, an environment of its own and a private
// temporary folder; its state is then held against the claim. A crash, a hang or a flood of memory in
// the child is a refused run, never the service's. It never trusts the child's output further than its
// bounds (the state file is read up to a size, as JSON that must hold what it should).
//
// VerifierPool runs it on a bounded number of workers taking runs from the store's queue.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/RunStore.h"

namespace srv {

struct VerifyLimits {
    std::string game;             // the game's program
    std::string tempRoot = "/tmp";  // where each verification's private folder is made
    int cpuSeconds = 60;
    double wallSeconds = 120;
    std::int64_t memoryMB = 1024;  // address space; 0: none (a sanitizer build reserves terabytes)
};

struct Claim {
    std::string mode, medal;
    double timeMs = 0;
    std::int64_t time = 0;
};

// The verdict on `replay` (its bytes) for `claim`, with what the play cost.
Verdict verifyRun(const std::string& replay, const Claim& claim, const VerifyLimits& limits);

class VerifierPool {
public:
    VerifierPool(RunStore& store, VerifyLimits limits, int workers);
    ~VerifierPool();
    // A run was queued: a sleeping worker looks at once (they also look every second, for runs queued by
    // another process on a shared store).
    void wake();

private:
    void work(int index);
    RunStore& store_;
    VerifyLimits limits_;
    std::string instance_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> stop_{false};
    std::uint64_t wakes_ = 0;
    std::vector<std::thread> threads_;
};

// Unix milliseconds now.
std::int64_t nowMs();

}  // namespace srv
