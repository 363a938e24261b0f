#include "app/Driver.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/Gestures.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/Image.h"
#include "engine/display/Text.h"
#include "engine/display/Utf8.h"
#include "engine/platform/Memory.h"
#include "run/Demonstration.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/ContinueScreen.h"
#include "scenes/MedalManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

namespace bw {

// The bw:: is needed: inside the class the plain name means this method, which would then call
// itself for ever.
int Driver::framesFor(double ms) { return bw::framesFor(ms); }

void Driver::frames(int n) { runFrames(n); }
// A positive wait takes at least one frame: 100 ms is 6 frames, 1 ms is 1, and zero or less is
// none.
void Driver::wait(double ms) { frames(framesFor(ms)); }

// When the image is not found this returns false and no frame runs. The gesture gets a weak
// pointer because the frames it plays may remove the object.
bool Driver::rub(const std::string& image, double ms) {
    auto first = imageAt(image, 1);
    if (!first) return false;
    playNow(gesture::rub(first->object->weak_from_this(), ms));
    return true;
}

namespace {
void collect(const eng::DisplayObject& o, double parentAlpha, std::vector<SeenObject>& out) {
    if (!o.isVisible || o.removed()) return;
    double a = parentAlpha * o.alpha;
    if (o.kind() == eng::DisplayObject::Kind::Group) {
        const auto& g = static_cast<const eng::Group&>(o);
        for (size_t i = 0; i < g.numChildren(); ++i) collect(*g.child(i), a, out);
        return;
    }
    if (a <= 0.0005) return;
    if (o.kind() != eng::DisplayObject::Kind::Image && o.kind() != eng::DisplayObject::Kind::Text) return;
    SeenObject s;
    s.object = &o;
    if (o.kind() == eng::DisplayObject::Kind::Image) {
        s.image = static_cast<const eng::Image&>(o).file();
    } else {
        s.isText = true;
        s.text = static_cast<const eng::Text&>(o).text();
    }
    eng::Affine m = o.worldTransform();
    eng::Point c = m.apply(o.width() / 2, o.height() / 2);
    s.x = c.x;
    s.y = c.y;
    s.w = o.width() * m.scaleX();
    s.h = o.height() * m.scaleY();
    // A mirrored picture is not turned: read the angle of the unflipped axis.
    s.rotation = m.det() < 0 ? std::atan2(-m.b, -m.a) * 180.0 / eng::kPi : m.rotationDeg();
    if (std::fabs(s.rotation) < 1e-9) s.rotation = 0;
    s.alpha = a;
    out.push_back(s);
}
bool onScreen(const SeenObject& s) {
    return s.x >= layout().minVisibleX && s.x <= layout().maxVisibleX && s.y >= layout().minVisibleY && s.y <= layout().maxVisibleY;
}
}  // namespace

// Gives an empty list while the engine has no stage.
std::vector<SeenObject> Driver::seen() const {
    std::vector<SeenObject> out;
    if (eng::engine().stage) collect(*eng::engine().stage, 1.0, out);
    return out;
}

std::vector<SeenObject> Driver::findImage(const std::string& image) const {
    std::vector<SeenObject> out;
    auto all = seen();
    // seen() runs bottom to top, so going through it backwards puts the topmost match first, as
    // imageAt's numbering expects.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->isText && it->image == image && onScreen(*it)) out.push_back(*it);
    return out;
}

std::vector<SeenObject> Driver::findText(const std::string& text) const {
    std::vector<SeenObject> out;
    auto all = seen();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->isText && it->text == text && onScreen(*it)) out.push_back(*it);
    return out;
}

std::optional<SeenObject> Driver::imageAt(const std::string& image, int n) const {
    auto list = findImage(image);
    if (list.empty() || n == 0) return std::nullopt;
    int count = static_cast<int>(list.size());
    // Positive numbers count from the top and negative ones from the bottom. With three matches, 1
    // gives index 0, -1 gives 2, and -4 gives -1, which the range test turns into nothing. Zero
    // names no object and is refused above.
    int idx = n > 0 ? n - 1 : count + n;
    if (idx < 0 || idx >= count) return std::nullopt;
    return list[static_cast<size_t>(idx)];
}

bool Driver::tapOn(const std::string& image, int n) {
    auto o = imageAt(image, n);
    if (!o) return false;
    // The place is read once, before the press, so the release lands there too even if the object
    // moves in the frame between.
    tap(o->x, o->y);
    return true;
}

std::string Driver::scene() const { return switcher.currentName(); }
std::string Driver::overlay() const { return continuescreen.isOpen() ? "continue" : "none"; }

