#include "scenes/MedalManager.h"

#include <array>
#include <utility>

namespace bw {

MedalManager medalmanager;

namespace {
const std::array<std::pair<const char*, int>, 8> kThresholds = {{
    {"RankS", 148},
    {"RankA", 238},
    {"RankB", 328},
    {"RankC", 418},
    {"RankD", 3599},
    {"RankF", 0},  // no time: a lost run
    {"RankZ", 3600},
    {"RankM", 0},  // no time: a finished mirror run
}};
}  // namespace

std::optional<int> MedalManager::getMedalTime(const std::string& key) const {
    for (const auto& [name, secs] : kThresholds)
        if (key == name) return secs;
    return std::nullopt;
}

}  // namespace bw
