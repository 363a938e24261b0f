/*
 * Puts a watch button and a share button beside a mode's best run, working through the callables
 * that setReplayWatcher stores in g_watcher. Until both are set, bestRunKept answers false and no
 * controls are added. The replay's path is read once, when the controls are built, and both
 * buttons capture it. A share's result comes back through a callback that fills a hidden plate,
 * shows it and starts the timer that hides it again.
 */
#include "scenes/Watch.h"

#include <filesystem>
#include <memory>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "services/ReplaySharing.h"
#include "shell/Layout.h"

namespace bw {

namespace {
ReplayWatcher g_watcher;
constexpr double kShareShownMs = 4000;

// A small wide push button, `w` x `h`, whose label keeps the smallest text size of the screens (14).
std::shared_ptr<eng::ImageButton> smallButton(eng::Group* parent, const std::string& word, double x, double y, double w,
                                              double h) {
    return eng::ImageButton::create(parent,
                                    {"SingleButtonNormal.png", "SingleButtonNormalDown.png", w, h, word, layout().font,
                                     14, {1, 1, 1, 1}, 0, -1},
                                    x, y);
}
}  // namespace

void setReplayWatcher(ReplayWatcher watcher) { g_watcher = std::move(watcher); }

bool bestRunKept(bool mirror) {
    // Calling an empty std::function throws, so both are tested before bestReplay is used below.
    if (!g_watcher.bestReplay || !g_watcher.watch) return false;
    // With an error code, a path that is missing or can't be read gives false instead of an
    // exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(g_watcher.bestReplay(mirror), ec);
}

bool addBestRunControls(eng::Group* parent, bool mirror, const BestRunPlaces& at, WatchFrom from) {
    if (!bestRunKept(mirror)) return false;
    const std::string path = g_watcher.bestReplay(mirror);
    auto watch = smallButton(parent, "Watch", at.watchX, at.watchY, at.watchW, at.h);
    watch->name = "watchBest";
    watch->onRelease = [path, from](eng::ImageButton&) {
        soundmanager.playSound();
        if (g_watcher.watch) g_watcher.watch(path, from);
    };
    auto share = smallButton(parent, "Share replay", at.shareX, at.shareY, at.shareW, at.h);
    share->name = "shareBest";
    // The message on a light plate of its own, over whatever is below it, until it goes.
    auto plate = eng::newGroup(parent);
    plate->name = "shareMessage";
    plate->isVisible = false;
    auto back = eng::newRect(plate.get(), at.messageX, at.messageY, at.messageW + 16, 40);
    back->setFill(eng::Color::grey(0.97f));
    back->alpha = 0.95;
    auto message = eng::newText(plate.get(), "", layout().font, 14, at.messageX, at.messageY, at.messageW, eng::Align::Center);
    message->color = eng::Color::grey(0.25f);
    // The share may answer after the screen has gone, so its callback holds the widgets weakly and
    // gives up when one is missing.
    std::weak_ptr<eng::Group> weakPlate = plate;
    std::weak_ptr<eng::Rect> weakBack = back;
    std::weak_ptr<eng::Text> weakMessage = message;
    // One handle serves every share of these buttons, so a new message cancels the old countdown.
    // With answers at 0 and 3000 ms, the second message stays until 7000, not 4000.
    auto hide = std::make_shared<eng::TimerHandle>();
    parent->onRemove([hide] { hide->cancel(); });
    share->onRelease = [path, weakMessage, weakPlate, weakBack, hide](eng::ImageButton&) {
        soundmanager.playSound();
        shareReplay(path, [weakMessage, weakPlate, weakBack, hide](const ShareResult& r) {
            auto m = weakMessage.lock();
            auto p = weakPlate.lock();
            auto b = weakBack.lock();
            if (!m || !p || !b || p->removed()) return;
            m->setText(r.message);
            // The text has to be set first, as its wrapped height decides the plate's: a text 34
            // high gets a plate of 48.
            b->setSize(b->width(), m->height() + 14);
            p->isVisible = true;
            if (auto* above = p->parent()) above->toFront(p.get());  // over what was drawn since
            hide->cancel();
            *hide = eng::after(kShareShownMs, [weakPlate] {
                if (auto t = weakPlate.lock()) t->isVisible = false;
            });
        });
    };
    return true;
}

}  // namespace bw
