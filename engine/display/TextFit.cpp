#include "engine/display/TextFit.h"

#include <cctype>
#include <algorithm>
#include <cmath>

#include "engine/display/TextMeasure.h"

namespace eng {

namespace {
// No glyph of a display face is wider than this many ems: a word of n letters at size s whose n * s *
// this fits its wrap cannot break, and needs no measuring.
constexpr double kWidestGlyph = 1.15;

void measured(const std::string& text, const std::string& font, double size, double wrap, Align align, double& w,
              double& h) {
    measureString(text, font, size, wrap, align, w, h);
}

bool wordsWhole(const std::string& text, const std::string& font, double size, double wrap) {
    if (wrap <= 0) return true;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i) {
            std::string word = text.substr(i, j - i);
            if (static_cast<double>(word.size()) * size * kWidestGlyph > wrap) {
                double w, h;
                measured(word, font, size, 0, Align::Left, w, h);
                if (w > wrap) return false;
            }
        }
        i = j;
    }
    return true;
}

// The widest drawn line. A wrapped text's raster is as wide as its wrap (when it is aligned, or has
// two lines), so its lines are found again (breaking at spaces as the text is drawn) and measured one
// by one.
double inkWidth(const std::string& text, const std::string& font, double size, double wrap, double rasterW) {
    if (wrap <= 0) return rasterW;
    double widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string para = text.substr(start, end - start), line;
        size_t i = 0;
        double whole, h;
        measured(para, font, size, 0, Align::Left, whole, h);
        if (whole <= wrap) {  // the paragraph is one line
            widest = std::max(widest, whole);
            i = para.size();
        }
        auto flush = [&] {
            if (line.empty()) return;
            double w, h;
            measured(line, font, size, 0, Align::Left, w, h);
            widest = std::max(widest, std::min(w, wrap));
            line.clear();
        };
        while (i < para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            std::string word = para.substr(i, j - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            double w, h;
            measured(candidate, font, size, 0, Align::Left, w, h);
            if (w > wrap && !line.empty()) {
                flush();
                line = word;
            } else {
                line = candidate;
            }
            i = j + 1;
        }
        flush();
        start = end + 1;
    }
    return widest;
}

bool fits(const std::string& text, const std::string& font, double size, double wrap, FitBox box, Align align) {
    double w, h;
    measured(text, font, size, wrap, align, w, h);
    if (box.h > 0 && h > box.h + 1e-6) return false;
    // Lines break at the wrap, so a box at least as wide as the wrap holds them (a word wider than the
    // wrap is the words' check below).
    bool wrapFits = wrap > 0 && box.w >= wrap;
    if (box.w > 0 && !wrapFits && w > box.w + 1e-6 && inkWidth(text, font, size, wrap, w) > box.w + 1e-6) return false;
    return wordsWhole(text, font, size, wrap);
}
}  // namespace

double fittedSize(const std::string& text, const std::string& font, double maxSize, double minSize, double wrap,
                  FitBox box, Align align) {
    if (text.empty() || maxSize <= minSize) return std::max(minSize, maxSize);
    if (fits(text, font, maxSize, wrap, box, align)) return maxSize;
    // Whole steps below the size asked for (a fraction asked for stays on its own step).
    for (double s = std::ceil(maxSize) - 1; s > minSize; s -= 1)
        if (fits(text, font, s, wrap, box, align)) return s;
    return minSize;
}

double fitText(Text& t, FitBox box, double maxSize, double minSize) {
    double s = fittedSize(t.text(), t.font(), maxSize, minSize, t.wrapWidth(), box, t.align());
    t.setTextSize(s);
    return s;
}

double fitIntoBand(Text& t, double top, double bottom, double maxW, double maxSize, double minSize) {
    double s = fitText(t, {maxW, bottom - top}, maxSize, minSize);
    t.y = (top + bottom) / 2 + (t.anchorY - 0.5) * t.height();
    return s;
}

bool keepsWordsWhole(const Text& t) { return wordsWhole(t.text(), t.font(), t.size(), t.wrapWidth()); }

Bounds drawnBounds(const Text& t) {
    double w, h;
    measureText(t, w, h);
    double ink = inkWidth(t.text(), t.font(), t.size(), t.wrapWidth(), w);
    double x0 = 0;
    if (t.wrapWidth() > 0) {
        if (t.align() == Align::Center) x0 = (t.wrapWidth() - ink) / 2;
        if (t.align() == Align::Right) x0 = t.wrapWidth() - ink;
    }
    Bounds b;
    b.add(x0, 0);
    b.add(x0 + ink, h);
    return b;
}

}  // namespace eng
