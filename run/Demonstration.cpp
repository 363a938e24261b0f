#include "run/Demonstration.h"

#include "engine/Api.h"

namespace bw {

namespace {
int g_question = 0;
std::function<void()> g_answered;
}  // namespace

int demonstratedQuestion() { return g_question; }
bool demonstrating() { return g_question != 0; }

void beginDemonstration(int question, std::function<void()> answered) {
    g_question = question;
    g_answered = std::move(answered);
    eng::engine().motionControlsMuted = true;  // the demonstration moves the device itself
}

void endDemonstration() {
    g_question = 0;
    g_answered = nullptr;
    eng::engine().motionControlsMuted = false;
}

bool demonstrationAnswered() {
    if (!demonstrating()) return false;
    auto answered = std::move(g_answered);  // once; it may end the demonstration while it runs
    g_answered = nullptr;
    if (answered) answered();
    return true;
}

}  // namespace bw
