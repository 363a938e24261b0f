/*
 * Looks gradients up by a linear search on both packed colours and the row count, and builds a
 * texture on a miss. A request marks its entry as used, and nextFrame() drops unmarked entries and
 * unmarks the rest, so it belongs before a frame's requests. The cache owns the textures; callers
 * only borrow them.
 */
#include "engine/display/GradientCache.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "engine/platform/Errors.h"

namespace eng {

namespace {
std::uint32_t packed(SDL_Color c) {
    return std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 | std::uint32_t{c.b} << 8 | c.a;
}
}  // namespace

SDL_Color GradientCache::rowColour(SDL_Color top, SDL_Color bottom, int y, int rows) {
    // Sampled at row centres: four rows give 0.125, 0.375, 0.625 and 0.875.
    double t = rows > 1 ? (y + 0.5) / rows : 0.5;
    // The difference is a signed int, so falling channels work: 200 to 100 at 0.125 is 187.5,
    // rounded to 188.
    auto mix = [t](Uint8 a, Uint8 b) { return static_cast<Uint8>(std::lround(a + (b - a) * t)); };
    return SDL_Color{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
}

SDL_Texture* GradientCache::get(SDL_Color top, SDL_Color bottom, int rows) {
    if (!renderer_ || rows <= 0) return nullptr;
    for (auto& e : entries_)
        if (e.rows == rows && e.top == packed(top) && e.bottom == packed(bottom)) {
            e.used = true;
            return e.texture;
        }
    SDL_Texture* t = make(top, bottom, rows);
    entries_.push_back(Entry{packed(top), packed(bottom), rows, t, true});
    return t;
}

SDL_Texture* GradientCache::make(SDL_Color top, SDL_Color bottom, int rows) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, rows);
    if (t) {
        std::vector<Uint32> column(static_cast<size_t>(rows));
        for (int y = 0; y < rows; ++y) {
            SDL_Color c = rowColour(top, bottom, y, rows);
            column[static_cast<size_t>(y)] = Uint32{c.a} << 24 | Uint32{c.r} << 16 | Uint32{c.g} << 8 | c.b;
        }
        // The pitch is 4 bytes: one 32-bit texel per row.
        if (SDL_UpdateTexture(t, nullptr, column.data(), 4) != 0) {
            SDL_DestroyTexture(t);
            t = nullptr;
        }
    }
    if (!t) {
        static bool warned = false;
        if (!warned) eng::logLinef("a gradient %d pixels high is drawn row by row: %s", rows, SDL_GetError());
        warned = true;
    }
    return t;
}

void GradientCache::nextFrame() {
    size_t kept = 0;
    for (auto& e : entries_) {
        if (!e.used) {
            if (e.texture) SDL_DestroyTexture(e.texture);
            continue;
        }
        e.used = false;
        // Survivors slide down over slots already handled; the tail cut off below holds only stale
        // copies, so no texture leaks.
        entries_[kept++] = e;
    }
    entries_.resize(kept);
}

// Must run while the renderer that made the textures still exists, since destroying a renderer
// frees its textures.
void GradientCache::clear() {
    for (auto& e : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    entries_.clear();
}

}  // namespace eng
