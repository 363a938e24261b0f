/*
 * Holds the one Layout, built on first use, and clamps positions to its safe edges.
 */
#include "shell/Layout.h"

#include <algorithm>

namespace bw {

namespace {
Layout& current() {
    static Layout l;
    return l;
}
}  // namespace

const Layout& layout() { return current(); }
void setLayout(const Layout& next) { current() = next; }

// When the box is wider than the safe area, the inner max raises the upper bound to the lower one,
// as std::clamp needs, and the low edge wins.
double insideSafeX(double x, double half) {
    const Layout& l = layout();
    return std::clamp(x, l.minSafeX + half, std::max(l.minSafeX + half, l.maxSafeX - half));
}
double insideSafeY(double y, double half) {
    const Layout& l = layout();
    return std::clamp(y, l.minSafeY + half, std::max(l.minSafeY + half, l.maxSafeY - half));
}

}  // namespace bw
