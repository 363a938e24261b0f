// The background tune: 32 bars of a light, bouncy C major song at 120 bpm
// (64 s), played twice through an A/B form; the second time round a marimba
// arpeggio and a glockenspiel doubling join in.
//
// It loops without a seam because the whole mix is built on a circle: every
// note is written at its frame modulo the loop length, so a note still ringing
// at the end (the last melody note, the chord tails, the delay echoes) goes on
// at the start of the file, exactly where it will be heard when the loop comes
// round. The echo is run over the loop twice and only the second lap is kept,
// so its state at the start is the one it has at the end.
#include <array>
#include <cstdint>
#include <vector>

#include "sounds.hpp"

namespace synth {
namespace {

constexpr std::size_t kBeat = kSampleRate / 2;  // 120 bpm
constexpr std::size_t kBar = 4 * kBeat;
constexpr int kSectionBars = 8;
constexpr int kBars = 32;
constexpr std::size_t kLoopFrames = kBars * kBar;
static_assert(kSampleRate % 2 == 0, "a beat must be a whole number of frames");

// ---- the score ------------------------------------------------------------

struct Note {
    double beat;  // from the start of its section
    double beats;
    int pitch;    // MIDI note number
};

enum : int { G4 = 67, A4 = 69, B4 = 71, C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79, A5 = 81, B5 = 83, C6 = 84, D6 = 86 };

// Section A: over C Am F G | C Am F G.
const std::vector<Note> kMelodyA = {
    {0, .5, G4},   {.5, .5, C5},  {1, 1, E5},    {2, 1, G5},    {3, 1, E5},                   // C
    {4, 1.5, A5},  {5.5, .5, G5}, {6, 1, E5},    {7, 1, C5},                                  // Am
    {8, 1, F5},    {9, 1, A5},    {10, .5, G5},  {10.5, .5, F5}, {11, .5, E5}, {11.5, .5, D5}, // F
    {12, 1, D5},   {13, 1, G5},   {14, 1, B4},   {15, 1, D5},                                 // G
    {16, .5, E5},  {16.5, .5, F5}, {17, 1, G5},  {18, 1, C6},   {19, 1, G5},                  // C
    {20, 1, A5},   {21, .5, C6},  {21.5, .5, B5}, {22, 1, A5},  {23, 1, E5},                  // Am
    {24, 1, F5},   {25, .5, E5},  {25.5, .5, D5}, {26, 1, C5},  {27, 1, A4},                  // F
    {28, 1, B4},   {29, .5, C5},  {29.5, .5, D5}, {30, 2, G4},                                // G
};

// Section B: over F G Em Am | Dm G C G7, leading back to the top.
const std::vector<Note> kMelodyB = {
    {0, 1.5, A5},  {1.5, .5, G5}, {2, 1, F5},    {3, 1, A5},                                  // F
    {4, 1.5, G5},  {5.5, .5, F5}, {6, 1, D5},    {7, 1, B4},                                  // G
    {8, 1, E5},    {9, 1, G5},    {10, 1, B5},   {11, 1, G5},                                 // Em
    {12, 2, A5},   {14, 1, E5},   {15, 1, C5},                                                // Am
    {16, .5, D5},  {16.5, .5, E5}, {17, 1, F5},  {18, 1, A5},   {19, 1, F5},                  // Dm
    {20, 1, G5},   {21, 1, B5},   {22, 1, D6},   {23, 1, B5},                                 // G
    {24, 1.5, C6}, {25.5, .5, G5}, {26, 1, E5},  {27, 1, G5},                                 // C
    {28, 1, F5},   {29, .5, D5},  {29.5, .5, B4}, {30, 2, G4},                                // G7
};

struct Chord {
    int root;                 // bass note
    std::array<int, 4> tones;  // close voicing under the melody; 0 = unused
};

constexpr Chord kC{48, {60, 64, 67, 0}};
constexpr Chord kAm{45, {57, 60, 64, 0}};
constexpr Chord kF{41, {57, 60, 65, 0}};
constexpr Chord kG{43, {55, 59, 62, 0}};
constexpr Chord kEm{40, {55, 59, 64, 0}};
constexpr Chord kDm{38, {57, 62, 65, 0}};
constexpr Chord kG7{43, {55, 59, 62, 65}};

constexpr std::array<Chord, kSectionBars> kChordsA{kC, kAm, kF, kG, kC, kAm, kF, kG};
constexpr std::array<Chord, kSectionBars> kChordsB{kF, kG, kEm, kAm, kDm, kG, kC, kG7};

// ---- instruments: each renders one note from silence to silence -----------

// How a held note's loudness moves (see note_envelope).
struct NoteShape {
    double attack, decay, sustain, release;
};

// A note held for `held` seconds, then released: `wave(t)` under the envelope of `shape`, until the
// release has ended.
template <class Wave>
Mono held_note(double held, NoteShape shape, Wave wave) {
    return render(held + shape.release, [&](double t) {
        return wave(t) * note_envelope(t, held, shape.attack, shape.decay, shape.sustain, shape.release);
    });
}

// Soft flute-like lead with a delayed vibrato.
Mono lead_note(double hz, double held) {
    Phase phase;
    return held_note(held, {0.012, 0.15, 0.7, 0.12}, [&](double t) {
        const double vibrato = 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * t) * smooth_step((t - 0.12) / 0.2);
        const double p = phase.advance(hz * vibrato);
        return std::sin(p) + 0.22 * std::sin(2 * p) + 0.12 * std::sin(3 * p) + 0.04 * std::sin(4 * p);
    });
}

// Electric-piano pluck: a sine frequency-modulated by itself, the brightness
// fading after the strike.
Mono keys_note(double hz, double held) {
    Phase phase;
    return held_note(held, {0.004, 0.6, 0.0, 0.08}, [&](double t) {
        const double p = phase.advance(hz);
        const double index = 0.2 + 1.3 * exp_decay(t, 0.12);
        return std::sin(p + index * std::sin(p));
    });
}

// Round plucked bass.
Mono bass_note(double hz, double held) {
    Phase phase;
    return held_note(held, {0.006, 0.25, 0.45, 0.07}, [&](double) {
        const double p = phase.advance(hz);
        return std::sin(p) + 0.35 * std::sin(2 * p) + 0.12 * std::sin(3 * p);
    });
}

// A struck sound of `seconds`, `sample(t)` a frame, faded out over its last `fade` seconds.
template <class Sample>
Mono struck(double seconds, double fade, Sample sample) {
    Mono out = render(seconds, sample);
    fade_out(out, fade);
    return out;
}

// Wooden bar: fundamental and its inharmonic fourth-ish partial.
Mono marimba_note(double hz) {
    return struck(0.45, 0.05, [&](double t) {
        return std::sin(kTwoPi * hz * t) * attack_decay(t, 0.002, 0.12) +
               0.25 * std::sin(kTwoPi * 3.93 * hz * t) * attack_decay(t, 0.001, 0.03);
    });
}

// Glockenspiel bar: long fundamental, quick inharmonic overtones.
Mono glock_note(double hz) {
    return struck(0.9, 0.2, [&](double t) {
        return std::sin(kTwoPi * hz * t) * attack_decay(t, 0.001, 0.35) +
               0.3 * std::sin(kTwoPi * 2.76 * hz * t) * attack_decay(t, 0.001, 0.08) +
               0.1 * std::sin(kTwoPi * 5.40 * hz * t) * attack_decay(t, 0.001, 0.04);
    });
}

Mono kick() {
    Phase phase;
    return struck(0.35, 0.05, [&](double t) {
        return std::sin(phase.advance(50.0 + 90.0 * exp_decay(t, 0.03))) * attack_decay(t, 0.002, 0.12);
    });
}

Mono snare(Rng& rng) {
    Svf band(1900.0, 0.7);
    return struck(0.25, 0.05, [&](double t) {
        return band.process(rng.bipolar()).band * attack_decay(t, 0.001, 0.06) +
               0.5 * std::sin(kTwoPi * 190.0 * t) * attack_decay(t, 0.001, 0.05);
    });
}

Mono hat(Rng& rng) {
    OnePoleHighpass first(7000.0), second(7000.0);
    return struck(0.08, 0.02, [&](double t) {
        return second.process(first.process(rng.bipolar())) * attack_decay(t, 0.0005, 0.018);
    });
}

// ---- the circular mix -------------------------------------------------------

class LoopMix {
public:
    LoopMix() : left_(kLoopFrames, 0.0), right_(kLoopFrames, 0.0), echo_send_(kLoopFrames, 0.0) {}

