/*
 * Prepares the whole run first and requests the scene last, so a refusal is reported after the
 * reset.
 */
#include "run/StartRun.h"

#include "run/QuestionManager.h"
#include "shell/Globals.h"
#include "shell/Hud.h"

namespace bw {

bool startRun(bool mirror, int firstQuestion) {
    wantsMirrorMode = mirror;
    resetGameComponents();
    startMainTimer();
    showHUD();
    return questionmanager.startAt(firstQuestion);
}

}  // namespace bw
