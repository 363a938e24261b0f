#pragma once
// Start-up and shut-down of the game on an initialised engine.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bw {

struct AppOptions {
    std::string platform = "desktop";  // desktop, ios or android
    std::optional<std::uint64_t> seed;
    // Called as soon as the store is open, before anything reads it (the replays keep or give its rows).
    std::function<void()> storeOpened;
};

// Runs the start-up sequence: layout globals, the settings store, services, the HUD, the scene
// switcher, the launch count, and the first scene.
void startApp(const AppOptions& opts);
// The application's exit: the store closes; everything of the game is let go.
void stopApp();
bool appRunning();

}  // namespace bw
