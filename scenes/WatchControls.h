#pragma once
// The answer sheet's watch controls: a "WatchButton.png" at the end of the first line of an entry (in
// the right margin, level with that line), which starts the demonstration of that entry's question
// (scenes/Demo.h). Its touch target is a phone's (44 units square, the picture inside it). It stands by
// the entry's own text and measures no text of its own.
#include "engine/display/Text.h"
#include "engine/widgets/ScrollView.h"

namespace bw {

// `entry` is the left-aligned wrapped text of question `question` inside `view`'s content, anchored at
// its top; `lineHeight` is the height of one of its lines.
// The room the right margin must leave a line for its control.
double watchControlRoom();
void addWatchControl(eng::ScrollView& view, const eng::Text& entry, int question, double lineHeight);

}  // namespace bw
