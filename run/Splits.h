#pragma once
// The splits of runs beyond the run state, as a speedrunner reads them: each mode's best run and best
// segments (the fastest the player ever was on each question) kept in the settings store, and the
// report of a finished run against them (deltas, golds, sum of best, new best, where time was lost).
// Keys, each a text of "question:ms:livesLost" entries separated by spaces: "BestRunSplits" and
// "BestSegments" for normal runs, "BestRunSplitsMirror" and "BestSegmentsMirror" for mirror ones. A
// store without a key, or with a damaged value, simply lacks it (with a log line): an old store, whose
// "BestRunSplits" may hold a run of either mode, reads it as the normal best, and its best segments
// as those of its best run. Nothing else depends on them. Every time is read by run/RunTime.h's rule.
#include <optional>
#include <string>
#include <vector>

#include "run/GameTracker.h"

namespace bw {

inline constexpr const char* kBestRunKey = "BestRunSplits";
inline constexpr const char* kBestRunMirrorKey = "BestRunSplitsMirror";
inline constexpr const char* kBestSegmentsKey = "BestSegments";
inline constexpr const char* kBestSegmentsMirrorKey = "BestSegmentsMirror";

std::string splitsText(const std::vector<Split>& splits);
// The splits of a text as splitsText writes it; false (and `out` empty) when the text is damaged:
// anything but whole questions 1 to 50 in order, milliseconds from 0 to a day, lives from 0 to 10000.
bool parseSplits(const std::string& text, std::vector<Split>& out, std::string* why = nullptr);

// What a mode's finished runs left in the store.
struct Bests {
    std::vector<Split> run;       // the best finished run, empty when there is none
    std::vector<Split> segments;  // the best time on each question, over every finished run
};
Bests storedBests(bool mirror);
// The best finished run of a mode in the store; empty when there is none.
std::vector<Split> bestRunSplits(bool mirror = false);
// Whether a finished `run` is a new best against `best` (none yet, or faster to the millisecond the
// store keeps).
bool beatsBest(const std::vector<Split>& run, const std::vector<Split>& best);
// Keeps a finished run of a mode: as the best run when it beats it, and each question's time where it
// beats the best segment. Inside the caller's store batch, so the run is kept whole or not at all.
void keepFinishedRun(const std::vector<Split>& run, bool mirror);

// One question of a run against the bests.
struct QuestionSplit {
    int question = 0;
    double ms = 0;
    int livesLost = 0, continues = 0;
    std::optional<double> bestMs;            // the best run's time on it
    std::optional<long long> deltaTenths;    // against the best run (negative: faster)
    bool gold = false;                       // faster than the best segment before this run
};
struct SplitsReport {
    std::vector<QuestionSplit> questions;  // in question order
    double runMs = 0;
    std::optional<double> bestMs;            // the best run before this one
    std::optional<long long> deltaTenths;    // the run against it
    bool newBest = false;                    // a finished run that beats the best before (or the first)
    std::optional<double> sumOfBestMs;       // the best segments after this run, when all 50 are known
    int livesLost = 0, continues = 0;
    std::vector<int> lostMost;               // up to three questions that lost most time against the best
};
SplitsReport compareRun(const std::vector<Split>& run, const Bests& before);

// The delta of the run so far (up to and with `question`) against the best run at the same point, in
// tenths; none without a best run that reached it.
std::optional<long long> deltaAt(const std::vector<Split>& run, const std::vector<Split>& best, int question);

double totalMs(const std::vector<Split>& splits);
// Each question's faster time of the two lists (the lives of the faster one), in question order.
std::vector<Split> fastestOf(const std::vector<Split>& a, const std::vector<Split>& b);

}  // namespace bw
