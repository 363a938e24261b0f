#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/display/Assets.h"
#include "engine/display/Screen.h"
#include "engine/display/Utf8.h"
#include "engine/widgets/TextField.h"

// The page's side (library_brainwarp.js).
extern "C" {
int bw_web_start(int automation);
int bw_web_next_event(double* numbers, char* text, int capacity);
void bw_web_field(int visible, double x, double y, double w, double h, int flipped, double fontPx, const char* text);
void bw_web_flush_documents();
void bw_web_alert(const char* title, const char* message, const char* buttons);
void bw_web_open(const char* url);
void bw_web_motion(int wanted, double x, double y, double w, double h);
char* bw_web_packages();
void bw_web_want_package(const char* name);
void bw_web_package_progress(const char* name, double* arrived, double* total);
}

// Automation: hands the script's input for the coming frame (a JSON list, or null for none) to the
// page's driver (tools/web-run) and waits until the browser has delivered it. The only call that
// suspends the game (asyncify), and only while a script runs: from main through the script runner's
// frames to here.
//
// In real time (the benchmark) each frame of the virtual clock also waits for the browser's next
// animation frame, and the delivery runs during that wait. The page notes how long each frame's own
// work took: from the moment its input is in the page's queue to the moment it hands the browser back.
// The driver's delivery is the test's hand, not the game's work (a round trip through the DevTools
// protocol for every event, some 20 ms a touch, a quiet second before a shake; a player's input is in
// the queue already when the frame begins): the page notes apart how long a frame waited for it
// after its animation frame came.
EM_ASYNC_JS(void, bw_web_automation_frame, (const char* json, int realTime), {
    var bw = Module.bwPage;
    if (realTime === 2) {  // waiting for files: a turn for the browser, as a player's frame gives it
        await new Promise(function(resolve) { setTimeout(resolve, 1000 / 60); });
        return;
    }
    if (realTime && bw.frameStart !== undefined) bw.frameWork.push(performance.now() - bw.frameStart);
    var delivered = json ? Module.bwAutomation.send(JSON.parse(UTF8ToString(json))) : null;
    if (realTime) await new Promise(function(resolve) { requestAnimationFrame(resolve); });
    var frameCame = performance.now();
    if (delivered) await delivered;
    if (realTime) {
        bw.inputWait.push(performance.now() - frameCame);
        bw.frameStart = performance.now();
    }
});
namespace eng::web {

namespace {
bool g_automation = false;
bool g_realTime = false;  // a script paced by the browser's animation frames
nlohmann::json g_sent = nlohmann::json::array();  // the script's input since the last frame
char g_text[1024];
int g_alertShown = 0;     // the engine's count of alerts shown when the page last drew one
bool g_alertOnPage = false;
bool g_fieldShown = false;  // the page's text field, as the last frame left it
struct MotionShown {
    unsigned wanted = 0;
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const MotionShown&) const = default;
} g_motionShown;  // what the page's motion buttons show, as the last frame left them

void hold(nlohmann::json event) { g_sent.push_back(std::move(event)); }

// The focused text field in the drawing order, if any (only while one has the keyboard).
const TextField* focusedField(const DisplayObject& o) {
    if (o.removed() || !o.isVisible || o.kind() != DisplayObject::Kind::Group) return nullptr;
    if (auto* f = dynamic_cast<const TextField*>(&o); f && f->hasFocus()) return f;
    const auto& g = static_cast<const Group&>(o);
    for (size_t i = 0; i < g.numChildren(); ++i)
        if (const TextField* f = focusedField(*g.child(i))) return f;
    return nullptr;
}
}  // namespace

