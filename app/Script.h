#pragma once
// Runs an automation script against the running game: one command a line, `#` comments.
// Exit status: 0 all ran and held, 1 an expectation failed, 2 a usage or script error.
//
// The commands of the automation contract (wait, tap, down, move, up, drag, tapon, tapany, rub, shake,
// pose, gravity, type, key, alert, suspend, resume, shot, expect, quit), and those that read the screen
// (docs/automation.md): things named by picture, "text" or #name with filters (app/Selector.h);
// waitfor THING [N] MS; repeat N|goldstamps|letters C THING ... end; loop MS ... end; avoid THING D MS;
// drag THING DX DY MS; rub THING MS [STROKE]; coords scene|screen; solve [MS]; positions may be the
// visible edges left, right, top, bottom with +N or -N.
//
// A script runs as steps: each step does what is due now and then one frame passes. The script
// runner plays the steps at once (step, frame, step, ...); a demonstration plays them over the real
// frames of a window, so the same solution lands its touches in the same frames either way.
#include <memory>
#include <string>
#include <vector>

#include "shell/ScriptPlay.h"

namespace bw {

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

    struct State;  // the script's lines, where it is, and what runs now (app/Script.cpp)

private:
    std::unique_ptr<State> s_;
};

}  // namespace bw
