#include "services/MoreGames.h"

#include "app/BuildSettings.h"
#include "app/Globals.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"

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

eng::GroupPtr MoreGames::create() {
    removeOverlay();
    const auto& s = eng::engine().screen();
    double visW = s.visibleW(), visH = s.visibleH();
    auto g = eng::newGroup(eng::stageGroup());
    g->name = "moregames";
    group_ = g;

    auto bar = eng::newRect(g.get(), WIDTH / 2, minVisibleY + 15, visW, 30);
    bar->setFill(eng::Color::grey(0.3f));
    bar->onTouch([](const eng::TouchEvent&) { return true; });  // the bar is not part of the screen below
    eng::newText(g.get(), "Norvane Games", TEXT, 18, WIDTH / 2, minVisibleY + 15)->color = {1, 1, 1, 1};
    auto closeBtn = eng::newImage(g.get(), "CloseButtonMoreGames.png", 30, 30, maxVisibleX - 14, minVisibleY + 15);
    closeBtn->onTouch([](const eng::TouchEvent& e) {
        if (e.began()) moregames.close();
        return true;
    });

    const std::string page = build::moreGamesPage();
    view_ = eng::WebView::create(g.get(), visW, visH - 30, WIDTH / 2, HEIGHT / 2 + 15, TEXT);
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
