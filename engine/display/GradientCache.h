#pragma once
// Vertical gradients as textures, made once per pair of colours and pixel size and kept while they are
// drawn, so a gradient costs one copy instead of a filled span per pixel row (on a GPU, and most of all
// on WebGL, every call costs). On a GPU the texture is one texel wide and stretched across; on the
// software renderer it is the whole box in the target's format, so the copy is a plain row copy (a
// stretched copy there costs many times more). What the last drawn frame did not use is let go, so the
// cache never holds more than one frame's gradients. It never draws: the renderer does.
#include <SDL.h>

#include <vector>

namespace eng {

class GradientCache {
public:
    GradientCache() = default;
    GradientCache(const GradientCache&) = delete;
    GradientCache& operator=(const GradientCache&) = delete;
    ~GradientCache() { clear(); }

    // `wholeBox` is true for the software renderer: textures as wide as the box, in `format` when the
    // gradient is opaque.
    void setRenderer(SDL_Renderer* r, bool wholeBox) {
        clear();
        renderer_ = r;
        wholeBox_ = wholeBox;
    }
    // The texture of a gradient from `top` (the middle of the first row) to `bottom` (the middle of the
    // last), `w` x `h` pixels (only `h` counts on a GPU); null when none can be made (too large for the
    // device): the caller draws the rows itself then.
    SDL_Texture* get(SDL_Color top, SDL_Color bottom, int w, int h, Uint32 format);
    // A frame is drawn from now on: what the frame before did not draw is released.
    void nextFrame();
    void clear();
    size_t size() const { return entries_.size(); }
    // The colour of row `y` of `rows` (the same mixing the texture's rows are made with).
    static SDL_Color rowColour(SDL_Color top, SDL_Color bottom, int y, int rows);
    // Past this many pixels a whole-box texture is not made (a box far larger than any screen).
    static constexpr long kMaxBoxPixels = 8l << 20;

private:
    struct Entry {
        SDL_Color top, bottom;
        int w, h;
        SDL_Texture* texture;  // null: it could not be made, and is not tried again while it is drawn
        bool used;
    };
    SDL_Texture* make(SDL_Color top, SDL_Color bottom, int w, int h, Uint32 format);

    SDL_Renderer* renderer_ = nullptr;
    bool wholeBox_ = false;
    std::vector<Entry> entries_;
};

}  // namespace eng
