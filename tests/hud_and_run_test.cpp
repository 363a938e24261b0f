// The HUD, the run clock, lives, the continue overlay and the road of a run.
#include "Harness.h"

#include <climits>
#include <filesystem>

#include "engine/Api.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunTime.h"
#include "scenes/ContinueScreen.h"
#include "services/AdManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {
std::string hudTime() {
    bw::Driver d;
    auto face = d.imageAt("HUD_timeface.png");
    for (auto& s : d.seen())
        if (s.isText && face && std::abs(s.x - face->x) < 1 && std::abs(s.y - face->y) < 1) return s.text;
    return "?";
}
}  // namespace

TEST_F(GameTest, AStartedRunShowsZeroAndTenAndTheClockCountsWholeSeconds) {
    d.wait(1500);  // the player took a while to start: that is no time of the run
    bw::resetGameComponents();
    bw::showHUD();
    EXPECT_EQ(hudTime(), "0");
    EXPECT_EQ(d.findText("10").size(), 1u);
    bw::startMainTimer();
    bw::startMainTimer();  // attached once
    d.frames(1);
    EXPECT_EQ(bw::getTime(), 0);
    d.frames(59);  // sixty frames of 1000/60 ms: a whole second, however the sum rounds
    EXPECT_EQ(bw::getTime(), 1);
    EXPECT_EQ(hudTime(), "1");
    d.wait(10000);
    EXPECT_EQ(bw::getTime(), 11);
    EXPECT_EQ(hudTime(), "11");
    bw::stopMainTimer();
    bw::stopMainTimer();
    d.wait(3000);
    EXPECT_EQ(bw::getTime(), 11);
    bw::startMainTimer();  // a stop (the continue overlay) is no time either: no second at once
    d.frames(1);
    EXPECT_EQ(bw::getTime(), 11);
    EXPECT_EQ(bw::getTime(), bw::wholeSecondsOf(bw::gametracker.runMs()));
}

TEST_F(GameTest, ALateFrameCountsItsWholeTimeAsItsSplitDoes) {
    bw::resetGameComponents();
    bw::startMainTimer();
    // Frames that come 3.5 s apart count their 3.5 s in the question's split and in the clock alike.
    engine->sched.step(engine->now() + 3500);
    EXPECT_EQ(bw::getTime(), 3);
    engine->sched.step(engine->now() + 3500);
    EXPECT_EQ(bw::getTime(), 7);
    EXPECT_NEAR(bw::gametracker.splits().at(0).ms, 7000, 1e-6);
}

// A run left going for years: the clock stops at the longest time its face shows, never runs over.
TEST_F(GameTest, TheRunClockStopsAtTheLongestTimeItsFaceShows) {
    constexpr int longest = bw::GameTracker::kLongestTime;
    bw::resetGameComponents();
    bw::showHUD();
    bw::gametracker.updateTime(longest - 2);
    bw::startMainTimer();
    d.wait(5000);
    EXPECT_EQ(bw::getTime(), longest);
    EXPECT_EQ(hudTime(), std::to_string(longest));
    bw::stopMainTimer();

    struct Case {
        int start, add, expected;
    };
    const Case cases[] = {
        {10, 5, 15},           {longest - 1, 1, longest}, {longest, 1, longest},
        {longest, longest, longest}, {5, -10, 0},         {longest, INT_MIN, 0},
    };
    for (const auto& c : cases) {
        bw::GameTracker t;
        t.updateTime(c.start);
        t.updateTime(c.add);
        EXPECT_EQ(t.getTime(), c.expected) << c.start << " + " << c.add;
    }
}

TEST_F(GameTest, LosingALifeFlashesAndTheLastLifeGoesStraightToTheOverlay) {
    bw::resetGameComponents();
    bw::startMainTimer();
    bw::showHUD();
    bw::loseLife(1);
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(d.findImage("LoseLife.png").size(), 1u);
    d.wait(700);
    EXPECT_TRUE(d.findImage("LoseLife.png").empty());  // removed after its fade
    bw::gametracker.updateLives(-5);                  // 4 left
    bw::loseLife(bw::getLives());
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_FALSE(bw::mainTimerRunning());
    EXPECT_TRUE(d.findImage("LoseLife.png").empty());  // no flash on the way to the overlay
    bw::loseLife(1);                                   // ignored while the overlay is open
    EXPECT_EQ(bw::getLives(), 0);
}

TEST_F(GameTest, UseContinueBringsBackTenLivesOnTheSameQuestionFreshlyBuiltAndKeepsTheTime) {
    jumpToQuestion(2);
    d.wait(3000);
    int time = bw::getTime();
    auto before = bw::switcher.currentScene();
    bw::loseLife(10);
    ASSERT_EQ(d.overlay(), "continue");
    d.wait(2000);
    EXPECT_EQ(bw::getTime(), time);  // the clock stopped
    auto use = d.findText("(use continue)");
    ASSERT_FALSE(use.empty());
    d.tap(use[0].x, use[0].y - 10);
    d.wait(100);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(bw::questionmanager.getCurrentQuestionNumber(), 2);
    EXPECT_EQ(d.scene(), "Question2");
    EXPECT_NE(bw::switcher.currentScene(), before);
    EXPECT_TRUE(bw::mainTimerRunning());
    // The elapsed time is kept, and the continue adds no second of its own: the clock goes on from the
    // run's milliseconds, in which the overlay's time is none.
    EXPECT_EQ(bw::getTime(), time);
    EXPECT_EQ(bw::getTime(), bw::wholeSecondsOf(bw::gametracker.runMs()));
    // Any number of times.
    bw::loseLife(10);
    d.tap(use[0].x, use[0].y - 10);
    d.wait(100);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, TheOverlaySwallowsTouchesAndNoGivesUp) {
    jumpToQuestion(2);
    bw::loseLife(10);
    auto upper = d.imageAt("Ruler_big.png");
    d.tap(upper->x, upper->y);  // under the overlay: nothing happens
    EXPECT_EQ(bw::questionmanager.getCurrentQuestionNumber(), 2);
    auto no = d.findText("No");
    ASSERT_FALSE(no.empty());
    d.tap(no[0].x, no[0].y);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(bw::getLives(), 10);  // reset before the game-over screen
    EXPECT_EQ(bw::getTime(), 0);
}

