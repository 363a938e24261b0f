#pragma once
// Native alerts: a title, a message and buttons; the listener gets the chosen button (1-based).
// In a window the alert is the system's message box; headless it stays open until answered (scripts
// answer it with `alert N`, tests with answer()).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct Alert {
    std::string title, message;
    std::vector<std::string> buttons;
    std::function<void(int)> onButton;
};

class Alerts {
public:
    void show(std::string title, std::string message, std::vector<std::string> buttons,
              std::function<void(int)> onButton = {});
    bool open() const { return current_.has_value(); }
    const Alert* current() const { return current_ ? &*current_ : nullptr; }
    // Answers the open alert with button n (1-based); false when none is open or n is out of range.
    bool answer(int n);
    void clear() { current_.reset(); }
    // Window mode: shows a pending alert with the system's message box and answers it.
    void presentNative(void* sdlWindow);
    int shown() const { return shown_; }

private:
    std::optional<Alert> current_;
    int shown_ = 0;
};

}  // namespace eng
