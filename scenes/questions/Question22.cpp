// No question at all: the prompt just laughs, and keeps laughing. The siren of question 12 warned
// against fighting trolls, so the answer is to touch nothing. Once the laugh has filled the screen the
// prompt congratulates the player and only then does a touch on the troll move on. The bomb is a
// bluff: at zero it only explodes.
#include <memory>
#include <string>

#include "scenes/questions/Links.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "toolkit/Shake.h"

namespace bw {
namespace {

constexpr size_t kLaughLength = 224;  // the laugh stops growing at this many letters

std::string sirenWarning() {
    std::string s;
    for (const auto& w : links::sirenWords) s += (s.empty() ? "" : " ") + w;
    return s;
}

eng::GroupPtr question22() {
    auto q = Question::create(22, {"TROLOLOL", 365, 8}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto troll = eng::newImage(q->g(), "TrollFace.png", 208, 184, cx, cy);
    auto bomb = q->bomb(12, [] {});  // harmless: the explosion and nothing else

    // The troll trembles until the question is solved or takes its last life.
    struct State {
        eng::TimerHandle laugh;
        bool trembling = false;
    };
    auto st = std::make_shared<State>();
    screenShake.start({.duration = 999999000, .amount = 1, .group = troll});
    st->trembling = true;
    auto stopTrembling = [st] {
        if (st->trembling) screenShake.cancel();
        st->trembling = false;
    };
    q->onStop(stopTrembling);

    q->prompt()->reserve(kLaughLength + 1);  // the laugh grows in its own room
    // Until the message, the troll has no handler: a touch on it reaches the background and costs a life.
    st->laugh = q->timer(35, 0, [q, st, bomb, troll, stopTrembling] {
        const auto& text = q->prompt()->text();
        q->prompt()->append((text.empty() || text.back() != 'O') ? "O" : "L");
        if (text.size() < kLaughLength) return;
        st->laugh.cancel();
        bomb->stopBomb();
        q->onTap(troll, [q] { q->right(); });
        q->prompt()->setTextSize(layout().questionTextSize + 2);
        // The siren's warning, heeded; short enough to stay clear of the troll's crown.
        q->prompt()->setText(sirenWarning() + " Well done! Tap him.");
        stopTrembling();
    });
    return q->finish();
}

BW_QUESTION(22, question22);

}  // namespace
}  // namespace bw
