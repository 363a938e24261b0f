// Memory over a long session: a player plays run after run without quitting, so whatever a run leaves
// behind adds up. The recorded whole runs (normal and mirror in turn), played a hundred times in this one
// process, each on a fresh game: what is resident after the hundredth is within a few MB of what it was
// after the tenth (the first runs fill what lives for the whole process, such as the allocator's pools).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Harness.h"

#include "app/Script.h"

using namespace bwtest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build keeps freed memory in quarantine, so its resident size says nothing of leaks;
// there LeakSanitizer checks what these runs leave when the process ends.
constexpr bool kMeasure = false;
constexpr int kRuns = 4;
#else
constexpr bool kMeasure = true;
constexpr int kRuns = 100;
#endif
constexpr int kWarmRuns = 10;

double residentMB() {
    malloc_trim(0);  // hand freed pages back, so that resident means in use
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapInUseMB() { return mallinfo2().uordblks / (1024.0 * 1024.0); }

class LongSession : public GameTest {
protected:
    LongSession() { autoStart = false; }
};

TEST_F(LongSession, MemoryStaysFlatOverAHundredWholeRuns) {
    double warmResident = 0, warmHeap = 0;
    for (int run = 1; run <= kRuns; ++run) {
        const bool mirror = run % 2 == 0;
        const std::string dir = freshDir("run");
        dataDir = tempDir = dir;
        bw::AppOptions opts;
        opts.seed = 4242;  // the seed the recordings were made with
        startGame(opts);
        auto r = bw::runScript(std::string(BW_SCRIPTS_DIR) + (mirror ? "/whole_run_mirror.txt" : "/whole_run_normal.txt"),
                               dir);
        ASSERT_EQ(r.status, 0) << "run " << run << ": " << r.message;
        ASSERT_EQ(d.scene(), "gamecomplete") << "run " << run;
        stopGame();
        std::filesystem::remove_all(dir);
        if (run == kWarmRuns) {
            warmResident = residentMB();
            warmHeap = heapInUseMB();
        }
    }
    if (!kMeasure) return;
    const double resident = residentMB(), heap = heapInUseMB();
    std::printf("[ memory ] after %d whole runs: resident %.1f MB (%.1f after %d), heap in use %.2f MB (%.2f)\n", kRuns,
                resident, warmResident, kWarmRuns, heap, warmHeap);
    EXPECT_LT(resident - warmResident, 3.0) << "resident memory grows from run to run";
    EXPECT_LT(heap - warmHeap, 1.0) << "the heap grows from run to run";
}

}  // namespace
