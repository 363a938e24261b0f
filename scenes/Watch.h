#pragma once
// The way into watching a kept replay from a screen: "Watch" and "Share replay" beside the best run
// (the splits chart, the medal cabinet). The watching itself is the top's (app/Watch.h: it starts the
// game again from the replay's launch), which hands its calls down here when the game starts; the
// screens only ask. Nothing here plays, stores or changes a replay.
#include <functional>
#include <string>

#include "engine/display/Group.h"

namespace bw {

// Where a watch goes back to: a scene by name ("" the first screen of a launch); `before` runs once
// the player's game is started again, before that scene is built (a screen that needs its data back).
struct WatchFrom {
    std::string scene;
    std::function<void()> before;
};

// What the top gives the screens: where a mode's best replay is kept, and the watch of a kept replay
// (false, having said why, when it cannot be played).
struct ReplayWatcher {
    std::function<std::string(bool mirror)> bestReplay;
    std::function<bool(const std::string& path, WatchFrom from)> watch;
};
void setReplayWatcher(ReplayWatcher watcher);

// "Watch" and "Share replay" for the kept best replay of a mode: small wide buttons at their places in
// `parent`, `h` units high; nothing when no best replay of the mode is kept. Share says what became of
// it on a line at its place for a few seconds. Returns whether they were added.
struct BestRunPlaces {
    double watchX, watchY, watchW, shareX, shareY, shareW, h;
    double messageX, messageY, messageW;
};
// The widths that hold their words.
constexpr double kWatchButtonW = 64, kShareButtonW = 104, kBestRunButtonH = 28;
// Whether the mode's best replay is kept (and the game can watch one).
bool bestRunKept(bool mirror);
bool addBestRunControls(eng::Group* parent, bool mirror, const BestRunPlaces& at, WatchFrom from);

}  // namespace bw
