#pragma once
// The answer sheet's watch controls: a small "WatchButton.png" at the end of the first line of each
// entry of a text block (in the right margin, level with that line), which starts the demonstration of that entry's question (scenes/Demo.h).
#include <string>
#include <vector>

#include "engine/display/Text.h"
#include "engine/widgets/ScrollView.h"

namespace bw {

// `block` is a left-aligned wrapped text inside `view`'s content, anchored at its top, made of
// `entries` separated by one empty line; the first entry is question `firstQuestion`.
void addWatchControls(eng::ScrollView& view, const eng::Text& block, int firstQuestion,
                      const std::vector<std::string>& entries);

}  // namespace bw
