// Look inside: the first touch opens the book, the second, on the open book, is the answer. Touches
// beside the book cost a life, also where the wider open book will be before it is shown.
#include "audio/SoundManager.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question30() {
    auto q = Question::create(30, {"Take a look inside.", 390, 10}, Stray::Background);
    auto closed = eng::newImage(q->g(), "SecretsBook.png", 163, 195, WIDTH / 2 + 5, HEIGHT / 2);
    auto open = eng::newImage(q->g(), "SecretsBookOpen.png", 281, 195, WIDTH / 2, HEIGHT / 2);
    open->isVisible = false;  // hidden, it takes no touches

    q->onTap(closed, [closed, open] {
        open->isVisible = true;
        closed->isVisible = false;
        toolkit.showPop(open, {}, 0.1);
        closed->clearTouch();
        soundmanager.playSound();
    });
    q->onTap(open, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(30, question30);

}  // namespace
}  // namespace bw
