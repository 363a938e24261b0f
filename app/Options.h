#pragma once
// The program's options: one table that reads the command line and prints --help. tools/web-run, which
// runs scripts in a browser, takes the options a browser can give a meaning to, and a few of its own;
// they are in the table too, with what each means there. docs/automation.md lists the table, and
// tests hold it and tools/web-run's --help and checks to this one. It only reads the command line; it
// never starts anything.
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/Engine.h"

namespace bw {

// What the command line asks for.
struct ProgramOptions {
    eng::EngineConfig engine;
    AppOptions app;
    std::string script, shots = ".", stateFile;
    std::string replay, record;  // --replay FILE to play, --record FILE to write the session's replay to
    long frames = -1;  // headless without a script: frames to run (600 when not given)
    bool headless = false, screenGiven = false, help = false, version = false;
    bool realTime = false;  // --real-time: a script played in a window, on the real clock
};

struct Option {
    const char* name;      // "--screen"
    const char* argument;  // "WxH"; "" for an option that takes none
    const char* needs;     // the argument as a missing one is named: "WxH", "a file"
    const char* game;      // what it does in the game, as --help says it; nullptr: tools/web-run's own
    const char* browser;   // what it does in tools/web-run; nullptr: not taken there
    // Takes the argument (or "" for none) into the options; throws std::string for a bad one.
    void (*take)(ProgramOptions& o, const std::string& value);
};
const std::vector<Option>& programOptions();

// The options as a --help lists them: the game's, or tools/web-run's (browser).
std::string optionList(bool browser);
std::string helpText();
// Reads argv[1...]; false with `error` set for a usage error (an unknown option, a bad or missing value).
bool readOptions(int argc, const char* const* argv, ProgramOptions& out, std::string& error);

}  // namespace bw
