#pragma once
// Picture files for the tests of pictures from outside, made in the test itself: good ones from the
// real encoders, and the damaged and hostile ones that a server could serve, built chunk by chunk and
// segment by segment (a PNG whose text chunk claims two gigabytes, a progressive JPEG of thousands of
// scans, files cut short, a damaged CRC).
#include <string>
#include <vector>

namespace bwtest::pictures {

// ---- PNG ----
// One chunk: length, name, data and CRC (a wrong one when asked).
std::string pngChunk(const std::string& type, const std::string& data, bool badCrc = false);
// The 13 bytes of an IHDR chunk: 8-bit RGB, not interlaced.
std::string pngHeader(unsigned w, unsigned h);
// The signature followed by the given chunks.
std::string pngOf(const std::vector<std::string>& chunks);
// A w x h picture in one colour with a stripe, encoded by SDL_image (libpng).
std::string encodedPng(int w, int h, unsigned char r, unsigned char g, unsigned char b);
// A valid 700 x 420 header, then a text chunk claiming 0x7ffffff0 bytes, in about 1.9 KB.
std::string pngTextBomb();
// The PNG with one byte of its image data changed (its CRC no longer matches).
std::string damagedCrc(std::string png);
// The PNG with its image data chunk claiming 100 bytes more than it has.
std::string chunkPastTheEnd(std::string png);

// ---- JPEG ----
// A w x h picture in one colour, a baseline JPEG encoded by SDL_image (libjpeg).
std::string encodedJpeg(int w, int h, unsigned char r, unsigned char g, unsigned char b);
// A grey progressive JPEG of w x h: one DC scan, then `acScans` scans of all its AC coefficients, each
// a single run of empty blocks (12 bytes a scan; decoders take the same band again and again).
std::string progressiveJpeg(unsigned w, unsigned h, int acScans);
// The segments of a JPEG up to and including its frame header, with nothing after (a file cut inside
// its frame header when `keep` bytes of it are kept).
std::string jpegCutInFrameHeader(std::size_t keep);

// ---- both ----
// The bytes without their last n.
std::string cut(const std::string& bytes, std::size_t n);

}  // namespace bwtest::pictures
