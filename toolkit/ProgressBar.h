#pragma once
// A horizontal bar whose red fill covers a percentage of a grey track, in a rim of the game's art.
// Placing the group places the centre of the bar.
#include <memory>

#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "engine/display/Shapes.h"

namespace bw {

struct ProgressBarOptions {
    double barW = 100, barH = 40;
    double barCurrentProgress = 50;
    double barTotalProgress = 100;  // accepted; progress is always a percentage of the full width
};

class ProgressBar : public eng::Group {
public:
    static std::shared_ptr<ProgressBar> create(const ProgressBarOptions& o = {});
    void setProgress(double percent);  // not clamped: callers keep it within 0..100
    double getProgress() const { return progress_; }
    const std::shared_ptr<eng::Rect>& fill() const { return fill_; }

private:
    std::shared_ptr<eng::Rect> track_, fill_;
    std::shared_ptr<eng::Image> frame_;
    double w_ = 100, progress_ = 0;
};

}  // namespace bw
