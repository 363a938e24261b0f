// "The button is further down": there is no button on the screen, but the background itself can be
// dragged. Pulled down, it uncovers a traffic light above its top edge, red while the finger holds
// the background and green once it is let go; tap the light while it is green, before the background
// slides back over it. The certificates and the prompt cost a life; the red light too.
#include <array>

#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question49() {
    auto q = Question::create(49, {"Tap the button further down!", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    const auto& bg = q->background();

    // The light lies under the background: red showing, green fully transparent but touchable.
    auto red = eng::newImage(nullptr, "TrafficLight_red.png", 90, 90, cx + 65, cy - 80);
    auto green = eng::newImage(nullptr, "TrafficLight_green.png", 90, 90, cx + 65, cy - 80);
    green->alpha = 0;
    green->isHitTestable = true;
    q->g()->insert(0, green);
    q->g()->insert(0, red);

    // Certificates over the background, then the prompt above them. They stay put while the
    // background moves, and a touch on one is held by it until the finger lifts.
    auto guard = [q](const eng::ObjectPtr& obj) {
        q->hold(obj, {.onBegin = [q](const eng::TouchEvent&) { q->wrong(); }});
    };
    for (double x : std::array{cx - 130, cx, cx + 130}) {
        auto certificate = eng::newImage(q->g(), "CertificateF.png", 86, 90, x, cy);
        certificate->setScale(1.1);
        guard(certificate);
    }
    q->g()->toFront(q->prompt().get());
    guard(q->prompt());

    q->onTap(green, [q, green] {
        if (green->alpha > 0)
            q->right();
        else
            q->wrong();
    });

    // The background moves up and down only, and slides back to the centre when it is let go.
    auto back = std::make_shared<eng::TweenHandle>();
    q->drag(bg, {.along = Axis::Y,
                 .onBegin = [back, b = bg, r = red, g = green, cx, cy](const eng::TouchEvent&) {
                     back->cancel();
                     b->x = cx;
                     b->y = cy;
                     r->alpha = 1;
                     g->alpha = 0;
                 },
                 .onRelease = [q, back, b = bg, r = red, g = green, cx, cy](const eng::TouchEvent&) {
                     r->alpha = 0;
                     g->alpha = 1;
                     toolkit.showPop(g);
                     *back = q->tween(b, {.x = cx, .y = cy, .time = 800, .ease = eng::ease::outBack});
                 }});
    return q->finish();
}

BW_QUESTION(49, question49);

}  // namespace
}  // namespace bw
