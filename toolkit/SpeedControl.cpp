/*
 * Builds a button whose label shows the current speed and whose touch handler steps through the
 * given list, reporting each choice to the owner's callback. The list and the current position
 * live in a shared state held by the handler, so they last as long as it does.
 */
#include "toolkit/SpeedControl.h"

#include <cstdio>
#include <memory>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "shell/Layout.h"

namespace bw {

std::string speedLabel(double speed) {
    char b[16];
    std::snprintf(b, sizeof b, "%gx", speed);
    return b;
}

eng::GroupPtr speedControl(eng::Group* parent, SpeedChoices choices, double x, double y) {
    auto group = eng::newGroup(parent);
    group->name = "speedControl";
    group->setPosition(x, y);
    auto face = eng::newImage(group.get(), "SquareButton.png", 54, 49, 0, 0);
    auto label = eng::newText(group.get(), choices.speeds.empty() ? "" : speedLabel(choices.speeds.front()), layout().font, 16, -2, -3);
    label->color = {1, 1, 1, 1};
    label->name = "speedLabel";
    struct State {
        SpeedChoices choices;
        size_t at = 0;
    };
    auto state = std::make_shared<State>(State{std::move(choices), 0});
    // The handler is kept by the face itself, so a strong pointer to the face in it would form a
    // cycle and never be freed.
    std::weak_ptr<eng::Image> weakFace = face;
    std::weak_ptr<eng::Text> weakLabel = label;
    face->onTouch([state, weakFace, weakLabel](const eng::TouchEvent& e) {
        if (state->choices.passes && state->choices.passes(e)) return false;
        auto f = weakFace.lock();
        if (e.began() && f) f->setScale(0.92);
        if (e.ended()) {
            if (f) f->setScale(1);
            if (e.phase == eng::TouchEvent::Ended && !state->choices.speeds.empty()) {
                soundmanager.playSound();
                // With three speeds, position 2 goes to (2 + 1) % 3 = 0, the first again.
                state->at = (state->at + 1) % state->choices.speeds.size();
                const double speed = state->choices.speeds[state->at];
                if (auto l = weakLabel.lock()) l->setText(speedLabel(speed));
                if (state->choices.chosen) state->choices.chosen(speed);
            }
        }
        return true;
    });
    return group;
}

}  // namespace bw
