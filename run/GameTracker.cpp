#include "run/GameTracker.h"

#include "app/Globals.h"
#include "store/Settings.h"

namespace bw {

GameTracker gametracker;

void GameTracker::resetData() {
    lives_ = 10;
    time_ = 0;
    seedRandomFromClock();
}

int GameTracker::getBestTime() { return static_cast<int>(settings.number("BestTime", 0)); }
int GameTracker::getBestTimeMirror() { return static_cast<int>(settings.number("BestTimeMirror", 0)); }
void GameTracker::setBestTime(int seconds) { settings.saveVar("BestTime", seconds); }
void GameTracker::setBestTimeMirror(int seconds) { settings.saveVar("BestTimeMirror", seconds); }

}  // namespace bw
