#pragma once
// Watching a replay (engine/input/Replay.h): the game is launched again in this process from the
// replay's launch, in a fresh documents folder holding the store rows it recorded, on the screen shape
// it was recorded on (letterboxed in a window of another), and plays itself as a demonstration: the
// recorded touches shown by the ghost finger, at 1x, 2x or 4x, "Skip" to the next question's start, a
// strip of the fifty questions along the bottom, and the back arrow at the top right. When it ends
// (the back arrow, or the end of the replay and a closing beat) the player's own game starts again on
// their own documents folder, recording a new session, on the screen the watch began on.
// Nothing of a watch counts: it never opens or writes the player's store, best times, medals, kept
// replays or launch count, and the player's session recording is not fed from it.
#include <memory>
#include <string>

#include "engine/input/Replay.h"
#include "scenes/Watch.h"

namespace bw {

// Starts watching `replay` at the start of the next turn of the display (outside every frame and
// touch): the one call that opens a replay from anywhere (a file on the command line, a shared link,
// a screen's Watch). False, with nothing changed, when a watch already runs or there is no replay.
bool watchReplay(std::unique_ptr<eng::Replay> replay, WatchFrom from);
// The kept replay at `path`; one that cannot be played is said in an alert and nothing starts.
bool watchReplayFile(const std::string& path, WatchFrom from);
bool watching();
// Ends the watch (as its back arrow does), at the start of the next turn.
void endWatch();
// Where the strip of the fifty questions stands on the screen as it is now (content units).
eng::Bounds watchProgressBounds();
// The application's exit during a watch: it ends with nothing started again (its folder removed).
void abandonWatch();
// The watch's speed (1, 2 or 4), and whether a skip runs.
int watchSpeed();
bool watchSkipping();
// The screens' way in (scenes/Watch.h): given once the game has started.
void offerWatching();

}  // namespace bw
