#pragma once
// Named fonts: a family name (or a font file name) maps to a file in the asset folder; each file is
// opened once per pixel size.
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

namespace eng {

class Fonts {
public:
    ~Fonts();
    void registerFont(const std::string& name, const std::string& file);
    void setFallback(const std::string& file) { fallback_ = file; }
    TTF_Font* get(const std::string& name, int px);
    void clear();

private:
    std::map<std::string, std::string> files_;
    std::map<std::pair<std::string, int>, TTF_Font*> open_;
    std::string fallback_;
};

}  // namespace eng
