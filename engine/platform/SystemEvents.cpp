/*
 * Updates the suspended state first and then tells the listeners, so a listener that asks
 * suspended() already sees the new answer; Exit leaves that state unchanged.
 */
#include "engine/platform/SystemEvents.h"

#include "engine/input/Replay.h"
#include "engine/platform/Errors.h"

namespace eng {

const char* systemEventName(SystemEvent e) {
    switch (e) {
        case SystemEvent::Start: return "applicationStart";
        case SystemEvent::Suspend: return "applicationSuspend";
        case SystemEvent::Resume: return "applicationResume";
        default: return "applicationExit";
    }
}

void SystemEvents::emit(SystemEvent e) {
    noteSystem(e);
    if (e == SystemEvent::Suspend) {
        suspended_ = true;
        ++suspensions_;
    } else if (e == SystemEvent::Resume || e == SystemEvent::Start) {
        suspended_ = false;
    }
    // Iterates a copy because a listener may call listen() or clear(), which would invalidate
    // iterators into listeners_.
    auto copy = listeners_;
    for (auto& l : copy) guarded("system event", [&] { l(e); });
}

}  // namespace eng
