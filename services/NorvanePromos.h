#pragma once
// The maker's promotion pop-up. From the second launch on, once the first frame has run, three small
// files are fetched from the promotion server one after the other: a value naming the promotion's
// version, the link it opens, and (only for a promotion the player has not seen and whose picture was
// not refused before) its picture. The picture is checked and decoded off the game thread, with a time
// bound; then it slides in over whatever screen shows, at most once per launch. A failed or oversized
// answer quietly cancels it for this launch and the next launch tries again; a server that cannot be
// reached costs one request and one line on standard output. A picture that fails its check, does not
// decode or takes too long cancels it too, and that promotion (its link and value) is remembered as
// refused, so its picture is not fetched again at every launch; a new value brings a new try.
// The link and the value are taken without the spaces and line ends around them, and a link the
// system's opener would refuse cancels the promotion as well, so no pop-up shows that cannot open. The
// picture is read from exactly the path it was downloaded to, refused past the image cache's pixel
// bound, and drawn smaller when it would not fit on the screen with its badges.
#include <memory>
#include <string>

#include "engine/display/PictureDecoder.h"
#include "engine/platform/FakeHttp.h"

namespace bw {

struct PromoOptions {
    std::string gameName;
};

class NorvanePromos {
public:
    // Builds the three addresses for this launch. Without an HTTP service of the caller's, a window
    // uses the network and a headless run a local fake with nothing on it; without a decoder of the
    // caller's, the engine's with its usual time bound.
    void create(const PromoOptions& options, std::unique_ptr<eng::Http> http = nullptr,
                std::unique_ptr<eng::PictureDecoder> decoder = nullptr);
    // Starts the fetches (once), at the next frame, when the launch has been counted: the very first
    // launch asks for nothing.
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
    // This launch's promotion has come to its end: shown, cancelled, already seen, or never asked for.
    bool settled() const;

    static constexpr const char* kImageFile = "NorvanePromoImage.png";
    static constexpr std::size_t kMaxTextLength = 200;  // characters of the link and the value
    // Settings: the link and value of the last promotion shown, and of the last one whose picture was
    // refused.
    static constexpr const char* kSeenKey = "SavedNorvanePromo";
    static constexpr const char* kRefusedKey = "RefusedNorvanePromo";

    struct State;  // what one launch has fetched; opaque outside the service

private:
    std::shared_ptr<State> s_;
};

// Where the pop-up puts the picture (its centre and size, in content units) and its two badges.
struct PromoLayout {
    double cx = 0, cy = 0, w = 0, h = 0;
    double noX = 0, yesX = 0, badgeY = 0;
};
constexpr double kPromoMargin = 10;  // between the picture and the screen's edges
// The layout for a picture of pixelW x pixelH on the screen whose visible edges are given.
PromoLayout promoLayout(int pixelW, int pixelH, double minX, double minY, double maxX, double maxY);
// The text of a promotion file without the spaces and line ends around it.
std::string trimPromoText(const std::string& text);
// An address the system's opener takes (web or store) with no space or control character in it.
bool promoLinkOpens(const std::string& link);

// The server's folder of the platform: "Web" in a page, else "Android" on Android and "iOS" elsewhere.
std::string promoPlatformSegment(bool android, bool inPage);
// Characters of a UTF-8 text (not bytes).
std::size_t utf8Length(const std::string& text);

extern NorvanePromos norvanepromos;

}  // namespace bw
