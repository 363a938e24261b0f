#pragma once
// A push button with a normal and a pressed picture and an optional label. It shows the pressed
// picture while the finger is on it and acts when the touch is released on it.
#include <functional>
#include <memory>
#include <string>

#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "engine/display/Text.h"

namespace eng {

struct ButtonSpec {
    std::string normal, pressed;
    double width = 0, height = 0;
    std::string label;
    std::string font;
    double fontSize = 20;
    Color labelColor{1, 1, 1, 1};
    double labelXOffset = 0, labelYOffset = 0;
};

class ImageButton : public Group {
public:
    explicit ImageButton(const ButtonSpec& props);
    static std::shared_ptr<ImageButton> create(Group* parent, const ButtonSpec& props, double x = 0, double y = 0);

    std::function<void(ImageButton&)> onRelease;
    std::function<void(ImageButton&)> onPress;
    bool pressed() const { return pressed_; }
    const std::shared_ptr<Image>& normalImage() const { return normal_; }
    const std::shared_ptr<Image>& pressedImage() const { return over_; }
    const std::shared_ptr<Text>& label() const { return label_; }
    void setLabel(const std::string& s);
    // Mirrors the pictures left to right (the label stays readable).
    void mirror();
    bool enabled = true;

protected:
    void markRemoved() override;

private:
    bool handle(const TouchEvent& e);
    bool inside(double x, double y) const;
    void setPressed(bool p);

    std::shared_ptr<Image> normal_, over_;
    std::shared_ptr<Text> label_;
    bool pressed_ = false;
};

using ButtonPtr = std::shared_ptr<ImageButton>;

}  // namespace eng
