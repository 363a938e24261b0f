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
    void clear() { listeners_.clear(); }

private:
    std::vector<std::function<bool(SystemEvent)>> listeners_;
};

}  // namespace eng
