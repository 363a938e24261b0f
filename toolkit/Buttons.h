#pragma once
// The game's standard push buttons, as every screen draws them.
#include <string>

#include "engine/widgets/ImageButton.h"

namespace bw {

// The single push button ("SingleButtonNormal.png") at `scale` of the standard size, with a white label
// of `labelSize` moved by the shared label offsets.
eng::ButtonPtr singleButton(eng::Group* parent, const std::string& label, double scale, double labelSize, double x,
                            double y);
// Half the drawn height of that button at `scale` (its picture has a clear margin of 2 units below).
double singleButtonDrawnHalfH(double scale);

}  // namespace bw
