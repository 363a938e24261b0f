#include "engine/display/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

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

// Where SDL_ttf's wrapping may break a line (after it), and where it must.
bool breaksAfter(uint32_t cp, int wrapPx) { return wrapPx > 0 ? cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n' : cp == '\n'; }
bool endsLine(uint32_t cp) { return cp == '\n' || cp == '\r'; }

// Whole pixels of a pen position in 64ths (SDL_ttf floors).
int px(int fine64) { return fine64 >= 0 ? fine64 / GlyphAtlas::kFine : -((-fine64 + GlyphAtlas::kFine - 1) / GlyphAtlas::kFine); }
}  // namespace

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
    if (n > kBlock / 4) {  // a big glyph has a block of its own
        own_.emplace_back(new uint8_t[n]);
        bytes_ += n;
        return own_.back().get();
    }
    if (n > blockLeft_) {
        if (spare_.empty()) {
            blocks_.emplace_back(new uint8_t[kBlock]);
        } else {
            blocks_.push_back(std::move(spare_.back()));
            spare_.pop_back();
        }
        blockLeft_ = kBlock;
        bytes_ += kBlock;
    }
    uint8_t* p = blocks_.back().get() + (kBlock - blockLeft_);
    blockLeft_ -= n;
    return p;
}

const GlyphAtlas::Glyph* GlyphAtlas::glyph(TTF_Font* font, TTF_Font* fine, uint32_t cp) {
    uint64_t key = keyOf(font, cp);
    if (const Glyph* g = glyphs_.find(key)) return g->missing ? nullptr : g;
    Glyph g;
    int whole = 0, minY = 0, maxY = 0;
    if (TTF_GlyphMetrics32(font, cp, &g.minX, &g.maxX, &minY, &maxY, &whole) != 0) {
        g.missing = true;
        glyphs_.put(key, g);
        return nullptr;
    }
    g.top = TTF_FontAscent(font) - maxY;
    g.bottom = g.top + (maxY - minY);
    g.advance = whole * kFine;
    if (int a = 0; fine && TTF_GlyphMetrics32(fine, cp, nullptr, nullptr, nullptr, nullptr, &a) == 0)
        g.advance = a / (kFineSize / kFine);  // ceil(2x) / 2 is x to the nearest
    if (cp != ' ' && cp != 0xA0) {
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* drawn = TTF_RenderGlyph32_Blended(font, cp, white);
        if (drawn && drawn->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* c = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(drawn);
            drawn = c;
        }
        // SDL_ttf moves a glyph that reaches left of its pen position right, into its surface (and one
        // that reaches above the line down).
        g.originX = std::max(0, -g.minX);
        int fontH = TTF_FontHeight(font);
        if (drawn && drawn->h != std::max(fontH, g.bottom) - std::min(0, g.top)) {
            // Not the surface these metrics describe: such a glyph is left to SDL_ttf.
            SDL_FreeSurface(drawn);
            g = Glyph{};
            g.missing = true;
            glyphs_.put(key, g);
            return nullptr;
        }
        if (drawn) {
            keepCoverage(g, drawn);
            SDL_FreeSurface(drawn);
        }
    }
    return glyphs_.put(key, g);
}

int GlyphAtlas::kerning(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b) {
    if (!fine) return TTF_GetFontKerningSizeGlyphs32(font, a, b) * kFine;
    uint64_t key = keyOf(fine, a) * 0x9E3779B97F4A7C15ull ^ b;
    if (const int* k = kerning_.find(key)) return *k;
    // The pair's width as SDL_ttf lays it out at 128 times the size, less its width unkerned.
    const Glyph* ga = glyph(font, fine, a);
    const Glyph* gb = glyph(font, fine, b);
    int fa0 = 0, fa1 = 0, faAdv = 0, fb0 = 0, fb1 = 0, fbAdv = 0;
    char pair[9] = {};
    int n = putUtf8(a, pair);
    putUtf8(b, pair + n);
    int kern = 0, wide = 0;
    if (ga && gb && TTF_GlyphMetrics32(fine, a, &fa0, &fa1, nullptr, nullptr, &faAdv) == 0 &&
        TTF_GlyphMetrics32(fine, b, &fb0, &fb1, nullptr, nullptr, &fbAdv) == 0 &&
        TTF_SizeUTF8(fine, pair, &wide, nullptr) == 0) {
        int left = std::min({0, fa0, faAdv + fb0});
        int right = std::max({fa1, faAdv, faAdv + fb1, faAdv + fbAdv});
        int fineKern = wide - (right - left);
        // Not a kerning: something else decided the width, or the advances rounded differently.
        if (std::abs(fineKern) > faAdv || std::abs(fineKern) <= 4) fineKern = 0;
        // The unkerned box above counts FreeType's advance, rounded up, where the pair's pen has it
        // rounded to the nearest: that half step comes back before halving.
        kern = (fineKern + 1) / 2;
    }
    kerning_.put(key, kern);
    return kern;
}

