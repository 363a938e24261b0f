#include "engine/display/PictureBlit.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Where each 8-bit channel sits in a 32-bit pixel.
struct Layout {
    int r = 16, g = 8, b = 0, a = 24;
    bool alpha = true;
};

bool layoutOf(Uint32 format, Layout& l) {
    int bpp = 0;
    Uint32 masks[4] = {0, 0, 0, 0};
    if (!SDL_PixelFormatEnumToMasks(format, &bpp, &masks[0], &masks[1], &masks[2], &masks[3]) || bpp != 32)
        return false;
    int shifts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        Uint32 m = masks[i];
        if (!m) continue;
        int s = 0;
        while (!(m & 1)) {
            m >>= 1;
            ++s;
        }
        if (m != 0xFF) return false;  // only 8 bits a channel
        shifts[i] = s;
    }
    if (!masks[0] || !masks[1] || !masks[2]) return false;
    l = Layout{shifts[0], shifts[1], shifts[2], shifts[3], masks[3] != 0};
    return true;
}

// A source pixel as premultiplied 0xAARRGGBB.
inline Uint32 premultiplied(Uint32 p, const Layout& l) {
    Uint32 a = l.alpha ? (p >> l.a) & 0xFF : 255;
    if (a == 0) return 0;
    Uint32 r = (p >> l.r) & 0xFF, g = (p >> l.g) & 0xFF, b = (p >> l.b) & 0xFF;
    if (a != 255) {
        // x * a / 255, rounded
        auto mul = [a](Uint32 c) {
            Uint32 t = c * a + 128;
            return (t + (t >> 8)) >> 8;
        };
        r = mul(r);
        g = mul(g);
        b = mul(b);
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// Mixes two premultiplied pixels, f in 0..256 towards q; two channels at a time.
inline Uint32 mix(Uint32 p, Uint32 q, Uint32 f) {
    Uint32 nf = 256 - f;
    Uint32 rb = (((p & 0xFF00FF) * nf + (q & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    Uint32 ag = (((p >> 8) & 0xFF00FF) * nf + ((q >> 8) & 0xFF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

inline Uint32 div255(Uint32 x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// The span of pixel centres x + 0.5 (x in [x0, x1)) where lo <= s + ds * (x + 0.5) < hi.
void narrow(double s, double ds, double lo, double hi, int& x0, int& x1) {
    if (std::fabs(ds) < 1e-12) {
        if (!(s >= lo && s < hi)) x1 = x0;
        return;
    }
    double a = (lo - s) / ds - 0.5, b = (hi - s) / ds - 0.5;
    if (ds < 0) std::swap(a, b);
    // ds > 0: a <= x < b; ds < 0: a < x <= b.
    double from = std::ceil(a), to = ds > 0 ? std::ceil(b) : std::floor(b) + 1;
    if (ds < 0 && from == a) from += 1;
    x0 = std::max(x0, static_cast<int>(std::clamp(from, -1e9, 1e9)));
    x1 = std::min(x1, static_cast<int>(std::clamp(to, -1e9, 1e9)));
    if (x1 < x0) x1 = x0;
}

// One target pixel with a premultiplied source pixel blended over it (inlined into the loop below).
inline Uint32 blended(Uint32 d, Uint32 sa, Uint32 sr, Uint32 sg, Uint32 sb, BlitBlend blend, const Layout& dl) {
    Uint32 dr = (d >> dl.r) & 0xFF, dg = (d >> dl.g) & 0xFF, db = (d >> dl.b) & 0xFF;
    Uint32 da = dl.alpha ? (d >> dl.a) & 0xFF : 255;
    switch (blend) {
        case BlitBlend::Normal: {
            Uint32 k = 255 - sa;
            dr = sr + div255(dr * k);
            dg = sg + div255(dg * k);
            db = sb + div255(db * k);
            da = sa + div255(da * k);
            break;
        }
        case BlitBlend::Add:
            dr = std::min(255u, dr + sr);
            dg = std::min(255u, dg + sg);
            db = std::min(255u, db + sb);
            break;
        case BlitBlend::Screen:
            dr = sr + div255(dr * (255 - sr));
            dg = sg + div255(dg * (255 - sg));
            db = sb + div255(db * (255 - sb));
            break;
    }
    Uint32 out = std::min(dr, 255u) << dl.r | std::min(dg, 255u) << dl.g | std::min(db, 255u) << dl.b;
    if (dl.alpha) out |= std::min(da, 255u) << dl.a;
    return out;
}

}  // namespace

bool blitPicture(const PixelsIn& src, SDL_Surface* target, const SDL_Rect& clip, const Affine& toTarget,
                 SDL_Color tint, BlitBlend blend, bool smooth) {
    Layout sl, dl;
    if (!target || !src.pixels || src.w <= 0 || src.h <= 0 || !layoutOf(src.format, sl) ||
        !layoutOf(target->format->format, dl))
        return false;
    if (tint.a == 0 || !toTarget.invertible()) return true;

    // The picture's box on the target, within the clip and the surface.
    Bounds box;
    for (Point p : {toTarget.apply(0, 0), toTarget.apply(src.w, 0), toTarget.apply(0, src.h), toTarget.apply(src.w, src.h)})
        box.add(p.x, p.y);
    SDL_Rect area{0, 0, target->w, target->h};
    SDL_Rect inClip;
    if (!SDL_IntersectRect(&area, &clip, &inClip)) return true;
    int y0 = std::max(inClip.y, static_cast<int>(std::floor(std::max(box.y0, -1e9))));
    int y1 = std::min(inClip.y + inClip.h, static_cast<int>(std::ceil(std::min(box.y1, 1e9))));
    int bx0 = std::max(inClip.x, static_cast<int>(std::floor(std::max(box.x0, -1e9))));
    int bx1 = std::min(inClip.x + inClip.w, static_cast<int>(std::ceil(std::min(box.x1, 1e9))));
    if (y0 >= y1 || bx0 >= bx1) return true;

    bool locked = SDL_MUSTLOCK(target) && SDL_LockSurface(target) == 0;
    if (SDL_MUSTLOCK(target) && !locked) return false;

    Affine inv = toTarget.inverse();
    // The tint, with its alpha folded into the colour (the picture is premultiplied).
    Uint32 ta = tint.a, tr = div255(tint.r * ta), tg = div255(tint.g * ta), tb = div255(tint.b * ta);
    bool tinted = ta != 255 || tint.r != 255 || tint.g != 255 || tint.b != 255;
    const auto* base = static_cast<const Uint8*>(src.pixels);
    auto texel = [&](int x, int y) {
        return premultiplied(*reinterpret_cast<const Uint32*>(base + static_cast<ptrdiff_t>(y) * src.pitch + x * 4), sl);
    };
    const int maxX = src.w - 1, maxY = src.h - 1;
    constexpr double kOne = 65536.0;

    for (int y = y0; y < y1; ++y) {
        double cy = y + 0.5;
        // u(x) = su + dux * (x + 0.5), likewise v.
        double su = inv.c * cy + inv.e, sv = inv.d * cy + inv.f;
        int x0 = bx0, x1 = bx1;
        narrow(su, inv.a, 0, src.w, x0, x1);
        narrow(sv, inv.b, 0, src.h, x0, x1);
        if (x0 >= x1) continue;
        double u = su + inv.a * (x0 + 0.5), v = sv + inv.b * (x0 + 0.5);
        // Sample positions in 16.16 fixed point, measured from texel centres when smooth.
        double off = smooth ? 0.5 : 0.0;
        auto fu = static_cast<int64_t>(std::llround((u - off) * kOne)), fv = static_cast<int64_t>(std::llround((v - off) * kOne));
        auto du = static_cast<int64_t>(std::llround(inv.a * kOne)), dv = static_cast<int64_t>(std::llround(inv.b * kOne));
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + static_cast<ptrdiff_t>(y) * target->pitch);
        for (int x = x0; x < x1; ++x, fu += du, fv += dv) {
            Uint32 s;
            // Every index is clamped into the picture: rounding at its edge can never read outside it.
            if (smooth) {
                int ix = static_cast<int>(fu >> 16), iy = static_cast<int>(fv >> 16);
                auto fx = static_cast<Uint32>((fu >> 8) & 0xFF), fy = static_cast<Uint32>((fv >> 8) & 0xFF);
                int xa = std::clamp(ix, 0, maxX), xb = std::clamp(ix + 1, 0, maxX);
                int ya = std::clamp(iy, 0, maxY), yb = std::clamp(iy + 1, 0, maxY);
                s = mix(mix(texel(xa, ya), texel(xb, ya), fx), mix(texel(xa, yb), texel(xb, yb), fx), fy);
            } else {
                s = texel(std::clamp(static_cast<int>(fu >> 16), 0, maxX), std::clamp(static_cast<int>(fv >> 16), 0, maxY));
            }
            Uint32 sa = s >> 24, sr = (s >> 16) & 0xFF, sg = (s >> 8) & 0xFF, sb = s & 0xFF;
            if (tinted) {
                sa = div255(sa * ta);
                sr = div255(sr * tr);
                sg = div255(sg * tg);
                sb = div255(sb * tb);
            }
            if (sa == 0 && blend == BlitBlend::Normal) continue;
            if ((sr | sg | sb) == 0 && blend != BlitBlend::Normal) continue;
            row[x] = blended(row[x], sa, sr, sg, sb, blend, dl);
        }
    }
    if (locked) SDL_UnlockSurface(target);
    return true;
}

bool isSoftware(SDL_Renderer* r) {
    SDL_RendererInfo info;
    return r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SDL_Texture* readableTexture(SDL_Renderer* r, SDL_Surface* s) {
    if (!r || !s) return nullptr;
    if (!isSoftware(r)) return SDL_CreateTextureFromSurface(r, s);
    // In the layout of the screens the software renderer draws into, whatever the file decoded to: a copy
    // from another layout converts every pixel of every frame (a whole-screen backdrop at 1920 x 1280
    // costs five times a plain row copy), converting once here costs one such copy.
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    void* pixels = nullptr;
    int pitch = 0;
    if (t && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
        bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
        int rc = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                                   pixels, pitch);
        if (locked) SDL_UnlockSurface(s);
        SDL_UnlockTexture(t);
        if (rc != 0) {
            SDL_DestroyTexture(t);
            t = nullptr;
        }
    } else if (t) {
        SDL_DestroyTexture(t);
        t = nullptr;
    }
    return t;
}

}  // namespace eng
