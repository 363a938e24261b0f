#pragma once
// The audio service: effects loaded into memory and played on free channels with a loop count and a
// volume, and one music stream. SdlAudio plays through SDL_mixer; SilentAudio (headless, tests) plays
// nothing and records what was asked of it. A sound file still on its way (engine/display/Assets.h:
// the web build brings the sounds only once the player turns them on) is asked for and loaded when it
// arrives; music asked to play meanwhile starts then. Never waits for a file.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Audio {
public:
    virtual ~Audio() = default;
    virtual bool loadEffect(const std::string& file) = 0;
    virtual bool loadMusic(const std::string& file) = 0;
    // loops: 0 plays once, -1 without end. Returns the channel, or -1 when nothing plays.
    virtual int playEffect(const std::string& file, int loops, double volume) = 0;
    virtual int playMusic(int loops, double volume) = 0;
    virtual void stopChannel(int channel) = 0;
    virtual bool channelPlaying(int channel) const = 0;
    // Channels playing an endless loop right now (tests read it).
    virtual int loopingChannels() const = 0;
    // A package of files arrived: sounds that were on their way load now.
    virtual void filesArrived() {}
};

struct AudioPlay {
    std::string file;
    int loops = 0;
    double volume = 1;
    int channel = -1;
};

class SilentAudio : public Audio {
public:
    bool loadEffect(const std::string& file) override;
    bool loadMusic(const std::string& file) override;
    int playEffect(const std::string& file, int loops, double volume) override;
    int playMusic(int loops, double volume) override;
    void stopChannel(int channel) override;
    bool channelPlaying(int channel) const override;
    int loopingChannels() const override;

    std::vector<std::string> loaded;
    std::string music;
    std::vector<AudioPlay> plays;

private:
    int next_ = 1;
    std::map<int, bool> looping_;  // channel -> endless
};

class SdlAudio : public Audio {
public:
    SdlAudio();
    ~SdlAudio() override;
    bool ok() const { return ok_; }
    bool loadEffect(const std::string& file) override;
    bool loadMusic(const std::string& file) override;
    int playEffect(const std::string& file, int loops, double volume) override;
    int playMusic(int loops, double volume) override;
    void stopChannel(int channel) override;
    bool channelPlaying(int channel) const override;
    int loopingChannels() const override;
    void filesArrived() override;

private:
    bool ok_ = false;
    std::vector<std::string> pendingEffects_;
    std::string pendingMusic_;
    bool musicWanted_ = false;  // asked to play while still on its way
    int musicLoops_ = 0;
    double musicVolume_ = 1;
    std::map<std::string, void*> chunks_;
    void* music_ = nullptr;
    std::map<int, bool> looping_;
};

}  // namespace eng
