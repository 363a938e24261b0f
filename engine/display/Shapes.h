#pragma once
// Rectangles and circles with a solid or vertical-gradient fill and an optional outline.
#include <optional>

#include "engine/display/DisplayObject.h"

namespace eng {

struct Gradient {
    Color top, bottom;
};

// The fill of shapes created without a colour; the game sets it once at start-up.
Color& defaultShapeFill();

class Rect : public DisplayObject {
public:
    Rect(double w, double h) : DisplayObject(Kind::Rect), fill(defaultShapeFill()) {
        w_ = w;
        h_ = h;
    }
    Color fill;
    std::optional<Gradient> gradient;
    double strokeWidth = 0;
    Color stroke{0, 0, 0, 1};
    void setFill(Color c) {
        fill = c;
        gradient.reset();
    }
};

class Circle : public DisplayObject {
public:
    explicit Circle(double radius) : DisplayObject(Kind::Circle), fill(defaultShapeFill()) {
        w_ = h_ = radius * 2;
    }
    double radius() const { return w_ / 2; }
    void setRadius(double r) { w_ = h_ = r * 2; }
    Color fill;
    double strokeWidth = 0;
    Color stroke{0, 0, 0, 1};
    bool containsLocal(double lx, double ly) const override;
};

}  // namespace eng
