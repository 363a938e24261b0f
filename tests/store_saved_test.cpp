// A finished run the store cannot keep at once (the disk full, or a launch that plays on a copy in
// memory): the result screen says so in so many words, keeps trying, and the medal reaches the file
// once the disk has room: on the screen itself, at the next save, or when the game closes.

#include <filesystem>
#include <map>
#include <string>

#include "FullDisk.h"
#include "Harness.h"
#include "QueryRows.h"
#include "run/GameTracker.h"
#include "services/GameNetworkManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"

namespace {

const char* kNotSavedYet = "Hang on! I couldn't save this yet. I'll keep trying...";
const char* kSavedNow = "Phew! It's saved now.";
const char* kCannotSave = "Uh-oh! I can't save this, so it's gone when you quit.";

class SavingAResult : public bwtest::GameTest {
protected:
    SavingAResult() { autoStart = false; }  // each test opens the store through its own disk

    // The number rows of the settings file as another program reads them now.
    std::map<std::string, double> inFile() {
        return bwtest::queryRows(dataDir + "/settings.db", "SELECT name, value_number FROM tb_settings WHERE type = 'N'");
    }
    bool shows(const char* text) { return !d.findText(text).empty(); }
    // The one line the card says of the save, "" when it says nothing.
    std::string note() {
        for (const char* t : {kNotSavedYet, kSavedNow, kCannotSave})
            if (shows(t)) return t;
        return "";
    }
};

TEST_F(SavingAResult, OnAFullDiskTheScreenSaysSoAndTheMedalIsSavedOnceThereIsRoom) {
    bwtest::FullDisk disk;
    startGame();
    d.wait(100);
    ASSERT_EQ(inFile()["APPLAUNCHCOUNT"], 1);

    bwtest::FullDisk::full = true;
    finishRun(100);
    EXPECT_TRUE(d.imageAt("CertificateS.png")) << "the medal is still shown";
    EXPECT_EQ(note(), kNotSavedYet);
    bwtest::shot("gamecomplete_not_saved");
    d.wait(3000);  // tried again every second, the disk still full
    EXPECT_EQ(note(), kNotSavedYet);
    EXPECT_EQ(inFile().count("RANKS"), 0u);

    bwtest::FullDisk::full = false;
    d.wait(1100);
    EXPECT_EQ(note(), kSavedNow);
    bwtest::shot("gamecomplete_saved_now");
    auto file = inFile();
    EXPECT_EQ(file["RANKS"], 1);
    EXPECT_EQ(file["BESTTIME"], 100);
    EXPECT_EQ(bw::gametracker.getBestTime(), 100);
}

// A launch on a disk already full plays on its file, not on a copy in memory: its result waits for room
// like any other.
TEST_F(SavingAResult, ALaunchOnAFullDiskKeepsItsFileAndSavesOnceThereIsRoom) {
    {
        bw::Settings s;  // an earlier launch's store
        s.open(dataDir);
        ASSERT_TRUE(s.saveVar("RankB", 1));
    }
    bwtest::FullDisk disk;
    bwtest::FullDisk::full = true;
    startGame();
    d.wait(100);
    EXPECT_FALSE(bw::settings.inMemory());
    finishRun(100);
    EXPECT_EQ(note(), kNotSavedYet);
    bwtest::FullDisk::full = false;
    d.wait(1100);
    EXPECT_EQ(note(), kSavedNow);
    auto file = inFile();
    EXPECT_EQ(file["RANKS"], 1);
    EXPECT_EQ(file["RANKB"], 1);
    EXPECT_EQ(file["APPLAUNCHCOUNT"], 1) << "the launch that waited for room is not counted";
}

// The player leaves the result screen while the disk is full: the medal waits, and the next save
// (the next finished run's) writes it first; one that still waits when the game closes is written then.
TEST_F(SavingAResult, AMedalStillWaitingIsWrittenAtTheNextSaveOrWhenTheGameCloses) {
    bwtest::FullDisk disk;
    startGame();
    d.wait(100);

    bwtest::FullDisk::full = true;
    finishRun(200);  // medal A
    EXPECT_EQ(note(), kNotSavedYet);
    bw::switcher.gotoScene("menu");
    d.wait(100);
    bwtest::FullDisk::full = false;
    finishRun(120);  // medal S, on a store that has room again
    EXPECT_EQ(note(), "") << "this result is kept at once";
    auto file = inFile();
    EXPECT_EQ(file["RANKA"], 1) << "the medal that waited was not written first";
    EXPECT_EQ(file["RANKS"], 1);
    EXPECT_EQ(file["BESTTIME"], 120);

    bwtest::FullDisk::full = true;
    finishRun(100);
    EXPECT_EQ(note(), kNotSavedYet);
    bw::switcher.gotoScene("menu");
    d.wait(100);
    bwtest::FullDisk::full = false;
    stopGame();  // the player quits
    EXPECT_EQ(inFile()["BESTTIME"], 100) << "the best time that waited is lost at close";
}

// A launch that cannot write its file at all plays on a copy in memory: its result is never shown as
// kept.
TEST_F(SavingAResult, ALaunchPlayingInMemorySaysTheResultCannotBeSaved) {
    std::filesystem::create_directories(dataDir + "/settings.db");  // not a file the store can open
    startGame();
    d.wait(100);
    finishRun(100);
    EXPECT_TRUE(d.imageAt("CertificateS.png"));
    EXPECT_EQ(note(), kCannotSave);
    d.wait(2000);
    EXPECT_EQ(note(), kCannotSave);
    bwtest::shot("gamecomplete_cannot_save");
}

// A result kept at once says nothing of saving.
TEST_F(SavingAResult, AResultKeptAtOnceSaysNothingOfIt) {
    startGame();
    d.wait(100);
    finishRun(100);
    EXPECT_EQ(note(), "");
    d.wait(2000);
    EXPECT_EQ(note(), "");
    EXPECT_EQ(inFile()["RANKS"], 1);
}

}  // namespace
