#pragma once
// The heads-up display of a run (clock, lives, Help button), the run clock, and every change of lives.
#include <functional>
#include <string>
#include <vector>

#include "engine/display/Geometry.h"
#include "engine/display/Group.h"

namespace bw {

// Built once at start-up, hidden, never destroyed; every scene takes it into its own group.
extern eng::GroupPtr HUD;

// What the HUD lays over the question when the last life is lost. The shell does not know the screen
// that asks (it lives above it, with the scenes); the app hands it over before the HUD is built.
struct OutOfLivesOverlay {
    std::function<bool()> isOpen;
    // Opens it; `answer` receives "yes" (lives refilled, play on) or anything else (the run is over).
    std::function<void(std::function<void(const std::string& answer)>)> open;
};
void setOutOfLivesOverlay(OutOfLivesOverlay overlay);

void buildHUD();
// Places the HUD by the edges of the safe area (at start-up, and again when the screen changes shape).
void placeHUD();
void destroyHUD();  // application exit only
void showHUD();
void hideHUD();
void startMainTimer();
void stopMainTimer();
bool mainTimerRunning();
void resetGameComponents();
// Writes the run's time and lives into the HUD again (after the run state was set from elsewhere).
void refreshHUD();
int getLives();
int getTime();
// Takes n lives; at none left, stops the clock and opens the continue overlay. Ignored while the
// continue overlay is open, so a second overlay never opens.
void loseLife(int n);
void addLife(int n);
void getCrown();
// Notes the current time as the last counted second of the run clock.
void markClockSecond();
// The Help button and its label image, which the attention wiggle moves.
std::vector<eng::ObjectPtr> hudWiggleTargets();
// Where the clock face and the Help button lie, in content units: texts keep clear of them.
eng::Bounds hudClockBounds();
eng::Bounds hudHelpBounds();
// The widest a centred text at the top of the screen may be without touching either.
double hudClearWidth();
// A text centred at the top of the screen (a question's prompt) in `font` at `size`, wrapped to `wrap`:
// narrows the wrap, and shrinks the size where it must, so that it keeps clear of clock and Help button.
void fitBesideHud(const std::string& text, const std::string& font, double& size, double& wrap);
// Puts `obj` into `scene` just under the HUD, where a scene's own objects lie (on top when the HUD is
// not in that scene): an effect added while a question runs stays below clock and lives.
void insertBelowHud(eng::Group& scene, const eng::ObjectPtr& obj);
// The share action of the Help button (exposed for tests).
void helpShare();

}  // namespace bw
