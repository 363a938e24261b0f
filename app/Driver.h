#pragma once
// Drives a running game the way a player does (touches, waiting, moving the device) and reads back
// what the player would see. The script runner and the test harness are both built on it.
#include <optional>
#include <string>
#include <vector>

#include "app/Gestures.h"
#include "engine/display/DisplayObject.h"

namespace bw {

// An object as the player sees it: its centre and size in content units of the screen.
struct SeenObject {
    const eng::DisplayObject* object = nullptr;
    std::string image;  // file name, for pictures
    std::string text;   // string, for texts
    bool isText = false;
    double x = 0, y = 0, w = 0, h = 0, rotation = 0, alpha = 1;
};

class Driver {
public:
    // Game time passes as whole frames (1000/60 ms each).
    static int framesFor(double ms);
    void frames(int n);
    void wait(double ms);
    // Each gesture of app/Gestures.h, played now: d.tap(x, y) is playNow(gesture::tap(x, y)).
#define BW_DRIVER_PLAYS(name, params, args) \
    void name params { playNow(gesture::name args); }
    BW_GESTURES(BW_DRIVER_PLAYS)
#undef BW_DRIVER_PLAYS
    // Finger on the topmost object showing `image`, following its centre for `ms`.
    bool rub(const std::string& image, double ms);

    // Every drawn picture and text, bottom to top.
    std::vector<SeenObject> seen() const;
    // Visible objects showing `image` whose centre lies on the screen, topmost first.
    std::vector<SeenObject> findImage(const std::string& image) const;
    std::vector<SeenObject> findText(const std::string& text) const;
    // The n-th such object (1 = topmost, -1 = lowest).
    std::optional<SeenObject> imageAt(const std::string& image, int n = 1) const;
    bool tapOn(const std::string& image, int n = 1);

    std::string scene() const;
    std::string overlay() const;
    std::string stateJson() const;
};

}  // namespace bw
