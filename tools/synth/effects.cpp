// The short effects and the alarm loop.
#include <array>
#include <cstdint>

#include "sounds.hpp"

namespace synth {
namespace {

// Loudness targets: effects peak at -1 dBFS, the quieter clicks lower.
constexpr double kEffectPeak = 0.89;

Mono silence(double seconds) { return Mono(frames_for(seconds), 0.0); }

// Ends of a one-shot: a fast ramp in (no click at the start) and a short fade
// out so the last sample is silence.
Audio finish(Mono mono, double peak, double fade_in_s, double fade_out_s) {
    fade_in(mono, fade_in_s);
    fade_out(mono, fade_out_s);
    normalise(mono, peak);
    return mono_audio(std::move(mono));
}

}  // namespace

// A crisp tick: two short high partials and a breath of high-passed noise.
Audio render_click() {
    Rng rng(0xC11C);
    OnePoleHighpass air(3500.0);
    Mono out = render(0.040, [&](double t) {
        const double tone = std::sin(kTwoPi * 2600.0 * t) * exp_decay(t, 0.0035) +
                            0.6 * std::sin(kTwoPi * 1350.0 * t) * exp_decay(t, 0.0065);
        const double tick = air.process(rng.bipolar()) * exp_decay(t, 0.0012);
        return tone + 0.5 * tick;
    });
    return finish(std::move(out), kEffectPeak, 0.0003, 0.006);
}

// A rounder, quieter pop: a falling mid tone with a soft attack and a warm
// low-passed puff, no high tick.
Audio render_soft_click() {
    Rng rng(0xB077);
    OnePoleLowpass puff(1400.0);
    Phase body;
    Mono out = render(0.060, [&](double t) {
        const double hz = 520.0 + 380.0 * exp_decay(t, 0.008);
        const double tone = std::sin(body.advance(hz)) * attack_decay(t, 0.0015, 0.012);
        const double sub = 0.35 * std::sin(kTwoPi * 260.0 * t) * attack_decay(t, 0.002, 0.016);
        const double breath = puff.process(rng.bipolar()) * attack_decay(t, 0.001, 0.004);
        return tone + sub + 0.6 * breath;
    });
    return finish(std::move(out), 0.6, 0.0015, 0.010);
}

// Two low, buzzy, falling tones a tritone apart: the "wrong" buzzer. Each tone
// is a pair of slightly detuned band-limited saw/square mixes whose beating
// gives the buzz, softened by a low-pass.
Audio render_incorrect() {
    Mono out = silence(0.400);
    struct Tone {
        double start, length, hz;
    };
    constexpr std::array<Tone, 2> tones{{{0.000, 0.170, 185.0}, {0.190, 0.210, 130.8}}};
    for (const Tone& tone : tones) {
        Phase a, b(1.3);
        Svf tone_filter(1800.0, 0.8);
        const std::size_t first = frames_for(tone.start);
        const std::size_t count = frames_for(tone.length);
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = time_of(i);
            const double sag = 1.0 - 0.04 * t / tone.length;  // pitch droops a little
            const double hz = tone.hz * sag;
            const double pa = a.advance(hz * 0.992);
            const double pb = b.advance(hz * 1.008);
            const double wave = 0.6 * bl_saw(pa, hz, 9000.0) + 0.4 * bl_square(pb, hz, 9000.0);
            const double env = note_envelope(t, tone.length - 0.03, 0.005, 0.25, 0.75, 0.03);
            out[first + i] += tone_filter.process(wave).low * env;
        }
    }
    return finish(std::move(out), 0.85, 0.0, 0.005);
}

// A body blow: a fast-falling low thump, a short low-passed noise thud and a
// skin slap, pushed through a soft clipper for weight.
Audio render_punch() {
    Rng rng(0x9C4);
    OnePoleLowpass thud(800.0);
    Svf slap(2500.0, 0.8);
    Phase thump;
    Mono out = render(0.350, [&](double t) {
        const double hz = 45.0 + 110.0 * exp_decay(t, 0.025);
        const double low = std::sin(thump.advance(hz)) * attack_decay(t, 0.002, 0.09);
        const double noise = rng.bipolar();
        const double body = thud.process(noise) * attack_decay(t, 0.001, 0.03);
        const double skin = slap.process(noise).band * attack_decay(t, 0.0005, 0.008);
        return std::tanh(1.8 * (low + 1.2 * body + 0.8 * skin));
    });
    return finish(std::move(out), kEffectPeak, 0.0005, 0.030);
}