// The page's packages, one a line: "P<TAB>name<TAB>arrived (0 or 1)<TAB>scenes, space-separated", then
// "F<TAB>file" for each of its files.
void takePackages() {
    char* text = bw_web_packages();
    if (!text) return;
    std::string all = text;
    std::free(text);
    std::string package;
    bool arrived = false;
    std::vector<std::string> files, scenes;
    auto flush = [&] {
        if (package.empty()) return;
        expectPackage(package, files, scenes);
        if (arrived) packageArrived(package);
        files.clear();
        scenes.clear();
    };
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.rfind("F\t", 0) == 0) {
            files.push_back(line.substr(2));
        } else if (line.rfind("P\t", 0) == 0) {
            flush();
            size_t a = line.find('\t', 2), b = a == std::string::npos ? a : line.find('\t', a + 1);
            if (b == std::string::npos) continue;
            package = line.substr(2, a - 2);
            arrived = line.substr(a + 1, b - a - 1) == "1";
            std::string list = line.substr(b + 1);
            for (size_t s = 0; s < list.size();) {
                size_t e = list.find(' ', s);
                if (e == std::string::npos) e = list.size();
                if (e > s) scenes.push_back(list.substr(s, e - s));
                s = e + 1;
            }
        }
    }
    flush();
}

void start(bool automation) {
    g_automation = automation;
    g_realTime = bw_web_start(automation ? 1 : 0) != 0;
    takePackages();
    setPackageRequester([](const std::string& name) { bw_web_want_package(name.c_str()); },
                        [](const std::string& name, double& arrived, double& total) {
                            bw_web_package_progress(name.c_str(), &arrived, &total);
                        });
}

bool automation() { return g_automation; }

bool nextInput(PageInput& out) {
    int type = bw_web_next_event(out.n, g_text, sizeof g_text);
    out.type = static_cast<PageEvent>(type);
    out.text = type ? g_text : "";
    return type != 0;
}

std::vector<KeyEvent> fieldEdits(Engine& engine, const std::string& text) {
    std::vector<KeyEvent> out;
    const TextField* field = engine.stage ? focusedField(*engine.stage) : nullptr;
    if (!field) return out;
    const std::string& old = field->text();
    size_t differs = 0;
    while (differs < old.size() && differs < text.size() && old[differs] == text[differs]) ++differs;
    // The characters the field keeps: those that end before the first byte that differs.
    size_t same = 0;
    for (size_t i = 0; i < old.size();) {
        utf8::next(old, i);
        if (i > differs) break;
        same = i;
    }
    for (size_t i = utf8::length(std::string_view(old).substr(same)); i > 0; --i) {
        KeyEvent back;
        back.name = "BackSpace";
        out.push_back(back);
    }
    if (same < text.size()) {
        KeyEvent typed;
        typed.text = text.substr(same);
        out.push_back(typed);
    }
    return out;
}

namespace {
// Where the device screen letterboxes into the canvas: canvas pixels from content units.
struct CanvasPlace {
    double sc = 1, ox = 0, oy = 0;
    explicit CanvasPlace(const Engine& engine) {
        const Screen& s = engine.screen();
        int ow = s.pixelW, oh = s.pixelH;
        if (engine.sdlRenderer()) SDL_GetRendererOutputSize(engine.sdlRenderer(), &ow, &oh);
        sc = std::min(ow / static_cast<double>(s.pixelW), oh / static_cast<double>(s.pixelH));
        ox = (ow - s.pixelW * sc) / 2;
        oy = (oh - s.pixelH * sc) / 2;
    }
};

// The page's motion buttons: shown while the engine wants them, in the area it gives (canvas pixels;
// the page turns them into CSS pixels), told again only when that changes.
void placeMotionButtons(const Engine& engine) {
    MotionShown now;
    now.wanted = engine.sdlRenderer() && engine.motionControlsPlace ? engine.motionControlsWanted() : 0;
    const Bounds b = now.wanted ? engine.motionControlsPlace(std::popcount(now.wanted)) : Bounds{};
    if (now.wanted && !b.empty) {
        const Screen& s = engine.screen();
        CanvasPlace c(engine);
        now.x = c.ox + s.toPixelX(b.x0) * c.sc;
        now.y = c.oy + s.toPixelY(b.y0) * c.sc;
        now.w = b.width() * s.k * c.sc;
        now.h = b.height() * s.k * c.sc;
    } else {
        now.wanted = 0;
    }
    if (now == g_motionShown) return;
    g_motionShown = now;
    bw_web_motion(static_cast<int>(now.wanted), now.x, now.y, now.w, now.h);
}

void placeField(Engine& engine) {
    const TextField* field = engine.stage ? focusedField(*engine.stage) : nullptr;
    if (field && engine.sdlRenderer()) {
        // The field's box on the device screen, then where the device screen letterboxes into the
        // canvas; the page turns canvas pixels into CSS pixels.
        Affine m = field->worldTransform();
        // The field's box is centred on its position.
        const double hw = field->fieldWidth() / 2, hh = field->fieldHeight() / 2;
        Point a = m.apply(-hw, -hh), b = m.apply(hw, hh);
        const Screen& s = engine.screen();
        CanvasPlace c(engine);
        double x = c.ox + s.toPixelX(std::min(a.x, b.x)) * c.sc, y = c.oy + s.toPixelY(std::min(a.y, b.y)) * c.sc;
        double w = std::fabs(b.x - a.x) * s.k * c.sc, h = std::fabs(b.y - a.y) * s.k * c.sc;
        bw_web_field(1, x, y, w, h, m.det() < 0 ? 1 : 0, h * 0.7, field->text().c_str());
    } else {
        bw_web_field(0, 0, 0, 0, 0, 0, 0, "");
    }
    g_fieldShown = field && engine.sdlRenderer();
}
}  // namespace

