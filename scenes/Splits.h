#pragma once
// Where a run's time went: the result screen's "Splits" control opens a chart of the run, fifty bars
// of seconds per question, marked where lives were lost, against the player's best run, with the
// three questions that cost the most time named.
#include <vector>

#include "engine/display/Group.h"
#include "run/GameTracker.h"

namespace bw {

// The small "Splits" control at (x, y) of the result screen; it opens the chart of the run over
// `scene`, against `best`, the best run before this one (the store keeps a new best run with the new
// best time: run/Splits.h).
void addSplitsControl(eng::Group* scene, double x, double y, const std::vector<Split>& best);
// The chart of the run state's splits against `best`, as an overlay in `parent` (closed by its back
// control).
eng::GroupPtr openSplitsChart(eng::Group* parent, const std::vector<Split>& best);

}  // namespace bw
