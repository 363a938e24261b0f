#pragma once
// The device screen and how the fixed content area letterboxes into it.
namespace eng {

struct Screen {
    int pixelW = 480, pixelH = 320;   // the device screen
    double contentW = 480, contentH = 320;
    double k = 1;                     // pixels per content unit
    double offsetX = 0, offsetY = 0;  // pixel position of content (0, 0)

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
    // content units <-> device pixels
    double toPixelX(double x) const { return offsetX + x * k; }
    double toPixelY(double y) const { return offsetY + y * k; }
    double toContentX(double px) const { return (px - offsetX) / k; }
    double toContentY(double py) const { return (py - offsetY) / k; }
};

}  // namespace eng
