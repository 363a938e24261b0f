#pragma once
// Watching a question being solved: from the answer sheet, the question is built as in a run and
// its solution (assets/solutions) is played over real frames with a visible finger, the device's
// motion shown as a picture with a word, and a countdown while it waits. When the question moves on,
// "Solved!", then the closing beat's choices: Replay, Try it yourself (the question again for the
// player's own hands, a wrong answer said and the question started over, a right one said), and Back
// to the sheet. The back arrow (the sheet's own, in its place) leaves at any moment; the answer sheet
// comes back where it was scrolled to.
//
// A demonstration is a sandbox (run/Demonstration.h): it stores nothing, reports nothing, costs no
// life, and leaves the run state as it found it. The player's own touches do nothing while it plays,
// except on "Back" (and in a practice, where they play the question). It holds with the game while
// the app is in the background.
#include <optional>
#include <string>

namespace bw::demo {

// Starts watching question n; `sheetScroll` is where the answer sheet stands, to come back to.
// `from` is the screen it was opened from and goes back to (the answer sheet, or the splits chart),
// named by its scene and its words on the closing beat's way back.
// False when there is nothing to play (no solution for n) or a scene switch is running.
struct From {
    std::string scene = "answersscreen";
    std::string backLabel = "Back to the sheet";
};
bool watch(int n, double sheetScroll, From from = {});
bool playing();
// The closing beat's choices are on show (after "Solved!", or a practice's right answer).
bool choosing();
// The player's own hands play the question ("Try it yourself").
bool practising();
// Ends a demonstration at once, with nothing switched (the application's exit).
void abandon();
// Where the answer sheet should stand when it is built next, once, after a demonstration.
std::optional<double> takeSheetScroll();
// How the last demonstration ended: whether its question was answered, and how its solution ran.
struct Outcome {
    int question = 0;
    bool answered = false;   // by the solution
    bool practised = false;  // answered by the player's own hands
    int practiceMisses = 0;  // answers of the player's that a run would have taken a life for
    int scriptStatus = 0;
    std::string scriptMessage;
};
const Outcome& lastOutcome();
// What the player is reminded of before a question that asks about an earlier one ("" for none).
std::string reminderFor(int n);

}  // namespace bw::demo
