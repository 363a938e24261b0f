#pragma once
// Runs an automation script against the running game: one command a line, `#` comments.
// Exit status: 0 all ran and held, 1 an expectation failed, 2 a usage or script error.
#include <string>

namespace bw {

struct ScriptResult {
    int status = 0;
    std::string message;  // FILE:LINE: ... when status != 0
};

ScriptResult runScript(const std::string& path, const std::string& shotsDir);
ScriptResult runScriptText(const std::string& text, const std::string& name, const std::string& shotsDir);

}  // namespace bw
