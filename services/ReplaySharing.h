#pragma once
// Sharing a kept replay with someone else: on the desktop a copy of it in a folder the player can
// find (the desktop's documents folder, "Brainwarp 3 replays"), in the browser the phone's share sheet
// or a link that holds the replay (engine/platform/web/library_brainwarp.js makes both). It never
// changes or moves the kept replay itself, never shares a file the game would refuse to play, and
// never blocks a frame (the browser's share sheet answers later).
#include <functional>
#include <string>

#include "engine/display/DisplayObject.h"
#include "engine/input/Replay.h"

namespace bw {

// What the player is told of a share: where the copy went, or why nothing was shared.
struct ShareResult {
    bool ok = false;
    std::string message;
};

// Shares the replay file at `path`; `done` runs on the game's thread once it is shared or refused.
void shareReplay(const std::string& path, std::function<void(const ShareResult&)> done);

// A "Share replay" button is on the screen for the replay at `path`. A browser lets a page open the
// share sheet or write the clipboard only inside the touch's own event, and the game hears of the
// touch a frame later: so the page gets the replay ready now (its link and its file), follows the
// button's place on the screen, and shares it in the event of a touch that ends on the button; the
// button's shareReplay then reports that share. Nothing to do on the desktop. The offer ends when
// the button leaves the screen, or with the next offer.
void offerReplayShare(const std::string& path, const eng::ObjectPtr& button);

// Where a Share button is on the device screen, in pixels: the box its picture covers (null bounds when
// it is not on the screen). The page compares a touch's place with it.
eng::Bounds shareButtonOnScreen(const eng::DisplayObject& button);

// The name a shared copy of a replay takes: the run's mode and time (the replay's notes) and the
// moment it was played, local time ("Normal run 1m40s 2027-01-02 0852.bwreplay").
std::string sharedReplayName(const eng::ReplayHeader& header, long long playedAt);

// When the replay at `path` was kept (its file's time, in seconds since 1970; now if it has none).
long long replayKeptAt(const std::string& path);

// Reads the replay at `path` for sharing, checked as the game checks a replay it plays: false with
// the player's message when there is nothing that could be shared.
bool readReplayToShare(const std::string& path, std::string& bytes, eng::Replay& replay, std::string& message);

}  // namespace bw
