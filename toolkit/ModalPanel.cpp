#include "toolkit/ModalPanel.h"

#include "engine/Api.h"
#include "shell/Layout.h"

namespace bw {

eng::GroupPtr modalPanel(const std::string& name, const PanelTitle& title) {
    auto g = eng::newGroup(eng::stageGroup());
    g->name = name;
    const auto& s = eng::engine().screen();
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    // Larger than the visible screen, so no edge of it shows on any shape.
    auto dim = eng::newRect(g.get(), cx, cy, s.visibleW() + 60, s.visibleH() + 70);
    dim->setFill({0, 0, 0, 1});
    dim->alpha = 0.6;
    dim->isHitTestable = true;
    dim->onTouch([](const eng::TouchEvent&) { return true; });  // nothing underneath can be touched
    eng::newImage(g.get(), "LargeAlert.png", 446, 291, cx, cy);
    eng::newText(g.get(), title.text, layout().font, title.size, cx, cy + title.dy)->color = questionColour();
    return g;
}

}  // namespace bw
