// The ends of a run (game over, game complete and its medals) and the medal cabinet, played as a
// player meets them.
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "audio/SoundManager.h"
#include "engine/display/Image.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/ContinueScreen.h"
#include "scenes/MedalManager.h"
#include "services/GameNetworkManager.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

using namespace bwtest;

namespace {

// With BW_SHOTS_DIR set, saves the screen there as NAME.png for a person to look at.
void saveShot(const std::string& name) {
    // getenv gives null when the variable is not set, and then no picture is taken, so an ordinary
    // run writes no files here.
    if (const char* dir = std::getenv("BW_SHOTS_DIR")) eng::engine().capture(std::string(dir) + "/" + name + ".png");
}

// Achievement and leaderboard ids are this prefix plus a suffix, such as ".ranks" for the medal
// stored under "RankS", or ".besttime50".
const std::string kPrefix = bw::build::gameNetworkIdPrefix();
// The settings keys of the medals, 1 when earned and 0 when not. Tests walk the whole list so that
// a medal awarded by mistake next to the right one shows up too.
const std::vector<std::string> kRanks = {"RankS", "RankA", "RankB", "RankC", "RankD", "RankF", "RankZ", "RankM"};

// Base of the tests that play a run to its end. The helpers use ASSERT inside void functions,
// which leaves only the helper when it fails: the test is marked failed but its body carries on
// with the next line.
class Outcomes : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        d.wait(100);  // the first scene is in; the login has answered
        // A fatal failure in SetUp keeps the test body from running, so no test counts unlocks or
        // submissions on a network that never logged in.
        ASSERT_TRUE(bw::gameNetwork.isLoggedIn());
    }
    // Looks the network up on each call, so it follows the replacement when a test destroys the
    // network and installs another.
    eng::LocalGameNetwork& net() { return *bw::gameNetwork.local(); }

    // Gives up on the continue overlay of the current question.
    void loseRun() {
        // Takes all the remaining lives in one call, whatever their number, which brings up the
        // continue overlay; "No" there ends the run at the game over scene.
        bw::loseLife(bw::getLives());
        ASSERT_EQ(d.overlay(), "continue");
        auto no = d.findText("No");
        ASSERT_FALSE(no.empty());
        d.tap(no[0].x, no[0].y);
        d.wait(100);
        ASSERT_EQ(d.scene(), "gameover");
    }
    // Taps the first match when several texts on the screen fit.
    void tapText(const std::string& text) {
        auto t = d.findText(text);
        ASSERT_FALSE(t.empty()) << "no text " << text;
        d.tap(t[0].x, t[0].y);
    }
    void tapImage(const std::string& image) { ASSERT_TRUE(d.tapOn(image)) << "no picture " << image; }
    // A key that was never stored reads as 0, the same as a medal not earned.
    int rank(const std::string& key) { return static_cast<int>(bw::settings.number(key, 0)); }
};

