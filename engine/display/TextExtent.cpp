#include "engine/display/TextExtent.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/display/Utf8.h"

namespace eng {

namespace {

bool breaksHere(std::uint32_t c, bool wrapped) {
    if (!wrapped) return c == '\n';
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool rasterExtent(TTF_Font* font, const std::string& text, int wrapPx, bool alignLeft, std::string& scratch, int& w,
                  int& h) {
    w = h = 0;
    if (!font || wrapPx < 0) return false;
    // A Text's string is well-formed already; any other is read as the engine reads it (Utf8.h).
    scratch.assign(text);
    utf8::repair(scratch);
    int width = 0, height = 0;
    if (TTF_SizeUTF8(font, scratch.c_str(), &width, &height) < 0 || width == 0) return false;
    // The lines, cut where SDL_ttf cuts them: at the last space (or newline) before the widest run of
    // characters that fits the wrap, in the middle of a word that is wider than the wrap by itself. A
    // newline ends its line in the copy, as SDL_ttf writes it.
    char* cur = scratch.data();
    size_t left = scratch.size();
    int lines = 0, widest = 0;
    const char* lineStart = nullptr;
    auto measureLine = [&] {
        // Only a text without a wrap is as wide as its widest line; a line ends at its newline.
        if (wrapPx > 0 || !lineStart) return;
        int lw = 0, lh = 0;
        if (TTF_SizeUTF8(font, lineStart, &lw, &lh) == 0) widest = std::max(widest, lw);
    };
    if (left > 0) {
        do {
            int extent = 0, maxCount = 0, count = 0;
            char* saved = nullptr;
            size_t savedLeft = 0;
            ++lines;
            char* start = cur;
            if (TTF_MeasureUTF8(font, cur, wrapPx, &extent, &maxCount) < 0) return false;
            if (wrapPx != 0 && maxCount == 0) maxCount = 1;
            // A line's end is known before the next line's start overwrites nothing: cut it, then measure.
            char* cutAt = nullptr;
            while (left > 0) {
                size_t inc = 0;
                const std::uint32_t c = utf8::next(std::string_view(cur, left), inc);
                cur += inc;
                left -= inc;
                if (c == 0xFEFF || c == 0xFFFE) continue;
                ++count;
                if (breaksHere(c, wrapPx > 0)) {
                    saved = cur;
                    savedLeft = left;
                    if (c == '\n' || c == '\r') {
                        cutAt = cur - 1;
                        break;
                    }
                }
                if (count == maxCount) break;
            }
            if (saved && left) {
                cur = saved;
                left = savedLeft;
            }
            if (cutAt) *cutAt = '\0';
            if (lines > 1) measureLine();  // the line before this one is complete now
            lineStart = start;
        } while (left > 0);
    } else {
        lines = 1;
    }
    // The last line reaches the end of the text; when the text has one line SDL_ttf keeps the whole
    // text's width.
    if (lines > 1) {
        measureLine();
        if (wrapPx == 0) width = widest;
    }
    const int lineskip = TTF_FontLineSkip(font);
    const int rowHeight = std::max(height, lineskip);
    if (wrapPx > 0) width = lines <= 1 && alignLeft ? std::min(wrapPx, width) : wrapPx;
    w = width;
    h = rowHeight + lineskip * (lines - 1);
    return true;
}

}  // namespace eng
