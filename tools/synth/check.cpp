/*
 * Judges a written sound file against its catalogue entry and reports the measurements along with
 * each broken rule. check_sound tests the format, length and peak of the whole file, then takes
 * the channels one by one: a loop goes through measure_seam, a one-shot must begin and end near
 * silence. The seam is judged relative to the sound around it, so a loud or bright loop may have
 * larger steps there than a soft one.
 */
#include "check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <string>

namespace synth {
namespace {

// Frames either side of the seam that show how the sound behaves there.
constexpr std::ptrdiff_t kSeamWindow = 2048;

// Full scale, 32767, gives 0 and 16384 about -6.02. Silence gives minus infinity without taking
// the logarithm of zero.
double dbfs(int peak) { return peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -std::numeric_limits<double>::infinity(); }

}  // namespace

// Needs at least three frames and a channel below pcm.channels; check_sound makes sure of both.
Seam measure_seam(const PcmFile& pcm, int channel) {
    const auto n = static_cast<std::ptrdiff_t>(pcm.frames());
    auto x = [&](std::ptrdiff_t i) -> int {
        // In C++ the remainder of a negative number is not positive, hence the added n: frame -1
        // becomes n - 1, the last one.
        i = ((i % n) + n) % n;  // the loop is a circle
        return pcm.samples[static_cast<std::size_t>(i * pcm.channels + channel)];
    };
    Seam seam;
    seam.first = x(0);
    seam.last = x(n - 1);
    seam.start_slope = x(1) - x(0);
    seam.end_slope = x(n - 1) - x(n - 2);
    seam.step = x(0) - x(-1);
    auto bend_at = [&](std::ptrdiff_t i) { return std::abs(x(i) - 2 * x(i - 1) + x(i - 2)); };
    // The second differences that straddle the seam are those at frames 0 and 1.
    seam.bend = std::max(bend_at(0), bend_at(1));
    for (std::ptrdiff_t i = -kSeamWindow; i <= kSeamWindow; ++i) {
        // Both bends here belong to the seam; counted as local, they would raise the very limit
        // they are compared with.
        if (i >= 0 && i <= 1) continue;
        if (i != 0) seam.local_step = std::max(seam.local_step, std::abs(x(i) - x(i - 1)));
        seam.local_bend = std::max(seam.local_bend, bend_at(i));
    }
    return seam;
}

bool check_sound(const SoundInfo& info, const PcmFile& pcm, std::ostream& report) {
    bool ok = true;
    // Records a failure without stopping, so one report can list several broken rules.
    auto fail = [&](const std::string& why) {
        report << "  FAIL " << why << '\n';
        ok = false;
    };
    const double seconds = static_cast<double>(pcm.frames()) / (pcm.sample_rate > 0 ? pcm.sample_rate : 1);
    int peak = 0;
    // Widened to int first, so -32768 gives 32768.
    for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));

    report << info.file << ": " << pcm.frames() << " frames (" << std::fixed << std::setprecision(3) << seconds
           << " s), " << pcm.channels << " channel(s), peak " << peak << " (" << std::setprecision(2) << dbfs(peak)
           << " dBFS)\n";

    if (pcm.sample_rate != kSampleRate) fail("sample rate " + std::to_string(pcm.sample_rate) + ", want 44100");
    if (pcm.channels != info.channels)
        fail(std::to_string(pcm.channels) + " channel(s), want " + std::to_string(info.channels));
    // Stops here, because the seam's second differences need three frames and an empty file has no
    // samples to index.
    if (pcm.frames() < 3) {
        fail("too short to be a sound");
        return false;
    }
    if (seconds < info.min_seconds || seconds > info.max_seconds)
        fail("length outside " + std::to_string(info.min_seconds) + " .. " + std::to_string(info.max_seconds) + " s");
    if (peak > kMaxPeak) fail("peak " + std::to_string(peak) + " is at full scale (clipping)");

    for (int c = 0; c < pcm.channels; ++c) {
        if (info.loops) {
            const Seam s = measure_seam(pcm, c);
            report << "  seam ch" << c << ": first " << s.first << " last " << s.last << ", slope start "
                   << s.start_slope << " end " << s.end_slope << ", step " << s.step << " (nearby max "
                   << s.local_step << "), bend " << s.bend << " (nearby max " << s.local_bend << ")\n";
            if (!s.smooth()) fail("the loop jumps where its end meets its start");
        } else {
            const int first = pcm.samples[static_cast<std::size_t>(c)];
            // Channel c of the last frame: with 8 samples in 2 channels, c = 0 reads index 6 and c
            // = 1 index 7.
            const int last = pcm.samples[pcm.samples.size() - static_cast<std::size_t>(pcm.channels - c)];
            if (std::abs(first) > kMaxEdge || std::abs(last) > kMaxEdge)
                fail("does not start and end on silence (first " + std::to_string(first) + ", last " +
                     std::to_string(last) + ")");
        }
    }
    return ok;
}

}  // namespace synth
