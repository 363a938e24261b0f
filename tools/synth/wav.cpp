/*
 * Turns floating-point audio into 16-bit PCM WAV files and parses such files back into samples.
 * Writing quantises first, then builds the whole file in memory and puts it on disk through a
 * temporary name, so an out-of-range sample stops the work before a file is opened. Reading loads
 * the whole file and walks its chunks until the sample data, which must come after the format
 * chunk. Both directions go through the small byte helpers, which fix the little-endian order
 * whatever the host's own order is. Failures are reported as exceptions.
 */
#include "wav.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace synth {
namespace {

void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

// The array parameter accepts only four-character literals, and tag + 4 leaves out their
// terminating null.
void put_tag(std::vector<unsigned char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// None of the readers checks bounds; read_wav must first make sure that the bytes exist. The casts
// come before the shifts because a byte of 128 or more shifted by 24 would not fit a signed int.
std::uint32_t get_u32(const std::vector<unsigned char>& in, std::size_t at) {
    return static_cast<std::uint32_t>(in[at]) | (static_cast<std::uint32_t>(in[at + 1]) << 8) |
           (static_cast<std::uint32_t>(in[at + 2]) << 16) | (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

std::uint16_t get_u16(const std::vector<unsigned char>& in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

bool tag_is(const std::vector<unsigned char>& in, std::size_t at, const char* tag) {
    return std::equal(tag, tag + 4, in.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// Scaling by 32767 keeps the range symmetric: 1.0 becomes 32767, -1.0 becomes -32767, and -32768
// is never produced. A sample beyond full scale throws rather than being clamped, so callers must
// set the level beforehand.
std::vector<std::int16_t> quantise(const Audio& audio) {
    std::vector<std::int16_t> out;
    out.reserve(audio.samples.size());
    for (std::size_t i = 0; i < audio.samples.size(); ++i) {
        const double s = audio.samples[i];
        // NaN needs the isfinite test, since comparing it with 1.0 is false and would let it
        // through.
        if (!std::isfinite(s) || std::abs(s) > 1.0)
            throw std::runtime_error("sample " + std::to_string(i) + " is out of range (" + std::to_string(s) +
                                     "); it would clip");
        out.push_back(static_cast<std::int16_t>(std::lround(s * 32767.0)));
    }
    return out;
}

void write_wav(const std::filesystem::path& path, const Audio& audio) {
    if (audio.channels < 1 || audio.channels > 2) throw std::runtime_error("only mono and stereo are written");
    const std::vector<std::int16_t> pcm = quantise(audio);
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    const auto channels = static_cast<std::uint16_t>(audio.channels);

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + data_bytes);
    put_tag(bytes, "RIFF");
    // The RIFF size leaves out its own eight-byte tag and size field, hence 36 rather than the
    // full 44 header bytes.
    put_u32(bytes, 36 + data_bytes);
    put_tag(bytes, "WAVE");
    put_tag(bytes, "fmt ");
    put_u32(bytes, 16);
    put_u16(bytes, 1);  // PCM
    put_u16(bytes, channels);
    put_u32(bytes, kSampleRate);
    // Bytes per second, then bytes per frame: stereo at 44100 Hz gives 176400 and 4.
    put_u32(bytes, kSampleRate * channels * 2u);
    put_u16(bytes, static_cast<std::uint16_t>(channels * 2));
    put_u16(bytes, 16);
    put_tag(bytes, "data");
    put_u32(bytes, data_bytes);
    for (std::int16_t s : pcm) put_u16(bytes, static_cast<std::uint16_t>(s));

    // The data goes to a neighbouring .part file and is renamed only once complete, so a failed
    // write leaves an existing file at path untouched.
    std::filesystem::path temp = path;
    temp += ".part";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("cannot open " + temp.string() + " for writing");
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test flushes the buffer, so an error that shows up only then is still
        // caught.
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw std::runtime_error("failed writing " + temp.string());
        }
    }
    std::filesystem::rename(temp, path);
}

PcmFile read_wav(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    const std::vector<unsigned char> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || !tag_is(in, 0, "RIFF") || !tag_is(in, 8, "WAVE"))
        throw std::runtime_error(path.string() + " is not a RIFF/WAVE file");

    PcmFile pcm;
    bool have_format = false;
    std::size_t at = 12;
    // Each pass needs a full eight-byte chunk header; fewer leftover bytes end the walk.
    while (at + 8 <= in.size()) {
        const std::uint32_t size = get_u32(in, at + 4);
        const std::size_t body = at + 8;
        // This check covers the whole chunk body, so the reads below need only compare against
        // size.
        if (body + size > in.size()) throw std::runtime_error(path.string() + " is truncated");
        if (tag_is(in, at, "fmt ")) {
            if (size < 16) throw std::runtime_error(path.string() + " has a short format chunk");
            if (get_u16(in, body) != 1) throw std::runtime_error(path.string() + " is not plain PCM");
            pcm.channels = get_u16(in, body + 2);
            pcm.sample_rate = static_cast<int>(get_u32(in, body + 4));
            pcm.bits = get_u16(in, body + 14);
            if (pcm.bits != 16) throw std::runtime_error(path.string() + " is not 16-bit");
            if (pcm.channels < 1) throw std::runtime_error(path.string() + " has no channels");
            have_format = true;
        } else if (tag_is(in, at, "data")) {
            // The channel count comes from the format chunk, which has already refused zero, so
            // the remainder below has a nonzero divisor.
            if (!have_format) throw std::runtime_error(path.string() + " has data before its format");
            if (size % (2u * static_cast<unsigned>(pcm.channels)) != 0)
                throw std::runtime_error(path.string() + " ends inside a sample frame");
            pcm.samples.resize(size / 2);
            for (std::size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = static_cast<std::int16_t>(get_u16(in, body + 2 * i));
            return pcm;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte it does not
        // count. A 5-byte chunk at 12 has its body at 20 and the next header at 26. Unknown chunks
        // are skipped this way too.
        at = body + size + (size & 1u);
    }
    throw std::runtime_error(path.string() + " has no data chunk");
}

}  // namespace synth
