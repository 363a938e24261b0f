/*
 * Replaces the global operator new and delete with malloc and free, counting allocations between
 * start() and stop(). The first few stacks go into a fixed array, since growing one here would
 * allocate again.
 */
#include "CountingNew.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_counting{false};
// The stacks of the allocations counted since start(), kept (with no allocation) to print.
struct Stack {
    void* frames[32];
    int depth;
};
Stack g_stacks[8];
std::atomic<int> g_stacked{0}, g_traced{0};

int traceLimit() {
    // Read once per process. A set variable gives at least 1, even when it holds 0.
    static const int limit = std::getenv("BW_ALLOC_TRACE") ? std::max(1, std::atoi(std::getenv("BW_ALLOC_TRACE"))) : 0;
    return limit;
}
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocs.fetch_add(1, std::memory_order_relaxed);
        // Stacks printed and stacks waiting both use up the limit: with N at 3 and two printed,
        // one more is kept.
        if (g_traced + g_stacked < traceLimit() && g_stacked < 8) {
            Stack& s = g_stacks[g_stacked++];
            s.depth = backtrace(s.frames, 32);
        }
    }
    // malloc(0) may return null, which would look like a failure.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace bwtest::counting {

void start() {
    g_allocs = 0;
    g_stacked = 0;
    g_counting = true;
}

long stop() {
    g_counting = false;
    return g_allocs;
}

void printStacks() {
    for (int s = 0; s < g_stacked; ++s, ++g_traced) {
        backtrace_symbols_fd(g_stacks[s].frames, g_stacks[s].depth, 2);
        std::fputs("----\n", stderr);
    }
    g_stacked = 0;
}

void resetTrace() { g_traced = 0; }

}  // namespace bwtest::counting
