// Tap anywhere when the cards read 3-4-3. The three cards keep turning over together, so the row
// alternates between four-three-four and three-four-three; a touch at the wrong moment costs a life.
#include <array>
#include <memory>

#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {
namespace {

struct Card {
    eng::GroupPtr group;
    std::shared_ptr<eng::Image> three, four;
    bool showsThree = false;
    void show(bool isThree) {
        showsThree = isThree;
        three->isVisible = isThree;
        four->isVisible = !isThree;
    }
};

eng::GroupPtr question23() {
    auto q = Question::create(23, {"Tap anywhere when the cards show 3 4 3", 350, 2}, Stray::Background);
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto cards = std::make_shared<std::array<Card, 3>>();
    const double xs[] = {cx - 130, cx, cx + 130};
    for (int i = 0; i < 3; ++i) {
        auto& c = (*cards)[i];
        c.group = eng::newGroup(q->g());
        c.group->x = xs[i];
        c.group->y = cy - 5;
        c.three = eng::newImage(c.group.get(), "Cards_three.png", 116, 168);
        c.four = eng::newImage(c.group.get(), "Cards_four.png", 116, 168);
        c.show(i == 1);  // four, three, four
    }

    // All three turn over together: first after 250 ms, then each time after 250 to 600 ms.
    q->repeat(250, [cards] {
        for (auto& c : *cards) c.show(!c.showsThree);
        return randomInt(250, 600);
    });

    // The cards have no handler, so a touch anywhere reaches the background. The frame's wrong()
    // stops the flips first when one life is left.
    q->onTap(q->background(), [q, cards] {
        const auto& c = *cards;
        if (c[0].showsThree && !c[1].showsThree && c[2].showsThree)
            q->right();
        else
            q->wrong();
    });
    return q->finish();
}

BW_QUESTION(23, question23);

}  // namespace
}  // namespace bw
