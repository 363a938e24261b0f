#pragma once
// All sound of the game: short effects by sound name, one looping alarm and the looping music.
// Nothing is loaded (nor, in the web build, downloaded) and nothing sounds until the player chooses
// sounds "On".
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace bw {

// The sounds screen as the web page drew it before the game started: not at all, asked (shown with its
// buttons in place), or answered there, On or Off (the sounds screen goes on with that answer).
enum class SoundsAskedBefore { No, Asked, On, Off };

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
    // The sounds screen as the web page drew it before the game started (web/first.js, --sounds), taken
    // once by the sounds screen: a later visit of it asks again.
    void setAskedBefore(SoundsAskedBefore before) { askedBefore_ = before; }
    SoundsAskedBefore takeAskedBefore() { return std::exchange(askedBefore_, SoundsAskedBefore::No); }

private:
    std::optional<bool> soundsChoice_;
    SoundsAskedBefore askedBefore_ = SoundsAskedBefore::No;
    bool loaded_ = false;
    int alarmChannel_ = -1;
    int musicChannel_ = -1;
    std::map<std::string, int> played_;
};

extern SoundManager soundmanager;

}  // namespace bw