// A struck piece of metal: inharmonic partials, each a close pair that beats,
// higher ones dying faster, over a bright strike transient.
Audio render_metal() {
    struct Partial {
        double ratio, level, tau;
    };
    constexpr std::array<Partial, 7> partials{{{1.00, 1.00, 0.200},
                                               {2.32, 0.65, 0.160},
                                               {2.87, 0.55, 0.140},
                                               {4.14, 0.38, 0.100},
                                               {5.43, 0.30, 0.075},
                                               {6.92, 0.20, 0.055},
                                               {8.51, 0.12, 0.040}}};
    constexpr double base = 380.0;
    Rng rng(0x3E7A1);
    OnePoleHighpass strike(4000.0);
    Mono out = render(0.800, [&](double t) {
        double ring = 0.0;
        for (std::size_t p = 0; p < partials.size(); ++p) {
            const double hz = base * partials[p].ratio;
            const double beat = 1.0 + 0.0025 * static_cast<double>(p + 1);
            ring += partials[p].level * exp_decay(t, partials[p].tau) *
                    (std::sin(kTwoPi * hz * t) + 0.5 * std::sin(kTwoPi * hz * beat * t + 0.7 * static_cast<double>(p)));
        }
        const double hit = strike.process(rng.bipolar()) * exp_decay(t, 0.004);
        return ring + 1.5 * hit;
    });
    return finish(std::move(out), kEffectPeak, 0.0005, 0.080);
}

// A rubber stamp pressed onto paper on a desk: a short dull thump, the knock
// of the wooden handle and a papery slap.
Audio render_stamp() {
    Rng rng(0x57A3);
    Svf paper(1800.0, 0.7);
    Svf crinkle(4200.0, 1.2);
    Phase thump;
    Mono out = render(0.300, [&](double t) {
        const double hz = 70.0 + 45.0 * exp_decay(t, 0.015);
        const double low = std::sin(thump.advance(hz)) * attack_decay(t, 0.001, 0.040);
        const double knock = (0.5 * std::sin(kTwoPi * 220.0 * t) + 0.3 * std::sin(kTwoPi * 560.0 * t)) *
                             attack_decay(t, 0.0008, 0.022);
        const double noise = rng.bipolar();
        const double slap = paper.process(noise).band * attack_decay(t, 0.0005, 0.006);
        const double rustle = crinkle.process(noise).band * attack_decay(t - 0.004, 0.003, 0.020);
        return low + knock + 1.4 * slap + 0.25 * rustle;
    });
    return finish(std::move(out), kEffectPeak, 0.0005, 0.040);
}

// A bright "ta-da": a rising C major arpeggio of bell plucks, a ringing top
// chord and a sparkle of tiny high pings over a shimmer of air.
Audio render_accomplishment() {
    Mono out = silence(1.200);
    auto bell = [&](double start, double hz, double level, double tau) {
        const std::size_t first = frames_for(start);
        for (std::size_t i = first; i < out.size(); ++i) {
            const double t = time_of(i - first);
            const double env = attack_decay(t, 0.003, tau);
            out[i] += level * env *
                      (std::sin(kTwoPi * hz * t) + 0.45 * std::sin(kTwoPi * 2.0 * hz * t) * exp_decay(t, tau * 0.5) +
                       0.20 * std::sin(kTwoPi * 3.0 * hz * t) * exp_decay(t, tau * 0.3) +
                       0.12 * std::sin(kTwoPi * 4.2 * hz * t) * exp_decay(t, tau * 0.15));
        }
    };
    // G4 C5 E5 G5, then C6 on top of E5/G5.
    constexpr std::array<double, 4> run{67, 72, 76, 79};
    for (std::size_t k = 0; k < run.size(); ++k) bell(0.085 * static_cast<double>(k), midi_hz(run[k]), 0.55, 0.22);
    bell(0.34, midi_hz(84), 0.70, 0.36);
    bell(0.34, midi_hz(76), 0.35, 0.36);
    bell(0.34, midi_hz(79), 0.35, 0.36);

    Rng rng(0xACC0);
    constexpr std::array<double, 5> sparkle{96, 100, 103, 105, 108};  // C7 E7 G7 A7 C8
    double when = 0.36;
    while (when < 1.0) {
        const double hz = midi_hz(sparkle[rng.next() % sparkle.size()]);
        const double level = 0.22 * (1.0 - 0.6 * (when - 0.36) / 0.64);
        const std::size_t first = frames_for(when);
        for (std::size_t i = first; i < out.size(); ++i) {
            const double t = time_of(i - first);
            out[i] += level * attack_decay(t, 0.001, 0.05) * std::sin(kTwoPi * hz * t);
        }
        when += 0.035 + 0.05 * rng.uniform();
    }
    OnePoleHighpass air(6000.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = time_of(i);
        out[i] += 0.05 * air.process(rng.bipolar()) * smooth_step((t - 0.30) / 0.15) * std::exp(-std::max(0.0, t - 0.45) / 0.25);
    }
    return finish(std::move(out), kEffectPeak, 0.0, 0.150);
}

