#pragma once
// Fitting a text to the place it must fill: the largest font size, in whole steps down from the size a
// screen asks for, at which the text lies inside a box and no word is broken across lines. Texts are
// measured as they will be drawn (through the engine's text measure), so a wider font than the one a
// layout was drawn for shrinks the text instead of spilling it. It never changes the wording or the
// wrap width, and it never grows a text past the size asked for.
#include <string>

#include "engine/display/Geometry.h"
#include "engine/display/Text.h"

namespace eng {

struct FitBox {
    double w = 0, h = 0;  // the box the text must lie in; 0 = no limit that way
};

// The largest size from `maxSize` down to `minSize` at which `text`, wrapped to `wrap` (0: one line),
// lies inside `box` and keeps every word whole; `minSize` when even that does not fit.
double fittedSize(const std::string& text, const std::string& font, double maxSize, double minSize, double wrap,
                  FitBox box, Align align = Align::Center);
// Sets the size of `t` (its own text, font and wrap) to the fitted size and returns it.
double fitText(Text& t, FitBox box, double maxSize, double minSize = 6);
// Fits `t` (up to `maxSize`) into the band from `top` to `bottom` and `maxW` wide, and stands it in the
// band's middle (a title over a card, between the screen's top and the card's frame).
double fitIntoBand(Text& t, double top, double bottom, double maxW, double maxSize, double minSize = 6);
// Whether every word of `t` is narrower than its wrap width (always true without a wrap).
bool keepsWordsWhole(const Text& t);
// Where `t` draws its letters, in its own coordinates: the measured text, placed in its wrap box by
// its alignment. (Its width() is the wrap box, which a centred text fills only on its longest line.)
Bounds drawnBounds(const Text& t);

}  // namespace eng
