#pragma once
// The game's thin layer over two rewarded-video networks: the primary one is asked first, the fallback
// one when the primary fails; either way the caller hears one "adEnd" when the reward is earned.
#include <functional>
#include <memory>

#include "engine/platform/RewardedVideo.h"

namespace bw {

class AdManager {
public:
    // Creates the manager over two networks (the local stand-ins by default).
    void create(std::unique_ptr<eng::VideoNetwork> primary = nullptr,
                std::unique_ptr<eng::VideoNetwork> fallback = nullptr);
    void init();
    bool isVideoAvailable() const;
    void showVideoAd(eng::VideoListener listener);
    bool videoPlaying() const { return playing_; }
    void destroy();

    eng::VideoNetwork* primary() const { return primary_.get(); }
    eng::VideoNetwork* fallback() const { return fallback_.get(); }
    // The local stand-ins, for tests and scripts (null when other networks were given).
    eng::LocalVideoNetwork* localPrimary() const;
    eng::LocalVideoNetwork* localFallback() const;

private:
    void onPrimary(const eng::VideoEvent& e);
    void onFallback(const eng::VideoEvent& e);

    std::unique_ptr<eng::VideoNetwork> primary_, fallback_;
    eng::VideoListener videoAdCallback_;
    bool playing_ = false;
};

extern AdManager admanager;

}  // namespace bw
