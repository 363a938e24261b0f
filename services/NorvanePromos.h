#pragma once
// The maker's promotion pop-up. At start-up three small files are fetched from the promotion server
// (a picture, the link it opens and a value naming the promotion's version); when all three arrived
// and they describe a promotion the player has not seen, the picture slides in over whatever screen
// shows, from the second launch on, at most once per launch. A failed or oversized answer quietly
// cancels it for this launch; the next launch tries again.
#include <memory>
#include <string>

#include "engine/platform/Http.h"

namespace bw {

struct PromoOptions {
    std::string gameName;
};

class NorvanePromos {
public:
    // Builds the three addresses for this launch. Without an HTTP service of the caller's, a window
    // uses the network and a headless run a local fake with nothing on it.
    void create(const PromoOptions& options, std::unique_ptr<eng::Http> http = nullptr);
    // Starts the three fetches (once).
    void show();
    // Lets go of the fetcher: requests still running never complete; a pop-up on screen is removed.
    void destroy();

    const std::string& imageAddress() const;
    const std::string& linkAddress() const;
    const std::string& valueAddress() const;
    // The local fake when one is in use (headless runs and tests configure it), otherwise null.
    eng::FakeHttp* fakeHttp() const;
    bool failed() const;
    bool popupOpen() const;

    static constexpr const char* kImageFile = "NorvanePromoImage.png";
    static constexpr std::size_t kMaxTextLength = 200;  // characters of the link and the value

    struct State;  // what one launch has fetched; opaque outside the service

private:
    std::shared_ptr<State> s_;
};

// "Android" on Android, "iOS" everywhere else.
std::string promoPlatformSegment(bool android);
// Characters of a UTF-8 text (not bytes).
std::size_t utf8Length(const std::string& text);

extern NorvanePromos norvanepromos;

}  // namespace bw
