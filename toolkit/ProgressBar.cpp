#include "toolkit/ProgressBar.h"

#include "engine/Api.h"

namespace bw {

std::shared_ptr<ProgressBar> ProgressBar::create(const ProgressBarOptions& o) {
    auto b = std::make_shared<ProgressBar>();
    b->w_ = o.barW;
    b->anchorChildren = true;
    b->track_ = eng::newRect(b.get(), 0, 0, o.barW, o.barH);
    b->track_->anchorX = 0;
    b->track_->gradient = eng::Gradient{eng::Color::rgb255(200, 200, 200), eng::Color::rgb255(165, 165, 165)};
    b->fill_ = eng::newRect(b.get(), 0, 0, 0, o.barH);
    b->fill_->anchorX = 0;
    b->fill_->setFill(eng::Color::rgb255(238, 64, 54));
    // The game's rim over both: its opening is the bar, its corners hide the strips' square ends.
    constexpr double kRim = 6;
    b->frame_ = eng::newImage(b.get(), "ProgressBarFrame.png", o.barW + 2 * kRim, o.barH + 2 * kRim, o.barW / 2, 0);
    b->setProgress(o.barCurrentProgress);
    return b;
}

void ProgressBar::setProgress(double percent) {
    progress_ = percent;
    fill_->setWidth(w_ * percent / 100.0);
    fill_->alpha = percent == 0 ? 0 : 1;
}

}  // namespace bw
