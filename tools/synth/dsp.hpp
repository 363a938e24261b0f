// Small building blocks for the game's sound synthesiser: a seeded noise
// source, phase accumulators, band-limited waveforms, envelopes and filters.
// Everything is deterministic so the same source always produces the same
// bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

using Mono = std::vector<double>;

// Interleaved sample frames in the range [-1, 1].
struct Audio {
    int channels = 1;
    std::vector<double> samples;

    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

inline std::size_t frames_for(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

inline double time_of(std::size_t frame) { return static_cast<double>(frame) / kSampleRate; }

// The one loop every sound is rendered with: `seconds` of sound, `sample(t)` called once a frame, in
// order (so it may keep state: phases, filters, a noise source), with t the frame's time in seconds.
template <class Sample>
Mono render(double seconds, Sample sample) {
    Mono out(frames_for(seconds));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = sample(time_of(i));
    return out;
}

inline double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// splitmix64: tiny, fast and identical on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in [-1, 1).
    double bipolar() { return 2.0 * uniform() - 1.0; }

private:
    std::uint64_t state_;
};

// Running phase in radians, kept inside [0, 2*pi) so that long notes keep
// their precision. Integer multiples of the phase (harmonics) stay continuous
// across the wrap; non-integer ratios need their own accumulator.
class Phase {
public:
    explicit Phase(double start = 0.0) : phase_(start) {}

    // Returns the current phase, then advances by one sample at `hz`.
    double advance(double hz) {
        const double now = phase_;
        phase_ += kTwoPi * hz / kSampleRate;
        phase_ -= kTwoPi * std::floor(phase_ / kTwoPi);
        return now;
    }

private:
    double phase_;
};

// Harmonics above this are left out of the band-limited waveforms.
inline constexpr double kHarmonicLimit = 0.45 * kSampleRate;

// Weight of a harmonic at `hz`: 1 well below `limit`, easing to 0 at it, so a
// gliding pitch never switches a harmonic on or off abruptly.
inline double harmonic_weight(double hz, double limit) {
    const double u = (hz - 0.6 * limit) / (0.4 * limit);
    if (u <= 0.0) return 1.0;
    if (u >= 1.0) return 0.0;
    return 0.5 + 0.5 * std::cos(kPi * u);
}

// Sawtooth built from its harmonics below `limit`; peak about 1.
inline double bl_saw(double phase, double hz, double limit = kHarmonicLimit) {
    double sum = 0.0;
    for (int k = 1; k * hz < limit; ++k) sum += harmonic_weight(k * hz, limit) * std::sin(k * phase) / k;
    return sum * (2.0 / kPi);
}

// Square wave built from its odd harmonics below `limit`; peak about 1.
inline double bl_square(double phase, double hz, double limit = kHarmonicLimit) {
    double sum = 0.0;
    for (int k = 1; k * hz < limit; k += 2) sum += harmonic_weight(k * hz, limit) * std::sin(k * phase) / k;
    return sum * (4.0 / kPi);
}

// 0 -> 1 along half a cosine; u outside [0, 1] is clamped.
inline double smooth_step(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(kPi * u);
}

inline double exp_decay(double t, double tau) { return t < 0.0 ? 0.0 : std::exp(-t / tau); }

// Smooth rise over `attack` seconds, then exponential decay with time constant `tau`.
inline double attack_decay(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    if (t < attack) return smooth_step(t / attack);
    return std::exp(-(t - attack) / tau);
}

// Note envelope: linear attack, exponential decay towards `sustain`, and after
// `held` seconds a half-cosine release that lands exactly on zero.
inline double note_envelope(double t, double held, double attack, double decay, double sustain,
                            double release) {
    auto level = [&](double u) {
        if (u < attack) return u / attack;
        return sustain + (1.0 - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t < 0.0) return 0.0;
    if (t < held) return level(t);
    return level(held) * (1.0 - smooth_step((t - held) / release));
}

class OnePoleLowpass {
public:
    explicit OnePoleLowpass(double cutoff_hz) { set_cutoff(cutoff_hz); }
    void set_cutoff(double hz) { a_ = 1.0 - std::exp(-kTwoPi * hz / kSampleRate); }
    double process(double x) {
        z_ += a_ * (x - z_);
        return z_;
    }

private:
    double a_ = 0.0;
    double z_ = 0.0;
};

class OnePoleHighpass {
public:
    explicit OnePoleHighpass(double cutoff_hz) : low_(cutoff_hz) {}
    double process(double x) { return x - low_.process(x); }

private:
    OnePoleLowpass low_;
};

// Trapezoidal state-variable filter: low, band and high outputs at once; the
// cutoff may move every sample.
class Svf {
public:
    struct Out {
        double low, band, high;
    };

    Svf(double cutoff_hz, double q) { set(cutoff_hz, q); }

    void set(double cutoff_hz, double q) {
        cutoff_hz = std::clamp(cutoff_hz, 10.0, 0.45 * kSampleRate);
        g_ = std::tan(kPi * cutoff_hz / kSampleRate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
        a2_ = g_ * a1_;
        a3_ = g_ * a2_;
    }

    Out process(double x) {
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k_ * v1 - v2};
    }

private:
    double g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
};

inline double peak_of(const std::vector<double>& samples) {
    double peak = 0.0;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

// Scales the samples so that the largest magnitude equals `peak`.
inline void normalise(std::vector<double>& samples, double peak) {
    const double current = peak_of(samples);
    if (current <= 0.0) return;
    const double gain = peak / current;
    for (double& s : samples) s *= gain;
}

// Half-cosine fades at the ends of a one-shot so it starts and stops on silence.
inline void fade_in(Mono& mono, double seconds) {
    const std::size_t n = std::min(mono.size(), frames_for(seconds));
    for (std::size_t i = 0; i < n; ++i) mono[i] *= smooth_step(static_cast<double>(i) / static_cast<double>(n));
}

inline void fade_out(Mono& mono, double seconds) {
    const std::size_t n = std::min(mono.size(), frames_for(seconds));
    const std::size_t start = mono.size() - n;
    for (std::size_t i = 0; i < n; ++i)
        mono[start + i] *= 1.0 - smooth_step(static_cast<double>(i + 1) / static_cast<double>(n));
}

inline Audio mono_audio(Mono mono) {
    Audio audio;
    audio.channels = 1;
    audio.samples = std::move(mono);
    return audio;
}

}  // namespace synth
