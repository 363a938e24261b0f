#include "toolkit/CardTitle.h"

#include "engine/display/TextFit.h"
#include "shell/Layout.h"

namespace bw {

void fitTitleOverCard(eng::Text& title, double cardTop, double maxSize) {
    // The frame's outer line lies 3 units inside the picture's edge; the title may reach down to it.
    constexpr double kFrameInset = 2, kScreenMargin = 2, kWidest = 440;
    eng::fitIntoBand(title, layout().minSafeY + kScreenMargin, cardTop + kFrameInset, kWidest, maxSize);
}

}  // namespace bw