void GlyphAtlas::box(TTF_Font* font, TTF_Font* fine, size_t a, size_t b, int& width, int& minX, int& minY,
                     int& maxY) {
    // As TTF_Size_Internal: the ink of every glyph and the pen's end; the pair kerning moves the pen
    // before the second glyph of a pair.
    int pen = 0, left = 0, right = 0;
    minY = 0;
    maxY = fontH_;
    for (size_t i = a; i < b; ++i) {
        const Glyph* g = cpGlyphs_[i];
        if (i > a) pen += kerning(font, fine, cps_[i - 1], cps_[i]);
        left = std::min(left, px(pen) + g->minX);
        right = std::max(right, px(pen) + g->maxX);
        minY = std::min(minY, g->top);
        maxY = std::max(maxY, g->bottom);
        pen += g->advance;
    }
    right = std::max(right, px(pen));
    width = right - left;
    minX = left;
}

size_t GlyphAtlas::fitting(TTF_Font* font, const std::string& utf8, size_t a, int wrapPx) {
    // SDL_ttf's own measure of the rest of the text, so that lines break exactly where its raster's do
    // (a pen position in 64ths of our layout may round the other way at the wrap).
    int extent = 0, count = 0;
    if (TTF_MeasureUTF8(font, utf8.c_str() + cpBytes_[a], wrapPx, &extent, &count) != 0) return 0;
    return static_cast<size_t>(std::max(0, count));
}

int GlyphAtlas::sdlWidth(TTF_Font* font, const std::string& utf8, size_t a, size_t b) {
    line_.assign(utf8, cpBytes_[a], cpBytes_[b] - cpBytes_[a]);
    int w = 0;
    return TTF_SizeUTF8(font, line_.c_str(), &w, nullptr) == 0 ? w : -1;
}

bool GlyphAtlas::layout(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align) {
    if (!font || utf8.empty()) return false;
    if (bytes_ > kByteLimit) clear();  // a text that tweens its size leaves glyphs at every size it passed
    cps_.clear();
    cpBytes_.clear();
    for (size_t i = 0; i < utf8.size();) {
        cpBytes_.push_back(i);
        uint32_t cp = nextCodePoint(utf8, i);
        if (cp == 0xFEFF || cp == 0xFFFE) return false;  // SDL_ttf skips byte order marks
        if (!glyph(font, fine, cp)) return false;
        cps_.push_back(cp);
    }
    cpBytes_.push_back(utf8.size());
    // Every glyph is in the table now: their places stay put while the text is laid out.
    fontH_ = TTF_FontHeight(font);
    cpGlyphs_.clear();
    for (uint32_t cp : cps_) cpGlyphs_.push_back(glyphs_.find(keyOf(font, cp)));
    // Lines as TTF_RenderUTF8_Blended_Wrapped breaks them: as many code points as fit the wrap, then
    // back to just after the last space or tab among them (mid-word when there is none); a new line
    // always ends one, and is not part of it.
    lines_.clear();
    size_t n = cps_.size();
    bool multiLine = false;
    for (size_t start = 0; start < n;) {
        size_t most = wrapPx > 0 ? std::max<size_t>(1, fitting(font, utf8, start, wrapPx)) : 0;
        size_t i = start, count = 0, afterBreak = 0, end = 0;
        bool broke = false;
        while (i < n) {
            uint32_t cp = cps_[i++];
            ++count;
            if (breaksAfter(cp, wrapPx)) {
                afterBreak = i;
                if (endsLine(cp)) {
                    end = i - 1;
                    broke = true;
                    break;
                }
            }
            if (count == most) break;
        }
        if (!broke) end = afterBreak && i < n ? afterBreak : i;
        size_t next = afterBreak && i < n ? afterBreak : i;
        Line line{start, end};
        int maxY = 0;
        box(font, fine, line.begin, line.end, line.width, line.minX, line.minY, maxY);
        lines_.push_back(line);
        if (next < n || wrapPx > 0) multiLine = true;
        start = next;
    }
    int whole = 0, wholeMinX = 0, wholeMinY = 0, wholeMaxY = 0;
    box(font, fine, 0, n, whole, wholeMinX, wholeMinY, wholeMaxY);
    if (multiLine) {
        // The widths that place and align the lines, as SDL_ttf measures them.
        for (Line& l : lines_)
            if ((l.width = sdlWidth(font, utf8, l.begin, l.end)) < 0) return false;
        if ((whole = sdlWidth(font, utf8, 0, n)) < 0) return false;
    }
    if (whole <= 0) return false;  // SDL_ttf draws no text of no width
    int lines = static_cast<int>(lines_.size());
    if (wrapPx == 0) {
        w_ = whole;
        if (lines > 1) {
            w_ = 0;
            for (const Line& l : lines_) w_ = std::max(w_, l.width);
        }
    } else {
        w_ = lines <= 1 && align == Align::Left ? std::min(wrapPx, whole) : wrapPx;
    }
    lineSkip_ = TTF_FontLineSkip(font);
    h_ = std::max(wholeMaxY - wholeMinY, lineSkip_) + lineSkip_ * (lines - 1);
    return w_ > 0 && h_ > 0;
}

