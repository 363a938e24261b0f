/*
 * Builds a scene group with the backdrop at the very back, and puts the HUD on top when the screen
 * is finished.
 */
#include "scenes/Screen.h"

#include "engine/Api.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

namespace bw {

Screen::Screen() : cx(WIDTH / 2), cy(HEIGHT / 2), scene_(eng::newGroup()) {
    eng::newImage(scene_.get(), layout().backgroundName, layout().backgroundWidth, layout().backgroundHeight, cx, cy)->hitsFullWidth = true;
}

eng::GroupPtr Screen::done() {
    scene_->insert(HUD);
    return scene_;
}

}  // namespace bw
