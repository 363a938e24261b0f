#pragma once
// Application events: start, suspend, resume, exit. A listener returns true when it handled the event.
#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class SystemEvent { Start, Suspend, Resume, Exit };
const char* systemEventName(SystemEvent e);

class SystemEvents {
public:
    void listen(std::function<bool(SystemEvent)> fn) { listeners_.push_back(std::move(fn)); }
    void emit(SystemEvent e);
    void clear() {
        listeners_.clear();
        suspended_ = false;
    }
    // Between a suspend and the next resume or start the application is in the background, where a
    // phone runs none of it: the engine's clock holds (Engine::frame). `suspensions` counts every
    // suspend, so that one that came and went between two frames is seen too.
    bool suspended() const { return suspended_; }
    long suspensions() const { return suspensions_; }

private:
    std::vector<std::function<bool(SystemEvent)>> listeners_;
    bool suspended_ = false;
    long suspensions_ = 0;
};

}  // namespace eng
