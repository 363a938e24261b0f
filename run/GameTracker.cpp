#include "run/GameTracker.h"

#include <algorithm>

#include "run/RunTime.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "store/Settings.h"

namespace bw {

GameTracker gametracker;

void GameTracker::resetData() {
    lives_ = 10;
    time_ = 0;
    runMs_ = 0;
    if (!splits_.empty()) lastSplits_ = std::move(splits_);
    splits_.clear();
    seedRandomFromClock();
}

void GameTracker::updateTime(int seconds) {
    const long long t = static_cast<long long>(time_) + seconds;  // wide enough for any two ints
    time_ = static_cast<int>(std::clamp<long long>(t, 0, kLongestTime));
}

Split& GameTracker::splitOf(int question) {
    // The reference returned holds only until another question is added, since push_back may move
    // the entries.
    for (auto& s : splits_)
        if (s.question == question) return s;
    splits_.push_back({question, 0, 0});
    return splits_.back();
}

bool GameTracker::addQuestionTime(int question, double ms) {
    if (!(ms > 0)) return false;
    splitOf(question).ms += ms;
    const long long before = wholeSecondsOf(runMs_);
    runMs_ += ms;
    const long long crossed = wholeSecondsOf(runMs_) - before;
    if (crossed <= 0) return false;
    updateTime(static_cast<int>(std::min<long long>(crossed, kLongestTime)));
    return true;
}

void GameTracker::addLivesLost(int question, int n) {
    if (n > 0) splitOf(question).livesLost += n;
}

namespace {
// A best time as stored: the store reads only numbers an int holds (a damaged one reads as none); one
// below a second is none too (a best of 0 is none yet, and no run is shorter).
int bestTimeOf(const char* key) {
    const double v = settings.number(key, 0);
    return v >= 1 ? static_cast<int>(v) : 0;
}
}  // namespace

int GameTracker::getBestTime() { return bestTimeOf("BestTime"); }
int GameTracker::getBestTimeMirror() { return bestTimeOf("BestTimeMirror"); }
void GameTracker::setBestTime(int seconds) { settings.saveVar("BestTime", seconds); }
void GameTracker::setBestTimeMirror(int seconds) { settings.saveVar("BestTimeMirror", seconds); }

}  // namespace bw
