/*
 * Notes each key event for a recording, then offers it to the listeners until one takes it.
 */
#include "engine/input/Keyboard.h"

#include "engine/input/Replay.h"
#include "engine/platform/Errors.h"

namespace eng {

KeyHandle Keyboard::listen(Callback<bool(const KeyEvent&)> fn) {
    return list_.add(std::make_shared<Listener<bool(const KeyEvent&)>>(std::move(fn)));
}

bool Keyboard::emit(const KeyEvent& e) {
    noteKey(e);
    return list_.untilTaken([&](Listener<bool(const KeyEvent&)>& l) {
        if (l.paused()) return false;
        Entry::Hold hold(l);
        // Stays false when the callback ends without an answer, leaving the key untaken.
        bool taken = false;
        guarded("key", [&] { taken = l.fn(e); });
        return taken;
    });
}

void Keyboard::clear() { list_.clear(); }

}  // namespace eng
