/*
 * Keeps at most one alert open and hands the chosen button's number to its listener, whether the
 * answer comes from a direct call or from the system's message box.
 */
#include "engine/platform/Alerts.h"

#include <SDL.h>

#include "engine/input/Replay.h"
#include "engine/platform/Errors.h"

namespace eng {

void Alerts::show(std::string title, std::string message, std::vector<std::string> buttons,
                  std::function<void(int)> onButton) {
    if (buttons.empty()) buttons.push_back("OK");
    // An alert that is still open is replaced, and its listener is not called.
    current_ = Alert{std::move(title), std::move(message), std::move(buttons), std::move(onButton)};
    ++shown_;
}

bool Alerts::answer(int n) {
    if (!current_ || n < 1 || n > static_cast<int>(current_->buttons.size())) return false;
    noteAlertAnswer(n);
    // The alert is taken out before its listener runs, so a listener that shows another alert does
    // not have it cleared afterwards.
    Alert a = std::move(*current_);
    current_.reset();
    if (a.onButton) guarded("alert", [&] { a.onButton(n); });
    return true;
}

void Alerts::presentNative(void* window) {
    if (!current_) return;
    std::vector<SDL_MessageBoxButtonData> bs;
    // SDL lists buttons right to left on some systems; ids keep the order we mean.
    for (size_t i = 0; i < current_->buttons.size(); ++i)
        bs.push_back(SDL_MessageBoxButtonData{0, static_cast<int>(i + 1), current_->buttons[i].c_str()});
    SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, static_cast<SDL_Window*>(window), current_->title.c_str(),
                            current_->message.c_str(), static_cast<int>(bs.size()), bs.data(), nullptr};
    int chosen = 1;
    // A failed box, or one closed without a choice, counts as the first button.
    if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 1) chosen = 1;
    answer(chosen);
}

}  // namespace eng
