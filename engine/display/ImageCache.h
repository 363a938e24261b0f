#pragma once
// Decodes each picture file once per run (the variant that the scale factor asks for) and keeps its
// texture. A missing file is logged once and remembered as missing.
#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

struct ImageEntry {
    SDL_Surface* surface = nullptr;  // kept until a texture exists (headless keeps it for shots)
    SDL_Texture* texture = nullptr;
    int pw = 0, ph = 0;
    bool missing = false;
    bool opaque = false;  // every pixel fully opaque: can be copied without blending
    std::unordered_map<int, SDL_Texture*> pixelated;  // block size -> texture
};

class ImageCache {
public:
    ~ImageCache();
    void setScale(double k) { k_ = k; }
    void setRenderer(SDL_Renderer* r) { renderer_ = r; }
    ImageEntry* get(const std::string& file);
    SDL_Texture* texture(ImageEntry& e);
    SDL_Texture* pixelatedTexture(const std::string& file, ImageEntry& e, int block);
    void clear();
    size_t decodedCount() const { return entries_.size(); }

private:
    std::unordered_map<std::string, std::unique_ptr<ImageEntry>> entries_;
    double k_ = 1;
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace eng
