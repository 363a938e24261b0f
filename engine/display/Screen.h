#pragma once
// The device screen and how the fixed content area letterboxes into it, with the safe area: the part of
// the screen that a notch, rounded corners and a home indicator leave clear. The content area is laid
// out against the whole screen (backdrops fill it); controls at its edges keep inside the safe area.
// Never knows the game: only the device's sizes.
namespace eng {

// Device pixels the system keeps at each edge of the screen (zero where nothing does: a desktop).
struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

struct Screen {
    int pixelW = 480, pixelH = 320;   // the device screen
    double contentW = 480, contentH = 320;
    double k = 1;                     // pixels per content unit
    double offsetX = 0, offsetY = 0;  // pixel position of content (0, 0)
    Insets insets;                    // device pixels
    double pointPixels = 1;           // device pixels per point (a page's CSS pixel), for touch sizes

    static Screen make(int pw, int ph, double cw = 480, double ch = 320) {
        Screen s;
        s.pixelW = pw;
        s.pixelH = ph;
        s.contentW = cw;
        s.contentH = ch;
        double kx = pw / cw, ky = ph / ch;
        s.k = kx < ky ? kx : ky;
        s.offsetX = (pw - cw * s.k) / 2;
        s.offsetY = (ph - ch * s.k) / 2;
        return s;
    }
    // The physical screen in content units, and its edges.
    double visibleW() const { return pixelW / k; }
    double visibleH() const { return pixelH / k; }
    double minVisibleX() const { return -(visibleW() - contentW) / 2; }
    double minVisibleY() const { return -(visibleH() - contentH) / 2; }
    double maxVisibleX() const { return contentW - minVisibleX(); }
    double maxVisibleY() const { return contentH - minVisibleY(); }
    // The safe area's edges in content units: the visible edges moved in by the insets. An inset
    // larger than half the screen is held at the middle, so the safe area never turns inside out.
    double minSafeX() const { return minVisibleX() + clampInset(insets.left, pixelW) / k; }
    double minSafeY() const { return minVisibleY() + clampInset(insets.top, pixelH) / k; }
    double maxSafeX() const { return maxVisibleX() - clampInset(insets.right, pixelW) / k; }
    double maxSafeY() const { return maxVisibleY() - clampInset(insets.bottom, pixelH) / k; }
    // A length of `pt` points (a finger's least target is 44) in content units.
    double pointsToContent(double pt) const { return pt * pointPixels / k; }
    // content units <-> device pixels
    double toPixelX(double x) const { return offsetX + x * k; }
    double toPixelY(double y) const { return offsetY + y * k; }
    double toContentX(double px) const { return (px - offsetX) / k; }
    double toContentY(double py) const { return (py - offsetY) / k; }

private:
    static double clampInset(double v, int across) {
        if (!(v > 0)) return 0;  // negative or NaN: none
        return v < across / 2.0 ? v : across / 2.0;
    }
};

}  // namespace eng
