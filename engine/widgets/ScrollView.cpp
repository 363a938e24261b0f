/*
 * Scrolls by sliding a content group inside a clipped window, while an invisible rectangle of the
 * window's size picks up the touches. A drag goes through handle, which works out a target offset
 * from where the finger began, to scrollTo, which limits it and moves the group. The offset and
 * the group's y are written only there, so they stay each other's negative.
 */
#include "engine/widgets/ScrollView.h"

#include <algorithm>

#include "engine/Engine.h"

namespace eng {

ScrollView::ScrollView(double w, double h) {
    w_ = w;
    h_ = h;
    scrollHeight_ = h;
    clip = Bounds{0, 0, w, h, false};
    hitArea_ = std::make_shared<Rect>(w, h);
    hitArea_->anchorX = hitArea_->anchorY = 0;
    hitArea_->alpha = 0;  // no background of its own
    hitArea_->isHitTestable = true;
    Group::insert(hitArea_);
    content_ = std::make_shared<Group>();
    Group::insert(content_);
    onTouch([this](const TouchEvent& e) { return handle(e); });
}

std::shared_ptr<ScrollView> ScrollView::create(Group* parent, double w, double h, double x, double y) {
    return placed(parent, std::make_shared<ScrollView>(w, h), x, y);
}

void ScrollView::setScrollHeight(double h) {
    // Scrolling again to the current offset pulls it back into a shorter range: with a 300 window
    // scrolled to 700, a new height of 500 leaves 200.
    scrollHeight_ = std::max(h, h_);
    scrollTo(scroll_);
}

// Never below 0, as the clamp in scrollTo needs an upper bound no smaller than its lower one.
double ScrollView::maxScroll() const { return std::max(0.0, scrollHeight_ - h_); }

void ScrollView::scrollTo(double y) {
    scroll_ = std::clamp(y, 0.0, maxScroll());
    content_->y = -scroll_;
}

Affine ScrollView::localTransform() const {
    return Affine::translate(x, y) * Affine::rotateDeg(rotation) * Affine::scale(xScale, yScale) *
           Affine::translate(-anchorX * w_, -anchorY * h_);
}

Bounds ScrollView::contentBounds() const { return Bounds{0, 0, w_, h_, false}; }

bool ScrollView::handle(const TouchEvent& e) {
    switch (e.phase) {
        case TouchEvent::Began:
            dragging_ = true;
            dragStartY_ = e.y;
            dragStartScroll_ = scroll_;
            engine().touches.setFocus(this, e.id);
            break;
        case TouchEvent::Moved:
            // Measured from the drag's start, so clamped moves add up no error. At yScale 2, a
            // finger 40 up scrolls 20; the tiny floor avoids dividing by zero.
            if (dragging_) scrollTo(dragStartScroll_ - (e.y - dragStartY_) / std::max(1e-9, std::abs(yScale)));
            break;
        case TouchEvent::Ended:
        case TouchEvent::Cancelled:
            if (dragging_) engine().touches.setFocus(nullptr, e.id);
            dragging_ = false;
            break;
    }
    return true;
}

}  // namespace eng