    // Adds `sound` starting at `frame`, wrapping past the end to the start.
    // `pan` runs from -1 (left) to 1 (right) with constant power.
    void place(const Mono& sound, std::size_t frame, double gain, double pan, double echo = 0.0) {
        const double angle = (pan + 1.0) * kPi / 4.0;
        const double gl = gain * std::cos(angle);
        const double gr = gain * std::sin(angle);
        for (std::size_t i = 0; i < sound.size(); ++i) {
            const std::size_t at = (frame + i) % kLoopFrames;
            left_[at] += gl * sound[i];
            right_[at] += gr * sound[i];
            echo_send_[at] += echo * gain * sound[i];
        }
    }

    // Ping-pong echo of a dotted eighth, darkened each repeat, run over the
    // circle twice so the tail from the end is already there at the start.
    void add_echo() {
        const std::size_t delay = 3 * kBeat / 4;
        std::vector<double> line_l(delay, 0.0), line_r(delay, 0.0);
        OnePoleLowpass tone(4000.0);
        constexpr double feedback = 0.35;
        constexpr double wet = 0.55;
        std::size_t at = 0;
        for (int lap = 0; lap < 2; ++lap) {
            for (std::size_t n = 0; n < kLoopFrames; ++n) {
                const double out_l = line_l[at];
                const double out_r = line_r[at];
                line_l[at] = echo_send_[n] + feedback * tone.process(out_r);
                line_r[at] = out_l;
                at = (at + 1) % delay;
                if (lap == 1) {
                    left_[n] += wet * out_l;
                    right_[n] += wet * out_r;
                }
            }
        }
    }

