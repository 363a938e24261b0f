#pragma once
// The state of the one run: its time (run/RunTime.h: the milliseconds the run clock ran, whose whole
// seconds the clock shows) and lives, the time, lives and continues each question took (its splits),
// and the best times kept in the store.
#include <climits>
#include <vector>

namespace bw {

// One question of a run: the run clock's milliseconds while it was the current question (to the
// frame), and the lives lost in it, over every continue.
struct Split {
    int question = 0;
    double ms = 0;
    int livesLost = 0;
    int continues = 0;  // continues taken on it (not kept with a best run)
};

class GameTracker {
public:
    // The longest time the HUD's clock can show (its text is fitted to its face up to this count): the
    // run clock stops there instead of running over into negative seconds.
    static constexpr int kLongestTime = INT_MAX;

    void resetData();  // 10 lives, 0 seconds, and the random source reseeded
    // Adds `seconds` (which may be negative) to the clock's seconds, which hold between 0 and
    // kLongestTime. A run's own seconds come from its milliseconds (addQuestionTime); this moves the
    // clock apart from them (a test, a benchmark).
    void updateTime(int seconds);
    void updateLives(int delta) { lives_ += delta; }
    int getTime() const { return time_; }
    int getLives() const { return lives_; }
    void useRevive() { lives_ = 10; }
    // The run clock's time for the current question, each frame it runs; the clock's seconds follow
    // the run's milliseconds by the rule of run/RunTime.h. True when they changed.
    bool addQuestionTime(int question, double ms);
    void addLivesLost(int question, int n);
    void addContinue(int question) { ++splitOf(question).continues; }
    // The milliseconds of the run so far (the sum of its splits).
    double runMs() const { return runMs_; }
    // The splits of the run, in question order; after a reset, those of the last run until the new
    // run has some of its own.
    const std::vector<Split>& splits() const { return splits_.empty() ? lastSplits_ : splits_; }
    int getBestTime();
    int getBestTimeMirror();
    void setBestTime(int seconds);
    void setBestTimeMirror(int seconds);

    // The run's mode (a mirror run flips the stage) and the gold stamps question 17 dropped, which
    // question 19 asks for: the run's own, kept by resetData (the mode is chosen before the reset).
    bool mirrorMode() const { return mirrorMode_; }
    void setMirrorMode(bool on) { mirrorMode_ = on; }
    int goldStamps() const { return goldStamps_; }
    void setGoldStamps(int n) { goldStamps_ = n; }
    void addGoldStamp() { ++goldStamps_; }

private:
    bool mirrorMode_ = false;
    int goldStamps_ = 0;
    int time_ = 0;
    int lives_ = 10;
    double runMs_ = 0;
    Split& splitOf(int question);
    std::vector<Split> splits_, lastSplits_;
};

extern GameTracker gametracker;

}  // namespace bw
