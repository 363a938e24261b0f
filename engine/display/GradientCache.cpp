#include "engine/display/GradientCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng {

namespace {
bool same(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
}  // namespace

SDL_Color GradientCache::rowColour(SDL_Color top, SDL_Color bottom, int y, int rows) {
    double t = rows > 1 ? (y + 0.5) / rows : 0.5;
    auto mix = [t](Uint8 a, Uint8 b) { return static_cast<Uint8>(std::lround(a + (b - a) * t)); };
    return SDL_Color{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
}

SDL_Texture* GradientCache::get(SDL_Color top, SDL_Color bottom, int w, int h, Uint32 format) {
    if (!renderer_ || w <= 0 || h <= 0) return nullptr;
    if (!wholeBox_) w = 1;
    if (static_cast<long>(w) * h > kMaxBoxPixels) return nullptr;
    for (auto& e : entries_)
        if (e.w == w && e.h == h && same(e.top, top) && same(e.bottom, bottom)) {
            e.used = true;
            return e.texture;
        }
    SDL_Texture* t = make(top, bottom, w, h, format);
    entries_.push_back(Entry{top, bottom, w, h, t, true});
    return t;
}

SDL_Texture* GradientCache::make(SDL_Color top, SDL_Color bottom, int w, int h, Uint32 format) {
    // A translucent gradient needs an alpha channel, whatever the target has.
    bool opaque = top.a == 255 && bottom.a == 255;
    Uint32 fmt = SDL_PIXELFORMAT_ARGB8888;
    if (wholeBox_ && opaque && format != SDL_PIXELFORMAT_UNKNOWN) fmt = format;
    SDL_PixelFormat* pf = SDL_AllocFormat(fmt);
    if (!pf) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, fmt, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (t && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < h; ++y) {
            SDL_Color c = rowColour(top, bottom, y, h);
            Uint32 v = SDL_MapRGBA(pf, c.r, c.g, c.b, c.a);
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<size_t>(y) * pitch);
            std::fill(row, row + w, v);
        }
        SDL_UnlockTexture(t);
    } else if (t) {
        SDL_DestroyTexture(t);
        t = nullptr;
    }
    SDL_FreeFormat(pf);
    if (!t) {
        static bool warned = false;
        if (!warned) std::fprintf(stderr, "a %d x %d gradient is drawn row by row: %s\n", w, h, SDL_GetError());
        warned = true;
    }
    return t;
}

void GradientCache::nextFrame() {
    auto unused = std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        if (!e.used && e.texture) SDL_DestroyTexture(e.texture);
        return !e.used;
    });
    entries_.erase(unused, entries_.end());
    for (auto& e : entries_) e.used = false;
}

void GradientCache::clear() {
    for (auto& e : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    entries_.clear();
}

}  // namespace eng
