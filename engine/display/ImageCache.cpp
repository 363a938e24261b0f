#include "engine/display/ImageCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

#include "engine/display/Assets.h"
#include "engine/display/PictureBlit.h"
#include "engine/display/PictureCheck.h"
#include "engine/platform/Errors.h"

namespace eng {

namespace {

bool outsideFile(const std::string& file) { return !file.empty() && file[0] == '/'; }

}  // namespace

ImageCache::~ImageCache() { clear(); }

std::string ImageCache::pathOf(const std::string& file) const {
    if (outsideFile(file)) return file;
    std::string path = assetPath(variantName(file, k_));
    return fileExists(path) ? path : assetPath(file);
}

void ImageCache::release(ImageEntry& e) {
    if (e.surface) SDL_FreeSurface(e.surface);
    if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& p : e.pixelated)
        if (p.texture) SDL_DestroyTexture(p.texture);
    e.surface = nullptr;
    e.texture = nullptr;
    for (auto& p : e.pixelated) p = {};
}

void ImageCache::clear() {
    for (auto& [k, e] : entries_) release(*e);
    entries_.clear();
    bytes_ = 0;
}

// Lets go of the pictures drawn longest ago until the cache holds at most `bound` bytes.
void ImageCache::trim(size_t bound) {
    while (bytes_ > bound) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second->bytes > 0 && it->second->drawn < frame_ &&
                (oldest == entries_.end() || it->second->drawn < oldest->second->drawn))
                oldest = it;
        if (oldest == entries_.end()) return;  // all of it is in this frame
        bytes_ -= std::min(bytes_, oldest->second->bytes);
        release(*oldest->second);
        entries_.erase(oldest);
    }
}

