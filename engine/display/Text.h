#pragma once
// A text in a named font: optional wrap width, alignment, changing text and size. Its size in content
// units is that of its raster at the screen's scale, measured without making the raster: the raster is
// made when the text is first drawn (a text outside its clip, or never shown, costs a measure only).
// Its string is always well-formed UTF-8: what is not is repaired as it comes in (engine/display/Utf8.h).
#include <memory>
#include <string>
#include <string_view>

#include "engine/display/DisplayObject.h"
#include "engine/display/Utf8.h"

namespace eng {

enum class Align { Left, Center, Right };

class Text : public DisplayObject {
public:
    Text(std::string text, std::string font, double size, double wrapWidth = 0, Align align = Align::Center)
        : DisplayObject(Kind::Text), text_(std::move(text)), font_(std::move(font)), size_(size),
          wrap_(wrapWidth), align_(align) {
        utf8::repair(text_);
    }

    const std::string& text() const { return text_; }
    // A string handed over is taken as it is; any other is copied into the text's own string, whose
    // room is kept: a text that changes among strings of a few lengths allocates only at first.
    void setText(std::string&& t) {
        if (t != text_) {
            text_ = std::move(t);
            changed();
        }
    }
    void setText(std::string_view t) {
        if (t != text_) {
            text_.assign(t);
            changed();
        }
    }
    void setText(const std::string& t) { setText(std::string_view(t)); }
    void setText(const char* t) { setText(std::string_view(t)); }
    // Adds to the end in place: a text that grows a letter at a time keeps its string's room.
    void append(std::string_view more) {
        if (more.empty()) return;
        text_ += more;
        changed();
    }
    // Room for a text that will grow to `length` bytes.
    void reserve(size_t length) { text_.reserve(length); }
    double size() const { return size_; }
    void setTextSize(double s) {
        if (s != size_) {
            size_ = s;
            dirty_ = true;
            sized_ = false;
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

    // Kept by the text cache: the raster (made when the text is drawn) and the scale it was made at,
    // `dirty_` while the string or size changed since; the size in content units and the scale it was
    // measured at, `sized_` while it holds for the string and size.
    mutable std::shared_ptr<void> raster;
    mutable double rasterScale = 0;
    mutable double measuredW = 0, measuredH = 0, measuredScale = 0;
    mutable bool dirty_ = true;
    mutable bool sized_ = false;

private:
    void changed() {
        utf8::repair(text_);
        dirty_ = true;
        sized_ = false;
    }
    void measure() const;
    std::string text_, font_;
    double size_;
    double wrap_;
    Align align_;
};

}  // namespace eng
