#pragma once
// Sharing a kept replay with someone else: on the desktop a copy of it in a folder the player can
// find, in the browser the phone's share sheet or a link that holds the replay. It never changes or
// moves the kept replay itself, and never blocks a frame (the browser's share sheet answers later).
#include <functional>
#include <string>

namespace bw {

// What the player is told of a share: where the copy went, or why nothing was shared.
struct ShareResult {
    bool ok = false;
    std::string message;
};

// Shares the replay file at `path`; `done` runs on the game's thread once it is shared or refused.
void shareReplay(const std::string& path, std::function<void(const ShareResult&)> done);

}  // namespace bw
