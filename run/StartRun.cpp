/*
 * Resets and starts the run before requesting its first scene, so a refused switch leaves the
 * clock running.
 */
#include "run/StartRun.h"

#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunRules.h"
#include "shell/Layout.h"

namespace bw {

bool startRun(bool mirror, int firstQuestion) {
    gametracker.setMirrorMode(mirror);
    resetGameComponents();
    startMainTimer();
    showRun(true);
    return questionmanager.startAt(firstQuestion);
}

}  // namespace bw
