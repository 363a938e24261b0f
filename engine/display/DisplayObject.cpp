/*
 * Implements the display tree: placing and removing objects, keeping a group's child list, and
 * measuring text. Transforms and opacity are gathered by walking up the parent pointers, while
 * bounds and removal marks travel down through the children. Each child sits in its parent's list
 * and points back with a raw pointer, so insert, detach and the group's destructor must keep the
 * two in step. Text sizes come from measuring functions held in globals, with fallbacks when none
 * is set.
 */
#include "engine/display/DisplayObject.h"

#include <algorithm>
#include <cstdio>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"
#include "engine/display/TextMeasure.h"
#include "engine/platform/Errors.h"

namespace eng {

DisplayObject::~DisplayObject() = default;

void DisplayObject::setSize(double w, double h) {
    if (!hasOwnSize()) {
        if (!sizeRefused_)
            eng::logLinef("a %s has no size of its own to set ('%s' stays %g x %g)",
                          kind_ == Kind::Group ? "group" : "text", name.c_str(), width(), height());
        sizeRefused_ = true;
        return;
    }
    w_ = w;
    h_ = h;
}

void DisplayObject::removeSelf() {
    if (removed_) return;
    // Keep ourselves alive while detaching: the parent may hold the last reference.
    auto keep = shared_from_this();
    // Detaching comes first, so the object's own remove hooks already see it without a parent.
    if (parent_) parent_->detach(this);
    markRemoved();
}

void DisplayObject::onRemove(std::function<void()> f) {
    if (removed_) {
        guarded("remove hook", f);
        return;
    }
    removeHooks_.push_back(std::move(f));
}

void DisplayObject::markRemoved() {
    if (removed_) return;
    // Set before the hooks run: a hook that calls removeSelf again returns at once, and one that
    // adds another hook has it run immediately.
    removed_ = true;
    touch_ = nullptr;  // a running handler is a copy (TouchDispatcher::call) and finishes
    // The hooks move to a local list, which frees their closures when this call ends.
    auto hooks = std::move(removeHooks_);
    removeHooks_.clear();
    for (auto& h : hooks) guarded("remove hook", h);
}

// The rightmost factor applies first: the anchor moves to the origin, then scaling and rotation
// turn about it, then it lands on x, y. For a 100 x 50 object with anchors 0.5, the local point
// 50, 25 ends up exactly at x, y.
Affine DisplayObject::localTransform() const {
    return Affine::translate(x, y) * Affine::rotateDeg(rotation) * Affine::scale(xScale, yScale) *
           Affine::translate(-anchorX * width(), -anchorY * height());
}

Affine DisplayObject::worldTransform() const {
    Affine m = localTransform();
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
    return m;
}

Point DisplayObject::toLocal(double sx, double sy) const { return worldTransform().inverse().apply(sx, sy); }

Bounds DisplayObject::contentBounds() const {
    Bounds b;
    b.add(0, 0);
    b.add(width(), height());
    return b;
}

bool DisplayObject::containsLocal(double lx, double ly) const {
    return lx >= 0 && ly >= 0 && lx <= width() && ly <= height();
}

double DisplayObject::effectiveAlpha() const {
    double a = alpha;
    for (const DisplayObject* p = parent_; p; p = p->parent_) a *= p->alpha;
    // Only the final product is clamped, so an alpha of 1.5 under a parent of 0.5 gives 0.75, not
    // 0.5.
    return std::clamp(a, 0.0, 1.0);
}

bool DisplayObject::shownOnStage() const {
    if (removed_) return false;
    const DisplayObject* o = this;
    for (; o; o = o->parent_) {
        if (!o->isVisible || o->removed_) return false;
        if (!o->parent_) break;
    }
    return true;
}

// The centre lies at r, r in drawing space. With r = 10, the point 3, 3 is inside (49 + 49 = 98,
// at most 100) and 2, 2 is outside (128).
bool Circle::containsLocal(double lx, double ly) const {
    double r = radius();
    double dx = lx - r, dy = ly - r;
    return dx * dx + dy * dy <= r * r;
}

Color& defaultShapeFill() {
    static Color c{1, 1, 1, 1};
    return c;
}

// ---- Group ----

Group::~Group() {
    // Children may outlive the group through other shared pointers; their parent pointer must not
    // dangle.
    for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(const ObjectPtr& obj) { insert(children_.size(), obj); }

void Group::insert(size_t index, const ObjectPtr& obj) {
    if (!obj || obj.get() == this || removed_ || obj->removed()) return;
    auto keep = obj;
    if (obj->parent_) obj->parent_->detach(obj.get());
    // Clamped after the detach, because a move within the same group has just shortened the list:
    // inserting A at 3 in A, B, C leaves two children, so the index becomes 2 and the order B, C,
    // A.
    if (index > children_.size()) index = children_.size();
    children_.insert(children_.begin() + static_cast<long>(index), obj);
    obj->parent_ = this;
}

// Leaves the removed flag alone, so a detached object can be inserted elsewhere; an object that is
// not a child here is ignored.
void Group::detach(DisplayObject* obj) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const ObjectPtr& p) { return p.get() == obj; });
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    children_.erase(it);
}

