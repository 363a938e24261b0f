#include "engine/display/Fonts.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <set>

#include "engine/display/Assets.h"
#include "engine/display/BuiltinFont.h"
#include "engine/platform/Errors.h"

namespace eng {

Fonts::~Fonts() { clear(); }

void Fonts::registerFont(const std::string& name, const std::string& file) { files_[name] = file; }

TTF_Font* Fonts::get(const std::string& name, int px) {
    if (px < 1) px = 1;
    auto it = open_.find(std::pair<std::string_view, int>(name, px));
    if (it != open_.end()) return it->second;
    auto key = std::make_pair(name, px);
    std::string file;
    auto f = files_.find(name);
    if (f != files_.end())
        file = f->second;
    else {
        static std::set<std::string> warned;
        if (warned.insert(name).second) eng::logLinef("font '%s' is not known; using the default", name.c_str());
        file = fallback_;
    }
    TTF_Font* font = TTF_OpenFont(assetPath(file).c_str(), px);
    if (!font && file != fallback_) font = TTF_OpenFont(assetPath(fallback_).c_str(), px);
    if (font) {
        // Unhinted outlines: the texts are drawn at the screen's scale and anti-aliased, and running the
        // font's hinting program for every new size is most of what building a screen costs.
        TTF_SetFontHinting(font, TTF_HINTING_NONE);
    } else {
        if (!warnedOpen_) eng::logLinef("cannot open font %s (%s): using the font built into the game",
                                        file.c_str(), TTF_GetError());
        warnedOpen_ = true;
        font = builtin(px);
    }
    open_[key] = font;
    return font;
}

TTF_Font* Fonts::builtin(int px) {
    if (px < 1) px = 1;
    auto it = builtin_.find(px);
    if (it != builtin_.end()) return it->second;
    FontBytes bytes = builtinFont();
    SDL_RWops* rw = bytes.size ? SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size)) : nullptr;
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
    if (font) TTF_SetFontHinting(font, TTF_HINTING_NONE);
    builtin_[px] = font;
    return font;
}

void Fonts::clear() {
    // Fonts that fell back share the built-in ones: those are closed once, below.
    for (auto& [k, f] : open_) {
        bool shared = false;
        for (auto& [px, b] : builtin_) shared = shared || b == f;
        if (f && !shared) TTF_CloseFont(f);
    }
    open_.clear();
    for (auto& [px, f] : builtin_)
        if (f) TTF_CloseFont(f);
    builtin_.clear();
}

}  // namespace eng
