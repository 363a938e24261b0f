#pragma once
// What an automation script names on the screen: a picture by its file name, a text by its string in
// double quotes (a `*` at either end matches any start or end), or an object by its own name after `#`
// (touch areas included, which the player cannot see but can touch). Filters narrow the choice:
//   lit              drawn in its own colours (no tint)
//   still            not turned
//   opaque           fully opaque
//   lowest           the lowest on the screen first, instead of the topmost in the drawing order
//   inset D          its centre at least D units inside the visible edges
//   within D THING   its centre at most D units from the centre of the topmost THING
// Everything here only reads the display tree; it never changes it.
#include <optional>
#include <string>
#include <vector>

#include "app/Driver.h"

namespace bw {

struct Selector {
    enum class By { Image, Text, Name } by = By::Image;
    std::string key;
    bool lit = false, still = false, opaque = false, lowest = false;
    double inset = -1;
    double withinDistance = -1;
    std::vector<Selector> within;  // zero or one: the thing to be near

    std::string describe() const;
};

// True when the word opens a selector: a picture file name, a quoted text or a #name.
bool looksLikeSelector(const std::string& word);
// Reads a selector from tokens[i...] (the name and any filters after it, and for `within` the thing
// after it); i is left at the first token that is not part of it. Throws std::invalid_argument with a
// message that says what is wrong.
Selector readSelector(const std::vector<std::string>& tokens, size_t& i);
// Reads the filters only (the name was read by the caller).
void readFilters(Selector& s, const std::vector<std::string>& tokens, size_t& i);

// Every object that matches, on the screen, topmost first (or lowest first with `lowest`).
std::vector<SeenObject> findAll(const Selector& s);
// The n-th (1 = first, -1 = last) match.
std::optional<SeenObject> findOne(const Selector& s, int n = 1);
// Where an object's centre is drawn now, in content units of the screen; nullopt once it is gone.
std::optional<SeenObject> seenNow(const eng::DisplayObject& o);

}  // namespace bw
