#pragma once
// Draws the display tree with SDL_Renderer, every transform (rotation, negative and unequal scales,
// nested groups) exactly: pictures that are not turned as copies, turned ones as textured quads through
// SDL_RenderGeometry on a hardware renderer, and on the software renderer straight into its target
// surface with blitPicture (smooth, and safe where SDL's own triangles read outside the picture).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/Fonts.h"
#include "engine/display/GradientCache.h"
#include "engine/display/Group.h"
#include "engine/display/ImageCache.h"
#include "engine/display/PictureBlit.h"
#include "engine/display/Screen.h"
#include "engine/display/TextCache.h"
#include "engine/platform/SdlForward.h"

namespace eng {

// SDL's rectangles and colour as a recorded call keeps them (SDL's own are only declared here).
struct DrawRect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct DrawFRect {
    float x = 0, y = 0, w = 0, h = 0;
};
struct DrawColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// One call to SDL as the renderer made it (benchmarks replay these to measure the floor).
struct DrawCall {
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    bool copy = false;  // a copy of the picture (of its `src` part when that has a size) into `dst`
    DrawRect src{};
    DrawFRect dst{};
    int flip = 0;  // an SDL_RendererFlip
    double angle = 0;
    bool blended = false;  // a copy blended with `colour`
    bool fill = false;  // a filled span of `colour` over `dst`
    DrawColour colour{};
    bool picture = false;  // a blitPicture of `texture` through `toTarget`, tinted with `colour`
    Affine toTarget;
    DrawRect clip{};
    BlitBlend blend = BlitBlend::Normal;
    bool smooth = true;
};

class Renderer {
public:
    Renderer(SDL_Renderer* r, ImageCache& images, TextCache& texts);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    void setScreen(const Screen& s) { screen_ = s; }
    // The surface a software renderer draws into (its window's surface, or the headless framebuffer):
    // turned pictures are drawn straight into it.
    void setTarget(SDL_Surface* s) { target_ = s; }
    SDL_Surface* target() const { return target_; }
    bool software() const { return software_; }
    // Draws the tree into the device screen, which itself is letterboxed into the output of
    // `outW` x `outH` pixels (a window may differ from the device screen's shape).
    void render(const DisplayObject& root, int outW, int outH);
    // A fingerprint of everything that decides what `root` draws into `outW` x `outH`: while it stays the
    // same, drawing again would give the same picture.
    std::uint64_t fingerprint(const DisplayObject& root, int outW, int outH) const;
    SDL_Renderer* sdl() const { return r_; }
    int drawCalls() const { return drawCalls_; }
    // While set, every call to SDL is also appended here.
    void setRecorder(std::vector<DrawCall>* r) { record_ = r; }
    // Gradients are drawn as stretched textures on a GPU renderer and as bands of filled rows on the
    // software renderer; this picks one way for the renderer at hand (the textures work everywhere).
    void useGradientTextures(bool on) { gradientTextures_ = on; }
    // The gradients the last frame drew, as textures.
    const GradientCache& gradients() const { return gradients_; }

private:
    void draw(const DisplayObject& o, const Affine& parent, double parentAlpha);
    void drawImage(const class Image& img, const Affine& m, double alpha);
    // A picture passed over hidden (or see-through) is decoded the first time: showing it later (a
    // blink, a mouth that moves, a fade in) costs that frame no decoding and no allocation.
    void decodeHidden(const DisplayObject& o);
    void drawText(const class Text& t, const Affine& m, double alpha);
    void drawRect(const class Rect& r, const Affine& m, double alpha);
    void drawCircle(const class Circle& c, const Affine& m, double alpha);
    void quad(SDL_Texture* tex, const Affine& m, double w, double h, SDL_Color col, BlendMode mode, bool smooth);
    void picture(SDL_Texture* tex, const Affine& m, double w, double h, SDL_Color col, BlendMode mode, bool smooth);
    // A copy into the picture's box when it is not turned; `blended` carries the colour to blend with,
    // null for an unblended opaque copy. `src`: the part of the texture to copy (null: all of it).
    bool opaqueCopy(SDL_Texture* tex, const Affine& m, double w, double h, const SDL_Color* blended,
                    const SDL_Rect* src = nullptr);
    bool fillAxisAligned(const Affine& m, double w, double h, SDL_Color top, SDL_Color bottom);
    bool gradientCopy(const class Rect& r, const Affine& m, double alpha);
    static DrawCall fillCall(const SDL_FRect& r, SDL_Color c);
    void quadColors(const Affine& m, double x0, double y0, double x1, double y1, SDL_Color top, SDL_Color bottom);
    void outline(const Affine& m, double w, double h, double lw, SDL_Color col);
    void applyBlend(SDL_Texture* tex, int mode);

    SDL_Renderer* r_;
    ImageCache& images_;
    TextCache& texts_;
    Screen screen_;
    Affine toPixels_;
    int drawCalls_ = 0;
    std::vector<DrawCall>* record_ = nullptr;
    void geometry(SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni);
    // What the renderer keeps in SDL's own types (defined in Renderer.cpp): the clip in force (the
    // letterbox, narrowed by clipped groups) and the screen blend.
    struct SdlState;
    std::unique_ptr<SdlState> state_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    bool software_ = false;
    SDL_Surface* target_ = nullptr;
    bool customScreenBlend_ = true;
    GradientCache gradients_;
    bool gradientTextures_ = true;
};

SDL_Color toSdl(const Color& c, double alpha);

}  // namespace eng
