#pragma once
// All sound of the game: short effects by sound name, one looping alarm and the looping music.
// Nothing is loaded (nor, in the web build, downloaded) and nothing sounds until the player chooses
// sounds "On".
#include <map>
#include <optional>
#include <string>

namespace bw {

class SoundManager {
public:
    void loadSFX();
    void loadBackgroundMusic();
    void playBackgroundMusic();
    // No name: the default click. A name not in the table: the default click, quietly.
    void playSound(const std::string& name = "");
    // Starting the alarm stops one that already plays, so only one alarm can ever sound.
    void playAlarmLoop();
    void stopAlarmLoop();
    bool alarmPlaying() const;

    // How often each sound name was played (the default click as "").
    const std::map<std::string, int>& playedCounts() const { return played_; }
    void reset();
    // The player's answer on the sounds screen: unset until it is answered, then on or off. Sounds
    // play only when it is on.
    const std::optional<bool>& soundsChoice() const { return soundsChoice_; }
    void setSoundsChoice(std::optional<bool> on) { soundsChoice_ = on; }

private:
    std::optional<bool> soundsChoice_;
    bool loaded_ = false;
    int alarmChannel_ = -1;
    int musicChannel_ = -1;
    std::map<std::string, int> played_;
};

extern SoundManager soundmanager;

}  // namespace bw
