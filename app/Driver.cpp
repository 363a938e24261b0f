#include "app/Driver.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/Gestures.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/Image.h"
#include "engine/display/Text.h"
#include "engine/platform/Memory.h"
#include "run/Demonstration.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/ContinueScreen.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

namespace bw {

int Driver::framesFor(double ms) { return bw::framesFor(ms); }

void Driver::frames(int n) { runFrames(n); }
void Driver::wait(double ms) { frames(framesFor(ms)); }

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

std::vector<SeenObject> Driver::seen() const {
    std::vector<SeenObject> out;
    if (eng::engine().stage) collect(*eng::engine().stage, 1.0, out);
    return out;
}

std::vector<SeenObject> Driver::findImage(const std::string& image) const {
    std::vector<SeenObject> out;
    auto all = seen();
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
    int idx = n > 0 ? n - 1 : count + n;
    if (idx < 0 || idx >= count) return std::nullopt;
    return list[static_cast<size_t>(idx)];
}

bool Driver::tapOn(const std::string& image, int n) {
    auto o = imageAt(image, n);
    if (!o) return false;
    tap(o->x, o->y);
    return true;
}

std::string Driver::scene() const { return switcher.currentName(); }
std::string Driver::overlay() const { return continuescreen.isOpen() ? "continue" : "none"; }

namespace {
// The length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no surrogates, nothing past
// U+10FFFF), or 0 when the bytes there are not one.
size_t utf8Sequence(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // a surrogate
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // past U+10FFFF
    return n;
}
}  // namespace

std::string jsonEscape(const std::string& s) {
    // JSON text is UTF-8: a stored or typed text that is not is written with U+FFFD in place of each
    // bad byte, so the file always parses.
    std::string o = "\"";
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = utf8Sequence(s, i);
        if (n == 0) {
            o += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
            o.append(s, i, n);
            i += n;
            continue;
        }
        switch (c) {
            case '"': o += "\\\""; break;
            case '\\': o += "\\\\"; break;
            case '\n': o += "\\n"; break;
            case '\r': o += "\\r"; break;
            case '\t': o += "\\t"; break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    o += b;
                } else {
                    o += static_cast<char>(c);
                }
        }
        ++i;
    }
    return o + "\"";
}

namespace {
// A JSON number: JSON has no infinity or NaN, so a stored value that is not finite is written as null.
std::string num(double v) {
    if (!std::isfinite(v)) return "null";
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(std::llround(v)));
    char b[64];
    std::snprintf(b, sizeof b, std::fabs(v) < 1e15 ? "%.3f" : "%.17g", v);
    return b;
}
}  // namespace

std::string Driver::stateJson() const {
    auto& e = eng::engine();
    std::ostringstream o;
    o << "{\n";
    o << "  \"scene\": " << jsonEscape(scene()) << ",\n";
    o << "  \"question\": " << questionmanager.getCurrentQuestionNumber() << ",\n";
    o << "  \"lives\": " << gametracker.getLives() << ",\n";
    o << "  \"time\": " << gametracker.getTime() << ",\n";
    o << "  \"mirrored\": " << (stageMirrored() ? "true" : "false") << ",\n";
    bool hudShown = HUD && !HUD->removed() && HUD->numChildren() > 0 && HUD->child(0)->alpha > 0;
    o << "  \"hud\": " << (hudShown ? "true" : "false") << ",\n";
    o << "  \"overlay\": " << jsonEscape(overlay()) << ",\n";
    if (const auto* a = e.alerts.current()) {
        o << "  \"alert\": {\"title\": " << jsonEscape(a->title) << ", \"message\": " << jsonEscape(a->message)
          << ", \"buttons\": [";
        for (size_t i = 0; i < a->buttons.size(); ++i) o << (i ? ", " : "") << jsonEscape(a->buttons[i]);
        o << "]},\n";
    } else {
        o << "  \"alert\": null,\n";
    }
    o << "  \"goldStampCount\": " << gametracker.goldStamps() << ",\n";
    if (int shown = demonstratedQuestion())
        o << "  \"demo\": " << shown << ",\n";
    else
        o << "  \"demo\": null,\n";
    o << "  \"splits\": [";
    const auto& splits = gametracker.splits();
    for (size_t i = 0; i < splits.size(); ++i)
        o << (i ? ", " : "") << "{\"question\": " << splits[i].question << ", \"ms\": " << num(splits[i].ms)
          << ", \"livesLost\": " << splits[i].livesLost << "}";
    o << "],\n";
    o << "  \"settings\": {";
    bool first = true;
    for (auto& [k, v] : settings.all()) {
        o << (first ? "" : ", ") << jsonEscape(k) << ": ";
        if (auto* d = std::get_if<double>(&v))
            o << num(*d);
        else
            o << jsonEscape(std::get<std::string>(v));
        first = false;
    }
    o << "},\n  \"sounds\": {";
    first = true;
    for (auto& [k, v] : soundmanager.playedCounts()) {
        o << (first ? "" : ", ") << jsonEscape(k) << ": " << v;
        first = false;
    }
    o << "},\n  \"opened\": [";
    const auto& opened = e.opener.opened();
    for (size_t i = 0; i < opened.size(); ++i) o << (i ? ", " : "") << jsonEscape(opened[i]);
    o << "],\n  \"frames\": " << e.frames() << ",\n";
    // Switches that waited for their files (the web build), and the game time held for them.
    o << "  \"loading\": {\"waits\": " << switcher.waits() << ", \"ms\": " << num(e.loadingMs()) << "},\n";
    o << "  \"peakMemoryMB\": " << num(eng::peakMemoryMB()) << ",\n";
    o << "  \"objects\": [";
    first = true;
    for (auto& s : seen()) {
        o << (first ? "\n" : ",\n") << "    {" << (s.isText ? "\"text\": " + jsonEscape(s.text) : "\"image\": " + jsonEscape(s.image))
          << ", \"x\": " << num(s.x) << ", \"y\": " << num(s.y) << ", \"w\": " << num(s.w) << ", \"h\": " << num(s.h)
          << ", \"rotation\": " << num(s.rotation) << ", \"alpha\": " << num(s.alpha) << "}";
        first = false;
    }
    o << "\n  ]\n}\n";
    return o.str();
}

}  // namespace bw
