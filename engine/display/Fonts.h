#pragma once
// Named fonts: a family name (or a font file name) maps to a file in the asset folder; each file is
// opened once per pixel size. When neither the file nor the fallback file opens, the font built into the
// program stands in (logged once), so that texts never go blank.

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/SdlForward.h"

namespace eng {

class Fonts {
public:
    ~Fonts();
    void registerFont(const std::string& name, const std::string& file);
    void setFallback(const std::string& file) { fallback_ = file; }
    TTF_Font* get(const std::string& name, int px);
    // The font built into the program at `px`, for a font file that opened but cannot draw.
    TTF_Font* builtin(int px);
    void clear();

private:
    std::map<std::string, std::string> files_;
    // Ordered by name, then size; found by a name the caller has (no key is made to look one up).
    struct ByNameAndSize {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            int c = std::string_view(a.first).compare(std::string_view(b.first));
            return c < 0 || (c == 0 && a.second < b.second);
        }
    };
    std::map<std::pair<std::string, int>, TTF_Font*, ByNameAndSize> open_;
    std::map<int, TTF_Font*> builtin_;
    std::string fallback_;
    bool warnedOpen_ = false;
};

}  // namespace eng
