#include "engine/display/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/display/PictureBlit.h"

namespace eng {

TextRaster::~TextRaster() {
    if (texture) SDL_DestroyTexture(texture);
    if (surface) SDL_FreeSurface(surface);
}

std::shared_ptr<TextRaster> TextCache::get(const Text& t) {
    int px = std::max(1, static_cast<int>(std::lround(t.size() * k_)));
    int wrapPx = t.wrapWidth() > 0 ? std::max(1, static_cast<int>(std::lround(t.wrapWidth() * k_))) : 0;
    std::string key = t.font() + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrapPx) + '\x1f' +
                      std::to_string(static_cast<int>(t.align())) + '\x1f' + t.text();
    auto it = map_.find(key);
    if (it != map_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.pos);
        return it->second.raster;
    }
    auto r = std::make_shared<TextRaster>();
    TTF_Font* font = fonts_.get(t.font(), px);
    if (font && !t.text().empty()) {
        int align = t.align() == Align::Left ? TTF_WRAPPED_ALIGN_LEFT
                    : t.align() == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_CENTER;
        TTF_SetFontWrappedAlign(font, align);
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, t.text().c_str(), white, static_cast<Uint32>(wrapPx));
        if (!s) {
            // A font file that opened but cannot draw (damaged inside): the built-in font draws instead.
            if (!warnedDraw_)
                std::fprintf(stderr, "font '%s' cannot draw text (%s): using the font built into the game\n",
                             t.font().c_str(), TTF_GetError());
            warnedDraw_ = true;
            if (TTF_Font* b = fonts_.builtin(px); b && b != font) {
                TTF_SetFontWrappedAlign(b, align);
                s = TTF_RenderUTF8_Blended_Wrapped(b, t.text().c_str(), white, static_cast<Uint32>(wrapPx));
            }
        }
        if (s) {
            r->surface = s;
            r->pw = s->w;
            r->ph = s->h;
        }
    } else if (font) {
        r->ph = TTF_FontHeight(font);
    }
    lru_.push_front(key);
    map_[key] = Slot{r, lru_.begin()};
    bytes_ += static_cast<size_t>(r->pw) * static_cast<size_t>(r->ph) * 4;
    while (map_.size() > 1 && (map_.size() > limit_ || bytes_ > byteLimit_)) {
        auto it = map_.find(lru_.back());
        if (it != map_.end()) {
            bytes_ -= std::min(bytes_, static_cast<size_t>(it->second.raster->pw) * it->second.raster->ph * 4);
            map_.erase(it);
        }
        lru_.pop_back();
    }
    return r;
}

SDL_Texture* TextCache::texture(TextRaster& r) {
    if (r.texture || !r.surface || !renderer_) return r.texture;
    r.texture = readableTexture(renderer_, r.surface);
    if (r.texture) {
        SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(r.surface);  // the texture holds the pixels now
        r.surface = nullptr;
    }
    return r.texture;
}

void TextCache::clear() {
    map_.clear();
    lru_.clear();
    bytes_ = 0;
}

}  // namespace eng
