/*
 * Stateless progress curves in closed form, usable through a plain function pointer. They expect t
 * within 0..1: inCirc(1.1) takes the root of a negative number and gives NaN.
 */
#include "engine/anim/Easing.h"

#include <cmath>

namespace eng::ease {
namespace {
constexpr double kBack = 1.70158;
constexpr double kPi = 3.14159265358979323846;
}  // namespace
double linear(double t) { return t; }
double inQuad(double t) { return t * t; }
double outQuad(double t) { return t * (2 - t); }
double inOutQuad(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }
double inCirc(double t) { return 1 - std::sqrt(1 - t * t); }
double outCirc(double t) {
    double u = t - 1;
    return std::sqrt(1 - u * u);
}
double inOutCirc(double t) {
    if (t < 0.5) return (1 - std::sqrt(1 - 4 * t * t)) / 2;
    double u = 2 * t - 2;
    return (std::sqrt(1 - u * u) + 1) / 2;
}
// Pulls back before it rises: t = 0.5 gives about -0.088.
double inBack(double t) { return t * t * ((kBack + 1) * t - kBack); }
double outBack(double t) {
    double u = t - 1;
    return u * u * ((kBack + 1) * u + kBack) + 1;
}
double inOutBack(double t) {
    // Each half is scaled to half height, so the pull is made larger: t = 0.25 gives about -0.1.
    constexpr double s = kBack * 1.525;
    if (t < 0.5) {
        double u = 2 * t;
        return u * u * ((s + 1) * u - s) / 2;
    }
    double u = 2 * t - 2;
    return (u * u * ((s + 1) * u + s) + 2) / 2;
}
double inSine(double t) { return 1 - std::cos(t * kPi / 2); }
double outSine(double t) { return std::sin(t * kPi / 2); }
double inOutSine(double t) { return -(std::cos(kPi * t) - 1) / 2; }
// The formula reaches only 1023/1024 at t = 1, so the end value is returned outright.
double outExpo(double t) { return t >= 1 ? 1 : 1 - std::pow(2, -10 * t); }
}  // namespace eng::ease
