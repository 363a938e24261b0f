#pragma once
// The rules of a run: its lives (losing them, the continue offered when the last one goes, the lives it
// gives back), the crown it awards, and the run clock. They change the run state (run/GameTracker.h)
// and tell a view what changed; they never draw anything themselves, and know nothing of the screen
// above them that asks to continue: the layers above hand both over at start-up.
#include <functional>
#include <string>

namespace bw {

// What shows the run (the HUD): told of every change, asked nothing. A member left empty is skipped.
struct RunView {
    std::function<void()> livesChanged, timeChanged;
    std::function<void(bool shown)> show;  // the run starts (shown) or ends
    std::function<void()> lifeLost;        // a life (or more) gone, the run goes on
    std::function<void(int n)> livesGiven;
    std::function<void()> crownAwarded;
    std::function<void(int question)> questionDone;  // a question of the run answered, the run moving on
};
void setRunView(RunView view);
// Shows the run's view (a run starts) or hides it (the run ends).
void showRun(bool shown);
// Tells the view that question n of the run was answered (never in a demonstration).
void questionDone(int n);
// Told when a run ends (the view is hidden: the last question answered, or the run lost); the replays
// keep the run then.
void setRunEndListener(std::function<void()> ended);

// What opens over the question when the last life is lost. The run does not know the screen that
// asks (it lives above it, with the scenes); the app hands it over before the run starts.
struct OutOfLivesOverlay {
    std::function<bool()> isOpen;
    // Opens it; `answer` receives "yes" (lives refilled, play on) or anything else (the run is over).
    std::function<void(std::function<void(const std::string& answer)>)> open;
};
void setOutOfLivesOverlay(OutOfLivesOverlay overlay);

// The run clock: while it runs, the current question's split grows with each frame's game time, and
// the clock shows the whole seconds of the run's time (run/RunTime.h).
void startMainTimer();
void stopMainTimer();
bool mainTimerRunning();
// A fresh run state: 10 lives, the clock at 0 (the view is told).
void resetGameComponents();
int getLives();
int getTime();
// Takes n lives; at none left, stops the clock and opens the continue overlay (without one, the run is
// over). Ignored while the continue overlay is open, so a second overlay never opens. A demonstration's
// lives cost nothing.
void loseLife(int n);
void addLife(int n);
// Awards the crown: the view shows it, and the store keeps it (not in a demonstration).
void awardCrown();

}  // namespace bw
