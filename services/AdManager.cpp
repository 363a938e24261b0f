/*
 * Lets the rest of the game play a rewarded video through one object, whichever of two networks
 * ends up showing it. create() must come first, since it takes ownership of the networks; init()
 * then hooks their events to onPrimary() and onFallback(). A request goes to the primary network,
 * and a "failed" event from it hands the request to the fallback. Both handlers share the stored
 * callback and the playing flag.
 */
#include "services/AdManager.h"

#include "engine/Engine.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"

namespace bw {

AdManager admanager;

void AdManager::create(std::unique_ptr<eng::VideoNetwork> primary, std::unique_ptr<eng::VideoNetwork> fallback) {
    primary_ = primary ? std::move(primary)
                       : std::make_unique<eng::LocalVideoNetwork>(eng::LocalVideoNetwork::Role::Primary, "Sponsored video");
    fallback_ = fallback ? std::move(fallback)
                         : std::make_unique<eng::LocalVideoNetwork>(eng::LocalVideoNetwork::Role::Fallback,
                                                                    "Sponsored video (partner)");
    if (auto* p = localPrimary()) p->font = layout().font;
    if (auto* f = localFallback()) f->font = layout().font;
    videoAdCallback_ = nullptr;
    playing_ = false;
    // Sessions are started again on each Resume only; other events return false here.
    eng::engine().system.listen([this](eng::SystemEvent e) {
        if (e != eng::SystemEvent::Resume) return false;
        if (primary_) primary_->startSession(build::primaryVideoAppId(layout().android()), build::primaryVideoAppSignature(layout().android()));
        return true;
    });
}

void AdManager::destroy() {
    primary_.reset();
    fallback_.reset();
    videoAdCallback_ = nullptr;
    playing_ = false;
}

eng::LocalVideoNetwork* AdManager::localPrimary() const { return dynamic_cast<eng::LocalVideoNetwork*>(primary_.get()); }
eng::LocalVideoNetwork* AdManager::localFallback() const {
    return dynamic_cast<eng::LocalVideoNetwork*>(fallback_.get());
}

void AdManager::init() {
    if (fallback_) fallback_->init(build::fallbackVideoAppId(layout().android()), "", [this](const eng::VideoEvent& e) { onFallback(e); });
    if (primary_)
        primary_->init(build::primaryVideoAppId(layout().android()), build::primaryVideoAppSignature(layout().android()),
                       [this](const eng::VideoEvent& e) { onPrimary(e); });
}

// One ready network is enough, yet showVideoAd() still begins with the primary: the fallback's
// video is reached through the primary's "failed" event.
bool AdManager::isVideoAvailable() const {
    bool p = primary_ && primary_->available();
    bool f = fallback_ && fallback_->available();
    return p || f;
}

void AdManager::showVideoAd(eng::VideoListener listener) {
    videoAdCallback_ = std::move(listener);
    if (primary_) primary_->show(false);
}

void AdManager::onPrimary(const eng::VideoEvent& e) {
    if (e.type == "rewarded") {
        // The primary's "rewarded" is translated to "adEnd", the name the fallback already uses,
        // so callers test for one event.
        if (videoAdCallback_) videoAdCallback_(eng::VideoEvent{"adEnd"});
        playing_ = false;
    } else if (e.type == "failed") {
        // A failure reported while a video is playing must not start a second one over it.
        if (!playing_ && fallback_) fallback_->show(true);
    } else if (e.type == "displayed") {
        playing_ = true;
    } else if (e.type == "closed") {
        playing_ = false;  // closed before its end: no reward
    }
}

void AdManager::onFallback(const eng::VideoEvent& e) {
    if (e.type == "adEnd") playing_ = false;
    if (e.type == "adStart") playing_ = true;
    // Fallback events pass through unchanged, "adStart" included, after the flag is updated, so a
    // callback that asks videoPlaying() gets the new state.
    if (videoAdCallback_) videoAdCallback_(e);
}

}  // namespace bw
