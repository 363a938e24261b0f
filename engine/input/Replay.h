#pragma once
// A replay: what the player did, frame by frame, from the launch on, so that the same build plays it
// again exactly: each frame's game time and the input that reached the engine's dispatchers before it
// (touches, motion readings, keys and typed text, alert answers, suspend and resume), with the screen
// it was played on and the game's own notes (named values the engine does not read). The format is
// docs/replays.md; everything in it has a bound (ReplayLimits), and reading a file that breaks one, or
// any damaged file, fails with a message and delivers nothing. It never knows what the game is.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/Screen.h"
#include "engine/input/Accelerometer.h"
#include "engine/input/Keyboard.h"
#include "engine/input/Touch.h"
#include "engine/platform/SystemEvents.h"

namespace eng {

struct ReplayLimits {
    static constexpr std::size_t kFileBytes = 4u << 20;     // a whole file
    static constexpr std::uint32_t kFrames = 1u << 20;      // about 4.8 hours at 60 frames a second
    static constexpr std::uint32_t kEventsPerFrame = 256;   // input between two frames
    static constexpr std::size_t kText = 256;               // a key's name, a typed text
    static constexpr std::size_t kNotes = 1024;             // the game's named values
    static constexpr std::size_t kNoteBytes = 64u << 10;    // one value
    static constexpr int kScreenPixels = 16384;             // each side of the screen
    static constexpr double kCoordinate = 1e6;              // a touch's position, in content units
    static constexpr double kGravity = 1000;                // a motion reading, in g
};

// One input as it reached a dispatcher.
struct ReplayInput {
    // Pose: the way the device is held from now on, as the engine's held pose (its readings are
    // Motion inputs of their own); id is the pose, the motion's gravity a custom pose's.
    enum class Kind : std::uint8_t { Touch = 1, Motion, Key, Alert, System, Pose };
    Kind kind = Kind::Touch;
    TouchEvent::Phase phase = TouchEvent::Began;
    int id = 0;          // the finger; the alert's button; the system event
    double x = 0, y = 0;  // the touch
    AccelEvent motion;   // the reading
    KeyEvent key;
};

struct ReplayHeader {
    std::string build;     // the game and version that recorded it: another one refuses to play it
    std::string platform;  // desktop, ios, android
    int screenW = 0, screenH = 0;
    Insets insets;
    double pointPixels = 1;
    std::vector<std::pair<std::string, std::string>> notes;  // the game's own, in the order it gave them
    const std::string* note(const std::string& name) const;
};

// Records as the game is played: the engine calls input() for each input at its dispatcher and frame()
// before each frame's timers run. The bytes grow as they go (nothing is kept per frame but them).
class ReplayRecorder {
public:
    void start(ReplayHeader header);
    void stop() { on_ = false; }
    bool recording() const { return on_; }
    // Past a bound the recording stops growing and says so; what it has is still a whole replay.
    bool full() const { return full_; }
    void input(const ReplayInput& in);
    void frame(double t);
    std::uint32_t frames() const { return frames_; }
    ReplayHeader& header() { return header_; }
    // The replay so far as a file's bytes.
    std::string bytes() const;

private:
    void put(const ReplayInput& in, std::string& out);
    ReplayHeader header_;
    std::string body_, scratch_;
    std::vector<ReplayInput> pending_;
    std::uint32_t frames_ = 0;
    double lastT_ = 0, heldV_ = 0;
    AccelEvent lastMotion_;
    bool hasMotion_ = false, on_ = false, full_ = false;
};

// A replay read back. read() checks the whole file first (its checksum, every field against its bound)
// and, when anything is wrong, returns false with a message for the player and keeps nothing.
class Replay {
public:
    bool read(const std::string& bytes, std::string& error);
    const ReplayHeader& header() const { return header_; }
    std::uint32_t frames() const { return frames_; }
    std::size_t size() const { return bytes_.size(); }
    // Plays the next frame: its input, each through `deliver`; its game time in `t`. False when the
    // replay is over.
    bool next(double& t, const std::function<void(const ReplayInput&)>& deliver);
    bool over() const { return played_ >= frames_; }
    std::uint32_t played() const { return played_; }

private:
    bool readingAgain(std::uint64_t h, double ft);
    ReplayHeader header_;
    std::string bytes_;
    std::size_t bodyAt_ = 0, at_ = 0;
    std::uint32_t frames_ = 0, played_ = 0;
    double lastT_ = 0, heldV_ = 0;
    AccelEvent lastMotion_;
    bool hasMotion_ = false;
    std::vector<ReplayInput> inputs_;
};

// The recording the dispatchers note their input in, or nullptr: the engine sets it while a recording
// runs, outside a frame's timers and listeners (what the game sends itself is not the player's), and
// not while a replay plays. Each dispatcher notes what reaches it with the matching note*().
ReplayRecorder*& inputTap();
void noteTouch(TouchEvent::Phase phase, double x, double y, int id);
void noteMotion(const AccelEvent& e);
void noteKey(const KeyEvent& e);
void noteAlertAnswer(int n);
void noteSystem(SystemEvent e);
void notePose(int pose, double gx, double gy, double gz);

// The build's identity as a replay names it ("brainwarp3 VERSION").
std::string replayBuild();

}  // namespace eng
