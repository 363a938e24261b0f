/*
 * Walks the container structure of PNG and JPEG bytes without decoding a pixel, and reads picture
 * files in for that walk. checkPicture picks the PNG or JPEG walker from the leading bytes. Each
 * walker moves an offset from one chunk or segment to the next, testing a claimed length against
 * the bytes left before using it, and stops at the first refusal, the end marker or, at Header
 * depth, the size. One PictureCheck is filled along the way, so a refusal still carries the kind
 * and whatever was read before it. pictureFileSize tries the start of a file first and reads it
 * whole only when a JPEG needs more.
 */
#include "engine/display/PictureCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {

// Reads n bytes, most significant first: 00 00 01 2C gives 300. It has no bounds check, so callers
// first make sure the bytes exist; n above 4 would shift the top bytes out.
std::uint32_t be(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// Takes the check by value and changes only the verdict, so the kind, size and scan count gathered
// so far survive a refusal. pictureFileSize relies on that kind.
PictureCheck refuse(PictureCheck c, std::string why) {
    c.ok = false;
    c.reason = std::move(why);
    return c;
}

// PNG's CRC-32, a byte at a time from a table. Written here because SDL's SDL_crc32 works bit by bit
// (an 8 MB picture took 200 ms, twice its decoding) and zlib's is not part of the web build.
std::uint32_t crc32(const unsigned char* p, std::size_t n) {
    // Built on the first call and kept; C++ makes the initialisation of a local static run once
    // even if several threads arrive together.
    static const auto table = [] {
        struct Table {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t.v[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table.v[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A colour type and bit depth pair that PNG allows.
bool pngDepthAllowed(unsigned colourType, unsigned depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// Expects the 8-byte signature to have been matched already. The offset never passes the file's
// size, which keeps the unsigned `size - at` from wrapping.
PictureCheck checkPng(std::string_view file, CheckDepth depth) {
    PictureCheck c;
    c.kind = "PNG";
    const auto* b = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t size = file.size();
    std::size_t at = 8;
    bool seenPalette = false, inImageData = false, imageDataDone = false;
    unsigned colourType = 0;
    for (int index = 0;; ++index) {
        // 12 bytes is the smallest chunk: 4 of length, 4 of name, 4 of CRC, and no data.
        if (size - at < 12) return refuse(c, index == 0 ? "the file ends inside its header" : "the file ends before IEND");
        const std::uint32_t length = be(b + at, 4);
        const unsigned char* type = b + at + 4;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return refuse(c, "chunk " + std::to_string(index) + " has no name");
        // Subtracting from what is left, rather than adding to the offset, cannot overflow. With
        // 40 bytes left a chunk may claim at most 28. The test above has ensured that at least 12
        // remain.
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return refuse(c, "chunk " + name + " claims " + std::to_string(length) + " bytes, more than the file holds");
        const unsigned char* data = type + 4;
        if (index == 0) {
            if (name != "IHDR" || length != 13) return refuse(c, "the file does not begin with a whole IHDR chunk");
            c.w = be(data, 4);
            c.h = be(data + 4, 4);
            colourType = data[9];
            // Where long has 32 bits, a size above 0x7FFFFFFF turns negative and the first tests
            // catch it; where it has 64, the last ones do.
            if (c.w <= 0 || c.h <= 0 || c.w > 0x7FFFFFFF || c.h > 0x7FFFFFFF) return refuse(c, "its header gives no size");
            if (!pngDepthAllowed(colourType, data[8]) || data[10] != 0 || data[11] != 0 || data[12] > 1)
                return refuse(c, "its header names a kind of PNG that does not exist");
        } else if (name == "IHDR") {
            return refuse(c, "a second IHDR chunk");
        }
        // Reached with the first chunk at this depth, so the size is set, but the CRC of IHDR has
        // not been compared.
        if (depth == CheckDepth::Header) {
            c.ok = true;
            return c;
        }
        // The CRC covers the name and the data, not the length field, hence the 4 added to the
        // length below.
        const std::uint32_t crc = be(data + length, 4);
        if (crc32(type, 4 + static_cast<std::size_t>(length)) != crc)
            return refuse(c, "chunk " + name + " is damaged (its CRC does not match)");
        if (name == "IDAT") {
            if (imageDataDone) return refuse(c, "its image data is split by other chunks");
            inImageData = true;
        } else if (inImageData) {
            // The first other chunk after an IDAT closes the run. This must come before the IEND
            // test below, which needs the run marked as done even when IEND follows the last IDAT
            // directly.
            inImageData = false;
            imageDataDone = true;
        }
        if (name == "PLTE") {
            if (seenPalette || inImageData || imageDataDone) return refuse(c, "a palette in the wrong place");
            if (colourType == 0 || colourType == 4) return refuse(c, "a palette in a grey picture");
            seenPalette = true;
        } else if (name == "IEND") {
            if (!imageDataDone) return refuse(c, "no image data");
            if (length != 0) return refuse(c, "IEND carries data");
            if (colourType == 3 && !seenPalette) return refuse(c, "a palette picture without its palette");
            c.ok = true;
            return c;  // what follows IEND is not read by any decoder
        } else if (name != "IHDR" && name != "IDAT" && !(type[0] & 0x20)) {
            // Bit 0x20 of the first letter is set in lower case, which marks a chunk decoders may
            // skip: tEXt passes, while an unknown name starting with a capital is refused.
            return refuse(c, "an unknown critical chunk " + name);
        }
        at += 12 + static_cast<std::size_t>(length);
    }
}

// Frame headers both decoders read: baseline, extended and progressive, Huffman-coded.
bool jpegFrameRead(unsigned marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }
// C4, C8 and CC lie in the range of frame markers but do not start a frame: C4 holds Huffman
// tables and is stepped over, the other two end in the refusal of unread markers.
bool jpegFrame(unsigned marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }

PictureCheck checkJpeg(std::string_view file, CheckDepth depth) {
    PictureCheck c;
    c.kind = "JPEG";
    const auto* b = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t size = file.size();
    std::size_t at = 2;
    bool frame = false;
    unsigned char components[4] = {0, 0, 0, 0};
    unsigned componentCount = 0;
    for (;;) {
        if (at >= size) return refuse(c, frame ? "the file ends before its end marker" : "the file ends before its frame header");
        if (b[at] != 0xFF) return refuse(c, "no marker where a segment should begin");
        while (at < size && b[at] == 0xFF) ++at;  // fill bytes
        if (at >= size) return refuse(c, "the file ends inside a marker");
        const unsigned marker = b[at++];
        if (marker == 0xD9) {  // the end of the image
            if (!frame || c.scans == 0) return refuse(c, "it ends before any scan");
            c.ok = true;
            return c;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
        if (marker == 0xD8 || marker == 0x00) return refuse(c, "a marker out of place");
        if (size - at < 2) return refuse(c, "the file ends inside a segment's length");
        const std::size_t length = be(b + at, 2);
        // The length counts its own two bytes, so 2 means an empty segment and anything less is
        // malformed.
        if (length < 2 || length > size - at)
            return refuse(c, "a segment claims " + std::to_string(length) + " bytes, more than the file holds");
        const unsigned char* seg = b + at + 2;  // the segment's own bytes, length - 2 of them
        if (jpegFrame(marker)) {
            if (frame) return refuse(c, "a second frame header");
            if (!jpegFrameRead(marker)) return refuse(c, "a kind of JPEG the game does not read (lossless, arithmetic or hierarchical)");
            if (length < 8) return refuse(c, "its frame header is cut short");
            // A length of at least 8 leaves six bytes after the length field, so seg[5] is inside
            // the segment. Three components then need a length of 8 + 3 * 3 = 17.
            componentCount = seg[5];
            if (componentCount < 1 || componentCount > 4 || length != 8 + 3 * componentCount)
                return refuse(c, "its frame header is cut short or has the wrong length");
            if (seg[0] != 8) return refuse(c, "samples of " + std::to_string(seg[0]) + " bits");
            c.h = be(seg + 1, 2);
            c.w = be(seg + 3, 2);
            if (c.w == 0 || c.h == 0) return refuse(c, "its frame header gives no size");
            for (unsigned i = 0; i < componentCount; ++i) {
                const unsigned char* comp = seg + 6 + 3 * i;
                // The two sampling factors share a byte: 0x22 means 2 across and 2 down.
                const unsigned hs = comp[1] >> 4, vs = comp[1] & 15;
                if (hs < 1 || hs > 4 || vs < 1 || vs > 4 || comp[2] > 3) return refuse(c, "a component of its frame is malformed");
                components[i] = comp[0];
            }
            frame = true;
            if (depth == CheckDepth::Header) {
                c.ok = true;
                return c;
            }
        } else if (marker == 0xDA) {  // the start of a scan
            if (!frame) return refuse(c, "a scan before the frame header");
            if (++c.scans > kMaxJpegScans)
                return refuse(c, "more than " + std::to_string(kMaxJpegScans) + " scans");
            // An empty segment has no seg[0] to read; taking 0 for it leads to the refusal below.
            // A scan of three components has a length of 12.
            const unsigned n = length >= 3 ? seg[0] : 0;
            if (n < 1 || n > 4 || length != 6 + 2 * n) return refuse(c, "a scan header of the wrong length");
            // The search covers componentCount entries, so the unused zeros in the array cannot
            // match a component id of 0.
            for (unsigned i = 0; i < n; ++i)
                if (std::memchr(components, seg[1 + 2 * i], componentCount) == nullptr)
                    return refuse(c, "a scan names a component its frame does not have");
            // The coded data runs to the next marker that is neither a stuffed byte nor a restart.
            std::size_t p = at + length;
            // FF FF is passed one byte at a time, so the second FF is tested again as the possible
            // start of a marker.
            while (p + 1 < size && !(b[p] == 0xFF && b[p + 1] != 0x00 && !(b[p + 1] >= 0xD0 && b[p + 1] <= 0xD7) &&
                                     b[p + 1] != 0xFF))
                ++p;
            if (p + 1 >= size) return refuse(c, "the file ends inside a scan");
            // Lands on the FF of the next marker, as the top of the loop expects; `continue` skips
            // the step by length, which is already included.
            at = p;
            continue;
        } else if (!(marker == 0xC4 || marker == 0xDB || marker == 0xDD || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) {
            return refuse(c, "a marker the game does not read");  // what neither decoder skips over
        }
        // Tables, restart interval, application data, comments: their length is all that matters here.
        at += length;
    }
}

}  // namespace

// The size tests come first in each condition, so short or empty input is refused without reading
// past its end.
PictureCheck checkPicture(std::string_view bytes, CheckDepth depth) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return checkPng(bytes, depth);
    if (bytes.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return checkJpeg(bytes, depth);
    return refuse({}, "not a PNG or JPEG file");
}

std::string readPictureFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot be read";
    char buf[1 << 16];
    std::size_t n = 0;
    std::string why;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before appending, so `bytes` never grows past the limit; a file of exactly
        // maxBytes is accepted.
        if (bytes.size() + n > maxBytes) {
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            bytes.clear();
            break;
        }
        bytes.append(buf, n);
    }
    // A read error part way leaves the earlier blocks in `bytes`, so callers go by the returned
    // string, not by whether `bytes` is empty.
    if (why.empty() && std::ferror(f)) why = "cannot be read";
    std::fclose(f);
    return why;
}

bool pictureFileSize(const std::string& path, long& w, long& h, std::string& kind) {
    // The header of a PNG, and of most JPEG files, lies in the first few hundred bytes; a JPEG with
    // large application data before its frame is read whole.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[4096];
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    // The extra fgetc tells a file of exactly 4096 bytes from a longer one, for which a second
    // read is worthwhile.
    const bool more = n == sizeof head && std::fgetc(f) != EOF;
    std::fclose(f);
    PictureCheck c = checkPicture(std::string_view(head, n), CheckDepth::Header);
    std::string bytes;
    // A PNG is not retried: its signature and IHDR take 33 bytes, so a longer read would not
    // change the answer. The whole read is capped at 64 MiB.
    if (!c.ok && more && c.kind == "JPEG" && readPictureFile(path, 64u << 20, bytes).empty())
        c = checkPicture(bytes, CheckDepth::Header);
    // The outputs are written only after this point; on failure the caller's values stay as they
    // were.
    if (!c.ok) return false;
    w = c.w;
    h = c.h;
    kind = c.kind;
    return true;
}

}  // namespace eng
