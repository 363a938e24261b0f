#pragma once
// Easing curves: each maps progress 0..1 to eased progress (0 at 0, 1 at 1).
namespace eng {
using Easing = double (*)(double);
namespace ease {
double linear(double t);
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double inCirc(double t);
double outCirc(double t);
double inOutCirc(double t);
double inBack(double t);
double outBack(double t);
double inOutBack(double t);
double inSine(double t);
double outSine(double t);
double inOutSine(double t);
double outExpo(double t);
}  // namespace ease
}  // namespace eng
