#include "run/QuestionManager.h"

#include "app/Hud.h"
#include "app/SceneSwitcher.h"
#include "run/Demonstration.h"

namespace bw {

QuestionManager questionmanager;

void QuestionManager::gotoNextQuestion() {
    if (demonstrationAnswered()) return;  // a demonstration ends here; the run stays where it was
    if (switcher.inProgress()) return;
    int next = current_ + 1;
    // A question that is not in this build yet is passed over, so a run still reaches the end.
    while (next <= kRunLength && !switcher.has(sceneName(next))) ++next;
    current_ = next;
    if (current_ <= kRunLength) {
        switcher.gotoScene(sceneName(current_));
    } else {
        stopMainTimer();
        hideHUD();
        switcher.gotoScene("gamecomplete");
    }
}

void QuestionManager::startAt(int n) {
    current_ = n;
    switcher.gotoScene(sceneName(n));
}

void QuestionManager::reloadCurrentQuestion() { switcher.gotoScene(sceneName(current_)); }

}  // namespace bw
