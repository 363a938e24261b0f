#pragma once
// The size of the raster SDL_ttf draws for a text (TTF_RenderUTF8_Blended_Wrapped), found by breaking
// the text into lines exactly as SDL_ttf does and measuring them, without drawing a pixel. Layout asks
// for the size of texts that may never be drawn (a fitting probe, an entry below a scroll window): they
// cost a measure, not a raster.
#include <string>

#include "engine/platform/SdlForward.h"

namespace eng {

// `wrapPx` 0: one line a newline. `alignLeft`: a left-aligned text of one line is only as wide as its
// letters (otherwise a wrapped raster is as wide as its wrap). `scratch` holds a copy of the text while
// its lines are cut (kept by the caller, so measuring allocates nothing once it is large enough).
// False where SDL_ttf would draw nothing (a text of zero width, a font that cannot measure).
bool rasterExtent(TTF_Font* font, const std::string& text, int wrapPx, bool alignLeft, std::string& scratch, int& w,
                  int& h);

}  // namespace eng
