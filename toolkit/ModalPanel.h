#pragma once
// A panel laid over everything on the stage (the continue overlay, the leaderboards): the whole screen
// dimmed, taking every touch so that nothing underneath can be touched, the large alert card at the
// centre and a title at its top. The caller builds its content in the group and closes the panel by
// removing the group; the panel never decides when it goes.
#include <string>

#include "engine/display/Group.h"

namespace bw {

struct PanelTitle {
    std::string text;
    double size;
    double dy;  // from the centre of the card, up is negative
};

// The panel on top of the stage, named `name`, its title as `title` says.
eng::GroupPtr modalPanel(const std::string& name, const PanelTitle& title);

}  // namespace bw
