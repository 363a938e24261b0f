#pragma once
// Stage-wide behaviours: the background, the mirror flip with the Help button's attention wiggle,
// and the global pop.
#include <functional>

#include "engine/display/DisplayObject.h"

namespace bw {

// Mirrors the stage left to right in a mirror run (once; setting it again changes nothing) and
// restarts the 30-second attention wiggle of the Help button.
void doMirrorMode();
// Undoes the mirror flip (the result screens stand unmirrored).
void undoMirror();
bool stageMirrored();
// Grows the object by 0.3 over 50 ms, shrinks it back over 50 ms, then calls `done`; nothing more
// happens if the object is removed before the second step.
void showPop(const eng::ObjectPtr& obj, std::function<void()> done = {});
// The wiggle itself, on one object (exposed for tests).
void attentionWiggle(const eng::ObjectPtr& obj);
void stopAttentionWiggle();
// Tells the engine where the on-screen stand-ins for motion may go (a page's buttons, shown only while
// a question waits for motion, one a kind of motion it waits for): stacked by the left edge of the
// safe area below the HUD's top corner, in the side room of a wide screen, at least 44 points a
// button: clear of the HUD mirrored or not, and of every motion question's controls. Called once.
void placeMotionControls();

}  // namespace bw