// Counts the store's writes of one key, seen from a second connection to the same file.
class WriteCounter {
public:
    // Puts the triggers into the database file itself rather than making them temporary, so they
    // also fire for writes made through the game's own connection. The table tb_settings must
    // exist by now, since SQLite refuses a trigger on a missing table.
    WriteCounter(const std::string& dbPath, const std::string& key) {
        sqlite3_open(dbPath.c_str(), &db_);
        std::string k = key;
        // The key is put in upper case here and the stored name in the trigger's condition, so the
        // match does not depend on how the store spells names. The cast to unsigned char is needed
        // because toupper is undefined for negative values.
        for (auto& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A first save may insert a row and a later one update it, so both are watched. An update
        // fires its trigger even when the value stays the same, which is what reveals a needless
        // second write. The trigger names are fixed, so one database file can count one key only.
        std::string sql =
            "CREATE TABLE IF NOT EXISTS test_writes (n INTEGER);"
            "CREATE TRIGGER IF NOT EXISTS test_upd AFTER UPDATE ON tb_settings WHEN upper(NEW.name) = '" + k +
            "' BEGIN INSERT INTO test_writes VALUES (1); END;"
            "CREATE TRIGGER IF NOT EXISTS test_ins AFTER INSERT ON tb_settings WHEN upper(NEW.name) = '" + k +
            "' BEGIN INSERT INTO test_writes VALUES (1); END;";
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // Closing the connection leaves the triggers and the table in the file.
    ~WriteCounter() { sqlite3_close(db_); }
    // Gives -1 when the table cannot be read, so that a failed query is not taken for zero writes.
    int count() {
        sqlite3_stmt* s = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM test_writes", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        // Runs on the failure path as well; finalizing a null statement does nothing.
        sqlite3_finalize(s);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace

TEST(MedalThresholds, EveryMedalHasItsSecondsAndOtherNamesNothing) {
    // For S to D the number is the slowest time that still earns the medal, for Z it is the
    // fastest. F and M do not depend on the time and give 0, which is still an answer, unlike the
    // empty result for an unknown name.
    struct Case {
        const char* key;
        int seconds;
    };
    for (auto c : std::vector<Case>{{"RankS", 148}, {"RankA", 238}, {"RankB", 328}, {"RankC", 418}, {"RankD", 3599},
                                    {"RankF", 0}, {"RankZ", 3600}, {"RankM", 0}})
        EXPECT_EQ(bw::medalmanager.getMedalTime(c.key), c.seconds) << c.key;
    // An unused letter, a known key in lower case and a key that is no medal: the lookup wants the
    // exact name.
    EXPECT_FALSE(bw::medalmanager.getMedalTime("RankX"));
    EXPECT_FALSE(bw::medalmanager.getMedalTime("ranks"));
    EXPECT_FALSE(bw::medalmanager.getMedalTime("GotCrown"));
}

TEST_F(Outcomes, EveryRankBoundaryAwardsItsMedalPictureAndAchievement) {
    struct Case {
        int seconds;
        const char* key;
        const char* picture;
        const char* title;
    };
    // The times come in pairs around each limit: 148 is the last second for S and 149 the first
    // for A, and so on to 3599 for D and 3600 for Z.
    const std::vector<Case> cases = {
        {148, "RankS", "CertificateS.png", "Redonkulous!"},    {149, "RankA", "CertificateA.png", "Congratulations!"},
        {238, "RankA", "CertificateA.png", "Congratulations!"}, {239, "RankB", "CertificateB.png", "Congratulations!"},
        {328, "RankB", "CertificateB.png", "Congratulations!"}, {329, "RankC", "CertificateC.png", "Congratulations!"},
        {418, "RankC", "CertificateC.png", "Congratulations!"}, {419, "RankD", "CertificateD.png", "Congratulations!"},
        {3599, "RankD", "CertificateD.png", "Congratulations!"}, {3600, "RankZ", "CertificateZ.png", "Errr...yay?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Medals stay stored from one pass to the next. Without the reset, RankA earned at 238
        // seconds would still read 1 at 239, where only RankB may be set.
        for (const auto& k : kRanks) bw::settings.saveVar(k, 0);
        // Counts reports, not different achievements: 149 and 238 seconds both report medal A, and
        // each must add one.
        int unlocks = net().unlocks();
        finishRun(c.seconds, false);
        for (const auto& k : kRanks) EXPECT_EQ(rank(k), k == c.key ? 1 : 0) << k;
        EXPECT_TRUE(d.imageAt(c.picture));
        EXPECT_FALSE(d.findText(c.title).empty());
        EXPECT_FALSE(d.findText(" Time: " + std::to_string(c.seconds) + " seconds").empty());
        // The fifth character of the key is the medal's letter: "RankS" gives 's' and so the id
        // ending in ".ranks".
        std::string letter(1, static_cast<char>(std::tolower(c.key[4])));
        EXPECT_TRUE(net().achieved(kPrefix + ".rank" + letter));
        EXPECT_EQ(net().unlocks(), unlocks + 1);
        if (c.seconds == 148) saveShot("gamecomplete_S");
        if (c.seconds == 3600) saveShot("gamecomplete_Z");
        tapText("Menu");
        d.wait(100);
        ASSERT_EQ(d.scene(), "menu");
    }
}

TEST_F(Outcomes, TheMessagesQuoteTheThresholdsOfTheNextMedal) {
    struct Case {
        int seconds;
        const char* line;
    };
    // Each time earns one medal and must quote the limit of the next better one: 200 seconds earns
    // A and names S's 148, 300 earns B and names 238, 400 earns C and names 328, 1000 earns D and
    // names 418.
    for (auto c : std::vector<Case>{{200, "time of 148 seconds!"},
                                    {300, " Get an A with 238 seconds or"},
                                    {400, "(328 seconds or less)"},
                                    {1000, "time of 418 seconds or less!"}}) {
        finishRun(c.seconds, false);
        EXPECT_FALSE(d.findText(c.line).empty()) << c.seconds;
        tapText("Menu");
        d.wait(100);
    }
}

TEST_F(Outcomes, AMirrorRunEarnsOnlyMAndStillKeepsBothBestTimes) {
    // A normal best of 200 is in place and there is no mirror best yet, so a mirror run of 100
    // seconds improves both.
    bw::gametracker.setBestTime(200);
    bw::gametracker.setMirrorMode(true);
    // The tracker holds the mode, and this call applies it to the stage. The check after it makes
    // sure the stage really is mirrored, or finding it unmirrored after the finish would prove
    // nothing.
    bw::doMirrorMode();
    ASSERT_TRUE(bw::stageMirrored());
    finishRun(100, true);
    EXPECT_FALSE(bw::stageMirrored());
    EXPECT_DOUBLE_EQ(eng::engine().stage->x, 0);
    // In a normal run 100 seconds would earn S, so this also shows that the mirror mode overrules
    // the time.
    for (const auto& k : kRanks) EXPECT_EQ(rank(k), k == "RankM" ? 1 : 0) << k;
    EXPECT_TRUE(d.imageAt("CertificateM.png"));
    EXPECT_EQ(bw::gametracker.getBestTime(), 100);
    EXPECT_EQ(bw::gametracker.getBestTimeMirror(), 100);
    EXPECT_TRUE(net().achieved(kPrefix + ".rankm"));
    EXPECT_FALSE(net().achieved(kPrefix + ".ranks"));
    ASSERT_EQ(net().leaderboard(kPrefix + ".besttime50").size(), 1u);
    EXPECT_EQ(net().leaderboard(kPrefix + ".besttime50")[0].second, 100);
    ASSERT_EQ(net().leaderboard(kPrefix + ".besttime50mirror").size(), 1u);
    EXPECT_EQ(net().leaderboard(kPrefix + ".besttime50mirror")[0].second, 100);
    saveShot("gamecomplete_M");
    tapText("Menu");
    d.wait(100);

    // A slower mirror run beats neither best: nothing is stored or submitted, the medal is.
    int submissions = net().submissions();
    // Cleared so that the 1 read at the end can only come from the second run.
    bw::settings.saveVar("RankM", 0);
    finishRun(150, true);
    EXPECT_EQ(bw::gametracker.getBestTime(), 100);
    EXPECT_EQ(bw::gametracker.getBestTimeMirror(), 100);
    EXPECT_EQ(net().submissions(), submissions);
    EXPECT_EQ(rank("RankM"), 1);
}

TEST_F(Outcomes, BestTimesFirstRunFasterRunAndEqualRun) {
    finishRun(5000, false);  // the first finish of all is the best, however slow
    EXPECT_EQ(bw::gametracker.getBestTime(), 5000);
    EXPECT_EQ(net().submissions(), 1);
    EXPECT_EQ(bw::gametracker.getBestTimeMirror(), 0);  // a normal run leaves the mirror best alone
    tapText("Menu");
    d.wait(100);

    finishRun(300, false);
    EXPECT_EQ(bw::gametracker.getBestTime(), 300);
    EXPECT_EQ(net().submissions(), 2);
    tapText("Menu");
    d.wait(100);

    // Taken after the second run, so the comparison below sees the third run's report alone.
    int unlocks = net().unlocks();
    finishRun(300, false);  // equal to the best: nothing reported to the leaderboard
    EXPECT_EQ(bw::gametracker.getBestTime(), 300);
    EXPECT_EQ(net().submissions(), 2);
    EXPECT_EQ(net().unlocks(), unlocks + 1);  // the medal is reported again all the same
    tapText("Menu");
    d.wait(100);

    bw::gametracker.setBestTimeMirror(90);
    finishRun(90, true);  // equal mirror best: neither board hears of it
    EXPECT_EQ(net().submissions(), 3);  // 90 still beats the normal best of 300
    // The best of 90 was set straight in the tracker, which sends nothing, so any entry on this
    // board would have come from the equal run.
    EXPECT_EQ(net().leaderboard(kPrefix + ".besttime50mirror").size(), 0u);
}

TEST_F(Outcomes, AFinishBeforeTheLoginAnswersIsStoredButNotReported) {
    bw::gameNetwork.destroy();
    // A database file of its own, so the new network starts without the scores and medals of the
    // one it replaces.
    bw::gameNetwork.init(std::make_unique<eng::LocalGameNetwork>(engine->documentsDir() + "/gamenetwork-late.db"));
    // Set before the Start event goes out, so that the login is still open when the run finishes.
    net().answer = eng::LocalGameNetwork::LoginAnswer::Pending;
    engine->system.emit(eng::SystemEvent::Start);
    d.wait(100);
    ASSERT_FALSE(bw::gameNetwork.isLoggedIn());

    finishRun(140, false);
    EXPECT_EQ(rank("RankS"), 1);
    EXPECT_EQ(bw::gametracker.getBestTime(), 140);
    EXPECT_EQ(net().submissions(), 0);
    EXPECT_EQ(net().unlocks(), 0);

    net().answer = eng::LocalGameNetwork::LoginAnswer::Success;
    net().deliverPendingLogin();
    ASSERT_TRUE(bw::gameNetwork.isLoggedIn());
    tapText("Menu");
    d.wait(100);
    // It has to be faster than the stored 140, since a slower or equal time would not be submitted
    // at all. The totals of one below, rather than two, show that the earlier report stayed
    // dropped.
    finishRun(130, false);  // the dropped report is not sent again; this finish is reported
    EXPECT_EQ(net().submissions(), 1);
    EXPECT_EQ(net().unlocks(), 1);
    EXPECT_EQ(net().leaderboard(kPrefix + ".besttime50")[0].second, 130);
}

TEST_F(Outcomes, TheShareButtonSharesTheScreenWithTheTime) {
    finishRun(321, false);
    auto twitter = d.imageAt("button-lbl-twitter.png");
    ASSERT_TRUE(twitter);
    d.tap(twitter->x, twitter->y);
    // Fatal, because the next line reads the first request and needs it to exist.
    ASSERT_EQ(engine->share.requests().size(), 1u);
    const auto& r = engine->share.requests()[0];
    EXPECT_EQ(r.service, "twitter");
    EXPECT_EQ(r.message, "I finished Brainwarp 3 with a time of 321 seconds! Beat that!");
    EXPECT_EQ(r.url, bw::build::storePageLink());
    EXPECT_EQ(r.imagePath, tempDir + "/gamecomplete.jpg");
    // The path alone would not show that the picture was really written.
    EXPECT_TRUE(std::filesystem::exists(r.imagePath));
}

TEST_F(Outcomes, OnAndroidTheResultHasNoShareButton) {
    bw::AppOptions opts;
    opts.platform = "android";
    // Starts the game anew in place of the one from SetUp, so the first scene and the login need
    // their wait again.
    startGame(opts);
    d.wait(100);
    finishRun(321, false);
    EXPECT_FALSE(d.imageAt("button-lbl-twitter.png"));
    // Shows that the result screen is up; otherwise the missing button could just mean a different
    // scene. 321 seconds lies between 239 and 328, hence B.
    EXPECT_TRUE(d.imageAt("CertificateB.png"));
}

TEST_F(Outcomes, TheStarburstTurnsOnceEveryTwentySecondsUntilTheMenu) {
    finishRun(500, false);
    // Looks the picture up again on each call to read its present angle.
    auto at = [&] { return d.imageAt("starburst.png")->rotation; };
    double r0 = at();
    d.wait(5000);
    double quarter = at() - r0;
    // The angle may wrap during the wait: from 300 to 30 degrees gives -270, and adding 360 gives
    // the 90 really turned. Five of twenty seconds are a quarter turn, and the 2 degrees allowed
    // are about a tenth of a second.
    if (quarter < 0) quarter += 360;
    EXPECT_NEAR(quarter, 90, 2);
    // Read while the starburst turns. The count must drop after leaving, which it would not if the
    // scene left its frame listener running.
    size_t listeners = engine->sched.liveFrameListeners();
    tapText("Menu");
    d.wait(400);
    EXPECT_EQ(d.scene(), "menu");
    EXPECT_LT(engine->sched.liveFrameListeners(), listeners);
}

TEST_F(Outcomes, ALostMirrorRunIsShownUnmirroredAndTheAnswerSheetDoesNotShiftItAgain) {
    startRun(true);
    ASSERT_TRUE(bw::stageMirrored());
    // Without this the zero read after Try Again could be a clock that had never moved.
    d.wait(2500);  // some time on the clock
    loseRun();
    EXPECT_FALSE(bw::stageMirrored());
    EXPECT_DOUBLE_EQ(engine->stage->x, 0);
    EXPECT_FALSE(d.findText("YOU FAIL!").empty());
    saveShot("gameover");

    tapImage("OverlayAnswers.png");
    d.wait(400);
    ASSERT_EQ(d.scene(), "answersscreen");
    tapImage("ContinueArrow.png");
    d.wait(400);
    ASSERT_EQ(d.scene(), "gameover");
    // Coming back builds the game over scene a second time. Undoing the mirroring again on a stage
    // already put right would move it away from 0.
    EXPECT_FALSE(bw::stageMirrored());
    EXPECT_DOUBLE_EQ(engine->stage->x, 0);

    // Try Again keeps the mode: a mirror run from the first question, ten lives, the clock at zero.
    auto again = d.findText("Try Again");
    ASSERT_FALSE(again.empty());
    d.down(again[0].x, again[0].y);
    engine->touch(eng::TouchEvent::Ended, again[0].x, again[0].y);  // read before the clock's next frame
    EXPECT_EQ(bw::getTime(), 0);
    EXPECT_EQ(bw::getLives(), 10);
    d.wait(100);
    EXPECT_EQ(d.scene(), "Question1");
    EXPECT_EQ(bw::questionmanager.getCurrentQuestionNumber(), 1);
    EXPECT_TRUE(bw::gametracker.mirrorMode());
    EXPECT_TRUE(bw::stageMirrored());
    EXPECT_EQ(bw::getLives(), 10);
    // Here 100 ms have passed with the clock running, so it may already have ticked once.
    EXPECT_LE(bw::getTime(), 1);
    EXPECT_TRUE(bw::mainTimerRunning());
}

TEST_F(Outcomes, ALostNormalRunLeavesTheStageAloneAndRestartsAtTheFirstQuestion) {
    jumpToQuestion(3);
    loseRun();
    EXPECT_FALSE(bw::stageMirrored());
    EXPECT_DOUBLE_EQ(engine->stage->x, 0);
    // The return to the first question happens with the loss itself, before any button is pressed.
    EXPECT_EQ(bw::questionmanager.getCurrentQuestionNumber(), 1);
    EXPECT_EQ(bw::switcher.backTo("answersscreen"), "gameover");
    tapText("Menu");
    d.wait(400);
    EXPECT_EQ(d.scene(), "menu");
}

TEST_F(Outcomes, MedalFIsWrittenOnceAndReportedOnEveryLoss) {
    // Set up before the first loss, so that the first write is counted.
    WriteCounter writes(engine->documentsDir() + "/settings.db", "RankF");
    int unlocks = net().unlocks();
    startRun(false);
    loseRun();
    EXPECT_EQ(rank("RankF"), 1);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(net().unlocks(), unlocks + 1);
    EXPECT_TRUE(net().achieved(kPrefix + ".rankf"));

    tapImage("OverlayAnswers.png");  // back from the answer sheet: built again
    d.wait(400);
    tapImage("ContinueArrow.png");
    d.wait(400);
    ASSERT_EQ(d.scene(), "gameover");
    tapText("Try Again");
    d.wait(100);
    loseRun();
    EXPECT_EQ(writes.count(), 1);
    // Three reports: the first loss, the game over scene built again after the answer sheet, and
    // the second loss. The medal's stored value is written only for the first.
    EXPECT_EQ(net().unlocks(), unlocks + 3);
}

TEST_F(Outcomes, TheCabinetShowsEarnedMedalsInColourAndTellsHowToEarnEach) {
    // The end of the test counts the click sounds, so sounds are switched on first.
    bw::soundmanager.setSoundsChoice(true);
    // Stored before the cabinet opens, one medal by time and the mirror medal, so both kinds are
    // seen in colour.
    bw::settings.saveVar("RankA", 1);
    bw::settings.saveVar("RankM", 1);
    ASSERT_TRUE(bw::switcher.gotoScene("medals"));
    d.wait(100);
    struct Case {
        const char* picture;
        const char* info;
        bool earned;
    };
    // D is described by where it begins, one second after C's limit of 418, and not by its own
    // limit of 3599.
    const std::vector<Case> cases = {
        {"CertificateS.png", "Get a time of 148 seconds or less", false},
        {"CertificateA.png", "Get a time of 238 seconds or less", true},
        {"CertificateB.png", "Get a time of 328 seconds or less", false},
        {"CertificateC.png", "Get a time of 418 seconds or less", false},
        {"CertificateD.png", "Get a time of 419 seconds or worse", false},
        {"CertificateF.png", "Fail the test before reaching the end", false},
        {"CertificateZ.png", "You need to suck at games to get this ", false},
        {"CertificateM.png", "Complete the game in Mirror Mode ", true},
    };
    saveShot("medals_page1");
    for (const auto& c : cases) {
        auto m = d.imageAt(c.picture);
        ASSERT_TRUE(m) << c.picture;
        // The tint multiplies the picture's colours: white leaves them as they are, while 10/255
        // turns a medal not yet earned almost black.
        eng::Color tint = m->object->tint;
        if (c.earned)
            EXPECT_EQ(tint, (eng::Color{1, 1, 1, 1})) << c.picture;
        else
            EXPECT_NEAR(tint.r, 10 / 255.0, 1e-6) << c.picture;
        d.tap(m->x, m->y);
        EXPECT_FALSE(d.findText(c.info).empty()) << c.picture;
        d.wait(150);  // the pop is over
    }
    auto played = bw::soundmanager.playedCounts();
    // One click for each of the eight taps; a tap that played twice or not at all would change the
    // total.
    EXPECT_EQ(played["clicksecondary"], static_cast<int>(cases.size()));
}

TEST_F(Outcomes, TheCrownWaitsOnTheSecondPageAndTheArrowsOnlyWorkOnTheirOwnPage) {
    ASSERT_TRUE(bw::switcher.gotoScene("medals"));
    d.wait(100);
    const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;
    // imageAt finds no picture that lies off the screen, so these lookups tell which page is
    // showing.
    EXPECT_FALSE(d.imageAt("CertificateCrown.png"));  // off the screen to the right
    d.tap(cx - 200, cy);                              // where the hidden left arrow would be
    d.wait(600);
    EXPECT_TRUE(d.imageAt("CertificateS.png"));
    EXPECT_FALSE(d.findText("Tap a medal for more information").empty());

    d.tap(cx + 210, cy);  // the right arrow
    d.wait(600);
    auto crown = d.imageAt("CertificateCrown.png");
    ASSERT_TRUE(crown);
    // The slide must have ended by now, with the crown at rest in the middle.
    EXPECT_NEAR(crown->x, cx, 0.5);
    EXPECT_NEAR(crown->object->tint.r, 10 / 255.0, 1e-6);  // not earned: dark
    EXPECT_FALSE(d.imageAt("CertificateS.png"));
    EXPECT_FALSE(d.findText("Super Secret Medals").empty());
    d.tap(crown->x, crown->y);
    EXPECT_FALSE(d.findText("Answer the most difficult question").empty());
    saveShot("medals_page2");

    // Lets the tapped crown's pop finish before the next tap.
    d.wait(150);
    d.tap(cx + 210, cy);  // the right arrow is hidden on this page
    d.wait(600);
    EXPECT_TRUE(d.imageAt("CertificateCrown.png"));
    d.tap(cx - 200, cy);  // the left arrow
    d.wait(600);
    EXPECT_FALSE(d.imageAt("CertificateCrown.png"));
    EXPECT_TRUE(d.imageAt("CertificateS.png"));
    EXPECT_FALSE(d.findText("Tap a medal for more information").empty());

    tapText("Back");
    d.wait(400);
    EXPECT_EQ(d.scene(), "pregame");
}

TEST_F(Outcomes, TheCrownIsEarnedApartFromTheMedals) {
    bw::awardCrown();
    d.wait(2500);
    ASSERT_TRUE(bw::switcher.gotoScene("medals"));
    d.wait(100);
    // One medal by time, the one for failing and the mirror one all stay dark, so the crown sets
    // none of them.
    for (const char* p : {"CertificateS.png", "CertificateF.png", "CertificateM.png"})
        EXPECT_NEAR(d.imageAt(p)->object->tint.r, 10 / 255.0, 1e-6) << p;
    // The crown is on the second page, so the right arrow comes first and then the wait for the
    // slide.
    d.tap(bw::WIDTH / 2 + 210, bw::HEIGHT / 2);
    d.wait(600);
    EXPECT_EQ(d.imageAt("CertificateCrown.png")->object->tint, (eng::Color{1, 1, 1, 1}));
}
