/*
 * Plays a pretend video as a card on the stage and reports its course to the listener given to
 * init. show either answers "failed" or builds the card and starts a timer; the last tick or the
 * close button leads to finish, which takes the card down and sends the closing event. card_
 * doubles as the sign that a video is playing.
 */
#include "engine/platform/RewardedVideo.h"

#include <cmath>

#include "engine/Api.h"
#include "engine/platform/Errors.h"

namespace eng {

void LocalVideoNetwork::init(const std::string&, const std::string&, VideoListener listener) {
    listener_ = std::move(listener);
    initialised_ = true;
}

void LocalVideoNetwork::emit(const std::string& type) {
    if (!listener_) return;
    auto listener = listener_;  // the listener may replace or clear itself
    guarded("ad network", [&] { listener(VideoEvent{type}); });
}

void LocalVideoNetwork::show(bool hideCloseButton) {
    ++shows_;
    // A show during a running video also answers "failed"; that video's card and timer stay as
    // they are.
    if (!initialised_ || !available_ || failOnShow_ || card_) {
        emit("failed");
        return;
    }
    auto* stage = engine().stage.get();
    const auto& s = engine().screen();
    double cw = 480, ch = 320;
    card_ = newGroup(stage);
    card_->name = "videoCard";
    // The card is the system's, not the game's: it never appears mirrored.
    if (stage && stage->xScale < 0) {
        // With scale -1 and x 480, a child at 100 lands at 380 on the stage, and the stage's own
        // flip undoes the mirroring.
        card_->xScale = -1;
        card_->x = cw;
    }
    auto back = newRect(card_.get(), cw / 2, ch / 2, s.visibleW() + 20, s.visibleH() + 20);
    back->gradient = Gradient{Color::rgb255(40, 30, 70), Color::rgb255(10, 8, 25)};
    back->onTouch([](const TouchEvent&) { return true; });
    newText(card_.get(), title_, font, 22, cw / 2, ch / 2 - 60)->color = Color::rgb255(255, 220, 120);
    newText(card_.get(), "A short video from our sponsor", font, 16, cw / 2, ch / 2 - 25);
    auto count = newText(card_.get(), "", font, 48, cw / 2, ch / 2 + 30);
    if (!hideCloseButton) {
        auto close = newCircle(card_.get(), s.maxSafeX() - 24, s.minSafeY() + 24, 16);
        close->fill = Color::grey(0.85f);
        close->name = "videoClose";
        auto x = newText(card_.get(), "X", font, 18, close->x, close->y);
        x->color = Color::grey(0.1f);
        close->onTouch([this](const TouchEvent& e) {
            // Deferred, because closing removes the card that holds the very button whose handler
            // is running.
            if (e.began()) after(0, [this] { closeEarly(); });
            return true;
        });
    }
    started_ = engine().now();
    std::weak_ptr<Text> weakCount = count;
    tick_ = timer(100, 0, [this, weakCount] {
        double left = lengthMs - (engine().now() - started_);
        // Rounded up: 4900 ms left still shows 5, 100 ms shows 1, and a late tick shows 0, not a
        // negative number.
        if (auto c = weakCount.lock()) c->setText(std::to_string(static_cast<int>(std::ceil(std::max(0.0, left) / 1000))));
        if (left <= 0) finish(true);
    });
    count->setText(std::to_string(static_cast<int>(std::ceil(lengthMs / 1000))));
    emit(role_ == Role::Primary ? "displayed" : "adStart");
}

void LocalVideoNetwork::finish(bool rewarded) {
    // Timer and card go before the event, so a listener that calls show again at once finds no
    // card in the way.
    tick_.cancel();
    if (card_) card_->removeSelf();
    card_.reset();
    if (rewarded)
        emit(role_ == Role::Primary ? "rewarded" : "adEnd");
    else
        emit("closed");
}

void LocalVideoNetwork::closeEarly() {
    if (card_) finish(false);
}

}  // namespace eng
