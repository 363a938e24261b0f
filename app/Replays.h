#pragma once
// Every session is recorded as it is played (engine/input/Replay.h), with what the game needs to play
// it again: the store as the launch found it, each seed the random source took. When a run ends its
// replay is kept beside the store: the last run and the best run of each mode. And a replay file is
// played back from a fresh store and those seeds. It never changes what the player's own store holds
// while a replay plays: a replay plays in a folder of its own.
#include <string>

#include "app/App.h"
#include "engine/Engine.h"

namespace bw {

// Where a mode's replays are kept: DIR/replays/{last,best}-{normal,mirror}.bwreplay.
std::string replayPath(const std::string& documentsDir, bool best, bool mirror);

// Before startApp: records the session from now on (the store's rows as it opens, every seed).
void recordSession(eng::Engine& e, AppOptions& app);
// The session's replay as a file's bytes.
std::string sessionReplay(eng::Engine& e);

// Reads a replay file for playing: false with a message for the player when it cannot be played.
bool loadReplay(const std::string& path, eng::Replay& out, std::string& error);
// Before engine init: the screen and platform the replay was recorded on, and a fresh documents folder
// under `tempDir` for it to play in (the caller removes it at the end).
void configureForReplay(const eng::Replay& replay, eng::EngineConfig& cfg, AppOptions& app);
// Before startApp: the replay's store rows go into the store as it opens, its seeds into the random
// source, and from the next frame on the engine plays it.
void playReplay(eng::Engine& e, std::unique_ptr<eng::Replay> replay, AppOptions& app);

// Writes bytes to path whole or not at all (a part file, flushed to the disk, then renamed).
bool writeWhole(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace bw