void endFrame(Engine& engine) {
    placeField(engine);
    placeMotionButtons(engine);
    // The engine's open alert, drawn by the page once; taken away once it is answered (by the page's
    // button or a script).
    const Alert* a = engine.alerts.current();
    if (a && (!g_alertOnPage || g_alertShown != engine.alerts.shown())) {
        std::string buttons;
        for (const auto& b : a->buttons) buttons += (buttons.empty() ? "" : "\n") + b;
        showAlert(a->title.empty() ? " " : a->title, a->message, buttons);
        g_alertShown = engine.alerts.shown();
        g_alertOnPage = true;
    } else if (!a && g_alertOnPage) {
        showAlert("", "", "");
        g_alertOnPage = false;
    }
    bw_web_flush_documents();
}

void showAlert(const std::string& title, const std::string& message, const std::string& buttons) {
    bw_web_alert(title.c_str(), message.c_str(), buttons.c_str());
}

void openInNewTab(const std::string& url) { bw_web_open(url.c_str()); }

bool touchScreen() { return EM_ASM_INT({ return matchMedia('(pointer: coarse)').matches ? 1 : 0; }) != 0; }

double pixelRatio() {
    double r = emscripten_get_device_pixel_ratio();
    return r > 0 ? r : 1;
}

void sendTouch(const Screen& screen, TouchEvent::Phase phase, double x, double y, int id) {
    const char* kind = phase == TouchEvent::Began ? "down" : phase == TouchEvent::Moved ? "move" : "up";
    // Content units of the screen -> device pixels; the page turns them into CSS pixels.
    hold({{"kind", "touch"}, {"phase", kind}, {"id", id}, {"x", screen.toPixelX(x)}, {"y", screen.toPixelY(y)}});
}

void sendMotion(double gx, double gy, double gz) {
    hold({{"kind", "motion"}, {"g", {gx, gy, gz}}});
}

void sendShake(double gx, double gy, double gz) {
    hold({{"kind", "shake"}, {"g", {gx, gy, gz}}});
}

bool fieldShown() { return g_fieldShown; }

void sendTyping(const std::string& text) { hold({{"kind", "type"}, {"text", utf8::repaired(text)}}); }

void sendKey(const std::string& name) { hold({{"kind", "key"}, {"name", name}}); }

void sendAlertAnswer(int button) { hold({{"kind", "alert"}, {"button", button}}); }

void deliverSent(bool idle) {
    if (g_sent.empty()) {
        if (g_realTime) bw_web_automation_frame(nullptr, 1);
        else if (idle) bw_web_automation_frame(nullptr, 2);
        return;
    }
    // A number that is not finite goes as null; text that is not UTF-8 as U+FFFD.
    const std::string list = g_sent.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    g_sent = nlohmann::json::array();
    bw_web_automation_frame(list.c_str(), g_realTime ? 1 : 0);
}

void runLoop(void (*frame)(void*), void* arg) { emscripten_set_main_loop_arg(frame, arg, 0, 1); }

}  // namespace eng::web
#endif
