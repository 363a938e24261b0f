#include "toolkit/Buttons.h"

#include "shell/Layout.h"

namespace bw {

eng::ButtonPtr singleButton(eng::Group* parent, const std::string& label, double scale, double labelSize, double x,
                            double y) {
    return eng::ImageButton::create(parent,
                                    {"SingleButtonNormal.png", "SingleButtonNormalDown.png", layout().singleButtonW * scale,
                                     layout().singleButtonH * scale, label, layout().font, labelSize, {1, 1, 1, 1}, layout().menuButtonXOffset,
                                     layout().menuButtonYOffset},
                                    x, y);
}

double singleButtonDrawnHalfH(double scale) { return (layout().singleButtonH / 2 - 2) * scale; }

}  // namespace bw
