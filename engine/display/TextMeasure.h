#pragma once
// The engine installs the functions that measure texts (they need the fonts and the screen scale).
#include <string>

namespace eng {
class Text;
enum class Align;
using TextMeasureFn = void (*)(const Text&, double& w, double& h);
void setTextMeasurer(TextMeasureFn fn);
TextMeasureFn textMeasurer();  // the one installed (null: a rough estimate stands in)
void measureText(const Text& t, double& w, double& h);

// Measures a string as a Text of these properties would measure, without making one (fitting a text
// tries many sizes: this needs no raster and, once the glyphs are known, no allocation).
using StringMeasureFn = void (*)(const std::string& text, const std::string& font, double size, double wrap,
                                 Align align, double& w, double& h);
void setStringMeasurer(StringMeasureFn fn);
void measureString(const std::string& text, const std::string& font, double size, double wrap, Align align,
                   double& w, double& h);
}  // namespace eng
