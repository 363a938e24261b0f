#include "engine/display/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Hash.h"
#include "engine/display/PictureBlit.h"
#include "engine/display/TextExtent.h"
#include "engine/platform/Errors.h"

namespace eng {

TextRaster::~TextRaster() {
    if (texture) SDL_DestroyTexture(texture);
    if (surface) SDL_FreeSurface(surface);
}

TTF_Font* TextCache::fineFont(const std::string& name, TTF_Font* font, int fontPx) {
    // Past this, FreeType's sizes (at most 65535 pixels) and the 26.6 positions at that size no longer
    // give the 64ths: such a text keeps the whole-string raster.
    if (fontPx > GlyphAtlas::kLargestFine / GlyphAtlas::kFineSize) return nullptr;
    TTF_Font* fine = fonts_.get(name, fontPx * GlyphAtlas::kFineSize);
    return fine == font ? nullptr : fine;
}

void TextCache::forget(TextRaster& r) {
    if (!r.cached) return;
    r.cached = false;
    bytes_ -= std::min(bytes_, static_cast<size_t>(r.pw) * static_cast<size_t>(r.ph) * 4);
    auto pos = r.lru;
    map_.erase(*pos);  // may release `r`
    lru_.erase(pos);
}

std::shared_ptr<TextRaster> TextCache::fromGlyphs(const Text& t, TTF_Font* font, int fontPx, int wrapPx) {
    // Only this text holds its raster (a copied text shares it: that one gets its own).
    std::shared_ptr<TextRaster> r;
    auto* old = static_cast<TextRaster*>(t.raster.get());
    if (old && old->glyphs && t.raster.use_count() == 1) {
        r = std::static_pointer_cast<TextRaster>(t.raster);
    } else if (old && !old->glyphs && old->cached && t.raster.use_count() == 2) {
        // The whole-string raster that only this text and the cache hold becomes the text's own: the
        // text's first change makes nothing new.
        forget(*old);
        r = std::static_pointer_cast<TextRaster>(t.raster);
        r->glyphs = true;
    } else {
        r = makePooled<TextRaster>();
        r->glyphs = true;
    }
    SDL_Surface* before = r->surface;
    TTF_Font* fine = fineFont(t.font(), font, fontPx);
    if (!glyphs_.compose(font, fine, t.text(), wrapPx, t.align(), r->surface, r->pw, r->ph, r->composed))
        return nullptr;
    r->sw = r->surface->w;
    r->sh = r->surface->h;
    if (r->texture) {
        // Only the rows that changed go up to the texture.
        int tw = 0, th = 0;
        SDL_QueryTexture(r->texture, nullptr, nullptr, &tw, &th);
        const int top = r->composed.changedTop, rows = r->composed.changedBottom - top;
        const SDL_Rect band{0, top, r->sw, rows};
        const auto* from = static_cast<const Uint8*>(r->surface->pixels) + top * r->surface->pitch;
        if (r->surface != before || tw != r->sw || th != r->sh ||
            (rows > 0 && SDL_UpdateTexture(r->texture, &band, from, r->surface->pitch) != 0)) {
            SDL_DestroyTexture(r->texture);
            r->texture = nullptr;  // made again from the surface when it is drawn
        }
    }
    return r;
}

int TextCache::pixels(double size) const { return std::max(1, static_cast<int>(std::lround(size * k_))); }
int TextCache::wrapPixels(double wrap) const {
    return wrap > 0 ? std::max(1, static_cast<int>(std::lround(wrap * k_))) : 0;
}
int TextCache::pixelSize(const Text& t) const { return pixels(t.size()); }
int TextCache::wrapPixels(const Text& t) const { return wrapPixels(t.wrapWidth()); }

bool TextCache::measure(const std::string& text, const std::string& font, double size, double wrap, Align align,
                        int& w, int& h) {
    int px = pixels(size);
    TTF_Font* f = fonts_.get(font, px);
    TTF_Font* fine = f ? fineFont(font, f, px) : nullptr;
    return fine && glyphs_.measure(f, fine, text, wrapPixels(wrap), align, w, h);
}

TextRaster* TextCache::current(const Text& t) {
    if (t.dirty_ || !t.raster || t.rasterScale != k_) {
        t.raster = get(t);
        t.rasterScale = k_;
        t.dirty_ = false;
    }
    return static_cast<TextRaster*>(t.raster.get());
}

void TextCache::size(const Text& t, int& pw, int& ph) {
    const int px = pixelSize(t), wrapPx = wrapPixels(t);
    const bool left = t.align() == Align::Left;
    // A slot for what decides the raster's size (0 marks an empty slot).
    std::uint64_t key = Hash().add(t.font()).add(static_cast<std::uint64_t>(px) << 32 | static_cast<std::uint32_t>(wrapPx))
                            .add(static_cast<std::uint64_t>(left)).add(t.text()).value();
    if (key == 0) key = 1;
    Measured& slot = measured_[key % measured_.size()];
    if (slot.key == key) {
        pw = slot.pw;
        ph = slot.ph;
        return;
    }
    pw = ph = 0;
    TTF_Font* font = fonts_.get(t.font(), px);
    // Its fine font is opened with it: the text's first change (a count, a clock) then opens nothing.
    if (font) fineFont(t.font(), font, px);
    if (font && t.text().empty()) {
        ph = TTF_FontHeight(font);
    } else if (font && !rasterExtent(font, t.text(), wrapPx, left, scratch_, pw, ph)) {
        // SDL_ttf draws nothing of it in this font: the built-in font draws it instead (see get).
        if (TTF_Font* b = fonts_.builtin(px); b && b != font) rasterExtent(b, t.text(), wrapPx, left, scratch_, pw, ph);
    }
    slot = Measured{key, pw, ph};
}

std::shared_ptr<TextRaster> TextCache::get(const Text& t) {
    const int px = pixelSize(t), wrapPx = wrapPixels(t);
    // A text that has changed since it was first drawn (or was composed before) is composed from
    // glyphs; texts that never change keep the whole-string raster, shared through the cache below.
    auto* had = static_cast<TextRaster*>(t.raster.get());
    if (had && !t.text().empty() && (had->glyphs || t.dirty_)) {
        if (TTF_Font* font = fonts_.get(t.font(), px); font && fineFont(t.font(), font, px))
            if (auto r = fromGlyphs(t, font, px, wrapPx)) return r;
    }
    // The key is written into a string kept for it: looking a text up allocates nothing.
    char nums[48];
    int n = std::snprintf(nums, sizeof nums, "\x1f%d\x1f%d\x1f%d\x1f", px, wrapPx, static_cast<int>(t.align()));
    key_.assign(t.font());
    key_.append(nums, static_cast<size_t>(std::max(0, n)));
    key_.append(t.text());
    const std::string& key = key_;
    auto it = map_.find(key);
    if (it != map_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.pos);
        return it->second.raster;
    }
    auto r = makePooled<TextRaster>();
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
                eng::logLinef("font '%s' cannot draw text (%s): using the font built into the game",
                              t.font().c_str(), TTF_GetError());
            warnedDraw_ = true;
            if (TTF_Font* b = fonts_.builtin(px); b && b != font) {
                TTF_SetFontWrappedAlign(b, align);
                s = TTF_RenderUTF8_Blended_Wrapped(b, t.text().c_str(), white, static_cast<Uint32>(wrapPx));
            }
        }
        if (s) {
            r->surface = s;
            r->pw = r->sw = s->w;
            r->ph = r->sh = s->h;
        }
    } else if (font) {
        r->ph = r->sh = TTF_FontHeight(font);
    }
    lru_.push_front(key);
    map_[key] = Slot{r, lru_.begin()};
    r->cached = true;
    r->lru = lru_.begin();
    bytes_ += static_cast<size_t>(r->pw) * static_cast<size_t>(r->ph) * 4;
    while (map_.size() > 1 && (map_.size() > limit_ || bytes_ > byteLimit_)) forget(*map_.at(lru_.back()).raster);
    return r;
}

SDL_Texture* TextCache::texture(TextRaster& r) {
    if (r.texture || !r.surface || !renderer_) return r.texture;
    r.texture = readableTexture(renderer_, r.surface);
    if (r.texture) {
        SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
        if (!r.glyphs) {
            SDL_FreeSurface(r.surface);  // the texture holds the pixels now
            r.surface = nullptr;
        }  // a composed raster keeps its surface: its next string is written there
    }
    return r.texture;
}

void TextCache::clear() {
    for (auto& [key, slot] : map_) slot.raster->cached = false;
    glyphs_.clear();
    measured_.fill(Measured{});
    map_.clear();
    lru_.clear();
    bytes_ = 0;
}

}  // namespace eng
