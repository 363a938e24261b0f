#include "services/MoreGames.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/TextFit.h"
#include "services/Editions.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"

namespace bw {

MoreGames moregames;

bool MoreGames::isOpen() const {
    // On the stage of the running engine: an overlay of an earlier engine does not count.
    return group_ && !group_->removed() && group_->parent() == eng::stageGroup();
}

void MoreGames::removeOverlay() {
    if (view_) {
        view_->onUrlRequest = nullptr;
        view_->removeSelf();
    }
    if (group_) group_->removeSelf();
    view_.reset();
    group_.reset();
}

void MoreGames::close() {
    if (!isOpen()) return;
    removeOverlay();
    soundmanager.playSound();
}

void MoreGames::showDesktopPage(eng::Group& g, const std::string& page) {
    // A desktop has no web view inside the game: the page opens in the player's browser (if the
    // opener lets its address through), the overlay says so and shows our own editions meanwhile.
    bool opened = eng::engine().opener.open(page);
    const auto& s = eng::engine().screen();
    auto paper = eng::newImage(&g, layout().backgroundName, std::max<double>(layout().backgroundWidth, s.visibleW()), std::max<double>(layout().backgroundHeight, s.visibleH()),
                               WIDTH / 2, HEIGHT / 2);
    paper->onTouch([](const eng::TouchEvent&) { return true; });  // nothing below takes a touch
    g.insert(0, paper);
    auto card = eng::newImage(&g, "ReportCard.png", 436, 237, WIDTH / 2, HEIGHT / 2 + 25);
    std::string said = opened ? "The Norvane Games page is open in your browser." : "This page cannot be opened here:";
    auto line = eng::newText(&g, said, layout().font, 18, WIDTH / 2, layout().minVisibleY + 50, 440);
    line->color = questionColour();
    eng::fitText(*line, {440, 24}, 18, 10);
    if (!opened) {
        auto address = eng::newText(&g, page, layout().font, 12, WIDTH / 2, layout().minVisibleY + 70, 440);
        address->color = eng::Color::grey(0.3f);
        eng::fitText(*address, {440, 16}, 12, 6);
    }
    const auto& list = editions();
    double top = card->y - card->height() / 2;
    for (size_t i = 0; i < list.size(); ++i) {
        double col = static_cast<double>(i % 4);
        auto tile = makeEditionTile(list[i], 56, true, "MoreGames_Tap");
        tile->x = WIDTH / 2 + (col - 1.5) * 100;
        tile->y = top + (i < 4 ? 72 : 160);
        g.insert(tile);
    }
}

eng::GroupPtr MoreGames::create() {
    removeOverlay();
    const auto& s = eng::engine().screen();
    double visW = s.visibleW(), visH = s.visibleH();
    auto g = eng::newGroup(eng::stageGroup());
    g->name = "moregames";
    group_ = g;

    auto bar = eng::newRect(g.get(), WIDTH / 2, layout().minVisibleY + 15, visW, 30);
    bar->setFill(eng::Color::grey(0.3f));
    bar->onTouch([](const eng::TouchEvent&) { return true; });  // the bar is not part of the screen below
    eng::newText(g.get(), "Norvane Games", layout().font, 18, WIDTH / 2, layout().minVisibleY + 15)->color = {1, 1, 1, 1};
    auto closeBtn = eng::newImage(g.get(), "CloseButtonMoreGames.png", 30, 30, layout().maxSafeX - 14, layout().minSafeY + 15);
    closeBtn->onTouch([](const eng::TouchEvent& e) {
        if (e.began()) moregames.close();
        return true;
    });

    const std::string page = build::moreGamesPage();
    if (layout().platform == "desktop") {
        showDesktopPage(*g, page);
        return g;
    }
    view_ = eng::WebView::create(g.get(), visW, visH - 30, WIDTH / 2, HEIGHT / 2 + 15, layout().font);
    view_->onUrlRequest = [page](eng::WebView& view, const std::string& url) {
        if (url == page) return;
        // A link inside the page: it opens outside the game and the page stays.
        eng::engine().opener.open(url);
        view.stop();
    };
    view_->request(page);
    return g;
}

}  // namespace bw
