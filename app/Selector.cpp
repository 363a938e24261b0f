/*
 * Turns the words of a script line into a Selector and finds the objects that match it.
 * readSelector takes the leading word and readFilters the words after it, both moving the caller's
 * index past what they used. On lookup, findAll gathers candidates, from a walk of the stage for a
 * name or from the driver's list for a picture or text, then drops those off the screen or failing
 * a filter. findOne picks one of what is left, and the within filter calls it again for its own
 * thing. No result is kept between calls.
 */
#include "app/Selector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "engine/Api.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

namespace bw {

namespace {

// stod stops at the first character it cannot use, so comparing `used` with the length turns down
// "12px". It also accepts "inf" and "nan", which isfinite rejects, and it throws on a word with no
// number or one out of range.
bool isNumber(const std::string& s, double& v) {
    try {
        size_t used = 0;
        v = std::stod(s, &used);
        return used == s.size() && std::isfinite(v);
    } catch (...) {
        return false;
    }
}

// Moves i past the number only when it is good; `filter` serves the message alone.
double distanceArg(const std::vector<std::string>& t, size_t& i, const char* filter) {
    double v = 0;
    if (i >= t.size() || !isNumber(t[i], v) || v < 0 || v > 10000)
        throw std::invalid_argument(std::string("'") + filter + "' needs a distance from 0 to 10000");
    ++i;
    return v;
}

bool inHud(const eng::DisplayObject* o) {
    for (; o; o = o->parent())
        if (o == HUD.get()) return true;
    return false;
}

// Judges by the centre: an object half over the edge still counts while its centre is inside or
// exactly on it.
bool onScreen(const SeenObject& s) {
    return s.x >= layout().minVisibleX && s.x <= layout().maxVisibleX && s.y >= layout().minVisibleY && s.y <= layout().maxVisibleY;
}

bool textMatches(const std::string& pattern, const std::string& text) {
    bool anyStart = !pattern.empty() && pattern.front() == '*';
    // The size check keeps a lone "*" from being counted as both stars: it is then a start star
    // with an empty core, which every text ends with, so it matches anything.
    bool anyEnd = pattern.size() > 1 && pattern.back() == '*';
    std::string core = pattern.substr(anyStart ? 1 : 0);
    if (anyEnd) core.pop_back();
    if (anyStart && anyEnd) return text.find(core) != std::string::npos;
    if (anyStart) return text.size() >= core.size() && text.compare(text.size() - core.size(), core.size(), core) == 0;
    if (anyEnd) return text.rfind(core, 0) == 0;
    return text == core;
}

// Named objects are found even where nothing is drawn (touch areas), as long as they are on the stage
// and not hidden.
void collectNamed(const eng::DisplayObject& o, const std::string& name, std::vector<SeenObject>& out) {
    // Returning here cuts off the whole subtree, so a named child of a hidden group is not found
    // either.
    if (!o.isVisible || o.removed()) return;
    if (o.name == name) {
        if (auto s = seenNow(o)) out.push_back(*s);
    }
    if (o.kind() == eng::DisplayObject::Kind::Group) {
        const auto& g = static_cast<const eng::Group&>(o);
        for (size_t k = 0; k < g.numChildren(); ++k) collectNamed(*g.child(k), name, out);
    }
}

// A distance below 0 means the filter was not given, while 0 is a real value.
bool passes(const Selector& s, const SeenObject& o) {
    if (s.lit && (o.object->tint.r < 0.99f || o.object->tint.g < 0.99f || o.object->tint.b < 0.99f)) return false;
    if (s.still && std::fabs(o.rotation) > 0.5) return false;
    if (s.opaque && o.alpha < 0.99) return false;
    if (s.inset >= 0 && (o.x < layout().minVisibleX + s.inset || o.x > layout().maxVisibleX - s.inset || o.y < layout().minVisibleY + s.inset ||
                         o.y > layout().maxVisibleY - s.inset))
        return false;
    if (s.withinDistance >= 0 && !s.within.empty()) {
        // Looked up afresh for each candidate. When the near thing is not on the screen, no
        // candidate passes.
        auto other = findOne(s.within.front());
        if (!other || std::hypot(other->x - o.x, other->y - o.y) > s.withinDistance) return false;
    }
    return true;
}

}  // namespace

std::string Selector::describe() const {
    switch (by) {
        case By::Image: return key;
        case By::Text: return "\"" + key + "\"";
        case By::Name: return "#" + key;
    }
    return key;
}

bool looksLikeSelector(const std::string& w) {
    if (w.empty()) return false;
    if (w.front() == '"' || w.front() == '#') return true;
    auto dot = w.rfind('.');
    // A dot inside the word followed by a non-digit makes a file name: "ball.png" is one, while
    // "2.5" and ".png" are not.
    return dot != std::string::npos && dot > 0 && dot + 1 < w.size() && !std::isdigit(static_cast<unsigned char>(w[dot + 1]));
}

void readFilters(Selector& s, const std::vector<std::string>& t, size_t& i) {
    while (i < t.size()) {
        const std::string& f = t[i];
        if (f == "lit") {
            s.lit = true;
        } else if (f == "still") {
            s.still = true;
        } else if (f == "opaque") {
            s.opaque = true;
        } else if (f == "lowest") {
            s.lowest = true;
        } else if (f == "inset") {
            ++i;
            s.inset = distanceArg(t, i, "inset");
            // distanceArg has already stepped past the number, so the shared step at the end of
            // the loop must be skipped.
            continue;
        } else if (f == "within") {
            ++i;
            s.withinDistance = distanceArg(t, i, "within");
            if (i >= t.size() || !looksLikeSelector(t[i])) throw std::invalid_argument("'within D' needs a thing after it");
            // The near thing is read from a list of one word, so it takes no filters of its own:
            // in "a.png within 50 b.png lit", lit applies to a.png. This also keeps the nested
            // lookup one level deep.
            std::vector<std::string> one{t[i]};
            size_t j = 0;
            Selector other = readSelector(one, j);
            ++i;
            s.within = {other};
            continue;
        } else {
            // An unknown word is not an error here; i stays on it for the caller to deal with.
            return;
        }
        ++i;
    }
}

Selector readSelector(const std::vector<std::string>& t, size_t& i) {
    if (i >= t.size()) throw std::invalid_argument("a picture, a \"text\" or a #name is missing");
    const std::string& w = t[i];
    Selector s;
    if (w.front() == '"') {
        // The word still carries both quotes, so a length of 2 is an empty text.
        if (w.size() < 3) throw std::invalid_argument("an empty text names nothing");
        s.by = Selector::By::Text;
        s.key = w.substr(1, w.size() - 2);
    } else if (w.front() == '#') {
        if (w.size() < 2) throw std::invalid_argument("'#' needs a name after it");
        s.by = Selector::By::Name;
        s.key = w.substr(1);
    } else if (looksLikeSelector(w)) {
        s.by = Selector::By::Image;
        s.key = w;
    } else {
        throw std::invalid_argument("'" + w + "' is not a picture file, a \"text\" or a #name");
    }
    ++i;
    readFilters(s, t, i);
    return s;
}

std::optional<SeenObject> seenNow(const eng::DisplayObject& o) {
    if (o.removed() || !o.shownOnStage()) return std::nullopt;
    SeenObject s;
    s.object = &o;
    eng::Affine m = o.worldTransform();
    eng::Point c = m.apply(o.width() / 2, o.height() / 2);
    if (o.kind() == eng::DisplayObject::Kind::Group) {  // a group's centre is the middle of what it draws
        eng::Bounds b = o.contentBounds();
        if (b.empty) return std::nullopt;
        c = m.apply((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    }
    s.x = c.x;
    s.y = c.y;
    s.w = o.width() * m.scaleX();
    s.h = o.height() * m.scaleY();
    // A mirrored transform has a negative determinant. Negating both terms takes the flip out of
    // the angle: with a = -1 and b = 0, a picture flipped left to right reads 0 degrees, not 180,
    // and so passes `still`.
    s.rotation = m.det() < 0 ? std::atan2(-m.b, -m.a) * 180.0 / eng::kPi : m.rotationDeg();
    s.alpha = o.effectiveAlpha();
    return s;
}

std::vector<SeenObject> findAll(const Selector& s) {
    std::vector<SeenObject> found;
    if (s.by == Selector::By::Name) {
        if (eng::engine().stage) collectNamed(*eng::engine().stage, s.key, found);
        std::reverse(found.begin(), found.end());  // topmost first
    } else {
        auto all = Driver().seen();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            // Texts in the HUD are left out, but pictures there can match.
            bool match = s.by == Selector::By::Image ? !it->isText && it->image == s.key
                                                     : it->isText && !inHud(it->object) && textMatches(s.key, it->text);
            if (match) found.push_back(*it);
        }
    }
    std::vector<SeenObject> out;
    for (const auto& o : found)
        if (onScreen(o) && passes(s, o)) out.push_back(o);
    // y grows downwards, so the largest comes first. The stable sort keeps topmost first among
    // objects at the same height.
    if (s.lowest) std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.y > b.y; });
    return out;
}

std::optional<SeenObject> findOne(const Selector& s, int n) {
    auto list = findAll(s);
    if (list.empty() || n == 0) return std::nullopt;
    int count = static_cast<int>(list.size());
    // With 3 matches, n = -1 gives index 2 and n = -3 gives 0; n = -4 gives -1, which the next
    // check turns into no match.
    int idx = n > 0 ? n - 1 : count + n;
    if (idx < 0 || idx >= count) return std::nullopt;
    return list[static_cast<size_t>(idx)];
}

}  // namespace bw
