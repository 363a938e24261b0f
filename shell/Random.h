#pragma once
// The game's one random source, the same numbers on every platform for the same seed. It never reads
// the clock except when seeded from it, so a run with a fixed seed (--seed) is the same every time.
#include <cstdint>
#include <functional>
#include <optional>

namespace bw {

// A whole number from a to b, both included.
int randomInt(int a, int b);
// Seeds the random source from the wall clock, or with the fixed seed when one was given (--seed).
void seedRandomFromClock();
void setFixedSeed(std::optional<std::uint64_t> seed);
// Replays: each seed the source takes is told to `seen` (a recording keeps them), and while `next` is
// set the seeds come from it in place of the clock and the fixed seed (a replay gives them back).
void setSeedHooks(std::function<void(std::uint64_t)> seen, std::function<std::optional<std::uint64_t>()> next);

}  // namespace bw
