#include "engine/display/ImageCache.h"

#include <SDL_image.h>

#include <cstdio>

#include "engine/display/Assets.h"

namespace eng {

ImageCache::~ImageCache() { clear(); }

void ImageCache::clear() {
    for (auto& [k, e] : entries_) {
        if (e->surface) SDL_FreeSurface(e->surface);
        if (e->texture) SDL_DestroyTexture(e->texture);
        for (auto& [b, t] : e->pixelated) SDL_DestroyTexture(t);
    }
    entries_.clear();
}

ImageEntry* ImageCache::get(const std::string& file) {
    auto it = entries_.find(file);
    if (it != entries_.end()) return it->second.get();
    auto e = std::make_unique<ImageEntry>();
    std::string path = assetPath(variantName(file, k_));
    if (!fileExists(path)) path = assetPath(file);
    SDL_Surface* s = fileExists(path) ? IMG_Load(path.c_str()) : nullptr;
    if (!s) {
        e->missing = true;
        std::fprintf(stderr, "missing image %s (drawn as an outlined box)\n", file.c_str());
    } else {
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(s);
        e->surface = conv;
        e->pw = conv ? conv->w : 0;
        e->ph = conv ? conv->h : 0;
        if (!conv) e->missing = true;
        if (conv) {
            // ABGR8888 keeps alpha in the fourth byte of each pixel in memory.
            bool opaque = true;
            SDL_LockSurface(conv);
            for (int y = 0; y < conv->h && opaque; ++y) {
                const Uint8* row = static_cast<const Uint8*>(conv->pixels) + y * conv->pitch;
                for (int x = 0; x < conv->w; ++x)
                    if (row[x * 4 + 3] != 255) {
                        opaque = false;
                        break;
                    }
            }
            SDL_UnlockSurface(conv);
            e->opaque = opaque;
        }
    }
    auto* raw = e.get();
    entries_.emplace(file, std::move(e));
    return raw;
}

SDL_Texture* ImageCache::texture(ImageEntry& e) {
    if (e.texture || e.missing || !renderer_) return e.texture;
    e.texture = SDL_CreateTextureFromSurface(renderer_, e.surface);
    if (e.texture) {
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        // The texture holds the pixels now; the pixelate filter decodes the file again if it needs them.
        SDL_FreeSurface(e.surface);
        e.surface = nullptr;
    }
    return e.texture;
}

SDL_Texture* ImageCache::pixelatedTexture(const std::string& file, ImageEntry& e, int block) {
    if (!renderer_ || e.missing || block <= 1) return texture(e);
    auto it = e.pixelated.find(block);
    if (it != e.pixelated.end()) return it->second;
    if (!e.surface) {
        std::string path = assetPath(variantName(file, k_));
        if (!fileExists(path)) path = assetPath(file);
        SDL_Surface* s = IMG_Load(path.c_str());
        if (!s) return texture(e);
        e.surface = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(s);
        if (!e.surface) return texture(e);
    }
    // Average each block of source pixels into one, then draw the small picture with nearest sampling.
    int bw = (e.pw + block - 1) / block, bh = (e.ph + block - 1) / block;
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, bw, bh, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!small) return texture(e);
    SDL_LockSurface(e.surface);
    const auto* src = static_cast<const Uint8*>(e.surface->pixels);
    auto* dst = static_cast<Uint8*>(small->pixels);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (int y = by * block; y < std::min(e.ph, (by + 1) * block); ++y)
                for (int x = bx * block; x < std::min(e.pw, (bx + 1) * block); ++x) {
                    const Uint8* p = src + y * e.surface->pitch + x * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            Uint8* q = dst + by * small->pitch + bx * 4;
            for (int c = 0; c < 4; ++c) q[c] = static_cast<Uint8>(n ? sum[c] / n : 0);
        }
    SDL_UnlockSurface(e.surface);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, small);
    SDL_FreeSurface(small);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    e.pixelated[block] = t;
    return t;
}

}  // namespace eng
