#pragma once
// The medal thresholds in seconds, by the medal's settings key. The result screen ranks a run by
// them and the medal cabinet quotes them.
#include <optional>
#include <string>

namespace bw {

class MedalManager {
public:
    // "RankS" 148, "RankA" 238, "RankB" 328, "RankC" 418, "RankD" 3599, "RankF" 0, "RankZ" 3600,
    // "RankM" 0; any other name gives nothing.
    std::optional<int> getMedalTime(const std::string& key) const;
    // The threshold as a whole number for texts (0 for an unknown key).
    int seconds(const std::string& key) const { return getMedalTime(key).value_or(0); }
};

extern MedalManager medalmanager;

}  // namespace bw
