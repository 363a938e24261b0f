/*
 * Shows a modal with three buttons whose handlers share one closure, which closes the overlay and
 * then passes "yes" or "no" to the caller. Both "yes" paths call useRevive() first, so the tracker
 * is already updated when the callback runs. The group is kept between create() and close(), so
 * building a new overlay removes the previous one without reporting an answer for it.
 */
#include "scenes/ContinueScreen.h"

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "services/AdManager.h"
#include "shell/Layout.h"
#include "toolkit/ModalPanel.h"

namespace bw {

ContinueScreen continuescreen;

// Does nothing when no overlay is held, so create() and the answer path can both call it freely.
void ContinueScreen::close() {
    if (group_) group_->removeSelf();
    group_.reset();
}

eng::GroupPtr ContinueScreen::create(std::function<void(const std::string&)> callback) {
    close();
    auto g = modalPanel("continue", {"Keep playing?", 32, -100});
    group_ = g;
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(g.get(), "ContinueLargeInfinite.png", 233, 103, cx, cy - 25);
    eng::newText(g.get(), "You have Infinite continues", layout().font, 24, cx, cy + 45)->color = questionColour();

    // The callback runs once: the first answer wins.
    auto answered = std::make_shared<bool>(false);
    // Captured by value because the handlers outlive create(); the shared flag is common to every
    // copy of this closure.
    auto finish = [this, callback, answered](const std::string& answer) {
        if (*answered) return;
        *answered = true;
        // Closing comes before the callback, so an overlay the callback opens is not removed here.
        close();
        if (callback) callback(answer);
    };
    double bw = layout().singleButtonW * 0.75, bh = layout().singleButtonH * 0.75, by = cy + 110;
    auto button = [&](double x, const std::string& label, double labelDy) {
        eng::ButtonSpec props{"SingleButtonNormal.png", "SingleButtonNormalDown.png", bw, bh, label, layout().font, 24,
                             {1, 1, 1, 1}, layout().menuButtonXOffset, labelDy};
        return eng::ImageButton::create(g.get(), props, x, by);
    };
    auto no = button(cx - 140, "No", layout().menuButtonYOffset);
    no->onRelease = [finish](eng::ImageButton&) {
        soundmanager.playSound();
        finish("no");
    };
    // The label is raised by 8 to leave room for the caption 10 below the button's centre.
    auto video = button(cx, "Yes", -8);
    auto videoCaption = eng::newText(g.get(), "(watch video)", layout().font, 15, cx, by + 10);
    auto use = button(cx + 140, "Yes", -8);
    eng::newText(g.get(), "(use continue)", layout().font, 15, cx + 140, by + 10);

    bool available = admanager.isVideoAvailable();  // asked once, while the overlay is built
    if (!available) {
        // Dimming is only visual: the button still responds, and its handler explains why with an
        // alert.
        video->alpha = 0.5;
        videoCaption->alpha = 0.5;
    }
    use->onRelease = [finish](eng::ImageButton&) {
        soundmanager.playSound();
        gametracker.useRevive();
        finish("yes");
    };
    video->onRelease = [finish, available](eng::ImageButton&) {
        soundmanager.playSound();
        if (!available) {
            eng::engine().alerts.show("No Videos", "Check back later for more videos!", {"Dismiss"});
            return;
        }
        admanager.showVideoAd([finish](const eng::VideoEvent& e) {
            // Other events leave the overlay open with no answer given.
            if (e.type != "adEnd") return;
            gametracker.useRevive();
            finish("yes");
        });
    };
    return g;
}

}  // namespace bw
