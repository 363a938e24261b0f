#pragma once
// The heads-up display of a run (clock, lives, Help button, and after each question the run's delta
// against the mode's best run in the clock's dial): the view of the run's rules (run/RunRules.h),
// which it shows and never changes. A file that includes it sees those rules too.
#include <string>
#include <vector>

#include "engine/display/Geometry.h"
#include "engine/display/Group.h"
#include "run/RunRules.h"

namespace bw {

// Built once at start-up, hidden, never destroyed; every scene takes it into its own group.
extern eng::GroupPtr HUD;

// Builds it and makes it the run's view.
void buildHUD();
// Places the HUD by the edges of the safe area (at start-up, and again when the screen changes shape).
void placeHUD();
void destroyHUD();  // application exit only
void showHUD();
void hideHUD();
// Shows or hides the Help button alone (hidden while a demonstration plays, where it would do nothing).
void showHudHelp(bool shown);
// Writes the run's time and lives into the HUD again (after the run state was set from elsewhere).
void refreshHUD();
// The Help button and its label image, which the attention wiggle moves.
std::vector<eng::ObjectPtr> hudWiggleTargets();
// Where the clock face and the Help button lie, in content units: texts keep clear of them.
eng::Bounds hudClockBounds();
eng::Bounds hudHelpBounds();
eng::Bounds hudLivesBounds();
// Where the run's delta against the best run shows after each question (in the clock's dial, for about
// a second, in place of the seconds), and a delta shown there (a run shows its own when a question is
// answered).
eng::Bounds hudDeltaBounds();
void hudShowDelta(long long tenths);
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