// A blast: a broadband crack, a roar whose brightness falls away, a deep
// rumble and sub thump, scattered debris crackle, then a long fade.
Audio render_bomb() {
    Rng rng(0xB0B);
    Svf roar(3000.0, 0.9);
    OnePoleLowpass rumble_a(90.0), rumble_b(90.0);
    Svf debris(2200.0, 1.5);
    double grain = 0.0;  // level of the current debris grain, a few ms long
    Phase sub;
    Mono out = render(1.500, [&](double t) {
        const double noise = rng.bipolar();
        const double crack = noise * attack_decay(t, 0.0005, 0.012);
        roar.set(150.0 + 3500.0 * exp_decay(t, 0.12), 0.9);
        const double blast = roar.process(noise).low * attack_decay(t, 0.004, 0.35);
        const double rumble = 6.0 * rumble_b.process(rumble_a.process(noise)) * attack_decay(t, 0.02, 0.6);
        const double thump = std::sin(sub.advance(32.0 + 28.0 * exp_decay(t, 0.08))) * attack_decay(t, 0.003, 0.25);
        // Falling debris: sparse short grains of noise, fewer and softer as the
        // blast dies down.
        const double settle = t > 0.08 ? exp_decay(t - 0.1, 0.3) : 0.0;
        if (rng.uniform() < 0.0012 * settle) grain = std::max(grain, 0.4 + 0.6 * rng.uniform()) * settle;
        grain *= 0.9985;  // about 15 ms
        const double crackle = debris.process(noise * grain).band;
        return std::tanh(2.0 * (0.8 * crack + blast + rumble + 0.9 * thump + 0.6 * crackle));
    });
    return finish(std::move(out), kEffectPeak, 0.0005, 0.250);
}

// A siren wailing between 600 and 1100 Hz, twice in two seconds. The pitch
// swing is a sine LFO and the phase is computed in closed form from the frame
// number: over the 2 s loop the LFO turns exactly twice and the carrier exactly
// 1700 times, and it starts at phase zero, so frame N continues frame N-1
// exactly as frame 0 does. No filter or state is carried between frames.
Audio render_alarm() {
    constexpr std::int64_t kLoopFrames = 2 * kSampleRate;  // 2 s
    constexpr std::int64_t kCentreHz = 850;                // integer: whole cycles per loop
    constexpr double kSwingHz = 250.0;
    constexpr std::int64_t kLfoFrames = kSampleRate;  // 1 s per wail, two per loop
    static_assert(kLoopFrames % kLfoFrames == 0);
    static_assert((kCentreHz * kLoopFrames) % kSampleRate == 0);

    Mono out(static_cast<std::size_t>(kLoopFrames));
    const double lfo_seconds = static_cast<double>(kLfoFrames) / kSampleRate;
    for (std::int64_t n = 0; n < kLoopFrames; ++n) {
        // Cycles of the carrier: centre part exactly (integer arithmetic), then
        // the integral of the sine swing, zero at n = 0.
        const double centre = static_cast<double>((kCentreHz * n) % kSampleRate) / kSampleRate;
        const double lfo = kTwoPi * static_cast<double>(n % kLfoFrames) / static_cast<double>(kLfoFrames);
        const double swing = kSwingHz * lfo_seconds / kTwoPi * (1.0 - std::cos(lfo));
        const double phase = kTwoPi * (centre + swing);
        const double hz = static_cast<double>(kCentreHz) + kSwingHz * std::sin(lfo);
        // A horn-like tone: odd harmonics plus a little octave.
        out[static_cast<std::size_t>(n)] = 0.8 * bl_square(phase, hz, 8000.0) + 0.25 * std::sin(2.0 * phase);
    }
    normalise(out, 0.85);
    return mono_audio(std::move(out));
}

}  // namespace synth
