#pragma once
// One case of the soak: a fresh game on a screen shape and platform, brought to its starting point
// (the sounds screen, the start of a normal or mirror run, or a cut point of a recorded whole run),
// then driven by random events. Every command is written to the case's script before it runs, so
// when the game dies the script that reproduces it is already on disk. Some cases have a twin: a
// second game process started at the same moment on the same documents folder, playing a recorded
// whole run, whose medal, best time, launch and game network reports must all be kept.
#include <cstdint>
#include <string>

namespace soak {

struct CasePlan {
    std::uint64_t seed = 0;  // everything below follows from it
    int screenW = 480, screenH = 320;
    std::string platform = "desktop";
    std::uint64_t gameSeed = 0;
    std::string start;      // "sounds", "run", or "cut" of a recording
    bool mirror = false;    // the run's mode, for "run" and "cut"
    int cutLines = 0;       // for "cut": how many lines of the recording are played first
    int events = 0;         // random commands after the start
    bool twin = false;      // a second game on the same documents folder plays a recorded whole run
    bool twinMirror = false;
    std::string describe() const;
    // The game binary's options that start the game as this case does.
    std::string options() const;
};

// The comment line of a case's script after which the random events begin.
inline constexpr const char* kRandomEventsMark = "# Random events from here.";

// One case in `twinEvery` (none when 0) has a twin.
CasePlan planCase(std::uint64_t seed, int events, int twinEvery = 8);

struct CaseFiles {
    std::string script;  // the commands as run, with the way to replay them in its header
    std::string dir;     // documents, temporary files and shots of the game
    std::string stats;   // what the case did, for the summary
    std::string state;   // the game's state at the end (--keep only)
};

// Exit codes of a case beyond the sanitizers' own (1 for a report, 23 for a leak).
enum CaseStatus : int {
    kCaseOk = 0,
    kScriptRejected = 3,      // the script runner refused a command
    kExpectationFailed = 4,   // a recorded run did not replay where it must
    kCallbackError = 5,       // an exception escaped a callback
    kCommandTooSlow = 6,      // one command took longer than any frame may
    kCaseSetupFailed = 7,
    kTwinLostSomething = 8,   // the two games on one store lost a result, a launch or a report
    kCheckFailed = 9,         // a BW_CHECK of the game's did not hold
    kReplayFailed = 10,       // the case's replay did not read, a damaged copy was read, or it played elsewhere
};

// Runs the case in this process; the returned status is also the process's exit code.
int runCase(const CasePlan& plan, const CaseFiles& files, const std::string& binary);

}  // namespace soak
