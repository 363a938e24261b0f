#include "engine/display/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace eng {

namespace {
// The next code point of `s` from `i` (a malformed byte stands for itself).
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = more == 3 ? b & 0x07u : more == 2 ? b & 0x0Fu : more == 1 ? b & 0x1Fu : b;
    for (; more > 0 && i < s.size(); --more) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) break;
        cp = (cp << 6) | (c & 0x3Fu);
        ++i;
    }
    return cp;
}

// Writes `cp` as UTF-8 at `out`, returns the bytes written.
int putUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) return out[0] = static_cast<char>(cp), 1;
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

uint64_t keyOf(TTF_Font* font, uint32_t cp) {
    return (static_cast<uint64_t>(std::hash<const void*>{}(font)) << 21) ^ cp;
}
}  // namespace

bool GlyphAtlas::suits(const std::string& utf8) {
    return utf8.find('\n') == std::string::npos && utf8.find('\r') == std::string::npos;
}

void GlyphAtlas::keepCoverage(Glyph& g, SDL_Surface* drawn) {
    g.lineH = drawn->h;
    auto alpha = [drawn](int x, int y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(drawn->pixels) + y * drawn->pitch);
        return static_cast<uint8_t>(row[x] >> 24);
    };
    int x0 = drawn->w, x1 = 0, y0 = drawn->h, y1 = 0;
    for (int y = 0; y < drawn->h; ++y)
        for (int x = 0; x < drawn->w; ++x)
            if (alpha(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
    if (x0 >= x1) return;  // no ink
    g.inkX = x0;
    g.inkY = y0;
    g.inkW = x1 - x0;
    g.inkH = y1 - y0;
    uint8_t* coverage = room(static_cast<size_t>(g.inkW) * static_cast<size_t>(g.inkH));
    for (int y = 0; y < g.inkH; ++y)
        for (int x = 0; x < g.inkW; ++x) coverage[static_cast<size_t>(y) * g.inkW + x] = alpha(x0 + x, y0 + y);
    g.coverage = coverage;
}

uint8_t* GlyphAtlas::room(size_t n) {
    if (n > kBlock / 4) {  // a big glyph has a block of its own, before the shared one
        auto own = std::make_unique<uint8_t[]>(n);
        uint8_t* p = own.get();
        blocks_.insert(blockLeft_ > 0 ? blocks_.end() - 1 : blocks_.end(), std::move(own));
        bytes_ += n;
        return p;
    }
    if (n > blockLeft_) {
        blocks_.push_back(std::make_unique<uint8_t[]>(kBlock));
        blockLeft_ = kBlock;
        bytes_ += kBlock;
    }
    uint8_t* p = blocks_.back().get() + (kBlock - blockLeft_);
    blockLeft_ -= n;
    return p;
}

const GlyphAtlas::Glyph* GlyphAtlas::glyph(TTF_Font* font, TTF_Font* fine, uint32_t cp) {
    uint64_t key = keyOf(font, cp);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    if (missing_.count(key)) return nullptr;
    Glyph g;
    int whole = 0;
    if (TTF_GlyphMetrics32(font, cp, &g.minX, &g.maxX, nullptr, nullptr, &whole) != 0) {
        missing_[key] = true;
        return nullptr;
    }
    g.advance = whole * kFine;
    if (int a = 0; fine && TTF_GlyphMetrics32(fine, cp, nullptr, nullptr, nullptr, nullptr, &a) == 0) g.advance = a;
    if (cp != ' ' && cp != 0xA0) {
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* drawn = TTF_RenderGlyph32_Blended(font, cp, white);
        if (drawn && drawn->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* c = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(drawn);
            drawn = c;
        }
        if (drawn) {
            keepCoverage(g, drawn);
            SDL_FreeSurface(drawn);
        }
        // SDL_ttf moves a glyph that reaches left of its pen position right, into its surface.
        g.originX = std::max(0, -g.minX);
    }
    return &glyphs_.emplace(key, g).first->second;
}

int GlyphAtlas::kerning(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b) {
    if (!fine) return TTF_GetFontKerningSizeGlyphs32(font, a, b) * kFine;
    uint64_t key = keyOf(fine, a) * 0x9E3779B97F4A7C15ull ^ b;
    auto it = kerning_.find(key);
    if (it != kerning_.end()) return it->second;
    // The pair's width as SDL_ttf lays it out at 64 times the size, less its width unkerned.
    const Glyph* ga = glyph(font, fine, a);
    const Glyph* gb = glyph(font, fine, b);
    int fa0 = 0, fa1 = 0, fb0 = 0, fb1 = 0, fbAdv = 0;
    char pair[9] = {};
    int n = putUtf8(a, pair);
    putUtf8(b, pair + n);
    int kern = 0, wide = 0;
    if (ga && gb && TTF_GlyphMetrics32(fine, a, &fa0, &fa1, nullptr, nullptr, nullptr) == 0 &&
        TTF_GlyphMetrics32(fine, b, &fb0, &fb1, nullptr, nullptr, &fbAdv) == 0 &&
        TTF_SizeUTF8(fine, pair, &wide, nullptr) == 0) {
        int pen = ga->advance;
        int left = std::min({0, fa0, pen + fb0});
        int right = std::max({fa1, ga->advance, pen + fb1, pen + gb->advance});
        kern = wide - (right - left);
        // Not a kerning: something else decided the width, or the 64ths rounded differently.
        if (std::abs(kern) > ga->advance || std::abs(kern) <= 2) kern = 0;
    }
    kerning_.emplace(key, kern);
    return kern;
}

bool GlyphAtlas::compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, SDL_Surface*& surface, int& w,
                         int& h) {
    if (!font) return false;
    if (bytes_ > kByteLimit) clear();
    auto kerning = [&](uint32_t a, uint32_t b) { return this->kerning(font, fine, a, b); };
    // Whole pixels of a pen position in 64ths (SDL_ttf floors).
    auto px = [](int fine64) { return fine64 >= 0 ? fine64 / kFine : -((-fine64 + kFine - 1) / kFine); };
    // Lay out: pen positions with the font's advances and kerning; the box spans every glyph's ink and
    // every advance, as SDL_ttf's does.
    int pen = 0, left = 0, right = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = nextCodePoint(utf8, i);
        const Glyph* g = glyph(font, fine, cp);
        if (!g) return false;
        if (prev) pen += kerning(prev, cp);
        left = std::min(left, px(pen) + g->minX);
        right = std::max({right, px(pen) + g->maxX, px(pen + g->advance)});
        pen += g->advance;
        prev = cp;
    }
    w = right - left;
    h = TTF_FontHeight(font);
    if (w <= 0 || h <= 0) return false;
    // A glyph that reaches above or below the font's line (an accented capital) makes SDL_ttf's raster
    // taller: such texts keep the whole-string raster.
    for (size_t i = 0; i < utf8.size();) {
        const Glyph* g = glyph(font, fine, nextCodePoint(utf8, i));
        if (g->lineH && g->lineH != h) return false;
    }
    if (!surface || surface->w < w || surface->h < h) {
        // Room to grow, so that a count that gains a digit or a longer word does not make a new one.
        int cw = (w + w / 2 + 15) / 16 * 16;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, cw, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return false;
        if (surface) SDL_FreeSurface(surface);
        surface = s;
    }
    // White, transparent; each glyph's coverage is merged by its maximum (glyphs that touch stay smooth).
    auto* base = static_cast<Uint8*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(base + y * surface->pitch);
        std::fill(row, row + surface->w, 0x00FFFFFFu);
    }
    pen = 0;
    prev = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = nextCodePoint(utf8, i);
        const Glyph* g = glyph(font, fine, cp);
        if (prev) pen += kerning(prev, cp);
        prev = cp;
        int x0 = px(pen) - left - g->originX;
        pen += g->advance;
        if (!g->coverage) continue;
        x0 += g->inkX;
        int rows = std::min(g->inkH, surface->h - g->inkY);
        int from = std::max(0, -x0), to = std::min(g->inkW, surface->w - x0);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* src = g->coverage + static_cast<size_t>(y) * g->inkW;
            auto* dst = reinterpret_cast<Uint32*>(base + (g->inkY + y) * surface->pitch) + x0;
            for (int x = from; x < to; ++x) {
                Uint32 a = src[x];
                if (a > (dst[x] >> 24)) dst[x] = (a << 24) | 0x00FFFFFFu;
            }
        }
    }
    return true;
}

void GlyphAtlas::clear() {
    glyphs_.clear();
    blocks_.clear();
    blockLeft_ = 0;
    bytes_ = 0;
    missing_.clear();
    kerning_.clear();
}

}  // namespace eng
