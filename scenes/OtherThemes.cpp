// The other editions of the series as tiles that open their store pages; "Back" returns to the screen
// that opened it.
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "scenes/Screen.h"
#include "services/Editions.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Buttons.h"
#include "toolkit/CardTitle.h"

namespace bw {
namespace {

// Lays the editions out in rows of four over the card. The tiles bring their own touch handling
// from makeEditionTile.
eng::GroupPtr otherthemes() {
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;
    auto card = eng::newImage(g, "ReportCard.png", 436, 237, cx, cy - 10);

    const auto& list = editions();
    const double spacing = 100;
    for (size_t i = 0; i < list.size(); ++i) {
        // The first four go in the top row and the rest in the lower one, shifted 10 to the right.
        // For i = 5, col is 1, so x is cx + 10 - 50 and y is 195. There are two rows only: a ninth
        // tile would land on the fifth.
        bool top = i < 4;
        double rowX = top ? cx : cx + 10, rowY = top ? 103 : 195;
        double col = static_cast<double>(i % 4);
        auto tile = makeEditionTile(list[i], 60, true, "Themes_Screen_Tap");
        tile->x = rowX + (col - 1.5) * spacing;
        tile->y = rowY;
        g->insert(tile);
    }
    auto title = eng::newText(g, " Tap a game to get it!", layout().font, 26, cx - 3, 25);
    title->color = questionColour();
    fitTitleOverCard(*title, card->y - card->height() / 2, 26);

    auto back = singleButton(g, "Back", 0.8, 26, cx, insideSafeY(cy + 124, singleButtonDrawnHalfH(0.8)));
    // Goes to whichever screen was last registered with setBackTo for "otherthemes", as pregame
    // does.
    back->onRelease = goesBackTo("otherthemes", Effect::FromLeft);
    return screen.done();
}

BW_SCENE("otherthemes", otherthemes);

}  // namespace
}  // namespace bw
