#pragma once
// Watching a question being solved: from the answer sheet, the question is built as in a run and
// its solution (assets/solutions) is played over real frames with a visible finger, the device's
// motion shown as a picture with a word, and a countdown while it waits. When the question moves on,
// or the player touches "Back", the answer sheet comes back where it was scrolled to.
//
// A demonstration is a sandbox (run/Demonstration.h): it stores nothing, reports nothing, costs no
// life, and leaves the run state as it found it. The player's own touches do nothing while it plays,
// except on "Back".
#include <optional>
#include <string>

namespace bw::demo {

// Starts watching question n; `sheetScroll` is where the answer sheet stands, to come back to.
// False when there is nothing to play (no solution for n) or a scene switch is running.
bool watch(int n, double sheetScroll);
bool playing();
// Ends a demonstration at once, with nothing switched (the application's exit).
void abandon();
// Where the answer sheet should stand when it is built next, once, after a demonstration.
std::optional<double> takeSheetScroll();
// How the last demonstration ended: whether its question was answered, and how its solution ran.
struct Outcome {
    int question = 0;
    bool answered = false;
    int scriptStatus = 0;
    std::string scriptMessage;
};
const Outcome& lastOutcome();
// What the player is reminded of before a question that asks about an earlier one ("" for none).
std::string reminderFor(int n);

}  // namespace bw::demo
