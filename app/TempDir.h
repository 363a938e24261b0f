#pragma once
// The game's temporary folder on the desktop: the screenshots it shares and the downloaded promotion
// picture live there, so it is private to the player (mode 0700, owned by them), never a folder that
// other users of the machine can write into or plant files in.
#include <string>

namespace bw {

// A private folder under `base` (by default $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp), created when
// needed: "brainwarp3-UID" when it is a real folder of ours that nobody else can enter, otherwise a
// fresh one made by mkdtemp. Returns "" (and says why in `error`) when neither can be had.
std::string privateTempDir(std::string& error, const std::string& base = "");

// `dir` as an absolute path (a relative one is taken from the working folder at start-up).
std::string absoluteDir(const std::string& dir);

}  // namespace bw
