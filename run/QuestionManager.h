#pragma once
// The order of the question scenes and which one is current; moves the run forward.
#include <string>
#include <vector>

namespace bw {

class QuestionManager {
public:
    static constexpr int kRunLength = 50;
    void init() { current_ = 1; }
    // On to the next question, or after the last one to the result screen. Ignored as a whole while a
    // scene switch is still running, so the number never runs ahead of the scene on screen.
    void gotoNextQuestion();
    void reloadCurrentQuestion();
    // Makes question n current and switches to it; false when the switcher refused the switch.
    bool startAt(int n);
    int getCurrentQuestionNumber() const { return current_; }
    static std::string sceneName(int n) { return "Question" + std::to_string(n); }

    // The numbers of the run's questions that no scene registered: a question file that the build's
    // source list or the link left out. A run has no way past a missing question, so none may be.
    static std::vector<int> missingQuestions();
    // The start-up check: names every missing question on standard error. True when none is missing.
    static bool checkEveryQuestionBuilt();

private:
    int current_ = 1;
};

extern QuestionManager questionmanager;

}  // namespace bw
