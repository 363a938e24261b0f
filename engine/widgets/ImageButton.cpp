/*
 * A button made of two pictures, of which setPressed() shows one at a time, with an optional label
 * above them. Touches arrive through handle(): a press takes the focus for that touch id, moves
 * switch the picture as the finger leaves and returns, and a lift over the button runs onRelease.
 * Removal drops both actions.
 */
#include "engine/widgets/ImageButton.h"

#include "engine/Engine.h"

namespace eng {

ImageButton::ImageButton(const ButtonSpec& props) {
    normal_ = std::make_shared<Image>(props.normal, props.width, props.height);
    over_ = std::make_shared<Image>(props.pressed.empty() ? props.normal : props.pressed, props.width, props.height);
    over_->isVisible = false;
    Group::insert(normal_);
    Group::insert(over_);
    if (!props.label.empty()) {
        label_ = std::make_shared<Text>(props.label, props.font, props.fontSize);
        label_->color = props.labelColor;
        label_->x = props.labelXOffset;
        label_->y = props.labelYOffset;
        Group::insert(label_);
    }
    onTouch([this](const TouchEvent& e) { return handle(e); });
}

std::shared_ptr<ImageButton> ImageButton::create(Group* parent, const ButtonSpec& props, double x, double y) {
    return placed(parent, std::make_shared<ImageButton>(props), x, y);
}

void ImageButton::markRemoved() {
    // A removed button acts no more, and lets go of what its actions hold.
    onRelease = nullptr;
    onPress = nullptr;
    Group::markRemoved();
}

// A button built with an empty label has no text object, so this does nothing for it.
void ImageButton::setLabel(const std::string& s) {
    if (label_) label_->setText(s);
}

// Flips only the pictures, so the label stays readable; calling it twice restores them.
void ImageButton::mirror() {
    normal_->xScale = -normal_->xScale;
    over_->xScale = -over_->xScale;
}

void ImageButton::setPressed(bool p) {
    pressed_ = p;
    normal_->isVisible = !p;
    over_->isVisible = p;
}

bool ImageButton::inside(double sx, double sy) const {
    // (sx, sy) is in stage coordinates; test against the normal picture.
    auto* stage = engine().stage.get();
    // Uses the normal picture even while it is hidden, so the touch area does not change with the
    // pressed state.
    Point screenPt = stage ? stage->localTransform().apply(sx, sy) : Point{sx, sy};
    Point p = normal_->toLocal(screenPt.x, screenPt.y);
    return normal_->containsLocal(p.x, p.y);
}

bool ImageButton::handle(const TouchEvent& e) {
    // A disabled button still reports the touch as handled.
    if (!enabled) return true;
    switch (e.phase) {
        case TouchEvent::Began:
            setPressed(true);
            engine().touches.setFocus(this, e.id);
            if (onPress) {
                // The handler may remove the button (which drops onPress): call a copy, keep the button.
                auto keep = shared_from_this();
                auto fn = onPress;
                fn(*this);
            }
            break;
        case TouchEvent::Moved:
            setPressed(inside(e.x, e.y));
            break;
        case TouchEvent::Ended:
        case TouchEvent::Cancelled: {
            // Worked out before setPressed(false) clears pressed_. Press, drag off, lift: the move
            // set pressed_ to false, so nothing runs. A cancelled touch never acts.
            bool act = pressed_ && e.phase == TouchEvent::Ended && inside(e.x, e.y);
            setPressed(false);
            engine().touches.setFocus(nullptr, e.id);
            if (act && onRelease && !removed()) {
                auto keep = shared_from_this();
                auto fn = onRelease;
                fn(*this);
            }
            break;
        }
    }
    return true;
}

}  // namespace eng
