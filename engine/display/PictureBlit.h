#pragma once
// Draws a picture through any affine transform straight into a 32-bit surface: smooth (bilinear on
// premultiplied colours, so edges do not darken) or nearest-pixel, tinted, blended normally, additively
// or as a screen. It writes only pixels inside the clip and never reads outside the picture.
// The software renderer draws turned pictures with it: SDL's own triangles sample nearest-pixel, and
// their integer texture coordinates overflow on large triangles and read outside the picture.
#include <cstdint>

#include "engine/display/Geometry.h"
#include "engine/platform/SdlForward.h"

namespace eng {

enum class BlitBlend { Normal, Add, Screen };

// A picture's pixels in any 32-bit SDL format.
struct PixelsIn {
    const void* pixels = nullptr;
    int w = 0, h = 0, pitch = 0;
    std::uint32_t format = 0;  // an SDL_PIXELFORMAT_ value
};

// `toTarget` maps the picture's pixel space (0..w, 0..h) to target pixels; `tint` multiplies the
// picture's colours and alpha. Returns false (and draws nothing) for a format it does not handle.
bool blitPicture(const PixelsIn& src, SDL_Surface* target, const SDL_Rect& clip, const Affine& toTarget,
                 SDL_Color tint, BlitBlend blend, bool smooth);

// A texture of the surface's pixels. On a software renderer it is a streaming texture in ARGB8888 (the
// layout of the screens it draws into), whose pixels SDL_LockTexture hands out in place (no copy), so
// that blitPicture can read them.
SDL_Texture* readableTexture(SDL_Renderer* r, SDL_Surface* s);
bool isSoftware(SDL_Renderer* r);

}  // namespace eng
