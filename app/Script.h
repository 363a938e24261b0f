#pragma once
// Runs an automation script against the running game: one command a line, `#` comments.
// Exit status: 0 all ran and held, 1 an expectation failed, 2 a usage or script error.
//
// The commands are one table (app/Script.cpp; docs/automation.md lists it): each its names, its
// arguments with their bounds (app/ScriptGrammar.h) and the step that runs it. A script is read whole
// against the table before its first line runs: a line that is not what its command takes is a script
// error naming the line and what was expected (status 2), and nothing has been played.
//
// A script runs as steps: each step does what is due now and then one frame passes. The script
// runner plays the steps at once (step, frame, step, ...); a demonstration plays them over the real
// frames of a window, so the same solution lands its touches in the same frames either way.
#include <memory>
#include <string>
#include <vector>

#include "app/ScriptGrammar.h"
#include "shell/ScriptPlay.h"

namespace bw {

// The commands a script may give, each form as the runner reads it (names, arguments, bounds).
std::vector<script::Form> scriptCommands();

ScriptResult runScript(const std::string& path, const std::string& shotsDir);
ScriptResult runScriptText(const std::string& text, const std::string& name, const std::string& shotsDir);

class ScriptRun : public ScriptPlay {
public:
    ScriptRun(const std::string& text, const std::string& name, const std::string& shotsDir);
    ~ScriptRun() override;
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    bool step() override;
    bool finished() const;
    const ScriptResult& result() const override;
    double waitLeftMs() const override;
    int shakes() const override;
    int line() const override;
    void setPace(Pace pace) override;

    struct State;  // the script's lines, where it is, and what runs now (app/Script.cpp)

private:
    std::unique_ptr<State> s_;
};

}  // namespace bw
