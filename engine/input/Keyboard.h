#pragma once
// Keys and typed text. Listeners run newest first; one that returns true takes the key. Listeners are
// entries of the engine's one handle type (engine/anim/Handle.h).
#include <functional>
#include <string>

#include "engine/anim/Handle.h"

namespace eng {

struct KeyEvent {
    std::string name;  // "Return", "Escape", "BackSpace", "a", ...
    bool down = true;
    std::string text;  // typed text (text events have an empty name)
};

class Keyboard {
public:
    KeyHandle listen(Callback<bool(const KeyEvent&)> fn);
    bool emit(const KeyEvent& e);
    void clear();

private:
    EntryList<Listener<bool(const KeyEvent&)>> list_;
};

}  // namespace eng
