#pragma once
// A script played inside the game, a step a frame: the answer sheet's demonstrations play a question's
// solution this way. The script runner sits above the screens (app/Script.h); start-up hands the
// screens a way to start one, so no screen depends on the runner.
#include <functional>
#include <memory>
#include <string>

namespace bw {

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
};

// The script's text and its name as error messages give it.
using ScriptPlayer = std::function<std::unique_ptr<ScriptPlay>(const std::string& text, const std::string& name)>;
void setScriptPlayer(ScriptPlayer player);
// A play of the script, or nullptr when start-up handed over no player.
std::unique_ptr<ScriptPlay> playScript(const std::string& text, const std::string& name);

}  // namespace bw
