#pragma once
// The editions of the series that the game points to, shared by the other-editions screen and the
// banner, and the tile that shows one of them.
#include <string>
#include <vector>

#include "engine/display/Group.h"
#include "shell/Layout.h"

namespace bw {

struct Edition {
    std::string icon;     // picture file
    std::string caption;  // also the analytics name and the alert's wording
    std::string storeAndroid, storeOther;
    bool comingSoon = false;
};

// The eight editions in their fixed order.
const std::vector<Edition>& editions();
// The store page for the platform the game runs on.
const std::string& storeAddress(const Edition& e);

// A tile: the icon (iconSize square) and its caption (font layout().font size 16, question colour) centred 12
// below the icon's bottom edge, hidden when `showCaption` is false; the group is anchored on its
// contents' centre. A touch that begins on it logs `analyticsEvent` with the caption, clicks, and
// opens the store page, or tells that the edition is coming soon.
eng::GroupPtr makeEditionTile(const Edition& e, double iconSize, bool showCaption, const std::string& analyticsEvent);

}  // namespace bw
