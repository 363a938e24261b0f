#pragma once
// Keys and typed text. Listeners run newest first; one that returns true takes the key.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct KeyEvent {
    std::string name;  // "Return", "Escape", "BackSpace", "a", ...
    bool down = true;
    std::string text;  // typed text (text events have an empty name)
};

struct KeyState;
class KeyHandle {
public:
    KeyHandle() = default;
    explicit KeyHandle(std::shared_ptr<KeyState> s) : s_(std::move(s)) {}
    void cancel();
    bool active() const;

private:
    std::shared_ptr<KeyState> s_;
};

class Keyboard {
public:
    KeyHandle listen(std::function<bool(const KeyEvent&)> fn);
    bool emit(const KeyEvent& e);
    void clear();

private:
    std::vector<std::shared_ptr<KeyState>> list_;
};

}  // namespace eng
