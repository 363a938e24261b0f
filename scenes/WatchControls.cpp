#include "scenes/WatchControls.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "scenes/Demo.h"

namespace bw {

namespace {

constexpr double kSize = 44;       // the control's touch target, square: a phone's smallest
constexpr double kPicture = 32;    // the picture drawn inside it
constexpr double kGap = 2;         // between the line's last word and the target
constexpr double kDragSlop = 8;    // a touch that moves further scrolls the sheet instead

void watchControl(eng::ScrollView& view, int question, double x, double y) {
    auto button = eng::newTouchArea(view.content(), x, y, kSize, kSize);
    button->name = "watch" + std::to_string(question);
    auto picture = eng::newImage(view.content(), "WatchButton.png", kPicture, kPicture, x, y);
    picture->isHitTestable = false;
    struct Press {
        double startY = 0, startScroll = 0;
        bool scrolling = false;
    };
    auto press = std::make_shared<Press>();
    std::weak_ptr<eng::ScrollView> weakView = std::static_pointer_cast<eng::ScrollView>(view.shared_from_this());
    std::weak_ptr<eng::Image> weakPicture = picture;
    std::weak_ptr<eng::Rect> weakButton = button;
    // The control takes its touch; a touch that moves on scrolls the sheet as the sheet itself would.
    button->onTouch([press, weakView, weakButton, weakPicture, question](const eng::TouchEvent& e) {
        auto v = weakView.lock();
        auto target = weakButton.lock();
        auto b = weakPicture.lock();
        if (!v || !b || !target) return true;
        if (e.began()) {
            *press = {e.y, v->scrollY(), false};
            b->setScale(0.9);
            eng::setFocus(target.get(), e.id);
        } else if (e.moved()) {
            if (std::abs(e.y - press->startY) > kDragSlop) press->scrolling = true;
            if (press->scrolling) v->scrollTo(press->startScroll - (e.y - press->startY));
        } else {
            eng::setFocus(nullptr, e.id);
            b->setScale(1);
            if (!press->scrolling && e.phase == eng::TouchEvent::Ended) {
                soundmanager.playSound();
                demo::watch(question, v->scrollY());
            }
        }
        return true;
    });
}

}  // namespace

double watchControlRoom() { return kGap + kSize; }

void addWatchControl(eng::ScrollView& view, const eng::Text& entry, int question, double lineHeight) {
    // At the end of the first line's row: where the wrapped text ends on the right, so that a line
    // that is full still leaves the control its room.
    const double right = entry.x + entry.wrapWidth() * (1 - entry.anchorX);
    const double x = std::min(right + kGap + kSize / 2, view.viewWidth() - kSize / 2);
    const double top = entry.y - entry.height() * entry.anchorY;
    watchControl(view, question, x, top + lineHeight / 2);
}

}  // namespace bw
