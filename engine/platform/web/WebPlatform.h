#pragma once
// The browser as the game's device: what the page hands over (touches, keys, motion readings, the tab
// going to the background, answers to the page's alerts, the page's text field) reaches the engine
// here, and what the engine asks of the device (alerts, opening links, the text field's place, saving
// the documents folder to IndexedDB) goes out to the page's glue (library_brainwarp.js).
//
// Only the web build (emscripten) has a body for this; the desktop build compiles the .cpp to nothing.
// The game never sees any of it: it gets the engine's usual events.
//
// Automation: when the page runs a script (the binary's --script), the clock is the virtual one and
// every touch, key and motion reading the script makes is sent back out to the browser, which delivers
// it as a real input event (tools/web-run sends them through the DevTools protocol); the engine takes
// it from the page's queue at the start of the next frame, exactly as it takes a player's.
#include <string>
#include <vector>

#include "engine/input/Keyboard.h"
#include "engine/input/Touch.h"

namespace eng {

class Engine;
struct AccelEvent;
struct Screen;

namespace web {

// What the page queues for the engine (the numbers shared with library_brainwarp.js).
enum class PageEvent {
    None = 0,
    TouchBegan = 1,
    TouchMoved = 2,
    TouchEnded = 3,  // id, x, y in CSS pixels of the canvas
    KeyDown = 4,
    KeyUp = 5,  // text: the key's name; the first number is 1 for a repeat
    Hidden = 7,
    Shown = 8,
    Motion = 9,        // gravity x, y, z in g on the game's device axes; the reading's time in ms
    AlertAnswer = 10,  // the button, from 1
    FieldText = 11,    // text: the whole text of the page's field
    FieldSubmit = 12,
    Insets = 13,  // the safe area's insets left, top, right, bottom in device pixels of the canvas
    PackageArrived = 14,  // text: the package's name (its files are in the file system now)
};

struct PageInput {
    PageEvent type = PageEvent::None;
    double n[4] = {0, 0, 0, 0};
    std::string text;
};

// Called once the window exists: the page's listeners, the automation switch, and the packages the
// page is bringing (engine/display/Assets.h: their files and scenes, which have arrived, and how to ask
// for one first).
void start(bool automation);
bool automation();
// The next queued page event; false when none is left.
bool nextInput(PageInput& out);
// The keys that turn the focused field's text into `text` (BackSpaces, then the typed rest).
std::vector<KeyEvent> fieldEdits(Engine& engine, const std::string& text);
// After each frame: the page's text field follows the focused field, the page's motion buttons show
// while the engine wants them (in the place it gives), the documents folder is saved when a file in
// it changed.
void endFrame(Engine& engine);
// The page draws the engine's open alert (buttons one a line); its answer comes back as AlertAnswer.
// An empty title takes the page's alert away.
void showAlert(const std::string& title, const std::string& message, const std::string& buttons);
// Whether the page's main pointer is a finger (a phone's or tablet's touch screen).
bool touchScreen();
// Device pixels per CSS pixel of the page.
double pixelRatio();
// http and https only, in a new tab.
void openInNewTab(const std::string& url);

// Automation: the script's input, held until the next frame begins, then sent out to the browser
// (deliverSent), which returns once the browser has put every event in the page's queue (in real
// time, also once the browser's next animation frame has come).
void sendTouch(const Screen& screen, TouchEvent::Phase phase, double x, double y, int id);
void sendMotion(double gx, double gy, double gz);
void sendShake(double gx, double gy, double gz);
// While the page's text field is shown, a script's typing and keys are typed into it through the
// browser; the answer to an alert is a touch on the button the page drew.
bool fieldShown();
void sendTyping(const std::string& text);
void sendKey(const std::string& name);
void sendAlertAnswer(int button);
// `idle`: the game waits for files; the page gives the browser a turn even with nothing to deliver,
// so that a package can arrive.
void deliverSent(bool idle = false);

// The browser's frame loop; calls `frame` once per animation frame. Never returns.
void runLoop(void (*frame)(void*), void* arg);

}  // namespace web
}  // namespace eng
