#pragma once
// A script played inside the game, a step a frame: the answer sheet's demonstrations play a question's
// solution this way. The script runner sits above the screens (app/Script.h); start-up hands the
// screens a way to start one, so no screen depends on the runner.
#include <functional>
#include <memory>
#include <string>

namespace bw {

// What a script is about to do that a demonstration paces: a finger going down (on the centre of a
// thing of size w x h, or on a point, w = h = 0), a shake or a key, from line `line` (counted from 0).
struct Ahead {
    enum class Kind { Press, Shake, Key } kind = Kind::Press;
    int line = 0;
    double x = 0, y = 0, w = 0, h = 0;
};

// How a demonstration plays the steps. The runner's own default plays them as fast as they are
// written (the tests and `solve`); pacing changes when a step starts, never what it does.
struct Pace {
    // Asked before each press, shake or key starts, again every frame while it answers true (hold it back).
    std::function<bool(const Ahead&)> hold;
    // Told every frame while a wait runs what the next press or shake after it will be, when it can
    // be found already (a finger can be there in time for a press that must not come late).
    std::function<void(const Ahead&)> soon;
    // More than 0: `type` types its text a letter at a time, one letter each letterMs.
    double letterMs = 0;
};

struct ScriptResult {
    int status = 0;
    std::string message;  // FILE:LINE: ... when status != 0
};

class ScriptPlay {
public:
    virtual ~ScriptPlay() = default;
    // Does what is due now. True: let one frame pass and call again; false: the script is over.
    virtual bool step() = 0;
    virtual const ScriptResult& result() const = 0;
    // What the script is doing, for a demonstration to show: the milliseconds left of a `wait`
    // (0 when none runs) and how many shakes it has made so far.
    virtual double waitLeftMs() const = 0;
    virtual int shakes() const = 0;
    // The index (from 0) of the script's line that runs now or is about to.
    virtual int line() const = 0;
    virtual void setPace(Pace pace) = 0;
};

// The script's text and its name as error messages give it.
using ScriptPlayer = std::function<std::unique_ptr<ScriptPlay>(const std::string& text, const std::string& name)>;
void setScriptPlayer(ScriptPlayer player);
// A play of the script, or nullptr when start-up handed over no player.
std::unique_ptr<ScriptPlay> playScript(const std::string& text, const std::string& name);

}  // namespace bw
