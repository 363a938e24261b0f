// Reading and writing 16-bit PCM WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "dsp.hpp"

namespace synth {

struct PcmFile {
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;  // interleaved

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// Rounds to 16 bits. Throws std::runtime_error if any sample lies outside
// [-1, 1] (it would clip) or is not a number.
std::vector<std::int16_t> quantise(const Audio& audio);

// Writes a 44100 Hz 16-bit PCM file. The data goes to a temporary file next to
// `path` first, so a failed write never leaves a half-written sound behind.
void write_wav(const std::filesystem::path& path, const Audio& audio);

// Reads a PCM WAV file; throws std::runtime_error with the reason when the
// file is missing, truncated or not 16-bit PCM.
PcmFile read_wav(const std::filesystem::path& path);

}  // namespace synth
