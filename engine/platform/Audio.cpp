/*
 * Provides two sound back ends: one that only notes what it is asked to play, and one that plays
 * through SDL_mixer. In the second, effects are loaded once by file name and then played by that
 * name, and music has a single slot apart from the effect channels. An effect file that is still
 * pending is queued, and filesArrived() tries it again. When the device cannot be opened, ok_
 * stays false and the methods return early, so the game runs on without sound.
 */
#include "engine/platform/Audio.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/display/Assets.h"
#include "engine/platform/Errors.h"

namespace eng {

// ---- silent ----
bool SilentAudio::loadEffect(const std::string& file) {
    loaded.push_back(file);
    return true;
}
bool SilentAudio::loadMusic(const std::string& file) {
    music = file;
    return true;
}
int SilentAudio::playEffect(const std::string& file, int loops, double volume) {
    // Numbers come from a counter and are not reused, so each logged play can be told apart.
    int ch = next_++;
    plays.push_back({file, loops, volume, ch});
    // Only endless sounds count as playing here; one with a finite loop count is logged and
    // treated as already over.
    if (loops < 0) looping_[ch] = true;
    return ch;
}
int SilentAudio::playMusic(int loops, double volume) {
    if (music.empty()) return -1;
    int ch = next_++;
    plays.push_back({music, loops, volume, ch});
    if (loops < 0) looping_[ch] = true;
    return ch;
}
void SilentAudio::stopChannel(int channel) { looping_.erase(channel); }
bool SilentAudio::channelPlaying(int channel) const { return looping_.count(channel) > 0; }
int SilentAudio::loopingChannels() const { return static_cast<int>(looping_.size()); }

// ---- SDL_mixer ----
SdlAudio::SdlAudio() {
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        eng::logLinef("no audio device (%s); the game stays silent", Mix_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(32);
    ok_ = true;
}

SdlAudio::~SdlAudio() {
    if (!ok_) return;
    // Playback halts before the chunks and the music are freed, so the mixer is not left reading
    // released memory.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [k, c] : chunks_) Mix_FreeChunk(static_cast<Mix_Chunk*>(c));
    if (music_) Mix_FreeMusic(static_cast<Mix_Music*>(music_));
    Mix_CloseAudio();
    Mix_Quit();
}

bool SdlAudio::loadEffect(const std::string& file) {
    if (!ok_) return false;
    if (chunks_.count(file)) return true;
    // Returns true for a pending file although nothing is loaded yet; until it is, playEffect
    // returns -1 for it. The search keeps a file asked for twice from being queued twice.
    if (fileState(file) == FileState::Pending) {
        wantFile(file);
        if (std::find(pendingEffects_.begin(), pendingEffects_.end(), file) == pendingEffects_.end())
            pendingEffects_.push_back(file);
        return true;
    }
    Mix_Chunk* c = Mix_LoadWAV(assetPath(file).c_str());
    if (!c) {
        eng::logLinef("cannot load sound %s: %s", file.c_str(), Mix_GetError());
        return false;
    }
    chunks_[file] = c;
    return true;
}

bool SdlAudio::loadMusic(const std::string& file) {
    if (!ok_) return false;
    if (music_) return true;
    if (fileState(file) == FileState::Pending) {
        wantFile(file);
        pendingMusic_ = file;
        return true;
    }
    pendingMusic_.clear();
    music_ = Mix_LoadMUS(assetPath(file).c_str());
    if (!music_) eng::logLinef("cannot load music %s: %s", file.c_str(), Mix_GetError());
    return music_ != nullptr;
}

namespace {
// Rounds to the mixer's scale of 0 to 128: 0.5 gives 64, and 1.5 gives 192, which is cut to 128.
int mixVolume(double v) { return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }
}  // namespace

int SdlAudio::playEffect(const std::string& file, int loops, double volume) {
    if (!ok_) return -1;
    auto it = chunks_.find(file);
    if (it == chunks_.end()) return -1;
    // Channel -1 asks for the first free one, so this fails when all 32 are busy.
    int ch = Mix_PlayChannel(-1, static_cast<Mix_Chunk*>(it->second), loops);
    if (ch < 0) return -1;
    Mix_Volume(ch, mixVolume(volume));  // volumes above 1 play at full volume
    // The mixer reuses channel numbers, so a finite sound must clear the mark an earlier endless
    // one left on its channel.
    if (loops < 0)
        looping_[ch] = true;
    else
        looping_.erase(ch);
    return ch;
}

int SdlAudio::playMusic(int loops, double volume) {
    if (ok_ && !music_ && !pendingMusic_.empty()) {  // it starts when it arrives
        musicWanted_ = true;
        musicLoops_ = loops;
        musicVolume_ = volume;
        return 1000;
    }
    if (!ok_ || !music_) return -1;
    if (Mix_PlayMusic(static_cast<Mix_Music*>(music_), loops) != 0) return -1;
    Mix_VolumeMusic(mixVolume(volume));
    // The effect channels run from 0 to 31, so 1000 cannot clash with one of them.
    return 1000;  // the music has a channel of its own
}

void SdlAudio::stopChannel(int channel) {
    if (!ok_ || channel < 0) return;
    if (channel == 1000) {
        // Also drops a request remembered while the music was pending, so that stopped music is
        // not started later.
        musicWanted_ = false;
        Mix_HaltMusic();
    } else {
        Mix_HaltChannel(channel);
    }
    looping_.erase(channel);
}

bool SdlAudio::channelPlaying(int channel) const {
    if (!ok_ || channel < 0) return false;
    if (channel == 1000) return Mix_PlayingMusic() != 0;
    return Mix_Playing(channel) != 0;
}

void SdlAudio::filesArrived() {
    // The list is moved out first because loadEffect may add to pendingEffects_ during the loop.
    auto effects = std::move(pendingEffects_);
    pendingEffects_.clear();
    for (const auto& f : effects) loadEffect(f);  // one still on its way stays pending
    if (!pendingMusic_.empty() && loadMusic(pendingMusic_) && music_ && musicWanted_) {
        musicWanted_ = false;
        playMusic(musicLoops_, musicVolume_);
    }
}

// Asks the mixer as well, since a mark alone does not prove that its channel still sounds. Music
// is not counted, as playMusic sets no mark.
int SdlAudio::loopingChannels() const {
    int n = 0;
    for (auto& [ch, l] : looping_)
        if (l && Mix_Playing(ch)) ++n;
    return n;
}

}  // namespace eng
