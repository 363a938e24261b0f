#pragma once
// A demonstration of one question (the answer sheet's "watch" control) plays the question as a run
// would, but as a sandbox: while one plays, the run moves no further (a right answer ends the
// demonstration instead), a life lost costs nothing and shows nothing, and nothing is stored. The same
// sandbox holds a practice of the question ("Try it yourself"), played by the player's own hands. The
// managers ask here; it never draws anything.
#include <functional>

namespace bw {

// The question being demonstrated, 0 when none is.
int demonstratedQuestion();
bool demonstrating();
// Starts and ends the sandbox; `answered` runs (once) when the demonstrated question is answered, and
// `missed` (each time) when an answer of it would have cost a life.
void beginDemonstration(int question, std::function<void()> answered, std::function<void()> missed = nullptr);
void endDemonstration();
// Called by the question sequence instead of moving on; true when a demonstration took the answer.
bool demonstrationAnswered();
// Called by the run's rules instead of taking a life; true when a demonstration took the miss.
bool demonstrationMissed();
// The player's own hands play the sandboxed question (a practice): the stand-ins for the device's
// motion are offered, as in a run; otherwise the demonstration moves the device itself.
void setPlayersHands(bool on);

}  // namespace bw
