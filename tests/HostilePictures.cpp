/*
 * Produces picture files as byte strings, some through SDL_image and some assembled by hand. The
 * PNG side stacks chunks on a signature, and its damaged variants change bytes of a finished file
 * without recomputing the CRC. The JPEG side writes marker segments and packs the entropy-coded
 * bits itself, so that the number of scans is free while each stays tiny. Lengths and CRCs are
 * written most significant byte first, as both formats require.
 */
#include "HostilePictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

namespace bwtest::pictures {

namespace {

void be32(std::string& s, unsigned long v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void be16(std::string& s, unsigned v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// A picture in one colour with a darker stripe, encoded by SDL_image into memory.
std::string encoded(int w, int h, unsigned char r, unsigned char g, unsigned char b, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) throw std::runtime_error("no surface");
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
    // The extra row keeps the stripe visible in tiny pictures. At height 60 it covers 11 rows from
    // row 20.
    SDL_Rect stripe{0, h / 3, w, h / 6 + 1};
    SDL_FillRect(s, &stripe, SDL_MapRGB(s->format, r / 2, g / 2, b / 2));
    // Room for the raw pixels plus 64 KB, as the memory stream cannot grow and a small picture may
    // encode to more than its pixels.
    std::string out(static_cast<std::size_t>(w) * h * 4 + (1 << 16), '\0');
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    const int rc = jpeg ? IMG_SaveJPG_RW(s, rw, 0, 90) : IMG_SavePNG_RW(s, rw, 0);
    // The stream's position after saving is the encoded length, so it is read before the stream is
    // closed. The string is later trimmed to it.
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (rc != 0 || size <= 0) throw std::runtime_error(std::string("cannot encode: ") + IMG_GetError());
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// Entropy-coded bits, most significant first, with a zero stuffed after every 0xFF byte; the last
// byte is padded with ones.
struct Bits {
    std::string out;
    unsigned acc = 0;
    int n = 0;
    void put(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc = acc << 1 | ((value >> i) & 1u);
            if (++n == 8) emit();
        }
    }
    void emit() {
        out += static_cast<char>(acc);
        // Without the zero, a decoder would take the 0xFF and the byte after it for a marker.
        if (acc == 0xFF) out += '\0';
        acc = 0;
        n = 0;
    }
    std::string finish() {
        while (n) put(1, 1);
        return out;
    }
};

std::string segment(unsigned marker, const std::string& body) {
    std::string s;
    s += '\xFF';
    s += static_cast<char>(marker);
    // The length counts its own two bytes but not the marker: a body of 6 bytes is written as 8.
    be16(s, static_cast<unsigned>(body.size() + 2));
    return s + body;
}

// Everything of the grey progressive JPEG before its first scan.
std::string progressiveHead(unsigned w, unsigned h) {
    std::string j = "\xFF\xD8";
    j += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));  // one table of ones
    std::string frame;
    frame += '\x08';
    be16(frame, h);
    be16(frame, w);
    frame += std::string("\x01\x01\x11\x00", 4);  // one component, 1x1, table 0
    j += segment(0xC2, frame);
    // DC: one code, "0", the difference of nothing. AC: the runs of empty blocks of 2^r and more, r
    // from 0 to 14, each with the four-bit code r.
    j += segment(0xC4, std::string(1, '\x00') + std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0'));
    // The sixteen bytes after the table's class count the codes of each length, from 1 bit to 16.
    // The 15 in fourth place gives all the symbols four bits, so they get the codes 0000 to 1110
    // in order, and the code equals r.
    std::string ac = std::string(1, '\x10') + std::string(3, '\0') + std::string(1, '\x0F') + std::string(12, '\0');
    for (unsigned r = 0; r < 15; ++r) ac += static_cast<char>(r << 4);
    j += segment(0xC4, ac);
    return j;
}

}  // namespace

std::string pngChunk(const std::string& type, const std::string& data, bool badCrc) {
    std::string c;
    be32(c, data.size());
    const std::string body = type + data;
    c += body;
    // The CRC covers the type and the data but not the length. Flipping its lowest bit is enough
    // to make it wrong.
    be32(c, SDL_crc32(0, body.data(), body.size()) ^ (badCrc ? 1u : 0u));
    return c;
}

std::string pngHeader(unsigned w, unsigned h) {
    std::string d;
    be32(d, w);
    be32(d, h);
    // The explicit length is needed because the literal holds zero bytes, at which a plain C
    // string would end.
    return d + std::string("\x08\x02\x00\x00\x00", 5);
}

std::string pngOf(const std::vector<std::string>& chunks) {
    std::string png = "\x89PNG\r\n\x1a\n";
    for (const auto& c : chunks) png += c;
    return png;
}

std::string encodedPng(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    return encoded(w, h, r, g, b, false);
}

std::string pngTextBomb() {
    std::string png = pngOf({pngChunk("IHDR", pngHeader(700, 420))});
    // Only the claimed length is huge. The text stops soon after 1900 bytes, with neither a CRC
    // nor a closing chunk.
    be32(png, 0x7ffffff0ul);
    png += "tEXt";
    png += "Comment";
    png += '\0';
    while (png.size() < 1900) png += "Brainwarp 3, the maker's new game! ";
    return png;
}

std::string damagedCrc(std::string png) {
    // Four bytes of type come first, so this changes the seventh byte of the data.
    png[png.find("IDAT") + 10] ^= 0x5A;
    return png;
}

std::string chunkPastTheEnd(std::string png) {
    // The length field sits in the four bytes before the type. A length of 300, bytes 00 00 01 2C,
    // becomes 400, bytes 00 00 01 90.
    const std::size_t at = png.find("IDAT") - 4;
    unsigned long length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
    length += 100;
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((length >> (8 * (3 - i))) & 0xFF);
    return png;
}

std::string encodedJpeg(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    return encoded(w, h, r, g, b, true);
}

std::string progressiveJpeg(unsigned w, unsigned h, int acScans) {
    // Partial blocks at the edges count as whole ones: 700 x 420 gives 88 x 53, or 4664 blocks.
    const unsigned long blocks = static_cast<unsigned long>((w + 7) / 8) * ((h + 7) / 8);
    std::string j = progressiveHead(w, h);
    // The DC scan: a difference of nothing for every block.
    j += segment(0xDA, std::string("\x01\x01\x00\x00\x00\x00", 6));
    Bits dc;
    for (unsigned long i = 0; i < blocks; ++i) dc.put(0, 1);
    j += dc.finish();
    // Each AC scan: runs of empty blocks over the whole picture (2^r, then r bits more, up to 32767).
    Bits ac;
    for (unsigned long left = blocks; left > 0;) {
        const unsigned long run = left < 32767 ? left : 32767;
        int r = 0;
        while ((2ul << r) <= run) ++r;
        // For 4664 blocks r is 12, as 4096 is the largest power of two that fits. The code 1100
        // and the remaining 568 in 12 bits make two bytes, C2 38, which with the 10 bytes of the
        // scan's header gives 12.
        ac.put(static_cast<unsigned>(r), 4);
        ac.put(static_cast<unsigned>(run - (1ul << r)), r);
        left -= run;
    }
    const std::string acScan = segment(0xDA, std::string("\x01\x01\x00\x01\x3F\x00", 6)) + ac.finish();
    j.reserve(j.size() + acScan.size() * static_cast<std::size_t>(acScans) + 2);
    for (int i = 0; i < acScans; ++i) j += acScan;
    return j + "\xFF\xD9";
}

std::string jpegCutInFrameHeader(std::size_t keep) {
    const std::string whole = progressiveJpeg(700, 420, 1);
    // The count of kept bytes starts at the marker itself, so 4 leaves the marker and the length
    // field.
    const std::size_t frame = whole.find("\xFF\xC2");
    return whole.substr(0, frame + keep);
}

std::string cut(const std::string& bytes, std::size_t n) { return bytes.substr(0, bytes.size() > n ? bytes.size() - n : 0); }

}  // namespace bwtest::pictures
