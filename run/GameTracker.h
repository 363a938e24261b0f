#pragma once
// The state of the one run: elapsed whole seconds and lives, and the best times kept in the store.
namespace bw {

class GameTracker {
public:
    void resetData();  // 10 lives, 0 seconds, and the random source reseeded
    void updateTime(int seconds) { time_ += seconds; }
    void updateLives(int delta) { lives_ += delta; }
    int getTime() const { return time_; }
    int getLives() const { return lives_; }
    void useRevive() { lives_ = 10; }
    int getBestTime();
    int getBestTimeMirror();
    void setBestTime(int seconds);
    void setBestTimeMirror(int seconds);

private:
    int time_ = 0;
    int lives_ = 10;
};

extern GameTracker gametracker;

}  // namespace bw
