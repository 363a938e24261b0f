#pragma once
// The splits of runs beyond the run state: the best run kept in the settings store under "BestRunSplits"
// (a text: "question:ms:livesLost" entries, one for each question, separated by spaces), and the
// questions that cost a run the most time. A store without the key, or with a damaged value, simply
// has no best run (with a log line); nothing else depends on it.
#include <string>
#include <vector>

#include "run/GameTracker.h"

namespace bw {

inline constexpr const char* kBestRunKey = "BestRunSplits";

std::string splitsText(const std::vector<Split>& splits);
// The splits of a text as splitsText writes it; false (and `out` empty) when the text is damaged:
// anything but whole questions 1 to 50 in order, milliseconds from 0 to a day, lives from 0 to 10000.
bool parseSplits(const std::string& text, std::vector<Split>& out, std::string* why = nullptr);

// The best finished run in the store; empty when there is none.
std::vector<Split> bestRunSplits();
void keepBestRun(const std::vector<Split>& splits);

// The question numbers of the `count` splits that took longest, longest first (ties: the earlier).
std::vector<int> costliest(const std::vector<Split>& splits, size_t count = 3);
double totalMs(const std::vector<Split>& splits);

}  // namespace bw
