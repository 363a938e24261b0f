#pragma once
// The title line of a screen built on the report card: it stands between the top of the screen and the
// card's frame, at the size asked for or smaller, so it never runs onto the frame, on any screen shape.
#include "engine/display/Text.h"

namespace bw {

// `cardTop` is the top edge of the card's picture; the title keeps `maxSize` where the room allows.
void fitTitleOverCard(eng::Text& title, double cardTop, double maxSize);

}  // namespace bw
