// Pound the alarm: tap the wailing siren. Its cycling words warn against the trolls, which is what
// question 22 wants remembered.
#include "audio/SoundManager.h"
#include "scenes/questions/Links.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question12() {
    auto q = Question::create(12, {"Pound the alarm!", 390, 10}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto base = eng::newImage(q->g(), "Siren_base.png", 128, 129, cx, cy);
    auto word = eng::newText(q->g(), links::sirenWords[0], layout().font, 24, cx, cy);
    word->color = {0.627f, 0.220f, 0.188f, 1};
    auto glow = eng::newImage(q->g(), "Siren_glow.png", 193, 193, cx, cy);

    // Two beams back to back, turning about the siren's centre.
    auto beams = eng::newGroup(q->g());
    const eng::Color beamTint{0.929f, 0.208f, 0.263f, 1};
    auto upper = eng::newImage(beams.get(), "Siren_spin.png", 233, 302, 0, -151);
    auto lower = eng::newImage(beams.get(), "Siren_spin.png", 233, 302, 0, 151);
    upper->tint = lower->tint = beamTint;
    lower->rotation = 180;
    beams->x = cx;
    beams->y = cy;
    beams->alpha = 0.7;
    beams->setScale(1.3);

    const auto& screen = eng::engine().screen();
    auto red = eng::newRect(q->g(), cx, cy, screen.visibleW(), screen.visibleH());
    red->setFill({0.8f, 0, 0, 1});
    red->alpha = 0.5;
    // The words, glow, beams and red wash have no handler: touches pass through them to the siren
    // base or the background.

    // The siren comes alive: the glow blinks, the beams and the base turn together, the red wash pulses
    // and the words cycle, each round starting when the one before ends. The frame stops them, and the
    // siren sound, on the right touch, before the last life is lost and when the scene goes.
    q->playAlarm();
    q->chain(glow, [glow] { return eng::Tween{.alpha = glow->alpha >= 1 ? 0.0 : 1.0, .time = 150}; });
    q->chain(beams, [q, beams, base] {
        beams->rotation = 0;
        base->rotation = 0;
        q->tween(base, {.rotation = 360.0, .time = 800});
        return eng::Tween{.rotation = 360.0, .time = 800};
    });
    q->chain(red, [red] { return eng::Tween{.alpha = red->alpha >= 0.4 ? 0.2 : 0.5, .time = 300}; });
    q->timer(800, 0, [word, shown = size_t{0}]() mutable {
        shown = (shown + 1) % links::sirenWords.size();
        word->setText(links::sirenWords[shown]);
    });

    // Anywhere over the base, through everything above it.
    q->onTap(base, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(12, question12);

}  // namespace
}  // namespace bw
