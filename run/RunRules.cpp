#include "run/RunRules.h"

#include <utility>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "run/Demonstration.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"

namespace bw {

namespace {
struct RunClock {
    eng::FrameHandle frames;
    double lastFrame = 0;  // when the run clock last ran, for the current question's split
    bool running = false;
} g_clock;

RunView g_view;
OutOfLivesOverlay g_outOfLives;

void tell(const std::function<void()>& what) {
    if (what) what();
}
}  // namespace

namespace {
std::function<void()> g_runEnded;
}  // namespace

void showRun(bool shown) {
    if (g_view.show) g_view.show(shown);
    if (!shown && g_runEnded) {
        auto ended = g_runEnded;  // it may clear itself
        ended();
    }
}

void questionDone(int n) {
    if (g_view.questionDone && !demonstrating()) g_view.questionDone(n);
}
void setRunEndListener(std::function<void()> ended) { g_runEnded = std::move(ended); }

void setRunView(RunView view) { g_view = std::move(view); }
void setOutOfLivesOverlay(OutOfLivesOverlay overlay) { g_outOfLives = std::move(overlay); }

void startMainTimer() {
    if (g_clock.running) return;
    g_clock.running = true;
    g_clock.lastFrame = eng::now();
    g_clock.frames = eng::onFrame([] {
        double t = eng::now();
        // The clock's seconds are the whole seconds of the run's milliseconds (run/RunTime.h).
        if (gametracker.addQuestionTime(questionmanager.getCurrentQuestionNumber(), t - g_clock.lastFrame))
            tell(g_view.timeChanged);
        g_clock.lastFrame = t;
    });
}

void stopMainTimer() {
    if (!g_clock.running) return;
    g_clock.frames.cancel();
    g_clock.running = false;
}

bool mainTimerRunning() { return g_clock.running; }

void resetGameComponents() {
    gametracker.resetData();
    tell(g_view.timeChanged);
    tell(g_view.livesChanged);
}

int getLives() { return gametracker.getLives(); }
int getTime() { return gametracker.getTime(); }

void loseLife(int n) {
    if (g_outOfLives.isOpen && g_outOfLives.isOpen()) return;
    const bool sandbox = demonstrating();  // a demonstration's lives cost nothing
    if (!sandbox) {
        gametracker.addLivesLost(questionmanager.getCurrentQuestionNumber(), n);
        gametracker.updateLives(-n);
        tell(g_view.livesChanged);
    }
    // A demonstration's miss is its own to show (a practice says "try again"); no heart breaks.
    if (sandbox) {
        demonstrationMissed();
        return;
    }
    soundmanager.playSound("incorrect");
    if (gametracker.getLives() <= 0) {
        stopMainTimer();
        auto answered = [](const std::string& answer) {
            if (answer == "yes") {
                gametracker.addContinue(questionmanager.getCurrentQuestionNumber());
                startMainTimer();
                tell(g_view.livesChanged);
                questionmanager.reloadCurrentQuestion();
            } else {
                showRun(false);
                resetGameComponents();
                switcher.gotoScene("gameover");
            }
        };
        // Without an overlay to ask, the run is over as if the player had said no.
        if (g_outOfLives.open) g_outOfLives.open(answered);
        else answered("no");
        return;
    }
    tell(g_view.lifeLost);
}

void addLife(int n) {
    gametracker.updateLives(n);
    tell(g_view.livesChanged);
    if (g_view.livesGiven) g_view.livesGiven(n);
}

void awardCrown() {
    tell(g_view.crownAwarded);
    if (!demonstrating()) settings.saveVar("GotCrown", 1);  // a demonstration stores nothing
}

}  // namespace bw
