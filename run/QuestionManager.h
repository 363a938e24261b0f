#pragma once
// The order of the question scenes and which one is current; moves the run forward.
#include <string>

namespace bw {

class QuestionManager {
public:
    static constexpr int kRunLength = 50;
    void init() { current_ = 1; }
    std::string getFirstQuestion() const { return sceneName(1); }
    // On to the next question, or after the last one to the result screen. Ignored as a whole while a
    // scene switch is still running, so the number never runs ahead of the scene on screen.
    void gotoNextQuestion();
    void reloadCurrentQuestion();
    // Makes question n current and switches to it (the test harness starts a run part-way with it).
    void startAt(int n);
    int getCurrentQuestionNumber() const { return current_; }
    static std::string sceneName(int n) { return "Question" + std::to_string(n); }

private:
    int current_ = 1;
};

extern QuestionManager questionmanager;

}  // namespace bw
