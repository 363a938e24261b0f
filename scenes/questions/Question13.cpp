// Take the speaker's card: tap the business card. The office number printed on it is the one that
// question 50 asks the player to dial (links::officeNumber). Touches elsewhere do nothing.
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

eng::GroupPtr question13() {
    auto q = Question::create(13, {"Take the speaker's card.", 390, 8}, Stray::Ignored);
    auto card = eng::newImage(q->g(), "BusinessCardGreen.png", 146, 206, WIDTH / 2, HEIGHT / 2);
    q->onTap(card, [q] { q->right(); });
    return q->finish();
}

BW_QUESTION(13, question13);

}  // namespace
}  // namespace bw
