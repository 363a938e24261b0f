/*
 * Turns sound names into effect files and keeps the channel of the one looping alarm, so that it
 * can be stopped or queried later. Effects and the alarm check the player's choice at each call;
 * the music does not, so its caller must. The alarm also needs loadSFX to have completed with
 * audio present.
 */
#include "audio/SoundManager.h"

#include "engine/Engine.h"
#include "engine/display/Assets.h"

namespace bw {

SoundManager soundmanager;

namespace {
struct Effect {
    const char* name;
    const char* file;
    double volume;
};
// The unnamed entry must stay first: playSound falls back to index 0 for unknown names.
const Effect kEffects[] = {
    {"", "Sounds/test2.wav", 1},
    {"incorrect", "Sounds/Incorrect.wav", 0.5},
    {"clicksecondary", "Sounds/button.wav", 1.4},
    {"punch", "Sounds/PunchHit.wav", 1},
    {"metal", "Sounds/MetalHit.wav", 1},
    {"stampdown", "Sounds/StampDown.wav", 1},
    {"accomplishment", "Sounds/Accomplishment.wav", 1},
    {"bomb", "Sounds/BombExplosion.wav", 1},
};
const char* kAlarm = "Sounds/AlarmLoop.wav";
const char* kMusic = "Sounds/BackgroundMusic.mp3";

eng::Audio* audio() { return eng::engine().audio.get(); }
// An unanswered choice counts as off.
bool soundsOn() { return soundmanager.soundsChoice().value_or(false); }
}  // namespace

// Forgets the channels without stopping them, so a later stopAlarmLoop cannot reach an alarm
// started before. The player's sounds choice is kept.
void SoundManager::reset() {
    loaded_ = false;
    alarmChannel_ = -1;
    musicChannel_ = -1;
    played_.clear();
}

// The sounds come only once the player turns them on (the web build brings them then).
void SoundManager::loadSFX() {
    for (const auto& e : kEffects) eng::wantFile(e.file);
    eng::wantFile(kAlarm);
    if (!audio()) return;
    for (const auto& e : kEffects) audio()->loadEffect(e.file);
    audio()->loadEffect(kAlarm);
    loaded_ = true;
}

void SoundManager::loadBackgroundMusic() {
    eng::wantFile(kMusic);
    if (audio()) audio()->loadMusic(kMusic);
}

void SoundManager::playBackgroundMusic() {
    if (audio()) musicChannel_ = audio()->playMusic(-1, 1.4);
}

void SoundManager::playSound(const std::string& name) {
    if (!soundsOn() || !audio()) return;
    const Effect* chosen = nullptr;
    for (const auto& e : kEffects)
        if (name == e.name) chosen = &e;
    // Counted under the name asked for, even if it is not in the table; calls made with sounds off
    // are not counted.
    ++played_[name];
    if (chosen)
        audio()->playEffect(chosen->file, 0, chosen->volume);
    else
        audio()->playEffect(kEffects[0].file, 0, 0.2);
}

void SoundManager::playAlarmLoop() {
    if (!soundsOn() || !loaded_ || !audio()) return;
    // Must come before the new channel overwrites the old number, or the earlier loop could no
    // longer be stopped.
    stopAlarmLoop();
    alarmChannel_ = audio()->playEffect(kAlarm, -1, 0.4);
    ++played_["alarm"];
}

void SoundManager::stopAlarmLoop() {
    if (alarmChannel_ >= 0 && audio()) audio()->stopChannel(alarmChannel_);
    alarmChannel_ = -1;
}

bool SoundManager::alarmPlaying() const {
    return alarmChannel_ >= 0 && eng::engine().audio && eng::engine().audio->channelPlaying(alarmChannel_);
}

}  // namespace bw
