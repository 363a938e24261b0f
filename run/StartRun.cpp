#include "run/StartRun.h"

#include "app/Globals.h"
#include "app/Hud.h"
#include "run/QuestionManager.h"

namespace bw {

bool startRun(bool mirror, int firstQuestion) {
    wantsMirrorMode = mirror;
    resetGameComponents();
    startMainTimer();
    showHUD();
    return questionmanager.startAt(firstQuestion);
}

}  // namespace bw
