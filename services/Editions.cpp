/*
 * Holds the fixed table of editions and builds the touchable tile that advertises one of them. A
 * tile keeps its own copy of its edition, and a touch on it leads either to the store address for
 * the running platform or to a coming-soon alert. The store addresses are compiled in from build
 * settings, so changing one means building again.
 */
#include "services/Editions.h"

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "shell/Layout.h"

// The store pages of the editions are settings of the build (cmake -DBW_EDITION_..._STORE=...), like
// those of shell/BuildSettings: the values are written by cmake/build_settings.cmake.
#include "BuildSettingsValues.h"

namespace bw {

const std::vector<Edition>& editions() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<Edition> list = {
        {"Edition_Classic.png", "Classic", BW_EDITION_CLASSIC_STORE_ANDROID, BW_EDITION_CLASSIC_STORE, false},
        {"Edition_Halloween.png", "Halloween", BW_EDITION_HALLOWEEN_STORE_ANDROID, BW_EDITION_HALLOWEEN_STORE, false},
        {"Edition_Christmas.png", "Christmas", BW_EDITION_CHRISTMAS_STORE_ANDROID, BW_EDITION_CHRISTMAS_STORE, false},
        {"Edition_Space.png", "Space", BW_EDITION_SPACE_STORE_ANDROID, BW_EDITION_SPACE_STORE, false},
        {"Edition_Ocean.png", "Ocean", BW_EDITION_OCEAN_STORE_ANDROID, BW_EDITION_OCEAN_STORE, false},
        {"Edition_Jungle.png", "Jungle", BW_EDITION_JUNGLE_STORE_ANDROID, BW_EDITION_JUNGLE_STORE, false},
        {"Edition_Robots.png", "Robots", BW_EDITION_ROBOTS_STORE_ANDROID, BW_EDITION_ROBOTS_STORE, false},
        {"Edition_Pirates.png", "Pirates", "", "", true},  // not out yet: it has no store page
    };
    return list;
}

// The result refers into the edition passed in, so that edition must outlive it; a temporary would
// leave it dangling.
const std::string& storeAddress(const Edition& e) { return layout().android() ? e.storeAndroid : e.storeOther; }

eng::GroupPtr makeEditionTile(const Edition& e, double iconSize, bool showCaption, const std::string& analyticsEvent) {
    auto tile = eng::newGroup();
    tile->anchorChildren = true;
    tile->name = "edition:" + e.caption;
    auto icon = eng::newImage(tile.get(), e.icon, iconSize, iconSize, 0, 0);
    auto caption = eng::newText(tile.get(), e.caption, layout().font, 16);
    caption->color = questionColour();
    // Measured from the icon's centre at 0: with an iconSize of 56 the caption sits at 28 + 12 =
    // 40.
    caption->y = iconSize / 2 + 12;
    caption->isVisible = showCaption;
    // The touch handler runs long after this function returns, when the caller's edition may be
    // gone, so it captures a copy.
    Edition entry = e;
    tile->onTouch([entry, analyticsEvent](const eng::TouchEvent& ev) {
        // Later phases of the touch are consumed without acting, so one tap logs and opens once.
        if (!ev.began()) return true;
        eng::engine().analytics.logEvent(analyticsEvent, {{"name", entry.caption}});
        soundmanager.playSound();
        // Tested before any address is read, because an edition that is not out has an empty one.
        if (entry.comingSoon) {
            eng::engine().alerts.show("Coming Soon",
                                      "The " + entry.caption + " version of Brainwarp will be out soon!\n\n"
                                      "Allow notifications and we'll tell you when it's ready :)",
                                      {"Dismiss"});
        } else {
            eng::engine().opener.open(storeAddress(entry));
        }
        return true;
    });
    return tile;
}

}  // namespace bw
