#pragma once
// The more-games overlay: a title bar, a close picture and a web view of the maker's games page, laid
// directly on the stage over whatever screen shows. Any other address the page asks for opens
// outside the game and the page stays. On the desktop, which has no web view inside the game, the
// page opens in the player's browser and the overlay says so over a page of our own editions.
#include <string>

#include "engine/display/Group.h"
#include "engine/widgets/WebView.h"

namespace bw {

class MoreGames {
public:
    // Builds the overlay on the stage (replacing one already open) and returns its group.
    eng::GroupPtr create();
    // Removes the web view and the overlay, with the default click.
    void close();
    bool isOpen() const;
    eng::WebView* webView() const { return isOpen() ? view_.get() : nullptr; }

private:
    void removeOverlay();
    void showDesktopPage(eng::Group& g, const std::string& page);
    eng::GroupPtr group_;
    eng::WebViewPtr view_;
};

extern MoreGames moregames;

}  // namespace bw
