// Go on carefully: tap the yellow lamp of the traffic light while it is lit.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question5() {
    auto q = Question::create(5, {"Proceed with caution.", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto housing = eng::newImage(q->g(), "TrafficLight_light.png", 112, 216, cx, cy);
    auto red = eng::newImage(q->g(), "TrafficLight_red.png", 70, 70, cx, cy - 62);
    auto green = eng::newImage(q->g(), "TrafficLight_green.png", 70, 70, cx, cy + 62);
    auto yellow = eng::newImage(q->g(), "TrafficLight_yellow.png", 70, 70, cx, cy);
    const eng::Color off = eng::Color::grey(0.6f), on{1, 1, 1, 1};
    yellow->tint = off;
    green->tint = off;

    auto light = [red, yellow, green, off, on](const std::shared_ptr<eng::Image>& lamp) {
        red->tint = yellow->tint = green->tint = off;
        lamp->tint = on;
    };
    // Red 4 s, yellow 1 s, green 4 s, and round again, starting on red.
    q->sequence({{4000, [light, yellow] { light(yellow); }},
                 {1000, [light, green] { light(green); }},
                 {4000, [light, red] { light(red); }}},
                true);

    q->onTap(yellow, [q, yellow, on] {
        if (yellow->tint == on)
            q->right();
        else
            q->wrong();
    });
    // The red and green lamps have no handler: touches on them reach the housing.
    q->onTap(housing, [q] { q->wrong(); });
    return q->finish();
}

BW_QUESTION(5, question5);

}  // namespace
}  // namespace bw
