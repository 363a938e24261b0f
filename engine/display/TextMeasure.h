#pragma once
// The engine installs the function that measures texts (it needs the fonts and the screen scale).
namespace eng {
class Text;
using TextMeasureFn = void (*)(const Text&, double& w, double& h);
void setTextMeasurer(TextMeasureFn fn);
TextMeasureFn textMeasurer();  // the one installed (null: a rough estimate stands in)
void measureText(const Text& t, double& w, double& h);
}  // namespace eng
