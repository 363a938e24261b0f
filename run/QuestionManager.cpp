#include "run/QuestionManager.h"

#include <cstdio>

#include "engine/platform/Errors.h"
#include "run/Demonstration.h"
#include "run/RunRules.h"
#include "shell/SceneSwitcher.h"

namespace bw {

QuestionManager questionmanager;

void QuestionManager::gotoNextQuestion() {
    if (demonstrationAnswered()) return;  // a demonstration ends here; the run stays where it was
    if (switcher.inProgress()) return;
    questionDone(current_);
    ++current_;
    if (current_ <= kRunLength) {
        // A question missing from the build is not passed over: the switcher refuses it and says so.
        switcher.gotoScene(sceneName(current_));
    } else {
        stopMainTimer();
        showRun(false);
        switcher.gotoScene("gamecomplete");
    }
}

bool QuestionManager::startAt(int n) {
    current_ = n;
    return switcher.gotoScene(sceneName(n));
}

void QuestionManager::reloadCurrentQuestion() { switcher.gotoScene(sceneName(current_)); }

std::vector<int> QuestionManager::missingQuestions() {
    std::vector<int> missing;
    for (int n = 1; n <= kRunLength; ++n)
        if (!sceneRegistry().count(sceneName(n))) missing.push_back(n);
    return missing;
}

bool QuestionManager::checkEveryQuestionBuilt() {
    auto missing = missingQuestions();
    if (missing.empty()) return true;
    std::string list;
    for (int n : missing) list += " " + std::to_string(n);
    eng::logLinef("fatal: questions missing from this build, a run cannot pass them:%s", list.c_str());
    return false;
}

}  // namespace bw
