// Measures written sound files: format, length, level, silent ends of the
// one-shots and the seam of the loops.
#pragma once

#include <cstdlib>
#include <ostream>

#include "sounds.hpp"
#include "wav.hpp"

namespace synth {

// Loudest allowed sample, a little under full scale.
inline constexpr int kMaxPeak = 32112;  // -0.18 dBFS
// A one-shot must start and end within this of silence.
inline constexpr int kMaxEdge = 328;  // 1% of full scale

// How the end of a loop runs into its start, for one channel.
struct Seam {
    int first = 0, last = 0;
    int start_slope = 0;  // x[1] - x[0]
    int end_slope = 0;    // x[N-1] - x[N-2]
    int step = 0;         // x[0] - x[N-1]: the step the seam itself makes
    int bend = 0;         // the larger second difference across the seam
    int local_step = 0;   // largest step near the seam, seam excluded
    int local_bend = 0;   // largest second difference near the seam, seam excluded
    bool smooth() const { return std::abs(step) <= local_step && bend <= local_bend; }
};

Seam measure_seam(const PcmFile& pcm, int channel);

// Writes one line per finding to `report`; returns false when the file breaks
// a rule.
bool check_sound(const SoundInfo& info, const PcmFile& pcm, std::ostream& report);

}  // namespace synth
