#pragma once
// The layout every screen reads: the content area, the device screen's visible and safe edges in content
// units, the places and sizes laid out by them, the font, and the platform the game believes it is on.
// The app sets it at start-up, and again when the screen changes shape, through setLayout alone; every
// other file reads it through layout(), which gives it read-only. Nothing that changes during play
// belongs here: that lives in the object that owns it (the run state, the sound manager, the switcher).
#include <string>

#include "engine/display/DisplayObject.h"

namespace bw {

// The content area every screen is laid out in.
inline constexpr double WIDTH = 480;
inline constexpr double HEIGHT = 320;

struct Layout {
    // The physical screen's edges in content units: backdrops and full-screen layers reach them.
    double minVisibleX = 0, minVisibleY = 0, maxVisibleX = WIDTH, maxVisibleY = HEIGHT;
    // The safe area's edges in content units (the visible edges less a notch, rounded corners and a
    // home indicator; the same as the visible ones where there are none): the HUD and every control
    // placed by an edge keep inside them.
    double minSafeX = 0, minSafeY = 0, maxSafeX = WIDTH, maxSafeY = HEIGHT;
    std::string font = "Comfortaa Bold";  // the one font of all texts
    // The paper backdrop: it covers every screen up to 21:9 (and 4:3 by its height).
    std::string backgroundName = "background.jpg";
    double backgroundWidth = 780, backgroundHeight = 380;
    double questionTitlePosition = 10;
    double questionTextSize = 20;
    eng::Color questionColour{static_cast<float>(0.7098039215686275), static_cast<float>(0.2627450980392157),
                              static_cast<float>(0.21568627450980393), 1};
    double singleButtonW = 187, singleButtonH = 80;
    double multChoiceTopY = HEIGHT / 2 - 45, multChoiceBottomY = HEIGHT / 2 + 40;
    double bombXPosition = WIDTH - 40, bombYPosition = 90;
    double menuButtonXOffset = -4, menuButtonYOffset = 0;
    std::string platform = "desktop";  // "desktop", "ios" or "android"
    bool android() const { return platform == "android"; }
};

const Layout& layout();
// The app's alone: at start-up and when the screen changes shape.
void setLayout(const Layout& next);

inline eng::Color questionColour() { return layout().questionColour; }

// A control laid out by an edge of the content area, moved in only as far as it must for its drawn box
// (`half` its half width or height) to lie inside the safe area; where the safe area reaches beyond the
// content area it stays where it was laid out.
double insideSafeX(double x, double half);
double insideSafeY(double y, double half);

}  // namespace bw
