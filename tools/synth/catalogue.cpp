/*
 * Holds the table that ties each output file to its renderer, channel count, looping flag and
 * accepted length range in seconds, the values check_sound compares a written file with.
 */
#include <array>

#include "sounds.hpp"

namespace synth {

std::span<const SoundInfo> all_sounds() {
    // Static storage keeps the returned span valid after the call.
    static constexpr std::array<SoundInfo, 10> sounds{{
        {"test2.wav", render_click, 1, false, 0.030, 0.050},
        {"button.wav", render_soft_click, 1, false, 0.050, 0.080},
        {"Incorrect.wav", render_incorrect, 1, false, 0.350, 0.450},
        {"PunchHit.wav", render_punch, 1, false, 0.200, 0.500},
        {"MetalHit.wav", render_metal, 1, false, 0.600, 1.000},
        {"StampDown.wav", render_stamp, 1, false, 0.150, 0.400},
        {"Accomplishment.wav", render_accomplishment, 1, false, 1.100, 1.300},
        {"BombExplosion.wav", render_bomb, 1, false, 1.400, 1.600},
        {"AlarmLoop.wav", render_alarm, 1, true, 1.900, 2.100},
        {kMusicFile, render_music, 2, true, 30.0, 70.0},
    }};
    return sounds;
}

}  // namespace synth
