#pragma once
// A picture from an image file, drawn at the size the caller gives in content units.
#include <string>

#include "engine/display/DisplayObject.h"

namespace eng {

class Image : public DisplayObject {
public:
    Image(std::string file, double w, double h) : DisplayObject(Kind::Image), file_(std::move(file)) {
        w_ = w;
        h_ = h;
    }
    const std::string& file() const { return file_; }
    void setFile(std::string f) {
        file_ = std::move(f);
        decoded = false;
    }
    // Block size of the pixelate filter in source pixels; 0 or 1 is off.
    int pixelate = 0;
    // Kept by the renderer: its picture was decoded (when the picture was first drawn, or when the
    // renderer first passed over it hidden).
    mutable bool decoded = false;

private:
    std::string file_;
};

}  // namespace eng
