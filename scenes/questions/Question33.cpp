// The months: which month has twenty-eight days? Every one of them, so all twelve calendar tiles must
// be touched before the five-second bomb goes off.
#include <algorithm>
#include <array>

#include "audio/SoundManager.h"
#include "engine/display/TextFit.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"

namespace bw {
namespace {

struct Month {
    const char* name;
    int days;  // in a common year
};
const std::array<Month, 12> kMonths = {{{"January", 31},
                                        {"February", 28},
                                        {"March", 31},
                                        {"April", 30},
                                        {"May", 31},
                                        {"June", 30},
                                        {"July", 31},
                                        {"August", 31},
                                        {"September", 30},
                                        {"October", 31},
                                        {"November", 30},
                                        {"December", 31}}};

// The width of the calendar page's white header, where the month's name is written.
constexpr double kNameRoom = 52;

eng::GroupPtr question33() {
    auto q = Question::create(33, {"Which month has 28 days?", 390, 7}, Stray::Ignored);
    auto touched = std::make_shared<int>(0);

    // Every month's name at one size, the largest at which the longest fits the calendar page.
    double nameSize = 12;
    for (const Month& m : kMonths) nameSize = std::min(nameSize, eng::fittedSize(m.name, layout().font, 12, 6, 0, {kNameRoom, 0}));

    for (int i = 1; i <= 12; ++i) {
        const Month& m = kMonths[i - 1];
        auto tile = eng::newGroup(q->g());
        tile->name = m.name;
        tile->anchorChildren = true;
        auto page = eng::newImage(tile.get(), "Calendar.png", 68, 68);
        eng::newText(tile.get(), m.name, layout().font, nameSize, 0, -page->height() / 2 + 15);
        eng::newText(tile.get(), std::to_string(m.days), layout().font, 34, 0, 6);
        tile->x = 47 + 76 * ((i - 1) % 6);
        tile->y = i <= 6 ? 128 : 204;
        q->onTap(tile, [q, touched, tile] {
            soundmanager.playSound();
            ++*touched;
            tile->clearTouch();  // a second touch on it counts for nothing
            eng::tweenTo(tile, {.xScale = 0.2, .yScale = 0.2, .alpha = 0.0, .time = 200, .ease = eng::ease::inBack});
            if (*touched == 12) q->right("-");  // stops the bomb; the tile's click was the sound
        });
    }

    q->bomb(5, [q] { q->loseAll(); }, true, WIDTH / 2, HEIGHT / 2 - 100);
    q->g()->insert(q->prompt());  // the prompt lies above the tiles and the bomb
    return q->finish();
}

BW_QUESTION(33, question33);

}  // namespace
}  // namespace bw
