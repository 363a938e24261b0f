#pragma once
// The bytes of a font built into the program (the build chooses it), for when no font file opens.
#include <cstddef>

namespace eng {

struct FontBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};
FontBytes builtinFont();

}  // namespace eng
