#pragma once
// The real runs the load test submits: the whole runs of tests/scripts/whole_run_*.txt, each played by
// the game itself on a store with a row of its own (`LoadRun` N), so that every kept replay (the one the
// game submits) has bytes of its own and plays the same run; each played back headless to read what
// the game would claim for it (the time, the sum of the splits, the medal as the state names them).
// Never edits a replay's bytes: they are the game's.
#include <string>
#include <vector>

#include "LoadClients.h"

namespace bwload {

// `count` runs (half of them mirror runs when `mirror`), recorded by `game` in folders under `work` (at
// most `jobs` at once). Throws std::runtime_error saying which run failed and why.
std::vector<RunClaim> recordRuns(const std::string& game, const std::string& scripts, const std::string& work,
                                 int count, bool mirror, int jobs);

}  // namespace bwload
