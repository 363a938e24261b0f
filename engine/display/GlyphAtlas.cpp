#include "engine/display/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <utf8cpp/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Hash.h"
#include "engine/display/Utf8.h"

namespace eng {

namespace {
uint64_t keyOf(TTF_Font* font, uint32_t cp) {
    return (static_cast<uint64_t>(std::hash<const void*>{}(font)) << 21) ^ cp;
}

// Where SDL_ttf's wrapping may break a line (after it), and where it must.
bool breaksAfter(uint32_t cp, int wrapPx) { return wrapPx > 0 ? cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n' : cp == '\n'; }
bool endsLine(uint32_t cp) { return cp == '\n' || cp == '\r'; }

// Code points past the wrap that SDL_ttf's measure of what fits may shape (the pair kerning of the
// glyph that no longer fits, with room for a font's contextual forms).
constexpr size_t kLookahead = 4;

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
    int k = pair(font, fine, a, b);
    return k == kJoined ? 0 : k;
}

bool GlyphAtlas::joins(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b) {
    return fine && pair(font, fine, a, b) == kJoined;
}

int GlyphAtlas::pair(TTF_Font* font, TTF_Font* fine, uint32_t a, uint32_t b) {
    uint64_t key = Hash().add(keyOf(fine, a)).add(static_cast<uint64_t>(b)).value();
    if (const int* k = kerning_.find(key)) return *k;
    // The pair's width as SDL_ttf lays it out at 128 times the size, less its width unkerned.
    const Glyph* ga = glyph(font, fine, a);
    const Glyph* gb = glyph(font, fine, b);
    int fa0 = 0, fa1 = 0, faAdv = 0, fb0 = 0, fb1 = 0, fbAdv = 0;
    char both[9] = {};
    ::utf8::append(b, ::utf8::append(a, both));
    int kern = 0, wide = 0, extent = 0, fits = 0;
    if (ga && gb && TTF_GlyphMetrics32(fine, a, &fa0, &fa1, nullptr, nullptr, &faAdv) == 0 &&
        TTF_GlyphMetrics32(fine, b, &fb0, &fb1, nullptr, nullptr, &fbAdv) == 0 &&
        TTF_SizeUTF8(fine, both, &wide, nullptr) == 0) {
        int left = std::min({0, fa0, faAdv + fb0});
        int right = std::max({fa1, faAdv, faAdv + fb1, faAdv + fbAdv});
        int fineKern = wide - (right - left);
        // Not a kerning: something else decided the width, or the advances rounded differently.
        if (std::abs(fineKern) > faAdv || std::abs(fineKern) <= 4) fineKern = 0;
        // The unkerned box above counts FreeType's advance, rounded up, where the pair's pen has it
        // rounded to the nearest: that half step comes back before halving.
        kern = (fineKern + 1) / 2;
        // Nothing of the pair fits a pixel short of its width: the font draws it as one glyph.
        if (wide > 1 && TTF_MeasureUTF8(fine, both, wide - 1, &extent, &fits) == 0 && fits == 0) kern = kJoined;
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

size_t GlyphAtlas::sharedCodePoints(const Remembered& before, const std::string& utf8) const {
    // Those that end before the first byte that differs (a code point's decoding looks at the byte
    // after it).
    const std::string& old = before.text;
    size_t common = std::min(old.size(), utf8.size());
    auto differs = std::mismatch(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(common), utf8.begin()).first;
    size_t bytes = static_cast<size_t>(differs - old.begin());
    return static_cast<size_t>(std::lower_bound(cpBytes_.begin() + 1, cpBytes_.end(), bytes) - (cpBytes_.begin() + 1));
}

size_t GlyphAtlas::linesKept(const Remembered& before, size_t shared) const {
    size_t keep = 0;
    while (keep < before.lines.size() && before.lines[keep].reach < shared) ++keep;
    return keep;
}

GlyphAtlas::Remembered* GlyphAtlas::rememberedFor(uint64_t ticket, TTF_Font* font, TTF_Font* fine, int wrapPx,
                                                  Align align) {
    if (ticket == 0) return nullptr;
    for (Remembered& r : remembered_)
        if (r.ticket == ticket)
            return r.generation == generation_ && r.font == font && r.fine == fine && r.wrapPx == wrapPx &&
                           r.align == align
                       ? &r
                       : nullptr;
    return nullptr;
}

uint64_t GlyphAtlas::remember(uint64_t ticket, TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx,
                              Align align) {
    // The text's own place, else a free one, else the one composed longest ago (whose text composes
    // afresh when it changes next).
    Remembered* slot = nullptr;
    for (Remembered& r : remembered_)
        if (ticket != 0 && r.ticket == ticket) slot = &r;
    if (!slot) {
        slot = &remembered_[0];
        for (Remembered& r : remembered_)
            if (r.ticket == 0 || r.used < slot->used) {
                slot = &r;
                if (r.ticket == 0) break;
            }
        slot->ticket = ++tickets_;
    }
    slot->used = ++uses_;
    slot->generation = generation_;
    slot->font = font;
    slot->fine = fine;
    slot->wrapPx = wrapPx;
    slot->align = align;
    slot->text.assign(utf8);
    slot->lines.assign(lines_.begin(), lines_.end());
    slot->w = w_;
    slot->h = h_;
    slot->lineSkip = lineSkip_;
    return slot->ticket;
}

bool GlyphAtlas::decode(TTF_Font* font, TTF_Font* fine, const std::string& utf8) {
    cps_.clear();
    cpBytes_.clear();
    for (size_t i = 0; i < utf8.size();) {
        cpBytes_.push_back(i);
        uint32_t cp = utf8::next(utf8, i);
        if (cp == 0xFEFF || cp == 0xFFFE) return false;  // SDL_ttf skips byte order marks
        if (!glyph(font, fine, cp)) return false;
        cps_.push_back(cp);
    }
    cpBytes_.push_back(utf8.size());
    // Every glyph is in the table now: their places stay put while the text is laid out.
    fontH_ = TTF_FontHeight(font);
    cpGlyphs_.clear();
    for (uint32_t cp : cps_) cpGlyphs_.push_back(glyphs_.find(keyOf(font, cp)));
    return true;
}

// Lines as TTF_RenderUTF8_Blended_Wrapped breaks them: as many code points as fit the wrap, then back
// to just after the last space or tab among them (mid-word when there is none); a new line always ends
// one, and is not part of it.
void GlyphAtlas::breakLines(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx) {
    const size_t n = cps_.size();
    for (size_t start = kept_ > 0 ? lines_.back().next : 0; start < n;) {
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
        Line line;
        line.begin = start;
        line.end = end;
        line.next = afterBreak && i < n ? afterBreak : i;
        // SDL_ttf's measure of what fits shapes the glyph past the wrap and its neighbours; when all
        // of the rest fits, the end of the string decided.
        line.reach = i;
        if (wrapPx > 0) line.reach = start + most >= n ? n : std::max(i, start + most + kLookahead);
        int maxY = 0;
        box(font, fine, line.begin, line.end, line.width, line.minX, line.minY, maxY);
        int lineY = static_cast<int>(lines_.size()) * lineSkip_ - line.minY;
        line.inkTop = INT_MAX;
        line.inkBottom = INT_MIN;
        for (size_t c = line.begin; c < line.end; ++c) {
            const Glyph* g = cpGlyphs_[c];
            if (!g->coverage) continue;
            int top = lineY + std::min(0, g->top) + g->inkY;
            line.inkTop = std::min(line.inkTop, top);
            line.inkBottom = std::max(line.inkBottom, top + g->inkH);
        }
        lines_.push_back(line);
        start = line.next;
    }
}

bool GlyphAtlas::layout(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                        const Remembered* before) {
    if (!font || utf8.empty()) return false;
    if (bytes_ > kByteLimit) {
        clear();  // a text that tweens its size leaves glyphs at every size it passed
        before = nullptr;
    }
    if (!decode(font, fine, utf8)) return false;
    // The lines the change leaves as they were, and where the ink of those it does not began.
    lines_.clear();
    size_t shared = before ? sharedCodePoints(*before, utf8) : 0;
    kept_ = before ? linesKept(*before, shared) : 0;
    // Letters the font joins into one glyph (a ligature such as "fi") are not drawn from the glyphs of
    // each, and SDL_ttf counts them as one where a line breaks: such a text is left to SDL_ttf. The
    // pairs of the string laid out before are known not to join.
    for (size_t i = shared > 0 ? shared - 1 : 0; i + 1 < cps_.size(); ++i)
        if (joins(font, fine, cps_[i], cps_[i + 1])) return false;
    keptOldInkTop_ = INT_MAX;
    if (before) {
        lines_.assign(before->lines.begin(), before->lines.begin() + static_cast<std::ptrdiff_t>(kept_));
        for (size_t li = kept_; li < before->lines.size(); ++li)
            keptOldInkTop_ = std::min(keptOldInkTop_, before->lines[li].inkTop);
    }
    lineSkip_ = TTF_FontLineSkip(font);
    breakLines(font, fine, utf8, wrapPx);
    const size_t n = cps_.size();
    const int lines = static_cast<int>(lines_.size());
    const bool multiLine = wrapPx > 0 || lines > 1;
    // The ink of the whole string, new lines included, from the top of the font's line.
    int wholeMinY = 0, wholeMaxY = fontH_;
    for (const Glyph* g : cpGlyphs_) {
        wholeMinY = std::min(wholeMinY, g->top);
        wholeMaxY = std::max(wholeMaxY, g->bottom);
    }
    int whole = 0;
    if (multiLine) {
        // The widths that place and align the lines, as SDL_ttf measures them (kept lines have theirs).
        bool wide = false;
        for (size_t li = 0; li < lines_.size(); ++li) {
            Line& l = lines_[li];
            if (li >= kept_ && (l.width = sdlWidth(font, utf8, l.begin, l.end)) < 0) return false;
            wide = wide || l.width > 0;
        }
        // The whole string's width sizes a single line; of more lines it only matters that there is
        // one, which a line of some width shows.
        whole = (lines <= 1 && align == Align::Left) || !wide ? sdlWidth(font, utf8, 0, n) : 1;
        if (whole < 0) return false;
    } else {
        int minX = 0, minY = 0, maxY = 0;
        box(font, fine, 0, n, whole, minX, minY, maxY);
    }
    if (whole <= 0) return false;  // SDL_ttf draws no text of no width
    if (wrapPx == 0) {
        w_ = whole;
        if (lines > 1) {
            w_ = 0;
            for (const Line& l : lines_) w_ = std::max(w_, l.width);
        }
    } else {
        w_ = lines <= 1 && align == Align::Left ? std::min(wrapPx, whole) : wrapPx;
    }
    h_ = std::max(wholeMaxY - wholeMinY, lineSkip_) + lineSkip_ * (lines - 1);
    for (Line& l : lines_) {
        l.x = -l.minX;
        if (align == Align::Right) l.x += w_ - l.width;
        else if (align == Align::Center) l.x += w_ / 2 - l.width / 2;
    }
    return w_ > 0 && h_ > 0;
}

const std::string& GlyphAtlas::readable(const std::string& s) {
    if (utf8::valid(s)) return s;
    repaired_ = utf8::repaired(s);
    return repaired_;
}

bool GlyphAtlas::measure(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align, int& w,
                         int& h) {
    if (!layout(font, fine, readable(utf8), wrapPx, align, nullptr)) return false;
    w = w_;
    h = h_;
    return true;
}

bool GlyphAtlas::compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                         SDL_Surface*& surface, int& w, int& h) {
    return compose(font, fine, utf8, wrapPx, align, surface, w, h, nullptr);
}

bool GlyphAtlas::compose(TTF_Font* font, TTF_Font* fine, const std::string& utf8, int wrapPx, Align align,
                         SDL_Surface*& surface, int& w, int& h, Composed& last) {
    return compose(font, fine, utf8, wrapPx, align, surface, w, h, &last);
}

bool GlyphAtlas::compose(TTF_Font* font, TTF_Font* fine, const std::string& given, int wrapPx, Align align,
                         SDL_Surface*& surface, int& w, int& h, Composed* last) {
    const std::string& utf8 = readable(given);
    const Remembered* before = last && surface ? rememberedFor(last->ticket, font, fine, wrapPx, align) : nullptr;
    const int oldW = before ? before->w : 0, oldH = before ? before->h : 0;
    const int oldSkip = before ? before->lineSkip : 0;
    if (!layout(font, fine, utf8, wrapPx, align, before)) {
        // The surface is as it was, and so are the lines remembered of it.
        return false;
    }
    w = w_;
    h = h_;
    bool fresh = !before || kept_ == 0 || oldW != w || oldSkip != lineSkip_;
    if (!surface || surface->w < w || surface->h < h) {
        // Room to grow, so that a count that gains a digit, a longer word or one more line of words
        // does not make a new one (a wrapped text is as wide as its wrap: it grows only downwards).
        int cw = wrapPx > 0 ? w : (w + w / 2 + 15) / 16 * 16;
        int ch = lines_.size() > 1 || wrapPx > 0 ? h + h / 2 : h;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return false;
        if (surface) SDL_FreeSurface(surface);
        surface = s;
        fresh = true;
    }
    // The rows from the first line that changed (or the first its ink shares with one that did) down
    // to the lower of the old and the new bottom; everything above stays as it was. (No line's ink
    // reaches past the bottom, which lies below the whole string's lowest ink from the last line's top.)
    int top = 0, bottom = surface->h;
    if (!fresh) {
        top = keptOldInkTop_;
        for (size_t li = kept_; li < lines_.size(); ++li) top = std::min(top, lines_[li].inkTop);
        bottom = std::max(oldH, h);
        top = std::clamp(top, 0, bottom);
    }
    // White, transparent; each glyph's coverage is merged into what is there as SDL_ttf merges it (its
    // bits or'ed into the alpha).
    // One row is filled, the others copied from it (a copy of bytes is many times quicker).
    auto* base = static_cast<Uint8*>(surface->pixels);
    if (top < bottom) {
        auto* first = reinterpret_cast<Uint32*>(base + top * surface->pitch);
        std::fill(first, first + surface->w, 0x00FFFFFFu);
        for (int y = top + 1; y < bottom; ++y)
            std::memcpy(base + y * surface->pitch, first, static_cast<size_t>(surface->w) * sizeof(Uint32));
    }
    draw(surface, font, fine, top, h);
    if (!last) return true;
    last->changedTop = top;
    last->changedBottom = bottom;
    if (lines_.size() > 1) {
        last->ticket = remember(last->ticket, font, fine, utf8, wrapPx, align);
    } else {
        // A single line keeps nothing for its next change (its end always decides where it ends).
        for (Remembered& r : remembered_)
            if (r.ticket == last->ticket) r.ticket = 0;
        last->ticket = 0;
    }
    return true;
}

void GlyphAtlas::draw(SDL_Surface* surface, TTF_Font* font, TTF_Font* fine, int fromY, int toY) {
    auto* base = static_cast<Uint8*>(surface->pixels);
    for (size_t li = 0; li < lines_.size(); ++li) {
        const Line& line = lines_[li];
        if (line.inkBottom <= fromY || line.inkTop >= toY) continue;  // none of its ink in the rows
        // The line's top lies below its highest ink.
        int lineY = static_cast<int>(li) * lineSkip_ - line.minY;
        int pen = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = cpGlyphs_[i];
            if (i > line.begin) pen += kerning(font, fine, cps_[i - 1], cps_[i]);
            int gx = line.x + px(pen) - g->originX;
            int gy = lineY + std::min(0, g->top);
            pen += g->advance;
            if (!g->coverage) continue;
            gx += g->inkX;
            gy += g->inkY;
            int fromRow = std::max(0, fromY - gy), toRow = std::min(g->inkH, toY - gy);
            int from = std::max(0, -gx), to = std::min(g->inkW, w_ - gx);
            for (int y = fromRow; y < toRow; ++y) {
                const uint8_t* src = g->coverage + static_cast<size_t>(y) * g->inkW;
                auto* dst = reinterpret_cast<Uint32*>(base + (gy + y) * surface->pitch) + gx;
                for (int x = from; x < to; ++x) dst[x] |= static_cast<Uint32>(src[x]) << 24;
            }
        }
    }
}

void GlyphAtlas::clear() {
    ++generation_;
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