namespace {
using Json = nlohmann::ordered_json;  // members in the order they are written

// Text of the state file, read as the engine reads UTF-8: what is not well-formed is repaired.
Json text(const std::string& s) { return eng::utf8::repaired(s); }

// A number of the state file: JSON has no infinity or NaN, so a value that is not finite is null; a
// whole number is written as one.
Json number(double v) {
    if (!std::isfinite(v)) return nullptr;
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) return static_cast<long long>(std::llround(v));
    return v;
}

std::string dumped(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// One value on one line, with a space after each comma and colon; a fraction with three decimals.
void writeInline(const Json& v, std::string& out) {
    if (v.is_object() || v.is_array()) {
        out += v.is_object() ? '{' : '[';
        bool first = true;
        for (const auto& [key, item] : v.items()) {
            if (!first) out += ", ";
            first = false;
            if (v.is_object()) out += dumped(key) + ": ";
            writeInline(item, out);
        }
        out += v.is_object() ? '}' : ']';
    } else if (v.is_number_float() && std::isfinite(v.get<double>())) {
        const double d = v.get<double>();
        char b[64];
        std::snprintf(b, sizeof b, std::fabs(d) < 1e15 ? "%.3f" : "%.17g", d);
        out += b;
    } else {
        out += dumped(v);
    }
}

// The state file's own shape, which nlohmann's dump (one line, or one value a line) does not give: a
// member a line, a drawn object a line, positions to a thousandth of a unit. Two states diff object by
// object, and what reads a line of it (the benchmark's "frames", tests of a member) keeps reading it.
std::string layout(const Json& state) {
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : state.items()) {
        out += first ? "  " : ",\n  ";
        first = false;
        out += dumped(key) + ": ";
        if (key != "objects") {
            writeInline(value, out);
            continue;
        }
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            out += i ? ",\n    " : "\n    ";
            writeInline(value[i], out);
        }
        out += "\n  ]";
    }
    return out + "\n}\n";
}
}  // namespace

std::string Driver::stateJson() const {
    auto& e = eng::engine();
    Json state;
    state["scene"] = text(scene());
    state["question"] = questionmanager.getCurrentQuestionNumber();
    state["lives"] = gametracker.getLives();
    state["time"] = gametracker.getTime();
    state["mirrored"] = stageMirrored();
    // The run's mode, and its medal once its last question is answered, as the store names it, until
    // another run starts: what the online service holds a claim against (a kept replay ends in the
    // frame its run ended, before the result screen comes and while the stage may be turning back).
    state["mode"] = gametracker.mirrorMode() ? "mirror" : "normal";
    const bool finished = questionmanager.getCurrentQuestionNumber() > QuestionManager::kRunLength;
    state["medal"] = finished ? medalmanager.medalFor(gametracker.getTime(), gametracker.mirrorMode()) : "none";
    state["hud"] = HUD && !HUD->removed() && HUD->numChildren() > 0 && HUD->child(0)->alpha > 0;
    state["overlay"] = text(overlay());
    state["alert"] = nullptr;
    if (const auto* a = e.alerts.current()) {
        Json buttons = Json::array();
        for (const auto& b : a->buttons) buttons.push_back(text(b));
        state["alert"] = {{"title", text(a->title)}, {"message", text(a->message)}, {"buttons", buttons}};
    }
    state["goldStampCount"] = gametracker.goldStamps();
    state["demo"] = nullptr;
    if (int shown = demonstratedQuestion()) state["demo"] = shown;
    Json& splits = state["splits"] = Json::array();
    for (const auto& s : gametracker.splits())
        splits.push_back({{"question", s.question}, {"ms", number(s.ms)}, {"livesLost", s.livesLost}});
    Json& stored = state["settings"] = Json::object();
    for (auto& [k, v] : settings.all())
        stored[eng::utf8::repaired(k)] =
            std::holds_alternative<double>(v) ? number(std::get<double>(v)) : text(std::get<std::string>(v));
    Json& sounds = state["sounds"] = Json::object();
    for (auto& [k, v] : soundmanager.playedCounts()) sounds[eng::utf8::repaired(k)] = v;
    Json& opened = state["opened"] = Json::array();
    for (const auto& address : e.opener.opened()) opened.push_back(text(address));
    state["frames"] = e.frames();
    // Switches that waited for their files (the web build), and the game time held for them.
    state["loading"] = {{"waits", switcher.waits()}, {"ms", number(e.loadingMs())}};
    state["peakMemoryMB"] = number(eng::peakMemoryMB());
    Json& objects = state["objects"] = Json::array();
    for (auto& s : seen()) {
        Json o;
        o[s.isText ? "text" : "image"] = text(s.isText ? s.text : s.image);
        const std::pair<const char*, double> place[] = {{"x", s.x}, {"y", s.y}, {"w", s.w}, {"h", s.h},
                                                         {"rotation", s.rotation}, {"alpha", s.alpha}};
        for (const auto& [name, v] : place) o[name] = number(v);
        objects.push_back(std::move(o));
    }
    return layout(state);
}

}  // namespace bw