void Group::toFront(DisplayObject* obj) {
    int i = indexOf(obj);
    if (i < 0) return;
    // This copy keeps the child alive while it is in no list.
    auto p = children_[static_cast<size_t>(i)];
    children_.erase(children_.begin() + i);
    children_.push_back(p);
}

void Group::toBack(DisplayObject* obj) {
    int i = indexOf(obj);
    if (i < 0) return;
    auto p = children_[static_cast<size_t>(i)];
    children_.erase(children_.begin() + i);
    children_.insert(children_.begin(), p);
}

int Group::indexOf(const DisplayObject* obj) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == obj) return static_cast<int>(i);
    return -1;
}

Affine Group::localTransform() const {
    Affine m = Affine::translate(x, y) * Affine::rotateDeg(rotation) * Affine::scale(xScale, yScale);
    // Without anchorChildren the anchors are ignored and the group's own origin sits at x, y. With
    // it, children spanning 10 to 110 and anchorX 0.5 shift by -60, which puts their middle at x.
    if (anchorChildren) {
        Bounds b = contentBounds();
        if (!b.empty) m = m * Affine::translate(-(b.x0 + anchorX * b.width()), -(b.y0 + anchorY * b.height()));
    }
    return m;
}

Bounds Group::contentBounds() const {
    Bounds b;
    for (auto& c : children_) {
        if (!c->isVisible) continue;
        Bounds cb = c->contentBounds();
        if (cb.empty) continue;
        Affine m = c->localTransform();
        // All four corners are needed, since under rotation any of them can be the outermost.
        Point p[4] = {m.apply(cb.x0, cb.y0), m.apply(cb.x1, cb.y0), m.apply(cb.x0, cb.y1), m.apply(cb.x1, cb.y1)};
        for (auto& q : p) b.add(q.x, q.y);
    }
    if (clip && !b.empty) {
        Bounds c;
        double x0 = std::max(b.x0, clip->x0), y0 = std::max(b.y0, clip->y0);
        double x1 = std::min(b.x1, clip->x1), y1 = std::min(b.y1, clip->y1);
        // Content wholly outside the clip yields empty bounds, where adding the crossed corners
        // would report a false box. Content from 0 to 100 with a clip from 50 to 200 gives 50 to
        // 100.
        if (x0 <= x1 && y0 <= y1) {
            c.add(x0, y0);
            c.add(x1, y1);
        }
        return c;
    }
    return b;
}

void Group::markRemoved() {
    if (removed_) return;
    // The group is marked and its own hooks run before the children's; from then on insert refuses
    // new children. The children stay in the list and keep their parent pointer.
    DisplayObject::markRemoved();
    // A child's remove hook may remove, move or reorder its siblings: walk the children as they were,
    // passing over any that a hook took out of this group.
    std::vector<ObjectPtr> children = children_;
    for (auto& c : children)
        if (c->parent_ == this) c->markRemoved();
}

// ---- Text ----

double Text::width() const {
    // A wrapped text reports its wrap width even when its words fill less.
    if (wrap_ > 0) return wrap_;
    measure();
    return measuredW;
}

double Text::height() const {
    // Measured afresh on each call, so a change of text or font needs no invalidation here.
    measure();
    return measuredH;
}

void Text::measure() const { measureText(*this, measuredW, measuredH); }

namespace {
TextMeasureFn g_measure = nullptr;
StringMeasureFn g_measureString = nullptr;
}
void setTextMeasurer(TextMeasureFn fn) { g_measure = fn; }
void setStringMeasurer(StringMeasureFn fn) { g_measureString = fn; }
void measureString(const std::string& text, const std::string& font, double size, double wrap, Align align,
                   double& w, double& h) {
    if (g_measureString) return g_measureString(text, font, size, wrap, align, w, h);
    Text probe(text, font, size, wrap, align);
    measureText(probe, w, h);
}
TextMeasureFn textMeasurer() { return g_measure; }
// The estimate ignores wrapping and line breaks: five one-byte characters at size 20 give 20 *
// 0.55 * 5 = 55 wide and 24 high.
void measureText(const Text& t, double& w, double& h) {
    if (g_measure)
        g_measure(t, w, h);
    else {
        // No fonts loaded: a rough estimate keeps layout code working.
        w = t.size() * 0.55 * static_cast<double>(t.text().size());
        h = t.size() * 1.2;
    }
}

}  // namespace eng
