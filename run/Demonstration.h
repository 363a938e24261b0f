#pragma once
// A demonstration of one question (the answer sheet's "watch" control) plays the question as a run
// would, but as a sandbox: while one plays, the run moves no further (a right answer ends the
// demonstration instead), a life lost costs nothing, and nothing is stored. The managers ask here.
#include <functional>

namespace bw {

// The question being demonstrated, 0 when none is.
int demonstratedQuestion();
bool demonstrating();
// Starts and ends the sandbox; `answered` runs (once) when the demonstrated question is answered.
void beginDemonstration(int question, std::function<void()> answered);
void endDemonstration();
// Called by the question sequence instead of moving on; true when a demonstration took the answer.
bool demonstrationAnswered();

}  // namespace bw
