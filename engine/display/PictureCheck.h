#pragma once
// Checks the bytes of a PNG or JPEG file before any decoder sees them, and reads a picture file's pixel
// size from its header. A picture from outside the game (a download) is decoded only once this walk
// over its whole structure has passed: a decoder given a chunk that claims more bytes than the file
// holds, or a progressive JPEG of a hundred thousand scans, can spin for minutes (or for good) on the
// thread that called it, and a decoder cannot be stopped from outside.
//
// PNG: the signature, IHDR first and whole, every chunk's length against the file and its CRC, the
// order of the chunks (PLTE before the image data, the image data in one run, IEND last), no unknown
// critical chunk. JPEG: every segment's length against the file, one frame header that is whole and of
// a kind both the desktop's and the page's decoders read (baseline, extended or progressive Huffman,
// 8 bits), scan headers that name the frame's components, at most kMaxJpegScans scans, and the end
// marker. The check reads nothing past the bytes it was given and never allocates in proportion to
// what a file claims. Hand-written on purpose: no library of ours walks a file's structure without
// decoding it, which is the one thing the check must not do.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

struct PictureCheck {
    bool ok = false;
    std::string kind;    // "PNG" or "JPEG" once the signature is known
    long w = 0, h = 0;   // pixels, from the header
    int scans = 0;       // JPEG: the scans walked
    std::string reason;  // why it was refused, for a log line
};

// A progressive JPEG of the usual encoders has up to a dozen scans; each scan costs a decoder a pass
// over every block of its components, whatever its own size.
constexpr int kMaxJpegScans = 100;

enum class CheckDepth {
    Whole,   // every chunk or segment, the CRCs, the end: for a file from outside
    Header,  // up to the pixel size only: the game's own pictures
};

// Checks `bytes` as a PNG or JPEG file.
PictureCheck checkPicture(std::string_view bytes, CheckDepth depth = CheckDepth::Whole);

// Reads the file at `path` into `bytes`, refused past `maxBytes`. Returns "" or the reason.
std::string readPictureFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// The pixel size a PNG or JPEG file declares, from its header alone: a header cut short gives no size.
bool pictureFileSize(const std::string& path, long& w, long& h, std::string& kind);

}  // namespace eng
