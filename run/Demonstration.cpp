#include "run/Demonstration.h"

#include "engine/Api.h"

namespace bw {

namespace {
int g_question = 0;
std::function<void()> g_answered, g_missed;
}  // namespace

int demonstratedQuestion() { return g_question; }
bool demonstrating() { return g_question != 0; }

void beginDemonstration(int question, std::function<void()> answered, std::function<void()> missed) {
    g_question = question;
    g_answered = std::move(answered);
    g_missed = std::move(missed);
    eng::engine().motionControlsMuted = true;  // the demonstration moves the device itself
}

void endDemonstration() {
    g_question = 0;
    g_answered = nullptr;
    g_missed = nullptr;
    eng::engine().motionControlsMuted = false;
}

bool demonstrationAnswered() {
    if (!demonstrating()) return false;
    auto answered = std::move(g_answered);  // once; it may end the demonstration while it runs
    // Emptied before the call, because the callback may begin another demonstration and set a new
    // one.
    g_answered = nullptr;
    if (answered) answered();
    return true;
}

bool demonstrationMissed() {
    if (!demonstrating()) return false;
    if (auto missed = g_missed) missed();  // a copy: it may end the demonstration while it runs
    return true;
}

void setPlayersHands(bool on) {
    if (demonstrating()) eng::engine().motionControlsMuted = !on;
}

}  // namespace bw
