// The sounds screen, the sound manager and the ad manager's two networks.
#include "Harness.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "services/AdManager.h"
#include "shell/Layout.h"

using namespace bwtest;

namespace {
// The cast is unchecked, so it holds only while the engine's audio is the silent one. That object
// records what was loaded and played, and the tests read those records.
eng::SilentAudio& audio() { return static_cast<eng::SilentAudio&>(*eng::engine().audio); }
}

TEST_F(GameTest, OffLeadsToASilentMenuEvenForItsOwnClick) {
    toMenu(false);
    EXPECT_EQ(bw::soundmanager.soundsChoice(), false);
    EXPECT_TRUE(audio().plays.empty());
    EXPECT_TRUE(audio().loaded.empty());
    // Called directly, with no button in between: with the choice off, the manager itself has to
    // drop both a single sound and the loop.
    bw::soundmanager.playSound();
    bw::soundmanager.playAlarmLoop();
    EXPECT_TRUE(audio().plays.empty());
}

TEST_F(GameTest, OnStartsTheMusicBeforeTheMenuAndPlaysTheClick) {
    toMenu(true);
    // An assertion that stops the test here, because the lines below index the first two plays.
    ASSERT_GE(audio().plays.size(), 2u);
    EXPECT_EQ(audio().plays[0].file, "Sounds/BackgroundMusic.mp3");
    EXPECT_EQ(audio().plays[0].loops, -1);
    EXPECT_DOUBLE_EQ(audio().plays[0].volume, 1.4);
    // The menu's click is the unnamed sound at volume 1, not "click", which plays the same file at
    // 0.2.
    EXPECT_EQ(audio().plays[1].file, "Sounds/test2.wav");
    EXPECT_DOUBLE_EQ(audio().plays[1].volume, 1);
}

TEST_F(GameTest, SoundNamesAndVolumes) {
    bw::soundmanager.setSoundsChoice(true);
    bw::soundmanager.loadSFX();
    struct Case {
        const char* name;
        const char* file;
        double volume;
    } cases[] = {{"", "Sounds/test2.wav", 1},           {"click", "Sounds/test2.wav", 0.2},
                 {"incorrect", "Sounds/Incorrect.wav", 0.5}, {"clicksecondary", "Sounds/button.wav", 1.4},
                 {"punch", "Sounds/PunchHit.wav", 1},   {"bomb", "Sounds/BombExplosion.wav", 1}};
    for (auto c : cases) {
        bw::soundmanager.playSound(c.name);
        // Neighbouring cases differ in file or volume, so a call that recorded no play would leave
        // the previous case's entry at the back and fail here.
        EXPECT_EQ(audio().plays.back().file, c.file) << c.name;
        EXPECT_DOUBLE_EQ(audio().plays.back().volume, c.volume) << c.name;
    }
}

TEST_F(GameTest, StartingTheAlarmAgainNeverLeavesASecondLoop) {
    bw::soundmanager.setSoundsChoice(true);
    bw::soundmanager.loadSFX();
    bw::soundmanager.playAlarmLoop();
    bw::soundmanager.playAlarmLoop();
    // Channels are counted, not plays, so the second call may either restart the loop or be
    // ignored. With two loops running, the single stop below could leave one sounding.
    EXPECT_EQ(audio().loopingChannels(), 1);
    EXPECT_DOUBLE_EQ(audio().plays.back().volume, 0.4);
    bw::soundmanager.stopAlarmLoop();
    EXPECT_EQ(audio().loopingChannels(), 0);
}

TEST_F(GameTest, TouchingWhereOffWasDuringTheSlideDoesNothing) {
    d.wait(600);
    // Both positions are read before the first tap, since the slide then moves the buttons away
    // from them.
    auto on = d.findText("On")[0], off = d.findText("Off")[0];
    d.tap(on.x, on.y);
    d.tap(off.x, off.y);
    d.wait(400);
    // Had the second tap counted, the choice would now be false.
    EXPECT_EQ(bw::soundmanager.soundsChoice(), true);
    EXPECT_EQ(d.scene(), "menu");
}

// ---- ads ----

namespace {
struct AdFixture : GameTest {
    std::vector<std::string> events;
    eng::LocalVideoNetwork& primary() { return *bw::admanager.localPrimary(); }
    eng::LocalVideoNetwork& fallback() { return *bw::admanager.localFallback(); }
    // The listener captures the fixture and keeps only each event's type, in order of arrival, so
    // the fixture must outlive it.
    eng::VideoListener record() {
        return [this](const eng::VideoEvent& e) { events.push_back(e.type); };
    }
    int count(const std::string& type) { return static_cast<int>(std::count(events.begin(), events.end(), type)); }
};
}  // namespace

TEST_F(AdFixture, APrimaryVideoWatchedToTheEndGivesExactlyOneAdEnd) {
    bw::admanager.showVideoAd(record());
    EXPECT_TRUE(bw::admanager.videoPlaying());
    d.wait(7000);
    EXPECT_EQ(count("adEnd"), 1);
    EXPECT_FALSE(bw::admanager.videoPlaying());
    EXPECT_EQ(fallback().shows(), 0);
}

TEST_F(AdFixture, APrimaryFailureFallsBackAndTheFallbackEndIsAnAdEnd) {
    primary().setFailOnShow(true);
    bw::admanager.showVideoAd(record());
    // Checked before any wait: the fallback is shown within the call to showVideoAd itself.
    EXPECT_EQ(fallback().shows(), 1);
    d.wait(7000);
    EXPECT_EQ(count("adEnd"), 1);
    EXPECT_EQ(count("adStart"), 1);  // the fallback's other events reach the listener with their own types
}

TEST_F(AdFixture, AFailureWhileAVideoPlaysStartsNoFallback) {
    bw::admanager.showVideoAd(record());
    ASSERT_TRUE(bw::admanager.videoPlaying());
    // Goes straight to the network, past the manager, so the failure arrives while the first video
    // is still playing.
    primary().show(false);  // a second show while playing reports a failure
    EXPECT_EQ(fallback().shows(), 0);
}

TEST_F(AdFixture, OnlyTheLatestListenerHearsLaterEvents) {
    std::vector<std::string> first;
    bw::admanager.showVideoAd([&](const eng::VideoEvent& e) { first.push_back(e.type); });
    primary().closeEarly();
    bw::admanager.showVideoAd(record());
    d.wait(7000);
    // The first listener hears nothing at all, neither of its own video's start and early close
    // nor of the second video.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(count("adEnd"), 1);
}

TEST_F(AdFixture, NoVideoOnEitherNetworkLeavesTheListenerWaiting) {
    primary().setAvailable(false);
    fallback().setAvailable(false);
    EXPECT_FALSE(bw::admanager.isVideoAvailable());
    bw::admanager.showVideoAd(record());
    d.wait(7000);
    EXPECT_EQ(count("adEnd"), 0);
    // The primary is still unavailable, so one network with a video is enough.
    fallback().setAvailable(true);
    EXPECT_TRUE(bw::admanager.isVideoAvailable());
}

TEST_F(AdFixture, EveryResumeStartsANewPrimarySession) {
    engine->system.emit(eng::SystemEvent::Resume);
    engine->system.emit(eng::SystemEvent::Resume);
    // Two resumes give exactly two sessions, so none is counted from the start of the game.
    EXPECT_EQ(primary().sessions(), 2);
}
