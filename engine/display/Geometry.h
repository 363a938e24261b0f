/*
 * Supplies the matrix and box arithmetic for placing objects and mapping points back. Affine
 * products apply the right operand first, so parent * child takes a child's point into the
 * parent's space. Bounds grows point by point from an empty state.
 */
#pragma once
// 2D affine transforms and rectangles used by the display tree, the renderer and hit tests.
#include <cmath>

namespace eng {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x = 0, y = 0;
};

struct Bounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(double x, double y) {
        // The first point replaces the zeros, which would otherwise pull the origin into every
        // box. One point makes a box of zero size that is not empty.
        if (empty) {
            x0 = x1 = x;
            y0 = y1 = y;
            empty = false;
            return;
        }
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
    }
    double width() const { return empty ? 0 : x1 - x0; }
    double height() const { return empty ? 0 : y1 - y0; }
};

// | a c e |
// | b d f |
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotateDeg(double deg) {
        double r = deg * kPi / 180.0;
        double cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // translate(10, 0) * scale(2, 2) takes x = 3 to 16; the other order gives 26.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
    Point apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    double det() const { return a * d - b * c; }
    bool invertible() const { return std::fabs(det()) > 1e-12; }
    Affine inverse() const {
        double dt = det();
        // A collapsed transform, such as a scale of 0, yields the identity; callers that must tell
        // the difference ask invertible() first.
        if (std::fabs(dt) < 1e-12) return {};
        double ia = d / dt, ib = -b / dt, ic = -c / dt, id = a / dt;
        return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
    }
    // rotation in degrees of the x axis after this transform (for reporting)
    double rotationDeg() const { return std::atan2(b, a) * 180.0 / kPi; }
    // A length has no sign: a mirrored x scale of -2 reads as 2.
    double scaleX() const { return std::sqrt(a * a + b * b); }
    double scaleY() const { return std::sqrt(c * c + d * d); }
};

}  // namespace eng
