#include "scenes/MedalManager.h"

#include <array>
#include <memory>
#include <utility>

#include "engine/platform/Documents.h"
#include "run/GameTracker.h"
#include "run/Splits.h"
#include "store/Settings.h"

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

std::string MedalManager::medalFor(int t, bool mirror) const {
    if (mirror) return "RankM";
    for (const char* key : {"RankS", "RankA", "RankB", "RankC", "RankD"})
        if (t <= seconds(key)) return key;
    return "RankZ";
}

FinishedRun MedalManager::recordFinishedRun(int t, bool mirror) {
    // The store may run the saves again later, when it cannot write them at once: they own what they
    // use, and say what they found each time they run.
    auto run = std::make_shared<FinishedRun>();
    run->medal = medalFor(t, mirror);
    settings.batch([run, t, mirror, splits = gametracker.splits()] {
        // A time equal to the best changes nothing; a best of 0 is none yet.
        int best = gametracker.getBestTime();
        run->newBest = best == 0 || t < best;
        if (run->newBest) gametracker.setBestTime(t);
        keepFinishedRun(splits, mirror);  // the mode's best run and best segments
        run->newBestMirror = false;
        if (mirror) {
            int bestMirror = gametracker.getBestTimeMirror();
            run->newBestMirror = bestMirror == 0 || t < bestMirror;
            if (run->newBestMirror) gametracker.setBestTimeMirror(t);
        }
        settings.saveVar(run->medal, 1);
    });
    run->save = settings.lastSave();
    // A medal is worth keeping: the device is asked not to clear the store (a browser may, otherwise).
    eng::keepDocumentsForGood();
    return *run;
}

}  // namespace bw
