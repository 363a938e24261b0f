#include "scenes/WatchControls.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "scenes/Demo.h"

namespace bw {

namespace {

constexpr double kSize = 26;       // the control, square
constexpr double kGap = 6;         // between the line's last word and the control
constexpr double kDragSlop = 8;    // a touch that moves further scrolls the sheet instead

struct Measure {
    const eng::Text& like;
    // The height of a paragraph as it wraps in the middle of a longer text. Measured between two other
    // paragraphs: alone, or as the last one, a paragraph can take another path through the wrapping,
    // which breaks a line near the edge differently.
    double height(const std::string& s) const {
        eng::Text t("Q\n\n" + s + "\n\nQ", like.font(), like.size(), like.wrapWidth(), like.align());
        eng::Text q("Q", like.font(), like.size(), like.wrapWidth(), like.align());
        return t.height() - 4 * q.height();
    }
};

void watchControl(eng::ScrollView& view, int question, double x, double y) {
    auto button = eng::newImage(view.content(), "WatchButton.png", kSize, kSize, x, y);
    button->name = "watch" + std::to_string(question);
    struct Press {
        double startY = 0, startScroll = 0;
        bool scrolling = false;
    };
    auto press = std::make_shared<Press>();
    std::weak_ptr<eng::ScrollView> weakView = std::static_pointer_cast<eng::ScrollView>(view.shared_from_this());
    std::weak_ptr<eng::Image> weakButton = button;
    // The control takes its touch; a touch that moves on scrolls the sheet as the sheet itself would.
    button->onTouch([press, weakView, weakButton, question](const eng::TouchEvent& e) {
        auto v = weakView.lock();
        auto b = weakButton.lock();
        if (!v || !b) return true;
        if (e.began()) {
            *press = {e.y, v->scrollY(), false};
            b->setScale(0.9);
            eng::setFocus(b.get(), e.id);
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

void addWatchControls(eng::ScrollView& view, const eng::Text& block, int firstQuestion,
                      const std::vector<std::string>& entries) {
    Measure m{block};
    eng::Text line("Q", block.font(), block.size(), block.wrapWidth(), block.align());
    const double lineH = line.height();
    // At the end of the first line's row: where the wrapped text ends on the right, so that a line
    // that is full still leaves the control its room.
    const double right = block.x + block.wrapWidth() * (1 - block.anchorX);
    const double x = std::min(right + kGap + kSize / 2, view.viewWidth() - kSize / 2);
    double top = block.y - block.height() * block.anchorY;
    for (size_t i = 0; i < entries.size(); ++i) {
        watchControl(view, firstQuestion + static_cast<int>(i), x, top + lineH / 2);
        top += m.height(entries[i]) + lineH;  // the entry, then its empty line
    }
}

}  // namespace bw
