#include "engine/input/Keyboard.h"

#include <algorithm>

#include "engine/platform/Errors.h"

namespace eng {

struct KeyState {
    bool dead = false;
    std::function<bool(const KeyEvent&)> fn;
};

void KeyHandle::cancel() {
    if (s_) s_->dead = true;
}
bool KeyHandle::active() const { return s_ && !s_->dead; }

KeyHandle Keyboard::listen(std::function<bool(const KeyEvent&)> fn) {
    auto s = std::make_shared<KeyState>();
    s->fn = std::move(fn);
    list_.push_back(s);
    return KeyHandle(s);
}

bool Keyboard::emit(const KeyEvent& e) {
    auto copy = list_;
    bool taken = false;
    for (auto it = copy.rbegin(); it != copy.rend() && !taken; ++it) {
        if ((*it)->dead) continue;
        guarded("key", [&] { taken = (*it)->fn(e); });
    }
    std::erase_if(list_, [](const auto& s) { return s->dead; });
    return taken;
}

void Keyboard::clear() {
    for (auto& s : list_) s->dead = true;
    list_.clear();
}

}  // namespace eng
