// The game's sounds: one render function for each file in the "Sounds" folder.
#pragma once

#include <span>
#include <string_view>

#include "dsp.hpp"

namespace synth {

Audio render_click();           // test2.wav: the default click
Audio render_soft_click();      // button.wav: the secondary click
Audio render_incorrect();       // Incorrect.wav: the lost-life buzzer
Audio render_punch();           // PunchHit.wav
Audio render_metal();           // MetalHit.wav
Audio render_stamp();           // StampDown.wav
Audio render_accomplishment();  // Accomplishment.wav
Audio render_bomb();            // BombExplosion.wav
Audio render_alarm();           // AlarmLoop.wav, loops without a seam
Audio render_music();           // BackgroundMusic.wav, loops without a seam

struct SoundInfo {
    std::string_view file;
    Audio (*render)();
    int channels;
    bool loops;          // played looped: its end must run into its start
    double min_seconds;  // the length the game expects, with some slack
    double max_seconds;
};

inline constexpr std::string_view kMusicFile = "BackgroundMusic.wav";

// Every sound, the music last.
std::span<const SoundInfo> all_sounds();

}  // namespace synth