ImageEntry* ImageCache::get(const std::string& file) {
    auto it = entries_.find(file);
    if (it != entries_.end() && it->second->pending && it->second->arrivals != packageArrivals()) {
        entries_.erase(it);  // a package came: the picture may be in it
        it = entries_.end();
    }
    if (it != entries_.end()) {
        it->second->drawn = frame_;
        return it->second.get();
    }
    auto e = std::make_unique<ImageEntry>();
    const std::string path = pathOf(file);
    // Room for the new picture is made before it is decoded: the cache's bound holds at its peak, not
    // only after it (a picture's decoding briefly takes about twice what the picture keeps).
    long w = 0, h = 0;
    std::string kind;
    if (pictureFileSize(path, w, h, kind) && w > 0 && h > 0 &&
        (!outsideFile(file) || (w <= kMaxOutsideSide && h <= kMaxOutsideSide)))
        trim(byteLimit_ - std::min(byteLimit_, static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
    bool refused = false;
    SDL_Surface* s = nullptr;
    if (outsideFile(file) && fileExists(path)) {
        std::string why;
        s = decodeOutside(path, why);
        if (!s) {
            eng::logLinef("refusing picture %s: %s", file.c_str(), why.c_str());
            refused = true;
        }
    } else if (fileExists(path)) {
        s = IMG_Load(path.c_str());
    }
    if (!s && !refused && !outsideFile(file) &&
        (fileState(variantName(file, k_)) == FileState::Pending || fileState(file) == FileState::Pending)) {
        e->pending = true;
        e->arrivals = packageArrivals();
    } else if (!s) {
        e->missing = true;
        if (!refused) {
            eng::logLinef("missing image %s (drawn as an outlined box)", file.c_str());
            ++missingSeen_;
        }
    } else {
        takeSurface(*e, keptForm(s));
    }
    return keep(file, std::move(e));
}

void ImageCache::adopt(const std::string& file, SDL_Surface* decoded) {
    if (!decoded) return;
    if (auto it = entries_.find(file); it != entries_.end()) {
        bytes_ -= std::min(bytes_, it->second->bytes);
        release(*it->second);
        entries_.erase(it);
    }
    trim(byteLimit_ - std::min(byteLimit_, static_cast<size_t>(decoded->w) * static_cast<size_t>(decoded->h) * 4));
    auto e = std::make_unique<ImageEntry>();
    takeSurface(*e, keptForm(decoded));
    keep(file, std::move(e));
}

SDL_Surface* ImageCache::decodeOutside(const std::string& path, std::string& why) {
    std::string bytes;
    why = readPictureFile(path, kMaxOutsideBytes, bytes);
    if (!why.empty()) return nullptr;
    const PictureCheck c = checkPicture(bytes);
    if (!c.ok) {
        why = c.kind.empty() ? c.reason : c.kind + " file refused: " + c.reason;
        return nullptr;
    }
    if (c.w > kMaxOutsideSide || c.h > kMaxOutsideSide) {
        why = c.kind + " of " + std::to_string(c.w) + " x " + std::to_string(c.h) + " pixels, more than " +
              std::to_string(kMaxOutsideSide) + " on a side";
        return nullptr;
    }
    // Decoded from the bytes that were checked, never from the file again.
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!s) {
        why = std::string("it does not decode: ") + IMG_GetError();
        return nullptr;
    }
    if (s->w != c.w || s->h != c.h) {
        SDL_FreeSurface(s);
        why = "it decodes to another size than its header gives";
        return nullptr;
    }
    s = keptForm(s);
    if (!s) why = "no memory to convert it";
    return s;
}

// A picture without alpha (a JPEG, an opaque PNG) stays as it decoded, three bytes a pixel: its texture
// is converted from it directly, with no full-size copy in between. Most other PNG files decode to
// ABGR8888 already. Takes `s`; null when the conversion fails.
SDL_Surface* ImageCache::keptForm(SDL_Surface* s) {
    if (!s) return nullptr;
    const bool alphaless = s->format->Amask == 0 && s->format->BytesPerPixel >= 3 &&
                           !SDL_ISPIXELFORMAT_INDEXED(s->format->format) && !SDL_HasColorKey(s);
    if (alphaless || s->format->format == SDL_PIXELFORMAT_ABGR8888) return s;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    return conv;
}

// Fills the entry from a surface in its kept form (or marks it missing when there is none).
void ImageCache::takeSurface(ImageEntry& e, SDL_Surface* conv) {
    e.surface = conv;
    e.pw = conv ? conv->w : 0;
    e.ph = conv ? conv->h : 0;
    if (!conv) {
        e.missing = true;
        return;
    }
    if (conv->format->format != SDL_PIXELFORMAT_ABGR8888) {
        e.opaque = true;
        return;
    }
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
    e.opaque = opaque;
}

ImageEntry* ImageCache::keep(const std::string& file, std::unique_ptr<ImageEntry> e) {
    e->drawn = frame_;
    e->bytes = static_cast<size_t>(e->pw) * static_cast<size_t>(e->ph) * 4;
    bytes_ += e->bytes;
    auto* raw = e.get();
    entries_.emplace(file, std::move(e));
    trim(byteLimit_);
    return raw;
}

SDL_Texture* ImageCache::texture(ImageEntry& e) {
    if (e.texture || e.missing || e.pending || !renderer_) return e.texture;
    e.texture = readableTexture(renderer_, e.surface);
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
    if (!renderer_ || e.missing || e.pending || block <= 1) return texture(e);
    for (const auto& p : e.pixelated)
        if (p.texture && p.block == block) return p.texture;
    // The picture's pixels: a software renderer hands out its texture's in place, so no second copy of
    // the whole picture is kept beside it. Elsewhere the file is decoded again and kept (and counted)
    // for the next block size.
    SDL_Texture* whole = texture(e);
    PixelsIn src;
    bool locked = false;
    if (!e.surface && whole && isSoftware(renderer_)) {
        void* pixels = nullptr;
        if (SDL_QueryTexture(whole, &src.format, nullptr, &src.w, &src.h) == 0 &&
            SDL_LockTexture(whole, nullptr, &pixels, &src.pitch) == 0) {
            src.pixels = pixels;
            locked = true;
        }
    }
    if (!locked) {
        if (!e.surface) {
            std::string why;
            SDL_Surface* s = outsideFile(file) ? decodeOutside(file, why) : IMG_Load(pathOf(file).c_str());
            if (!s) return whole;
            e.surface = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
            SDL_FreeSurface(s);
            if (!e.surface) return whole;
            if (e.surface->w != e.pw || e.surface->h != e.ph) {  // the file changed since it was first read
                SDL_FreeSurface(e.surface);
                e.surface = nullptr;
                return whole;
            }
            e.bytes += static_cast<size_t>(e.pw) * static_cast<size_t>(e.ph) * 4;
            bytes_ += static_cast<size_t>(e.pw) * static_cast<size_t>(e.ph) * 4;
        }
        src = PixelsIn{e.surface->pixels, e.surface->w, e.surface->h, e.surface->pitch, e.surface->format->format};
    }
    SDL_Texture* t = pixelated(src, block);
    if (locked) SDL_UnlockTexture(whole);
    if (!t) return whole;
    auto& slot = e.pixelated[e.nextPixelated];
    e.nextPixelated = (e.nextPixelated + 1) % ImageEntry::kPixelated;
    if (slot.texture) {
        SDL_DestroyTexture(slot.texture);
        e.bytes -= std::min(e.bytes, slot.bytes);
        bytes_ -= std::min(bytes_, slot.bytes);
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    slot = {block, t, static_cast<size_t>(tw) * static_cast<size_t>(th) * 4};
    e.bytes += slot.bytes;
    bytes_ += slot.bytes;
    trim(byteLimit_);  // never this picture: it is drawn in this frame
    return t;
}

// Averages each block of source pixels into one (every byte by itself: any 32-bit layout), for a small
// picture drawn with nearest sampling.
SDL_Texture* ImageCache::pixelated(const PixelsIn& src, int block) {
    int bw = (src.w + block - 1) / block, bh = (src.h + block - 1) / block;
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, bw, bh, 32, src.format);
    if (!small) return nullptr;
    const auto* from = static_cast<const Uint8*>(src.pixels);
    auto* dst = static_cast<Uint8*>(small->pixels);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (int y = by * block; y < std::min(src.h, (by + 1) * block); ++y)
                for (int x = bx * block; x < std::min(src.w, (bx + 1) * block); ++x) {
                    const Uint8* p = from + y * src.pitch + x * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            Uint8* q = dst + by * small->pitch + bx * 4;
            for (int c = 0; c < 4; ++c) q[c] = static_cast<Uint8>(n ? sum[c] / n : 0);
        }
    SDL_Texture* t = readableTexture(renderer_, small);
    SDL_FreeSurface(small);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    return t;
}

}  // namespace eng
