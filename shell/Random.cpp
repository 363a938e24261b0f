#include "shell/Random.h"

#include <chrono>
#include <random>
#include <utility>

namespace bw {

namespace {
std::mt19937_64& rng() {
    static std::mt19937_64 r(1);
    return r;
}
std::optional<std::uint64_t>& fixedSeed() {
    static std::optional<std::uint64_t> s;
    return s;
}
}  // namespace

// A whole number from a to b, the same on every platform for the same seed: the standard library's
// distributions are each library's own (the web build's differs from the desktop's), so this is
// written out. It is the multiply-and-reject method, as GCC's library does it for this generator, so
// the desktop keeps the numbers it always had.
int randomInt(int a, int b) {
    if (b < a) std::swap(a, b);
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    unsigned __int128 product = static_cast<unsigned __int128>(rng()()) * range;
    std::uint64_t low = static_cast<std::uint64_t>(product);
    if (low < range) {
        const std::uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(rng()()) * range;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<int>(a + static_cast<std::int64_t>(product >> 64));
}

namespace {
std::function<void(std::uint64_t)> g_seedSeen;
std::function<std::optional<std::uint64_t>()> g_seedNext;
}  // namespace

void seedRandomFromClock() {
    std::optional<std::uint64_t> given = g_seedNext ? g_seedNext() : std::nullopt;
    if (!given) given = fixedSeed();
    const std::uint64_t seed =
        given ? *given : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    rng().seed(seed);
    if (g_seedSeen) g_seedSeen(seed);
}

void setSeedHooks(std::function<void(std::uint64_t)> seen, std::function<std::optional<std::uint64_t>()> next) {
    g_seedSeen = std::move(seen);
    g_seedNext = std::move(next);
}

void setFixedSeed(std::optional<std::uint64_t> seed) { fixedSeed() = seed; }

}  // namespace bw
