#pragma once
// The player's own copy of their progress: the medals, the best times, the best run's splits and the
// crown, as a small JSON file they keep (export) and bring back (import), on any device. Not the
// launch count nor the last promotion: those belong to the device, not to the player.
//
// A file from outside is read like any outside input: at most kMaxBytes, this game's name and a
// version it knows, known keys only, each value in its range, and medals that agree with the times.
// A file that fails any of it changes nothing. Import never takes progress away: a medal stays won, a
// best time only gets better, and the best run's splits follow the best time.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "store/Settings.h"

namespace bw::backup {

inline constexpr std::size_t kMaxBytes = 64 * 1024;
inline constexpr int kVersion = 1;
inline constexpr const char* kFileName = "brainwarp3-progress.json";

// The progress keys, as the store names them, and their values.
using Progress = std::vector<std::pair<std::string, StoredValue>>;

// The progress in `store` as the file's text. A stored value out of its range is left out (it would
// not import), with a log line.
std::string exportText(Settings& store);
// The progress a file holds; false with `why` (a sentence for the player) when it cannot be used.
bool parse(const std::string& text, Progress& out, std::string& why);

struct Imported {
    bool ok = false;
    int changed = 0;      // keys that changed
    std::string message;  // for the player: what came back, or why nothing changed
};
// Parses `text` and merges it into `store` in one transaction (all of it or none).
Imported importText(Settings& store, const std::string& text);

}  // namespace bw::backup
