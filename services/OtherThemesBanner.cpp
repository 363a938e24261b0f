/*
 * Builds a fresh group on each call from the editions list: one tile per edition, then the line of
 * text.
 */
#include "services/OtherThemesBanner.h"

#include "engine/Api.h"
#include "services/Editions.h"
#include "shell/Layout.h"

namespace bw {

OtherThemesBanner otherthemesbanner;

eng::GroupPtr OtherThemesBanner::create() const {
    auto banner = eng::newGroup();
    banner->name = "otherthemesbanner";
    const auto& list = editions();
    const double spacing = 46;
    // Three editions start at -46 and sit at -46, 0 and 46. The cast comes before the subtraction,
    // so an empty list cannot wrap the unsigned size.
    double x0 = -spacing * (static_cast<double>(list.size()) - 1) / 2;
    for (size_t i = 0; i < list.size(); ++i) {
        auto tile = makeEditionTile(list[i], 42, false, "Themes_Banner_Tap");
        tile->x = x0 + spacing * static_cast<double>(i);
        tile->y = 0;
        banner->insert(tile);
    }
    auto line = eng::newText(banner.get(), " Collect them all! - Tap to download", layout().font, 20, -5, -40);
    line->color = eng::Color::rgb255(70, 70, 70);
    return banner;
}

}  // namespace bw
