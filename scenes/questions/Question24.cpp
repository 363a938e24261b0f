// Watch carefully: three lights blink a seven-step sequence, one step a second, and the scene moves
// on by itself. Question 40 asks for the sequence back. Nothing here takes a touch.
#include <map>
#include <memory>

#include "audio/SoundManager.h"
#include "scenes/questions/Links.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question24() {
    auto q = Question::create(24, {"Watch carefully!", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    using links::Light;
    auto lights = std::make_shared<std::map<Light, std::shared_ptr<eng::Image>>>();
    (*lights)[Light::Blue] = eng::newImage(q->g(), "ColouredCircles_blue.png", 130, 130, cx - 140, cy);
    (*lights)[Light::Red] = eng::newImage(q->g(), "ColouredCircles_red.png", 130, 130, cx, cy);
    (*lights)[Light::Yellow] = eng::newImage(q->g(), "ColouredCircles_yellow.png", 130, 130, cx + 140, cy);
    const eng::Color off = eng::Color::grey(0.5f), on{1, 1, 1, 1};
    for (auto& [light, img] : *lights) img->tint = off;

    auto allOff = [lights, off] {
        for (auto& [light, img] : *lights) img->tint = off;
    };
    // Step k of the sequence lights at k seconds; a light that is already on pulses and clicks again.
    for (size_t k = 0; k < links::lightSequence.size(); ++k) {
        Light light = links::lightSequence[k];
        q->after(1000.0 * (k + 1), [lights, allOff, light, on] {
            allOff();
            auto& img = (*lights)[light];
            img->tint = on;
            toolkit.showPop(img);
            soundmanager.playSound("clicksecondary");
        });
    }
    double end = 1000.0 * (links::lightSequence.size() + 1);
    q->after(end, allOff);
    q->after(end + 1000, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(24, question24);

}  // namespace
}  // namespace bw
