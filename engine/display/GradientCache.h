#pragma once
// Vertical gradients as textures for GPU renderers, made once per pair of colours and pixel height and
// kept while they are drawn, so a gradient costs one stretched copy instead of a filled span per pixel
// row (on a GPU, and most of all on WebGL, every call costs). The texture is one texel wide. What the
// last drawn frame did not use is let go, so the cache never holds more than one frame's gradients.
// It never draws: the renderer does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/platform/SdlForward.h"

namespace eng {

class GradientCache {
public:
    GradientCache() = default;
    GradientCache(const GradientCache&) = delete;
    GradientCache& operator=(const GradientCache&) = delete;
    ~GradientCache() { clear(); }

    void setRenderer(SDL_Renderer* r) {
        clear();
        renderer_ = r;
    }
    // The texture of a gradient `rows` pixels high from `top` (the middle of the first row) to `bottom`
    // (the middle of the last); null when none can be made (taller than the device allows): the caller
    // fills the rows itself then.
    SDL_Texture* get(SDL_Color top, SDL_Color bottom, int rows);
    // A frame is drawn from now on: what the frame before did not draw is released.
    void nextFrame();
    void clear();
    std::size_t size() const { return entries_.size(); }
    // The colour of row `y` of `rows` (the mixing the texture's rows are made with).
    static SDL_Color rowColour(SDL_Color top, SDL_Color bottom, int y, int rows);

private:
    struct Entry {
        std::uint32_t top, bottom;  // the colours' r, g, b, a, one byte each
        int rows;
        SDL_Texture* texture;  // null: it could not be made, and is not tried again while it is drawn
        bool used;
    };
    SDL_Texture* make(SDL_Color top, SDL_Color bottom, int rows);

    SDL_Renderer* renderer_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace eng
