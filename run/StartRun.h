#pragma once
// Starting a run: the one sequence behind every way into a run (the game mode screen, "Try Again", the
// test harness, the benchmarks), so that none of them starts a run differently from the game. It never
// plays a sound or touches a screen's own state: the button that starts the run does that.
namespace bw {

// A fresh run in the given mode: the sequence at `firstQuestion` (1 in the game; tests and benchmarks
// start part-way), ten lives, the clock at zero and running, the HUD shown, and the switch to the first
// question requested. Returns false when the switcher refused it (a switch still runs).
bool startRun(bool mirror, int firstQuestion = 1);

}  // namespace bw
