#pragma once
// The layout globals and shared globals that every screen reads, set once at start-up.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/display/DisplayObject.h"

namespace bw {

// The content area every screen is laid out in.
inline constexpr double WIDTH = 480;
inline constexpr double HEIGHT = 320;

// The physical screen's edges in content units: backdrops and full-screen layers reach them.
extern double minVisibleX, minVisibleY, maxVisibleX, maxVisibleY;
// The safe area's edges in content units (the visible edges less a notch, rounded corners and a home
// indicator; the same as the visible ones where there are none): the HUD and every control placed
// by an edge keep inside them.
extern double minSafeX, minSafeY, maxSafeX, maxSafeY;
// A control laid out by an edge of the content area, moved in only as far as it must for its drawn box
// (`half` its half width or height) to lie inside the safe area; where the safe area reaches beyond the
// content area it stays where it was laid out.
double insideSafeX(double x, double half);
double insideSafeY(double y, double half);

extern std::string TEXT;  // the one font of all texts
extern std::string BG_NAME;
extern double BG_WIDTH, BG_HEIGHT;
extern double questionTitlePosition;
extern double questionTextSize;
extern double questionColourR, questionColourG, questionColourB;
extern double singleButtonW, singleButtonH;
extern double multChoiceTopY, multChoiceBottomY;
extern double bombXPosition, bombYPosition;
extern double menubtnXOffset, menubtnYOffset;
extern bool ANDROID;
extern std::string platformName;  // "desktop", "ios" or "android"

// Shared globals.
extern std::string goingToAnswersFrom;
extern std::string goingToMoreThemesFrom;
extern bool wantsMirrorMode;
extern bool alreadyFlippedGameOver;
extern std::optional<bool> shouldPlaySounds;  // unset until the sounds screen is answered
// The sounds screen as the web page drew it before the game started (web/first.js): not at all, asked
// (shown with its buttons in place), or answered there, On or Off (the sounds screen goes on with it).
enum class SoundsAskedBefore { No, Asked, On, Off };
extern SoundsAskedBefore soundsAskedBefore;
extern int goldStampCount;

inline eng::Color questionColour() {
    return {static_cast<float>(questionColourR), static_cast<float>(questionColourG),
            static_cast<float>(questionColourB), 1};
}

// The one random source: a whole number from a to b, both included.
int mRand(int a, int b);
// Seeds the random source from the wall clock, or with the fixed seed when one was given (--seed).
void seedRandomFromClock();
void setFixedSeed(std::optional<std::uint64_t> seed);

}  // namespace bw