    Audio stereo(double peak) const {
        Audio audio;
        audio.channels = 2;
        audio.samples.resize(2 * kLoopFrames);
        for (std::size_t n = 0; n < kLoopFrames; ++n) {
            audio.samples[2 * n] = left_[n];
            audio.samples[2 * n + 1] = right_[n];
        }
        normalise(audio.samples, peak);
        return audio;
    }

private:
    std::vector<double> left_, right_, echo_send_;
};

std::size_t frame_at(int bar, double beat) {
    return static_cast<std::size_t>(bar) * kBar + static_cast<std::size_t>(std::lround(beat * kBeat));
}

double seconds(double beats) { return beats * static_cast<double>(kBeat) / kSampleRate; }

void play_section(LoopMix& mix, int first_bar, const std::vector<Note>& melody,
                  const std::array<Chord, kSectionBars>& chords, bool second_time) {
    for (const Note& note : melody) {
        const std::size_t frame = frame_at(first_bar, note.beat);
        const double hz = midi_hz(note.pitch);
        mix.place(lead_note(hz, seconds(note.beats) * 0.9), frame, 0.30, 0.15, 0.35);
        if (second_time) mix.place(glock_note(2.0 * hz), frame, 0.07, 0.35, 0.5);
    }

    // Keys: a bouncy push on 1, the "and" of 2, 3 and the "and" of 4.
    struct Hit {
        double beat, beats;
    };
    constexpr std::array<Hit, 4> comp{{{0, 1.0}, {1.5, 0.5}, {2, 1.0}, {3.5, 0.5}}};
    // Bass: root, root, fifth, octave, fifth.
    struct BassHit {
        double beat, beats;
        int interval;
    };
    constexpr std::array<BassHit, 5> walk{{{0, .9, 0}, {1.5, .45, 0}, {2, .9, 7}, {3, .45, 12}, {3.5, .45, 7}}};
    constexpr std::array<int, 8> arpeggio{0, 1, 2, 3, 2, 1, 2, 1};

    for (int b = 0; b < kSectionBars; ++b) {
        const Chord& chord = chords[static_cast<std::size_t>(b)];
        const int bar = first_bar + b;
        for (const Hit& hit : comp)
            for (int tone : chord.tones)
                if (tone != 0)
                    mix.place(keys_note(midi_hz(tone), seconds(hit.beats) * 0.85), frame_at(bar, hit.beat), 0.11,
                              -0.25);
        for (const BassHit& hit : walk)
            mix.place(bass_note(midi_hz(chord.root + hit.interval), seconds(hit.beats)), frame_at(bar, hit.beat),
                      0.38, 0.0);
        if (second_time) {
            for (std::size_t e = 0; e < arpeggio.size(); ++e) {
                const int index = arpeggio[e];
                const int tone = index == 3 ? chord.tones[0] + 12 : chord.tones[static_cast<std::size_t>(index)];
                mix.place(marimba_note(midi_hz(tone)), frame_at(bar, 0.5 * static_cast<double>(e)), 0.10, -0.4);
            }
        }
    }
}

void play_drums(LoopMix& mix) {
    Rng rng(0xD2D2);
    const Mono thump = kick();
    for (int bar = 0; bar < kBars; ++bar) {
        const bool fill = bar % 16 == 15;  // a little roll into each new pass
        mix.place(thump, frame_at(bar, 0), 0.32, 0.0);
        mix.place(thump, frame_at(bar, 2), 0.32, 0.0);
        mix.place(snare(rng), frame_at(bar, 1), 0.12, 0.05);
        mix.place(snare(rng), frame_at(bar, 3), 0.12, 0.05);
        if (fill) {
            mix.place(snare(rng), frame_at(bar, 3.5), 0.09, 0.05);
            mix.place(snare(rng), frame_at(bar, 3.75), 0.10, 0.05);
        }
        for (int e = 0; e < 8; ++e) {
            const double level = e % 2 == 1 ? 0.05 : 0.025;
            mix.place(hat(rng), frame_at(bar, 0.5 * e), level, 0.3);
        }
    }
}

}  // namespace

Audio render_music() {
    LoopMix mix;
    play_section(mix, 0, kMelodyA, kChordsA, false);
    play_section(mix, 8, kMelodyB, kChordsB, false);
    play_section(mix, 16, kMelodyA, kChordsA, true);
    play_section(mix, 24, kMelodyB, kChordsB, true);
    play_drums(mix);
    mix.add_echo();
    // -3 dBFS: headroom for the MP3 encoder's overshoot.
    return mix.stereo(0.70);
}

}  // namespace synth
