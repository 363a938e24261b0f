#pragma once
// Start-up and shut-down of the game on an initialised engine.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "audio/SoundManager.h"

namespace bw {

struct AppOptions {
    std::string platform = "desktop";  // desktop, ios or android
    std::optional<std::uint64_t> seed;
    // The first screen as the web page left it before the program ran (--sounds): the page draws the
    // sounds screen itself while the program arrives, and the game goes on from where the player is.
    SoundsAskedBefore soundsBefore = SoundsAskedBefore::No;
    // Called as soon as the store is open, before anything reads it (the replays keep or give its rows).
    std::function<void()> storeOpened;
    // The game starting again in the same process after a watched replay: not a launch of the player's
    // (the launch count stays as it is).
    bool again = false;
};

// Runs the start-up sequence: layout globals, the settings store, services, the HUD, the scene
// switcher, the launch count, and the first scene.
void startApp(const AppOptions& opts);
// The options the game was last started with (a watched replay starts the player's game again with them).
const AppOptions& startedWith();
// The application's exit: the store closes; everything of the game is let go.
void stopApp();
bool appRunning();

}  // namespace bw
