#pragma once
// A vertical scroll view: a window of a given size onto a taller content, scrolled by dragging a
// finger up or down anywhere over it. What lies outside the window is neither drawn nor touchable.
// The view is placed by its anchor point (its centre by default); its content's (0, 0) is the
// window's top-left corner while the view is not scrolled.
#include <memory>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"

namespace eng {

class ScrollView : public Group {
public:
    ScrollView(double w, double h);
    static std::shared_ptr<ScrollView> create(Group* parent, double w, double h, double x = 0, double y = 0);

    // Everything that scrolls goes into the content group.
    Group* content() const { return content_.get(); }
    const std::shared_ptr<Group>& contentGroup() const { return content_; }

    // How tall the content is for scrolling; the content can be scrolled until its bottom meets the
    // window's bottom edge. Never less than the window.
    void setScrollHeight(double h);
    double scrollHeight() const { return scrollHeight_; }
    double viewWidth() const { return w_; }
    double viewHeight() const { return h_; }

    // How far the content is scrolled up, from 0 to maxScroll().
    double scrollY() const { return scroll_; }
    double maxScroll() const;
    void scrollTo(double y);
    bool dragging() const { return dragging_; }

    Affine localTransform() const override;
    Bounds contentBounds() const override;

private:
    bool handle(const TouchEvent& e);

    std::shared_ptr<Rect> hitArea_;  // takes touches anywhere over the window
    std::shared_ptr<Group> content_;
    double scrollHeight_ = 0;
    double scroll_ = 0;
    double dragStartY_ = 0, dragStartScroll_ = 0;
    bool dragging_ = false;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace eng