bool GlyphAtlas::measure(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align, int& w,
                         int& h) {
    if (!layout(font, fine, utf8, wrapPx, align)) return false;
    w = w_;
    h = h_;
    return true;
}

bool GlyphAtlas::compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                         SDL_Surface*& surface, int& w, int& h) {
    if (!layout(font, fine, utf8, wrapPx, align)) return false;
    w = w_;
    h = h_;
    if (!surface || surface->w < w || surface->h < h) {
        // Room to grow, so that a count that gains a digit, a longer word or one more line of words
        // does not make a new one (a wrapped text is as wide as its wrap: it grows only downwards).
        int cw = wrapPx > 0 ? w : (w + w / 2 + 15) / 16 * 16;
        int ch = lines_.size() > 1 || wrapPx > 0 ? h + h / 2 : h;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return false;
        if (surface) SDL_FreeSurface(surface);
        surface = s;
    }
    // White, transparent; each glyph's coverage is merged into what is there as SDL_ttf merges it (its
    // bits or'ed into the alpha).
    auto* base = static_cast<Uint8*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(base + y * surface->pitch);
        std::fill(row, row + surface->w, 0x00FFFFFFu);
    }
    for (size_t li = 0; li < lines_.size(); ++li) {
        const Line& line = lines_[li];
        int x0 = -line.minX;
        if (align == Align::Right) x0 += w - line.width;
        else if (align == Align::Center) x0 += w / 2 - line.width / 2;
        // The line's top lies below its highest ink.
        int lineY = static_cast<int>(li) * lineSkip_ - line.minY;
        int pen = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = cpGlyphs_[i];
            if (i > line.begin) pen += kerning(font, fine, cps_[i - 1], cps_[i]);
            int gx = x0 + px(pen) - g->originX;
            int gy = lineY + std::min(0, g->top);
            pen += g->advance;
            if (!g->coverage) continue;
            gx += g->inkX;
            gy += g->inkY;
            int fromY = std::max(0, -gy), toY = std::min(g->inkH, h - gy);
            int from = std::max(0, -gx), to = std::min(g->inkW, w - gx);
            for (int y = fromY; y < toY; ++y) {
                const uint8_t* src = g->coverage + static_cast<size_t>(y) * g->inkW;
                auto* dst = reinterpret_cast<Uint32*>(base + (gy + y) * surface->pitch) + gx;
                for (int x = from; x < to; ++x) dst[x] |= static_cast<Uint32>(src[x]) << 24;
            }
        }
    }
    return true;
}

void GlyphAtlas::clear() {
    glyphs_.clear();
    kerning_.clear();
    // A few shared blocks are kept for the glyphs to come (a text that tweens its size starts afresh
    // often); the rest go.
    for (auto& b : blocks_)
        if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(b));
    blocks_.clear();
    own_.clear();
    blockLeft_ = 0;
    bytes_ = 0;
}

}  // namespace eng
