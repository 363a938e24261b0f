/*
 * Walks the display tree depth first, carrying a transform and an alpha product down it, and turns
 * what is visible into SDL calls. One frame runs from render, which sets up the letterbox, the
 * clip and the caches, through the recursive draw to one drawing method per kind of object. Those
 * methods try the cheapest way first (a plain copy or a filled span) and fall back to triangles,
 * or to a direct blit for pictures on the software renderer. The clip in force is shared state:
 * groups narrow it and put it back, and text culling and the direct blit read it. A separate walk
 * hashes the same tree without drawing, so that two frames can be compared.
 */
#include "engine/display/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/Hash.h"
#include "engine/display/Image.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"
#include "engine/platform/Errors.h"

namespace eng {

// The clip is in whole output pixels. It is kept here as well as in SDL because blitPicture writes
// past SDL's own clipping and drawText culls against it, so any change must go to both places.
struct Renderer::SdlState {
    SDL_Rect clip{0, 0, 0, 0};
    SDL_BlendMode screenBlend = SDL_BLENDMODE_ADD;
};

namespace {
// A recorded call keeps SDL's values in the engine's types of the same fields.
DrawRect recorded(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }
DrawFRect recorded(const SDL_FRect& r) { return {r.x, r.y, r.w, r.h}; }
DrawColour recorded(SDL_Color c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

// Clamps before scaling, so a tint above 1 saturates instead of wrapping round a byte. The extra
// alpha multiplies only the colour's own alpha: 1 with alpha 0.5 gives 127.5, rounded to 128. An
// alpha below about 0.00196 rounds to 0, which is why callers test the converted value again.
SDL_Color toSdl(const Color& c, double alpha) {
    auto ch = [](double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return SDL_Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
}

Renderer::Renderer(SDL_Renderer* r, ImageCache& images, TextCache& texts)
    : r_(r), images_(images), texts_(texts), state_(std::make_unique<SdlState>()) {
    software_ = isSoftware(r);
    gradients_.setRenderer(r);
    gradientTextures_ = !software_;
    // Room for the circles, which refill these two buffers on each draw: the largest, at 96
    // segments, takes 194 vertices and 576 indices for its stroke, so drawing one allocates
    // nothing here.
    verts_.reserve(4096);
    indices_.reserve(8192);
    // Screen blending: result = src + dst * (1 - src). Software renderers lack custom modes; they add.
    state_->screenBlend = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                                     SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                                     SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

// Defined here and not in the header because unique_ptr can destroy SdlState only where that type
// is complete.
Renderer::~Renderer() = default;

// Fits the device screen into the output at one scale and centres it. A 1000 x 500 screen in a
// 1200 x 500 output gets s = min(1.2, 1) = 1, ox = 100 and oy = 0, so bars of 100 pixels stay at
// the left and right. The screen's pixel sizes are divisors here and must not be zero.
void Renderer::render(const DisplayObject& root, int outW, int outH) {
    drawCalls_ = 0;
    // Both caches are told of the new frame before the walk asks them for anything.
    images_.nextFrame();
    gradients_.nextFrame();
    double s = std::min(outW / static_cast<double>(screen_.pixelW), outH / static_cast<double>(screen_.pixelH));
    double ox = (outW - screen_.pixelW * s) / 2, oy = (outH - screen_.pixelH * s) / 2;
    // Read from the right: units are scaled by k to device pixels, moved by the screen's offset,
    // scaled by s into the output, then moved past the bars. With k = 2, offsetX = 10, s = 1 and
    // ox = 100, x = 5 becomes 10, 20, 20 and lastly 120.
    toPixels_ = Affine::translate(ox, oy) * Affine::scale(s, s) * Affine::translate(screen_.offsetX, screen_.offsetY) *
                Affine::scale(screen_.k, screen_.k);
    // Must come before the walk: drawText asks this cache for rasters, and k * s is the number of
    // output pixels to a unit for text that no object scales.
    texts_.setScale(screen_.k * s);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    // SDL's clear ignores the clip rectangle, so the bars outside the letterbox turn black too.
    SDL_RenderClear(r_);
    SDL_Rect clip{static_cast<int>(std::lround(ox)), static_cast<int>(std::lround(oy)),
                  static_cast<int>(std::lround(screen_.pixelW * s)), static_cast<int>(std::lround(screen_.pixelH * s))};
    state_->clip = clip;
    SDL_RenderSetClipRect(r_, &state_->clip);
    draw(root, toPixels_ * Affine{}, 1.0);
    // The clip is lifted from SDL so that later drawing on the same renderer is not cut to the
    // letterbox.
    SDL_RenderSetClipRect(r_, nullptr);
}

namespace {
// The frame's fingerprint: the engine's hash, with a colour as two words.
struct Fingerprint : Hash {
    using Hash::add;
    void add(const Color& c) {
        add(static_cast<double>(c.r) + 2.0 * c.g);
        add(static_cast<double>(c.b) + 2.0 * c.a);
    }
};

// The same objects the renderer draws, each with every field that decides how it looks.
void fingerprintOf(const DisplayObject& o, Fingerprint& f) {
    // A hidden object adds nothing, so changes to it or below it leave the value alone. This test
    // is looser than the one in draw, which also drops a combined alpha up to 0.0005; the
    // difference can only cause a needless redraw.
    if (!o.isVisible || o.removed() || o.alpha <= 0) return;
    // The address is part of the value, so putting a look-alike object at another address in this
    // one's place counts as a change.
    f.add(reinterpret_cast<Uint64>(&o));
    // The shift keeps the low byte for the blend mode, so the two cannot overlap while blend mode
    // values stay below 256.
    f.add(static_cast<Uint64>(o.kind()) << 8 | static_cast<Uint64>(o.blendMode));
    for (double v : {o.x, o.y, o.xScale, o.yScale, o.rotation, o.alpha, o.anchorX, o.anchorY}) f.add(v);
    f.add(o.tint);
    switch (o.kind()) {
        case DisplayObject::Kind::Group: {
            const auto& g = static_cast<const Group&>(o);
            // Bit 0 says whether four clip numbers follow, so a group without a clip cannot be
            // read as one with it.
            f.add(static_cast<Uint64>(g.anchorChildren) << 1 | static_cast<Uint64>(g.clip.has_value()));
            if (g.clip)
                for (double v : {g.clip->x0, g.clip->y0, g.clip->x1, g.clip->y1}) f.add(v);
            // The count marks where this group ends: a group of one child followed by a sibling
            // differs from a group holding both.
            f.add(static_cast<Uint64>(g.numChildren()));
            for (size_t i = 0; i < g.numChildren(); ++i) fingerprintOf(*g.child(i), f);
            break;
        }
        case DisplayObject::Kind::Image: {
            const auto& img = static_cast<const Image&>(o);
            f.add(img.file());
            f.add(static_cast<Uint64>(img.pixelate));
            f.add(img.width());
            f.add(img.height());
            break;
        }
        case DisplayObject::Kind::Text: {
            const auto& t = static_cast<const Text&>(o);
            f.add(t.text());
            f.add(t.font());
            f.add(t.size());
            f.add(t.wrapWidth());
            f.add(static_cast<Uint64>(t.align()));
            f.add(t.color);
            break;
        }
        case DisplayObject::Kind::Rect: {
            const auto& r = static_cast<const Rect&>(o);
            f.add(r.width());
            f.add(r.height());
            f.add(r.fill);
            if (r.gradient) {
                f.add(r.gradient->top);
                f.add(r.gradient->bottom);
            }
            f.add(r.strokeWidth);
            f.add(r.stroke);
            break;
        }
        case DisplayObject::Kind::Circle: {
            const auto& c = static_cast<const Circle&>(o);
            f.add(c.radius());
            f.add(c.fill);
            f.add(c.strokeWidth);
            f.add(c.stroke);
            break;
        }
        default: break;
    }
}
}  // namespace

// Width fills the high half of the word and height the low half, so 800 x 600 and 600 x 800
// differ. Nothing is drawn and no cache is asked, so it can be called without starting a frame.
Uint64 Renderer::fingerprint(const DisplayObject& root, int outW, int outH) const {
    Fingerprint f;
    f.add(static_cast<Uint64>(outW) << 32 | static_cast<Uint64>(outH));
    fingerprintOf(root, f);
    return f.value();
}

// Alpha multiplies down the tree: a 0.02 child in a 0.02 group comes to 0.0004 and is skipped. The
// cutoff loses nothing, as 0.0005 * 255 rounds to 0. A hidden group is not entered at all, so
// pictures inside it are not decoded ahead; only a picture that is itself passed over reaches
// decodeHidden.
void Renderer::draw(const DisplayObject& o, const Affine& parent, double parentAlpha) {
    if (o.removed()) return;
    double a = parentAlpha * o.alpha;
    if (!o.isVisible || a <= 0.0005) {
        decodeHidden(o);
        return;
    }
    Affine m = parent * o.localTransform();
    switch (o.kind()) {
        case DisplayObject::Kind::Group: {
            const auto& g = static_cast<const Group&>(o);
            // Kept by value, because nested groups overwrite the shared clip while the children
            // are drawn.
            SDL_Rect saved = state_->clip;
            if (g.clip) {
                // The clip's box on the screen (its bounding box when turned), within the clip in force.
                const Bounds& c = *g.clip;
                // The clip stays a box with upright sides, so a turned group shows more than its
                // exact shape: a 100 x 100 clip turned by 45 degrees lets through a box about 141
                // pixels wide.
                Bounds px;
                for (Point p : {m.apply(c.x0, c.y0), m.apply(c.x1, c.y0), m.apply(c.x0, c.y1), m.apply(c.x1, c.y1)})
                    px.add(p.x, p.y);
                // The edges are rounded, not the size, so two clips that meet at an edge still
                // meet after rounding. Edges at 10.4 and 20.6 become 10 and 21, a width of 11.
                int x0 = static_cast<int>(std::lround(px.x0)), y0 = static_cast<int>(std::lround(px.y0));
                SDL_Rect box{x0, y0, static_cast<int>(std::lround(px.x1)) - x0, static_cast<int>(std::lround(px.y1)) - y0};
                SDL_Rect inside;
                // Leaving here is possible without a restore because neither the shared clip nor
                // SDL's has been changed yet.
                if (!SDL_IntersectRect(&saved, &box, &inside)) break;  // nothing of it shows
                state_->clip = inside;
                SDL_RenderSetClipRect(r_, &state_->clip);
            }
            // children may be removed while iterating a frame's draw: iterate by index over a stable size
            for (size_t i = 0; i < g.numChildren(); ++i) draw(*g.child(i), m, a);
            // The outer clip must be back in both places before the next sibling is drawn, or that
            // sibling would be cut to this group's box.
            if (g.clip) {
                state_->clip = saved;
                SDL_RenderSetClipRect(r_, &state_->clip);
            }
            break;
        }
        case DisplayObject::Kind::Image: drawImage(static_cast<const Image&>(o), m, a); break;
        case DisplayObject::Kind::Text: drawText(static_cast<const Text&>(o), m, a); break;
        case DisplayObject::Kind::Rect: drawRect(static_cast<const Rect&>(o), m, a); break;
        case DisplayObject::Kind::Circle: drawCircle(static_cast<const Circle&>(o), m, a); break;
        default: break;
    }
}

// The blend mode stays on the texture, and cached textures can be drawn again with another mode,
// so it is set before each blended draw and not once when the texture is made.
void Renderer::applyBlend(SDL_Texture* tex, int mode) {
    if (!tex) return;
    if (mode == static_cast<int>(BlendMode::Screen)) {
        // SDL returns 0 when it accepts the mode. The first refusal clears customScreenBlend_ for
        // the life of this renderer, and from then on Screen goes straight to adding without
        // asking again.
        if (customScreenBlend_ && SDL_SetTextureBlendMode(tex, state_->screenBlend) == 0) return;
        customScreenBlend_ = false;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
    } else if (mode == static_cast<int>(BlendMode::Add)) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
    } else {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
}

// The flag on the image makes this a one-time job: it is raised before the cache is asked, and
// lowered again only while the file is pending, so a missing file is not tried anew on each hidden
// frame. Asking for the texture is what forces the decode, and the pixelated variant is requested
// when that is the one drawImage would use.
void Renderer::decodeHidden(const DisplayObject& o) {
    if (o.kind() != DisplayObject::Kind::Image) return;
    const auto& img = static_cast<const Image&>(o);
    if (img.decoded) return;
    img.decoded = true;
    ImageEntry* e = images_.get(img.file());
    if (e && e->pending) img.decoded = false;  // on its way: decoded once it is here
    if (e && !e->missing && !e->pending)
        img.pixelate > 1 ? images_.pixelatedTexture(img.file(), *e, img.pixelate) : images_.texture(*e);
}

void Renderer::drawImage(const Image& img, const Affine& m, double alpha) {
    img.decoded = true;
    ImageEntry* e = images_.get(img.file());
    if (e && e->pending) return;  // on its way: nothing until it is here
    if (!e || e->missing) {
        // A missing picture shows as a coloured frame of the size it should have had. The line is
        // 2 / k units, which is 2 device pixels on an unscaled object: half a unit when k = 4.
        outline(m, img.width(), img.height(), 2.0 / screen_.k, SDL_Color{200, 0, 160, static_cast<Uint8>(255 * alpha)});
        return;
    }
    SDL_Texture* tex = img.pixelate > 1 ? images_.pixelatedTexture(img.file(), *e, img.pixelate) : images_.texture(*e);
    if (!tex) return;
    // An opaque picture drawn untinted, fully visible and not turned needs no blending: a plain copy
    // is many times cheaper (on the software renderer above all).
    bool plain = e->opaque && img.pixelate <= 1 && alpha >= 0.999 && img.blendMode == BlendMode::Normal &&
                 img.tint.r >= 1 && img.tint.g >= 1 && img.tint.b >= 1 && img.tint.a >= 1;
    // When the picture is turned, opaqueCopy returns false before it touches the texture or draws,
    // so the blended path below can still take over.
    if (plain && opaqueCopy(tex, m, img.width(), img.height(), nullptr)) return;
    // Needed before the next opaqueCopy, which with a colour given sets the texture's colour and
    // alpha but leaves its blend mode as it finds it.
    applyBlend(tex, static_cast<int>(img.blendMode));
    SDL_Color col = toSdl(img.tint, alpha);
    if (col.a == 0) return;
    // Not turned: a copy (blended) beats rasterising two triangles.
    if (opaqueCopy(tex, m, img.width(), img.height(), &col)) return;
    quad(tex, m, img.width(), img.height(), col, img.blendMode, img.pixelate <= 1);
}

// Returns true once the copy is drawn, and false, with nothing drawn or changed, when the
// transform is not an upright box and the caller must use quad. Flips are accepted, since SDL can
// mirror a copy.
bool Renderer::opaqueCopy(SDL_Texture* tex, const Affine& m, double w, double h, const SDL_Color* blended,
                          const SDL_Rect* src) {
    // The transform must be a turn of a (possibly flipped) box: its two axes at right angles.
    double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    // An axis of no length has no direction to read an angle from. The dot product is compared
    // with the product of the lengths, so the right-angle test works alike for tiny and huge
    // scales; it fails for a skew, such as an unequal scale applied around a turned child.
    if (sx < 1e-9 || sy < 1e-9 || std::fabs(m.a * m.c + m.b * m.d) > 1e-6 * sx * sy) return false;
    bool flipped = m.det() < 0;
    // Unflip the x axis, read the turn from it.
    double ax = flipped ? -m.a : m.a, bx = flipped ? -m.b : m.b;
    // A flip in y alone arrives here as a flip in x plus a half turn. Scale (1, -1) has a negative
    // determinant, so ax = -1 and the angle is 180 in size; scale (-1, 1) gives ax = 1 and angle
    // 0.
    double angle = std::atan2(bx, ax) * 180.0 / kPi;
    int flip = flipped ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
    if (std::fabs(angle) > 90.0 + 1e-9 && std::fabs(std::fabs(angle) - 180.0) < 1e-6) {
        // A half turn of a flipped box is a flip the other way: keep it a plain copy.
        angle = 0;
        // Flipping both ways equals a half turn, so the angle can go. For scale (1, -1) the
        // horizontal bit cancels and a vertical flip remains; for scale (-1, -1), which has no
        // flip yet, both bits are set.
        flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
    }
    if (std::fabs(angle) < 1e-6) angle = 0;
    // Turned boxes stay triangles: the software renderer re-rotates a copied picture on every call.
    if (angle != 0) return false;
    // Built outward from the centre because the origin corner is not the top left of a flipped
    // box. A width of 10 at scale -2 from x = 100 has its centre at 90 and a width of 20, so the
    // copy covers 80 to 100.
    Point c = m.apply(w / 2, h / 2);
    float dw = static_cast<float>(w * sx), dh = static_cast<float>(h * sy);
    SDL_FRect dst{static_cast<float>(c.x) - dw / 2, static_cast<float>(c.y) - dh / 2, dw, dh};
    if (blended) {
        SDL_SetTextureColorMod(tex, blended->r, blended->g, blended->b);
        SDL_SetTextureAlphaMod(tex, blended->a);
    } else {
        // Colour, alpha and blend mode persist on a texture from its last use, so an unblended
        // copy has to reset all three.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    auto f = static_cast<SDL_RendererFlip>(flip);
    SDL_RenderCopyExF(r_, tex, src, &dst, angle, nullptr, f);
    ++drawCalls_;
    if (record_) {
        DrawCall c;
        c.texture = tex;
        c.copy = true;
        if (src) c.src = recorded(*src);
        c.blended = blended != nullptr;
        if (blended) c.colour = recorded(*blended);
        c.dst = recorded(dst);
        c.flip = f;
        c.angle = angle;
        record_->push_back(std::move(c));
    }
    return true;
}

// Works in the text's own units and leaves the transform to place them. The cull below comes
// before the cache is asked for the raster, which is where its saving lies.
void Renderer::drawText(const Text& t, const Affine& m, double alpha) {
    // A text wholly outside the clip in force (an entry below a scroll window) is not rasterised: its
    // measured box, with a unit to spare for rounding, lies past the clip.
    {
        Bounds box;
        const double w = t.width() + 1, h = t.height() + 1;
        for (Point p : {m.apply(-1, -1), m.apply(w, -1), m.apply(-1, h), m.apply(w, h)}) box.add(p.x, p.y);
        const SDL_Rect& clip = state_->clip;
        if (box.x1 < clip.x || box.y1 < clip.y || box.x0 > clip.x + clip.w || box.y0 > clip.y + clip.h) return;
    }
    auto* r = texts_.current(t);
    if (!r || (!r->surface && !r->texture)) return;
    SDL_Texture* tex = texts_.texture(*r);
    if (!tex) return;
    // The raster holds k pixels to a unit, so pixel sizes are divided by k. A raster 240 pixels
    // wide at scale 2 is 120 units; in a wrap width of 200 it starts at 40 when centred and at 80
    // when right aligned. A scale not above zero counts as 1.
    double k = t.rasterScale > 0 ? t.rasterScale : 1;
    double w = r->pw / k;
    double ox = 0;
    if (t.wrapWidth() > 0) {
        if (t.align() == Align::Center) ox = (t.wrapWidth() - w) / 2;
        if (t.align() == Align::Right) ox = t.wrapWidth() - w;
    }
    Color c = t.color;
    c.r *= t.tint.r;
    c.g *= t.tint.g;
    c.b *= t.tint.b;
    applyBlend(tex, static_cast<int>(t.blendMode));
    SDL_Color col = toSdl(c, alpha);
    if (col.a == 0) return;
    // The shift is applied inside the text's transform, so an aligned line moves along its own
    // direction when the text is turned or scaled.
    Affine at = m * Affine::translate(ox, 0);
    // A composed raster's pixels may reach past the text (transparent room to grow): a copy takes the
    // text's own part, a turned text draws them whole at the same scale.
    const SDL_Rect own{0, 0, r->pw, r->ph};
    if (r->pw > 0 && r->ph > 0 && opaqueCopy(tex, at, w, r->ph / k, &col, &own)) return;
    quad(tex, at, r->sw / k, r->sh / k, col, t.blendMode, true);
}

// Tries three fills in turn: a stretched gradient texture, upright spans, then a quad with
// coloured corners. The stroke comes last so that it lies over the fill, and it keeps its own
// colour, since the tint is applied to the fill alone.
void Renderer::drawRect(const Rect& rc, const Affine& m, double alpha) {
    // True also covers a gradient with nothing to show, so the stroke is still drawn for a
    // rectangle whose fill is transparent.
    if (rc.gradient && gradientCopy(rc, m, alpha)) {
        if (rc.strokeWidth > 0) outline(m, rc.width(), rc.height(), rc.strokeWidth, toSdl(rc.stroke, alpha));
        return;
    }
    Color top = rc.gradient ? rc.gradient->top : rc.fill;
    Color bottom = rc.gradient ? rc.gradient->bottom : rc.fill;
    auto tint = [&](Color c) {
        c.r *= rc.tint.r;
        c.g *= rc.tint.g;
        c.b *= rc.tint.b;
        return c;
    };
    SDL_Color ct = toSdl(tint(top), alpha), cb = toSdl(tint(bottom), alpha);
    bool solid = ct.a == 255 && cb.a == 255;
    // Set here because neither fillAxisAligned nor quadColors chooses a mode, and SDL uses the
    // draw blend mode for geometry without a texture. Both ends must be fully opaque for blending
    // to be dropped; Add and Screen both add.
    SDL_SetRenderDrawBlendMode(r_, rc.blendMode != BlendMode::Normal ? SDL_BLENDMODE_ADD
                                   : solid                          ? SDL_BLENDMODE_NONE
                                                                    : SDL_BLENDMODE_BLEND);
    if (!fillAxisAligned(m, rc.width(), rc.height(), ct, cb))
        quadColors(m, 0, 0, rc.width(), rc.height(), ct, cb);
    if (rc.strokeWidth > 0) outline(m, rc.width(), rc.height(), rc.strokeWidth, toSdl(rc.stroke, alpha));
}

void Renderer::drawCircle(const Circle& c, const Affine& m, double alpha) {
    double r = c.radius();
    double pixR = r * std::max(m.scaleX(), m.scaleY());
    // The number of sides follows the radius in output pixels, so a scaled-up circle stays round:
    // radius 5 gives the floor of 12, radius 50 gives 40, and radius 200 stops at 96.
    int seg = std::clamp(static_cast<int>(pixR * 0.8), 12, 96);
    Color f = c.fill;
    f.r *= c.tint.r;
    f.g *= c.tint.g;
    f.b *= c.tint.b;
    SDL_Color col = toSdl(f, alpha);
    verts_.clear();
    indices_.clear();
    auto vert = [&](double lx, double ly) {
        Point p = m.apply(lx, ly);
        verts_.push_back(SDL_Vertex{SDL_FPoint{static_cast<float>(p.x), static_cast<float>(p.y)}, col, SDL_FPoint{0, 0}});
    };
    // The origin is the corner of the circle's box, so the centre is at (r, r). It is vertex 0 of
    // a fan, and rim point i is vertex i + 1. The loop runs to seg inclusive, repeating the first
    // rim point to close the circle.
    vert(r, r);
    for (int i = 0; i <= seg; ++i) {
        double an = 2 * kPi * i / seg;
        vert(r + r * std::cos(an), r + r * std::sin(an));
        if (i > 0) {
            indices_.push_back(0);
            indices_.push_back(i);
            indices_.push_back(i + 1);
        }
    }
    if (col.a > 0) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        geometry(nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        ++drawCalls_;
    }
    if (c.strokeWidth > 0) {
        SDL_Color sc = toSdl(c.stroke, alpha);
        // The buffers can be reused at once: SDL has queued its own copy of the fill's vertices,
        // and so has the recorder when one is set.
        verts_.clear();
        indices_.clear();
        // The stroke straddles the rim, half inside and half outside, unlike a rectangle's, which
        // stays within its box. Radius 10 with a stroke of 2 makes a ring from 9 to 11.
        double ri = r - c.strokeWidth / 2, ro = r + c.strokeWidth / 2;
        for (int i = 0; i <= seg; ++i) {
            double an = 2 * kPi * i / seg;
            Point pi = m.apply(r + ri * std::cos(an), r + ri * std::sin(an));
            Point po = m.apply(r + ro * std::cos(an), r + ro * std::sin(an));
            verts_.push_back(SDL_Vertex{SDL_FPoint{static_cast<float>(pi.x), static_cast<float>(pi.y)}, sc, {0, 0}});
            verts_.push_back(SDL_Vertex{SDL_FPoint{static_cast<float>(po.x), static_cast<float>(po.y)}, sc, {0, 0}});
            if (i > 0) {
                // Vertices come in inner and outer pairs, and b is the inner vertex of the
                // previous pair. For i = 3, b = 4 and the two triangles are 4, 5, 6 and 5, 7, 6,
                // sharing the edge from 5 to 6.
                int b = (i - 1) * 2;
                int idx[6] = {b, b + 1, b + 2, b + 1, b + 3, b + 2};
                indices_.insert(indices_.end(), idx, idx + 6);
            }
        }
        geometry(nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        ++drawCalls_;
    }
}

void Renderer::geometry(SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni) {
    SDL_RenderGeometry(r_, tex, v, nv, idx, ni);
    // The braces fill the first three fields of DrawCall by position, so texture, vertices and
    // indices must stay first and in that order.
    if (record_) record_->push_back(DrawCall{tex, std::vector<SDL_Vertex>(v, v + nv), std::vector<int>(idx, idx + ni)});
}

// The texture coordinates span the whole texture, so w and h must be the size of all its pixels,
// spare room included. On hardware the blend is whatever the caller left on the texture; mode and
// smooth are used only by the software path.
void Renderer::quad(SDL_Texture* tex, const Affine& m, double w, double h, SDL_Color col, BlendMode mode, bool smooth) {
    if (col.a == 0) return;
    if (software_) {
        picture(tex, m, w, h, col, mode, smooth);
        return;
    }
    Point p0 = m.apply(0, 0), p1 = m.apply(w, 0), p2 = m.apply(w, h), p3 = m.apply(0, h);
    SDL_Vertex v[4] = {
        {SDL_FPoint{static_cast<float>(p0.x), static_cast<float>(p0.y)}, col, SDL_FPoint{0, 0}},
        {SDL_FPoint{static_cast<float>(p1.x), static_cast<float>(p1.y)}, col, SDL_FPoint{1, 0}},
        {SDL_FPoint{static_cast<float>(p2.x), static_cast<float>(p2.y)}, col, SDL_FPoint{1, 1}},
        {SDL_FPoint{static_cast<float>(p3.x), static_cast<float>(p3.y)}, col, SDL_FPoint{0, 1}},
    };
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    geometry(tex, v, 4, idx, 6);
    ++drawCalls_;
}

// Needs a target surface and a texture that SDL lets it lock, which means one created for
// streaming access. If either fails, the picture is left out and a single message is logged for
// the whole run, not one a frame.
void Renderer::picture(SDL_Texture* tex, const Affine& m, double w, double h, SDL_Color col, BlendMode mode,
                       bool smooth) {
    Uint32 format = 0;
    int tw = 0, th = 0;
    void* pixels = nullptr;
    int pitch = 0;
    if (!target_ || SDL_QueryTexture(tex, &format, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0 ||
        SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) {
        static bool warned = false;
        if (!warned) eng::logLinef("a turned picture cannot be drawn here: %s", target_ ? SDL_GetError() : "no target");
        warned = true;
        return;
    }
    SDL_RenderFlush(r_);  // what SDL still queues lies below this picture
    // Maps texture pixels, not units, to the target. A texture 64 pixels wide drawn 32 units wide
    // is first scaled by 0.5 and then placed by m.
    Affine toTarget = m * Affine::scale(w / tw, h / th);
    BlitBlend blend = mode == BlendMode::Add ? BlitBlend::Add : mode == BlendMode::Screen ? BlitBlend::Screen : BlitBlend::Normal;
    blitPicture(PixelsIn{pixels, tw, th, pitch, format}, target_, state_->clip, toTarget, col, blend, smooth);
    SDL_UnlockTexture(tex);
    ++drawCalls_;
    if (record_) {
        DrawCall c;
        c.texture = tex;
        c.picture = true;
        c.toTarget = toTarget;
        c.clip = recorded(state_->clip);
        c.colour = recorded(col);
        c.blend = blend;
        c.smooth = smooth;
        record_->push_back(std::move(c));
    }
}

// The colours belong to the box's own top and bottom edges, so a gradient turns with its object.
// It is skipped only when both ends are transparent, as a fade from or to nothing still shows.
void Renderer::quadColors(const Affine& m, double x0, double y0, double x1, double y1, SDL_Color top, SDL_Color bottom) {
    if (top.a == 0 && bottom.a == 0) return;
    Point p0 = m.apply(x0, y0), p1 = m.apply(x1, y0), p2 = m.apply(x1, y1), p3 = m.apply(x0, y1);
    SDL_Vertex v[4] = {
        {SDL_FPoint{static_cast<float>(p0.x), static_cast<float>(p0.y)}, top, SDL_FPoint{0, 0}},
        {SDL_FPoint{static_cast<float>(p1.x), static_cast<float>(p1.y)}, top, SDL_FPoint{0, 0}},
        {SDL_FPoint{static_cast<float>(p2.x), static_cast<float>(p2.y)}, bottom, SDL_FPoint{0, 0}},
        {SDL_FPoint{static_cast<float>(p3.x), static_cast<float>(p3.y)}, bottom, SDL_FPoint{0, 0}},
    };
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    geometry(nullptr, v, 4, idx, 6);
    ++drawCalls_;
}

// A vertical gradient in a box that is not turned, on a GPU: one stretched copy of its texture, made
// once for its colours and pixel height. The tint and the alpha are the copy's colour and alpha, so a
// fade or a tint makes no new texture. The software renderer fills it in bands instead (below): as
// cheap as a copy there, and a whole-screen texture would hold 10 MB at 1920 x 1280.
bool Renderer::gradientCopy(const Rect& rc, const Affine& m, double alpha) {
    if (!gradientTextures_ || std::fabs(m.b) > 1e-9 || std::fabs(m.c) > 1e-9) return false;
    // Converted at full alpha, with the object's alpha kept apart in mod, so the cache sees the
    // same two colours throughout a fade.
    SDL_Color top = toSdl(rc.gradient->top, 1), bottom = toSdl(rc.gradient->bottom, 1);
    SDL_Color mod = toSdl(Color{rc.tint.r, rc.tint.g, rc.tint.b, 1}, alpha);
    if (std::memcmp(&top, &bottom, sizeof top) == 0) return false;  // a solid fill is cheaper still
    if (mod.a == 0 || (top.a == 0 && bottom.a == 0)) return true;
    Point p0 = m.apply(0, 0), p1 = m.apply(rc.width(), rc.height());
    // An upside-down box is put the right way up with its colours exchanged, because the
    // destination needs a positive height. A flip in x only needs its edges swapped, as the colour
    // does not vary along a row.
    if (p1.y < p0.y) {
        std::swap(p0.y, p1.y);
        std::swap(top, bottom);
    }
    if (p1.x < p0.x) std::swap(p0.x, p1.x);
    SDL_FRect dst{static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x - p0.x),
                  static_cast<float>(p1.y - p0.y)};
    int rows = static_cast<int>(std::lround(dst.h));
    // A height that rounds to no rows, such as 0.4, draws nothing and counts as done.
    if (rows <= 0 || dst.w <= 0) return true;
    SDL_Texture* tex = gradients_.get(top, bottom, rows);
    if (!tex) return false;
    bool opaque = top.a == 255 && bottom.a == 255 && mod.a == 255;
    SDL_SetTextureBlendMode(tex, rc.blendMode != BlendMode::Normal ? SDL_BLENDMODE_ADD
                                 : opaque                          ? SDL_BLENDMODE_NONE
                                                                   : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(tex, mod.a);
    SDL_RenderCopyF(r_, tex, nullptr, &dst);
    ++drawCalls_;
    if (record_) {
        DrawCall c;
        c.texture = tex;
        c.copy = true;
        c.blended = !opaque;
        c.colour = recorded(mod);
        c.dst = recorded(dst);
        record_->push_back(std::move(c));
    }
    return true;
}

// A rectangle that is not turned fills as plain spans: one span for a solid colour, one a band of rows
// of one colour for a vertical gradient (on the software renderer, or when its texture cannot be made).
// Far cheaper than rasterising triangles on the software renderer.
bool Renderer::fillAxisAligned(const Affine& m, double w, double h, SDL_Color top, SDL_Color bottom) {
    // A quarter turn is refused too, although its sides are upright: its scale sits in b and c,
    // and its gradient would run sideways.
    if (std::fabs(m.b) > 1e-9 || std::fabs(m.c) > 1e-9) return false;
    if (top.a == 0 && bottom.a == 0) return true;
    Point p0 = m.apply(0, 0), p1 = m.apply(w, h);
    if (p1.y < p0.y) {
        std::swap(p0.y, p1.y);
        std::swap(top, bottom);
    }
    if (p1.x < p0.x) std::swap(p0.x, p1.x);
    auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    if (same(top, bottom)) {
        SDL_FRect r{static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x - p0.x),
                    static_cast<float>(p1.y - p0.y)};
        SDL_SetRenderDrawColor(r_, top.r, top.g, top.b, top.a);
        SDL_RenderFillRectF(r_, &r);
        ++drawCalls_;
        if (record_) record_->push_back(fillCall(r, top));
        return true;
    }
    // Rows of the same colour (most of them, in a gentle gradient) are filled together: one span a band.
    int y0 = static_cast<int>(std::floor(p0.y)), y1 = static_cast<int>(std::ceil(p1.y));
    double span = std::max(1e-9, p1.y - p0.y);
    auto rowColour = [&](int y) {
        // The colour is taken at the middle of the row. From black to white over 0 to 100, row 0
        // has t = 0.005 and gives 1, and row 99 gives 254. The clamp serves edge rows whose middle
        // lies outside the box, such as row 10 when the top is at 10.7.
        double t = std::clamp((y + 0.5 - p0.y) / span, 0.0, 1.0);
        auto mix = [t](Uint8 a, Uint8 b) { return static_cast<Uint8>(std::lround(a + (b - a) * t)); };
        return SDL_Color{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
    };
    for (int y = y0; y < y1;) {
        SDL_Color c = rowColour(y);
        int end = y + 1;
        while (end < y1 && same(rowColour(end), c)) ++end;
        SDL_FRect r{static_cast<float>(p0.x), static_cast<float>(y), static_cast<float>(p1.x - p0.x),
                    static_cast<float>(end - y)};
        SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(r_, &r);
        if (record_) record_->push_back(fillCall(r, c));
        y = end;
    }
    // A banded gradient counts as one draw call however many spans it took, while the recorder
    // receives an entry for each span.
    ++drawCalls_;
    return true;
}

DrawCall Renderer::fillCall(const SDL_FRect& r, SDL_Color c) {
    DrawCall d;
    d.fill = true;
    d.dst = recorded(r);
    d.colour = recorded(c);
    return d;
}

// Four strips laid inside the box, with lw in the object's own units so that it scales with the
// object. For 100 x 40 and lw = 2 the bottom strip runs from 38 to 40. It sets the blend mode
// itself, so it works after any fill, and it leaves SDL's draw mode at blending.
void Renderer::outline(const Affine& m, double w, double h, double lw, SDL_Color col) {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    quadColors(m, 0, 0, w, lw, col, col);
    quadColors(m, 0, h - lw, w, h, col, col);
    quadColors(m, 0, 0, lw, h, col, col);
    quadColors(m, w - lw, 0, w, h, col, col);
}

}  // namespace eng
