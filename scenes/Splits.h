#pragma once
// Where a run's time went, as a speedrunner reads it: the result screen's "Splits" control opens a
// chart of the run against the mode's best run and best segments (run/Splits.h): the run's time and
// its delta against the best ("New best!" when it is one), the sum of best, lives lost and continues
// in figures, fifty bars of seconds coloured by their delta (gold where a question beat the best the
// player ever had on it), a bar far above the rest cut with a break mark and its figure, and the three
// questions that lost most time against the best. Touching a bar shows its time, best and delta, and a
// control that watches the question solved (scenes/Demo.h) and comes back to the chart.
// It stores nothing: the result screen has kept the run before the chart opens.
#include <vector>

#include "engine/display/Group.h"
#include "run/Splits.h"

namespace bw {

// The small "Splits" control at (x, y) of the result screen; it opens the chart of the run over
// `scene`, against `before`, what the store held before this run was kept.
void addSplitsControl(eng::Group* scene, double x, double y, const Bests& before);
// The chart of the run state's splits against `before`, as an overlay in `parent` (closed by its back
// control).
eng::GroupPtr openSplitsChart(eng::Group* parent, const Bests& before);

// The round top of the chart's scale for bars of these seconds, and whether the longest is far above
// the rest, drawn cut at the top (a single 90 s question keeps the other bars readable).
struct ChartScale {
    double topSeconds = 5;
    bool cut = false;
};
ChartScale chartScale(std::vector<double> seconds);

}  // namespace bw