TEST_F(GameTest, AGreyedVideoButtonOnlyShowsTheNoVideosAlert) {
    bw::admanager.localPrimary()->setAvailable(false);
    bw::admanager.localFallback()->setAvailable(false);
    jumpToQuestion(2);
    bw::loseLife(10);
    bw::admanager.localPrimary()->setAvailable(true);  // too late: asked once, when the overlay opened
    auto video = d.findText("(watch video)");
    ASSERT_FALSE(video.empty());
    EXPECT_NEAR(video[0].alpha, 0.5, 1e-9);
    d.tap(video[0].x, video[0].y - 10);
    ASSERT_TRUE(engine->alerts.open());
    EXPECT_EQ(engine->alerts.current()->title, "No Videos");
    EXPECT_EQ(engine->alerts.current()->message, "Check back later for more videos!");
    EXPECT_EQ(bw::admanager.localPrimary()->shows(), 0);
    engine->alerts.answer(1);
    EXPECT_EQ(d.overlay(), "continue");
}

TEST_F(GameTest, AWatchedVideoContinuesAndAClosedOneGrantsNothing) {
    jumpToQuestion(2);
    bw::loseLife(10);
    auto video = d.findText("(watch video)");
    d.tap(video[0].x, video[0].y - 10);
    ASSERT_TRUE(bw::admanager.localPrimary()->playing());
    bw::admanager.localPrimary()->closeEarly();
    d.wait(100);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::getLives(), 0);
    d.tap(video[0].x, video[0].y - 10);
    d.wait(6000);  // watched to its end
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(d.scene(), "Question2");
}

TEST_F(GameTest, TheHelpButtonSharesAScreenshotNamingTheQuestionOnScreen) {
    jumpToQuestion(2);
    auto help = d.imageAt("SquareButton.png");
    ASSERT_TRUE(help);
    d.tap(help->x, help->y);
    ASSERT_EQ(engine->share.requests().size(), 1u);
    const auto& r = engine->share.requests()[0];
    EXPECT_EQ(r.message, "HELP ME! I'm stuck at question 2 in Brainwarp 3!");
    EXPECT_EQ(r.imagePath, tempDir + "/needhelp.jpg");
    EXPECT_TRUE(std::filesystem::exists(r.imagePath));
}

TEST_F(GameTest, OnAndroidTheHelpButtonIsNeitherShownNorTouchable) {
    bw::AppOptions o;
    o.platform = "android";
    startGame(o);
    jumpToQuestion(2);
    EXPECT_TRUE(d.findImage("SquareButton.png").empty());
    EXPECT_TRUE(d.findImage("button-lbl-twitter.png").empty());
    d.tap(bw::layout().maxVisibleX - 28, bw::layout().minVisibleY + 30);
    EXPECT_TRUE(engine->share.requests().empty());
}

TEST_F(GameTest, AddLifeAndTheCrown) {
    bw::resetGameComponents();
    bw::addLife(1);
    EXPECT_EQ(bw::getLives(), 11);
    EXPECT_EQ(d.findText("+1").size(), 1u);
    d.wait(1600);
    EXPECT_TRUE(d.findText("+1").empty());
    bw::awardCrown();
    EXPECT_EQ(bw::settings.number("GotCrown"), 1);
    EXPECT_EQ(d.findImage("CrownPopup.png").size(), 1u);
    d.wait(2100);
    EXPECT_TRUE(d.findImage("CrownPopup.png").empty());
}

TEST_F(GameTest, AnAdvanceDuringASwitchIsIgnoredAsAWhole) {
    jumpToQuestion(2);
    bw::questionmanager.gotoNextQuestion();
    bw::questionmanager.gotoNextQuestion();  // the switch still runs
    d.wait(100);
    EXPECT_EQ(bw::questionmanager.getCurrentQuestionNumber(), 3);
    EXPECT_EQ(d.scene(), "Question3");
}

// In the background (a phone's app switched away, a hidden tab, a phone held upright) no time passes
// for the game: the run clock holds and a question's timers wait, and both go on once it is back.
TEST_F(GameTest, InTheBackgroundTheRunClockAndTheQuestionsTimersHold) {
    jumpToQuestion(5);  // red for 4 s, then yellow for 1 s
    const int time = bw::getTime();
    engine->system.emit(eng::SystemEvent::Suspend);
    d.wait(4500);
    engine->system.emit(eng::SystemEvent::Resume);
    d.wait(100);
    EXPECT_EQ(bw::getTime(), time);
    d.wait(4000);  // 4.1 s of the question's own time: yellow
    ASSERT_TRUE(d.tapOn("TrafficLight_yellow.png"));
    d.wait(100);
    EXPECT_EQ(question(), 6);
    EXPECT_EQ(bw::getTime(), time + 4);
}
