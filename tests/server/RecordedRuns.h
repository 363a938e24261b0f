#pragma once
// The real runs the service's tests submit, recorded once per run of the test program by the game
// itself (`brainwarp3 --script tests/scripts/whole_run_*.txt --seed 4242 --record ...`): the replays the
// game keeps of them (what the game submits), with the claims their own headless play gives. Beside
// them, a replay written again through the engine's recorder with its frames changed (times edited,
// cut, idle frames added, another build named): a forgery with a sound CRC, that only its play tells.
#include <functional>
#include <string>

#include "engine/input/Replay.h"

namespace srvtest {

struct RecordedRun {
    std::string replay;  // the kept replay's bytes
    std::string mode, medal;
    double timeMs = 0;  // the sum of its splits
    long long time = 0;
};

// normal (99 s, 480x320), normalWide (the same run at 2532x1170: 100 s), mirror, lost (a run lost on
// the first question: the game's last-normal replay, no medal). Fails the test when they cannot be made.
const RecordedRun& recordedRun(const std::string& which);

// `bytes` read and recorded again: each frame through `frame` (its time may be changed; false drops
// it and every frame after it), then `extraIdleFrames` frames with no input, with `header` changed by
// `edit`. Empty when the replay cannot be read.
struct Rewrite {
    std::function<bool(std::uint32_t index, double& t)> frame;
    std::uint32_t extraIdleFrames = 0;
    std::function<void(eng::ReplayHeader&)> edit;
};
std::string rewriteReplay(const std::string& bytes, const Rewrite& how);

}  // namespace srvtest
