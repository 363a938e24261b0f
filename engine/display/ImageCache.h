#pragma once
// Decodes each picture file once (the variant that the scale factor asks for) and keeps its texture
// while it is drawn. Past a bound in bytes, the pictures drawn longest ago (never one of the frame being
// drawn) are let go and decoded again if they come back: all the @4x pictures together would take
// 180 MB. A missing file is logged once and remembered as missing. A file still on its way (named in a
// package that has not arrived: engine/display/Assets.h) is pending: drawn as nothing, not logged, and
// looked up again once a package has arrived.
// A name that is an absolute path is a picture from outside the game (a download): it is read from
// exactly that path, never from an "@2x"/"@4x" file beside it, only as PNG or JPEG, and refused
// (drawn as missing, with a log line) when its bytes fail the picture check (PictureCheck.h) or its
// header gives more than kMaxOutsideSide pixels on a side, before anything is decoded. The game
// decodes such a picture off its thread (PictureDecoder) and hands it over with adopt().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/platform/SdlForward.h"

namespace eng {

struct PixelsIn;

struct ImageEntry {
    SDL_Surface* surface = nullptr;  // kept until a texture exists (headless keeps it for shots)
    SDL_Texture* texture = nullptr;
    int pw = 0, ph = 0;
    bool missing = false;
    bool pending = false;      // on its way: looked up again after the next arrival
    unsigned arrivals = 0;     // the arrivals counted when it was found pending
    bool opaque = false;  // every pixel fully opaque: can be copied without blending
    // The picture in blocks of a few sizes, made when first drawn so (kept inside the entry: a picture
    // that glitches through block sizes allocates nothing once each is made). Past kPixelated sizes the
    // oldest is made again when asked for.
    static constexpr int kPixelated = 8;
    struct Pixelated {
        int block = 0;
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
    };
    Pixelated pixelated[kPixelated];
    int nextPixelated = 0;  // the slot a new block size takes
    size_t bytes = 0;   // what its pixels take
    std::uint64_t drawn = 0;   // the frame it was last asked for in
};

class ImageCache {
public:
    static constexpr int kMaxOutsideSide = 2048;  // 16 MB decoded; the game shows such pictures at 1/3.5
    static constexpr std::size_t kMaxOutsideBytes = 16u << 20;  // twice the download bound

    ~ImageCache();
    void setScale(double k) { k_ = k; }
    void setRenderer(SDL_Renderer* r) { renderer_ = r; }
    ImageEntry* get(const std::string& file);
    // Takes a picture decoded elsewhere (decodeOutside's result) as the one for `file`, in place of any.
    void adopt(const std::string& file, SDL_Surface* decoded);
    // A picture from outside, read from exactly `path`, checked, bounded and decoded, in the form the
    // cache keeps; or null and the reason. Touches nothing of any cache: any thread may call it.
    static SDL_Surface* decodeOutside(const std::string& path, std::string& why);
    SDL_Texture* texture(ImageEntry& e);
    SDL_Texture* pixelatedTexture(const std::string& file, ImageEntry& e, int block);
    void clear();
    size_t decodedCount() const { return entries_.size(); }
    bool has(const std::string& file) const { return entries_.count(file) > 0; }
    // A new frame begins: what get() hands out from now on is in use until the next one.
    void nextFrame() { ++frame_; }
    void setByteLimit(size_t bytes) { byteLimit_ = bytes; }
    size_t bytes() const { return bytes_; }
    // Pictures found missing so far (each logged once); a test fails when one was.
    size_t missingSeen() const { return missingSeen_; }

private:
    std::string pathOf(const std::string& file) const;
    void trim(size_t bound);
    SDL_Texture* pixelated(const PixelsIn& src, int block);
    static void release(ImageEntry& e);
    static SDL_Surface* keptForm(SDL_Surface* s);
    static void takeSurface(ImageEntry& e, SDL_Surface* s);
    ImageEntry* keep(const std::string& file, std::unique_ptr<ImageEntry> e);
    std::unordered_map<std::string, std::unique_ptr<ImageEntry>> entries_;
    double k_ = 1;
    SDL_Renderer* renderer_ = nullptr;
    std::uint64_t frame_ = 1;
    size_t bytes_ = 0, byteLimit_ = 24u << 20;
    size_t missingSeen_ = 0;
};

}  // namespace eng
