#include "engine/display/Fonts.h"

#include <cstdio>
#include <set>

#include "engine/display/Assets.h"

namespace eng {

Fonts::~Fonts() { clear(); }

void Fonts::registerFont(const std::string& name, const std::string& file) { files_[name] = file; }

TTF_Font* Fonts::get(const std::string& name, int px) {
    if (px < 1) px = 1;
    auto key = std::make_pair(name, px);
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    std::string file;
    auto f = files_.find(name);
    if (f != files_.end())
        file = f->second;
    else {
        static std::set<std::string> warned;
        if (warned.insert(name).second) std::fprintf(stderr, "font '%s' is not known; using the default\n", name.c_str());
        file = fallback_;
    }
    TTF_Font* font = TTF_OpenFont(assetPath(file).c_str(), px);
    if (!font && file != fallback_) font = TTF_OpenFont(assetPath(fallback_).c_str(), px);
    if (!font) {
        static bool warned = false;
        if (!warned) std::fprintf(stderr, "cannot open font %s: %s\n", file.c_str(), TTF_GetError());
        warned = true;
    }
    // Unhinted outlines: the texts are drawn at the screen's scale and anti-aliased, and running the
    // font's hinting program for every new size is most of what building a screen costs.
    if (font) TTF_SetFontHinting(font, TTF_HINTING_NONE);
    open_[key] = font;
    return font;
}

void Fonts::clear() {
    for (auto& [k, f] : open_)
        if (f) TTF_CloseFont(f);
    open_.clear();
}

}  // namespace eng
