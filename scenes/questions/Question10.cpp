// Take a picture of the potato: the potato and the camera frame glide to and fro at different speeds;
// a touch anywhere is a shot, and only a shot with the potato well inside the frame takes the picture.
#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question10() {
    auto q = Question::create(10, {"Take a picture of the potato!", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto potato = eng::newImage(q->g(), "Potato.png", 71, 53, cx, cy);
    auto frame = eng::newImage(q->g(), "SquareOutlineNew.png", 161, 161, cx, cy);

    // Units per frame, at the stage's fixed 60 frames a second.
    struct Motion {
        double potatoVx = 7, frameVx = 4;
        eng::FrameHandle handle;
    };
    auto m = std::make_shared<Motion>();
    m->handle = q->onFrame([potato, frame, m] {
        potato->x += m->potatoVx;
        frame->x += m->frameVx;
        double hp = potato->width() / 2, hf = frame->width() / 2;
        if (potato->x >= layout().maxVisibleX - hp) {
            m->potatoVx = -m->potatoVx;
            potato->xScale = -1;  // facing left
        } else if (potato->x <= layout().minVisibleX + hp) {
            m->potatoVx = -m->potatoVx;
            potato->xScale = 1;
        }
        if (frame->x >= layout().maxVisibleX - hf || frame->x <= layout().minVisibleX + hf) m->frameVx = -m->frameVx;
    });

    // Potato and frame have no handler: every touch reaches the background and is a shot.
    auto bg = q->background();
    bg->onTouch([q, potato, frame, m, bg](const eng::TouchEvent& e) {
        if (!e.began()) return true;
        if (!toolkit.pointInObject(potato->x, potato->y, *frame, 40)) {
            q->wrong();  // with the last life the motion stops first
            return true;
        }
        m->handle.cancel();
        soundmanager.playSound();
        bg->clearTouch();
        q->after(1000, [q] { q->right(); });
        return true;
    });
    return q->finish();
}

BW_QUESTION(10, question10);

}  // namespace
}  // namespace bw
