// Go on: the recorder's only way forward is its rewind button held upside down, when it points the
// other way. Press the button while the device is upside down; any other touch costs a life.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question18() {
    auto q = Question::create(18, {"Fast forward, please!", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(q->g(), "VCR.png", 388, 147, cx, cy);
    q->catchArea();  // the recorder and the background
    auto button = eng::newTouchArea(q->g(), cx - 107, cy + 15, 60, 55);
    button->name = "rewindButton";

    // Upside down, gravity pulls along the device's x axis.
    auto upsideDown = std::make_shared<bool>(false);
    q->onAccelerometer([upsideDown](const eng::AccelEvent& e) { *upsideDown = e.xGravity >= 0.7; }, eng::MotionUpsideDown);
    // The frame detaches the listener with the last life and with the right answer.
    q->onTap(button, [q, upsideDown] {
        if (*upsideDown)
            q->right();
        else
            q->wrong();
    });
    return q->finish();
}

BW_QUESTION(18, question18);

}  // namespace
}  // namespace bw
