#pragma once
// The soak's random source: one 64-bit Mersenne Twister, whose output the standard fixes, read through
// helpers of our own, so a seed gives the same cases with any standard library.
#include <cstdint>
#include <random>

namespace soak {

class Rng {
public:
    // Seeds that differ by one (the cases of a soak) start the generator far apart.
    explicit Rng(std::uint64_t seed) : g_(mix(seed)) {}
    std::uint64_t bits() { return g_(); }
    // A whole number in 0..n-1 (n > 0).
    int below(int n) { return static_cast<int>(g_() % static_cast<std::uint64_t>(n)); }
    // A whole number in a..b, both included.
    int between(int a, int b) { return a + below(b - a + 1); }
    // A real number in [a, b).
    double real(double a, double b) { return a + (b - a) * static_cast<double>(g_() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return real(0, 1) < p; }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

private:
    static std::uint64_t mix(std::uint64_t z) {  // splitmix64's finaliser
        z += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::mt19937_64 g_;
};

}  // namespace soak
