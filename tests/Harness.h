#pragma once
// The test harness: every test gets a fresh game (new engine, new store in a directory of its own,
// headless, virtual clock) and drives it as a player does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/App.h"
#include "app/Driver.h"
#include "app/Selector.h"
#include "engine/Engine.h"

namespace bwtest {

std::string freshDir(const std::string& tag);
// The whole number in the environment variable `name` (a longer slice of a soak test asked for by
// hand), `fallback` when it is not set.
long envNumber(const char* name, long fallback);
// The change counter of the SQLite file at `path` (bytes 24 to 27): every transaction that writes to
// the file moves it.
unsigned sqliteChangeCounter(const std::string& path);

// How often the sound manager played `sound` ("" for the default click).
int played(const std::string& sound);
// With BW_SHOTS=DIR in the environment, saves the screen as DIR/NAME.png (to look at the scenes).
void shot(const std::string& name);
// The question number of the run.
int question();
// Takes the run down to its last life without leaving the question.
void toLastLife();
// Continues from the continue overlay with "(use continue)".
void useContinue(bw::Driver& d);

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the game (called by SetUp unless the test wants its own options first).
    void startGame(bw::AppOptions opts = {}, int screenW = 480, int screenH = 320);
    void stopGame();
    // Answers the sounds screen and goes through the menu into a run.
    void toMenu(bool soundsOn = false);
    void startRun(bool mirror = false);
    // A fresh run (mode from gametracker.mirrorMode()) that starts at question n.
    void jumpToQuestion(int n);
    // Shows the scene NAME as the game reaches it: a question in a fresh run, any other screen outside
    // a run (no clock, no HUD, the stage unmirrored).
    void showScene(const std::string& name);
    // A run of `seconds` in the mode asked for that has just answered the last question: the report card.
    void finishRun(int seconds, bool mirror = false);

    bw::Driver d;
    eng::Engine* engine = nullptr;
    std::string dataDir, tempDir;
    bool autoStart = true;
    // The session is recorded from the launch on (app/Replays.h), as in a window: a run's end keeps its replay.
    bool recordSession = false;
    // The screen's safe-area insets (device pixels) and device pixels per point for the next startGame.
    eng::Insets insets;
    double pointPixels = 1;
    // A picture drawn as missing (the outlined box) fails the test, unless the test is about one.
    bool allowMissingPictures = false;

private:
    std::unique_ptr<eng::Engine> owned_;
};

// The first object named `name` in the tree under `o` (drawn or not), or null.
eng::DisplayObject* named(eng::DisplayObject& o, const std::string& name);
// The topmost visible object named `name` on the screen, as a script's #name finds it.
std::optional<bw::SeenObject> seen(const std::string& name);

}  // namespace bwtest
