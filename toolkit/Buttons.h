#pragma once
// The game's standard push buttons, as every screen draws them.
#include <functional>
#include <string>

#include "engine/widgets/ImageButton.h"
#include "shell/SceneSwitcher.h"

namespace bw {

// The single push button ("SingleButtonNormal.png") at `scale` of the standard size, with a white label
// of `labelSize` moved by the shared label offsets.
eng::ButtonPtr singleButton(eng::Group* parent, const std::string& label, double scale, double labelSize, double x,
                            double y);
// Half the drawn height of that button at `scale` (its picture has a clear margin of 2 units below).
double singleButtonDrawnHalfH(double scale);

using ButtonAction = std::function<void(eng::ImageButton&)>;
// The action of a button that leads to another screen: the click, then the switch to `scene`.
ButtonAction goesTo(std::string scene, Effect effect);
// The same back to where the player came to `screen` from, as the scene switcher remembers it when the
// button is released.
ButtonAction goesBackTo(std::string screen, Effect effect);

}  // namespace bw
