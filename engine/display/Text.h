#pragma once
// A text in a named font: optional wrap width, alignment, changing text and size. Its size in content
// units comes from the rasterised text (measured at the screen's scale).
#include <memory>
#include <string>

#include "engine/display/DisplayObject.h"

namespace eng {

enum class Align { Left, Center, Right };

class Text : public DisplayObject {
public:
    Text(std::string text, std::string font, double size, double wrapWidth = 0, Align align = Align::Center)
        : DisplayObject(Kind::Text), text_(std::move(text)), font_(std::move(font)), size_(size),
          wrap_(wrapWidth), align_(align) {}

    const std::string& text() const { return text_; }
    void setText(std::string t) {
        if (t != text_) {
            text_ = std::move(t);
            dirty_ = true;
        }
    }
    double size() const { return size_; }
    void setTextSize(double s) {
        if (s != size_) {
            size_ = s;
            dirty_ = true;
        }
    }
    const std::string& font() const { return font_; }
    double wrapWidth() const { return wrap_; }
    Align align() const { return align_; }
    Color color{1, 1, 1, 1};
    void setColor(Color c) { color = c; }

    double width() const override;
    double height() const override;
    // No size of its own (see DisplayObject::hasOwnSize).
    void setSize(double, double) = delete;
    void setWidth(double) = delete;
    void setHeight(double) = delete;

    // Kept by the text cache: the raster of the current text and size, the scale it was made at, and
    // its size in content units.
    mutable std::shared_ptr<void> raster;
    mutable double rasterScale = 0;
    mutable double measuredW = 0, measuredH = 0;
    mutable bool dirty_ = true;

private:
    void measure() const;
    std::string text_, font_;
    double size_;
    double wrap_;
    Align align_;
};

}  // namespace eng
