#pragma once
// The medal thresholds in seconds, by the medal's settings key, and the record of a finished run.
// The result screen ranks and stores a run through it and the medal cabinet quotes the thresholds.
// It never reports to the game network: the result screen does, once the run is stored.
#include <optional>
#include <string>

#include "store/Settings.h"

namespace bw {

// What finishing a run stored.
struct FinishedRun {
    std::string medal;           // "RankS" ... "RankZ", or "RankM" for a mirror run
    bool newBest = false;        // the run is the new best time (either mode)
    bool newBestMirror = false;  // the run is the new best mirror time
    Settings::SaveId save = 0;   // the medal and the best times, saved together (Settings::kept)
};

class MedalManager {
public:
    // "RankS" 148, "RankA" 238, "RankB" 328, "RankC" 418, "RankD" 3599, "RankF" 0, "RankZ" 3600,
    // "RankM" 0; any other name gives nothing.
    std::optional<int> getMedalTime(const std::string& key) const;
    // The threshold as a whole number for texts (0 for an unknown key).
    int seconds(const std::string& key) const { return getMedalTime(key).value_or(0); }
    // The medal of a run of `seconds`: M for a mirror run, otherwise the first time rank whose
    // (inclusive) threshold holds, Z past them all.
    std::string medalFor(int seconds, bool mirror) const;
    // Stores a finished run: 1 under its medal and the run's time as the best time (and, in mirror
    // mode, the best mirror time) where it beats the stored one or none is stored, and the run's
    // splits as its mode's best run and best segments where they beat them (run/Splits.h). All in one
    // transaction, so a launch that dies half-way never keeps a medal without its best time, and
    // another launch finishing at the same moment cannot slip its best time in between. When the
    // store cannot write them yet, they are made again later (the result says what they found at
    // their first try, or, when they had to wait behind earlier saves, nothing new).
    FinishedRun recordFinishedRun(int seconds, bool mirror);
};

extern MedalManager medalmanager;

}  // namespace bw
