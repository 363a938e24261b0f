// The player's own copy of their progress (store/Backup.h): which files import and which are refused
// with a reason and nothing changed, what an import merges, and the medal cabinet's Export and Import
// buttons as a player uses them, from one device's store to a fresh one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "Harness.h"
#include "engine/platform/Documents.h"
#include "run/Backup.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"

namespace {

using bw::settings;
namespace backup = bw::backup;

std::string file(const std::string& progress, const std::string& head = R"("game": "Brainwarp 3", "version": 1)") {
    return "{" + head + ", \"progress\": {" + progress + "}}";
}

// Every row of the store, to show that a refused file changed nothing.
std::string rows() {
    std::ostringstream out;
    for (const auto& [k, v] : settings.all()) {
        out << k << '=';
        if (const double* d = std::get_if<double>(&v))
            out << *d;
        else
            out << '"' << std::get<std::string>(v) << '"';
        out << ';';
    }
    return out.str();
}

class Backup : public bwtest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        d.wait(100);  // the first scene is in
    }
    // Another device: a fresh store in a folder of its own.
    void anotherDevice() {
        stopGame();
        dataDir = bwtest::freshDir("data2");
        startGame();
        d.wait(100);
    }
    void tapText(const std::string& text) {
        auto found = d.findText(text);
        ASSERT_FALSE(found.empty()) << text;
        d.tap(found.front().x, found.front().y);
        d.wait(100);
    }
    std::string alertTitle() const { return engine->alerts.open() ? engine->alerts.current()->title : ""; }
    std::string alertMessage() const { return engine->alerts.open() ? engine->alerts.current()->message : ""; }
};

TEST_F(Backup, FilesThatCannotBeUsedAreRefusedWithTheirReasonAndChangeNothing) {
    settings.saveVar("RankB", 1);
    settings.saveVar("BestTime", 300);
    const std::string before = rows();
    const std::string splits = "\"BestRunSplits\": \"1:1200:0 2:900:1\"";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "not JSON"},
        {"not JSON", "RankS=1", "not JSON"},
        {"cut short", file("\"RankS\": 1, \"BestTime\": 100").substr(0, 60), "not JSON"},
        {"a list", "[1, 2, 3]", "not a Brainwarp 3 progress file"},
        {"another game", file("", R"("game": "Brainwarp 2", "version": 1)"), "not a Brainwarp 3 progress file"},
        {"no version", file("", R"("game": "Brainwarp 3")"), "no version"},
        {"a version as text", file("", R"("game": "Brainwarp 3", "version": "1")"), "no version"},
        {"a newer version", file("", R"("game": "Brainwarp 3", "version": 2)"), "newer version"},
        {"version 0", file("", R"("game": "Brainwarp 3", "version": 0)"), "version is unknown"},
        {"no progress", R"({"game": "Brainwarp 3", "version": 1})", "holds no progress"},
        {"an unknown key", file("\"AppLaunchCount\": 40"), "'AppLaunchCount', which is not progress"},
        {"a key in other letters", file("\"ranks\": 1"), "not progress"},
        {"a medal of 2", file("\"RankF\": 2"), "RankF is not 0 or 1"},
        {"a medal as text", file("\"RankF\": \"1\""), "RankF is not 0 or 1"},
        {"a medal as true", file("\"GotCrown\": true"), "GotCrown is not 0 or 1"},
        {"a time of 0", file("\"RankS\": 1, \"BestTime\": 0"), "BestTime is not a time"},
        {"a negative time", file("\"RankS\": 1, \"BestTime\": -5"), "BestTime is not a time"},
        {"a huge time", file("\"RankS\": 1, \"BestTime\": 1e300"), "BestTime is not a time"},
        {"a time past an int", file("\"RankS\": 1, \"BestTime\": 2147483648"), "BestTime is not a time"},
        {"a fraction of a second", file("\"RankS\": 1, \"BestTime\": 99.5"), "BestTime is not a time"},
        {"a damaged best run", file("\"RankS\": 1, \"BestTime\": 100, \"BestRunSplits\": \"2:10:0 1:10:0\""),
         "best run is damaged"},
        {"an empty best run", file("\"RankS\": 1, \"BestTime\": 100, \"BestRunSplits\": \"\""), "best run is damaged"},
        {"a best run as a number", file("\"RankS\": 1, \"BestTime\": 100, \"BestRunSplits\": 5"), "not a text"},
        {"a mirror best run without a mirror time",
         file("\"RankS\": 1, \"BestTime\": 100, \"BestRunSplitsMirror\": \"1:10:0\""), "best mirror run but no best mirror time"},
        {"damaged best segments", file("\"BestSegments\": \"1:10:0 1:10:0\""), "best segments are damaged"},
        {"a medal without its time", file("\"RankS\": 1"), "no best time"},
        {"a time without its medal", file("\"BestTime\": 100"), "no medal for it"},
        {"a mirror medal alone", file("\"RankM\": 1"), "mirror medal and best mirror time"},
        {"a best run alone", file(splits), "best run but no best time"},
        {"too large", file("\"RankS\": 1, \"BestTime\": 100") + std::string(backup::kMaxBytes, ' '), "larger"},
    };
    for (const auto& c : cases) {
        backup::Imported r = backup::importText(settings, c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find("Nothing was changed"), std::string::npos) << c.what;
        EXPECT_EQ(rows(), before) << c.what;
    }
}

TEST_F(Backup, ImportKeepsTheBetterOfEachAndNeverTakesProgressAway) {
    // This device: a B medal at 300 s with its best run, the mirror medal, no crown.
    settings.saveVar("RankB", 1);
    settings.saveVar("BestTime", 300);
    settings.saveVar("BestRunSplits", "1:300000:0");
    settings.saveVar("BestSegments", "1:50000:0 2:45000:0");
    settings.saveVar("RankM", 1);
    settings.saveVar("BestTimeMirror", 200);
    settings.saveVar("AppLaunchCount", 7);
    // The file: S at 100 s with its own best run, a slower mirror time, the crown, F not won.
    backup::Imported r = backup::importText(
        settings, file("\"RankS\": 1, \"RankF\": 0, \"GotCrown\": 1, \"BestTime\": 100, \"RankM\": 1, "
                       "\"BestTimeMirror\": 400, \"BestRunSplits\": \"1:60000:0 2:40000:1\", "
                       "\"BestSegments\": \"1:60000:0 2:40000:1\""));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "2 medals and 1 best time came back.");
    EXPECT_EQ(settings.number("RankS"), 1);
    EXPECT_EQ(settings.number("GotCrown"), 1);
    EXPECT_EQ(settings.number("RankB"), 1);  // still won
    EXPECT_FALSE(settings.loadVar("RankF"));
    EXPECT_EQ(settings.number("BestTime"), 100);
    EXPECT_EQ(settings.loadVar("BestRunSplits"), std::optional<bw::StoredValue>("1:60000:0 2:40000:1"));
    // Each question's best segment is the faster of the two.
    EXPECT_EQ(settings.loadVar("BestSegments"), std::optional<bw::StoredValue>("1:50000:0 2:40000:1"));
    EXPECT_EQ(settings.number("BestTimeMirror"), 200);  // the file's was slower
    EXPECT_EQ(settings.number("AppLaunchCount"), 7);

    // The same file again brings nothing new.
    r = backup::importText(settings, backup::exportText(settings));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(r.message, "Nothing new in this file: you already have all of it.");
}

TEST_F(Backup, AnExportHoldsTheProgressOnlyAndImportsIntoAFreshStore) {
    settings.saveVar("RankS", 1);
    settings.saveVar("RankZ", 1);
    settings.saveVar("RankM", 1);
    settings.saveVar("GotCrown", 1);
    settings.saveVar("BestTime", 120);
    settings.saveVar("BestTimeMirror", 130);
    settings.saveVar("BestRunSplits", "1:2000:0 2:1500:0");
    settings.saveVar("BestRunSplitsMirror", "1:2100:0 2:1600:1");
    settings.saveVar("BestSegments", "1:1900:0 2:1500:0");
    settings.saveVar("BestSegmentsMirror", "1:2100:0 2:1600:1");
    settings.saveVar("RankA", 0);  // not won
    settings.saveVar("SavedNorvanePromo", "promo");
    const std::string text = backup::exportText(settings);
    for (const char* left : {"AppLaunchCount", "SavedNorvanePromo", "RankA"})
        EXPECT_EQ(text.find(left), std::string::npos) << left << " in\n" << text;
    backup::Progress p;
    std::string why;
    ASSERT_TRUE(backup::parse(text, p, why)) << why;
    EXPECT_EQ(p.size(), 10u);

    // A stored value out of range (the store writes none: a damaged file) stays out of the file, so
    // that the file still imports.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dataDir + "/settings.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE tb_settings SET value_number = 1e300 WHERE upper(name) = 'BESTTIMEMIRROR'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    ASSERT_TRUE(backup::parse(backup::exportText(settings), p, why) == false);
    EXPECT_NE(why.find("mirror medal"), std::string::npos) << why;

    anotherDevice();
    EXPECT_FALSE(settings.loadVar("RankS"));
    backup::Imported r = backup::importText(settings, text);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "4 medals and 2 best times came back.");
    EXPECT_EQ(settings.number("BestTime"), 120);
    EXPECT_EQ(settings.number("BestTimeMirror"), 130);
    EXPECT_EQ(settings.loadVar("BestRunSplits"), std::optional<bw::StoredValue>("1:2000:0 2:1500:0"));
    // Each mode's best run and best segments come back with it: nothing of a speedrun is lost.
    EXPECT_EQ(settings.loadVar("BestRunSplitsMirror"), std::optional<bw::StoredValue>("1:2100:0 2:1600:1"));
    EXPECT_EQ(settings.loadVar("BestSegments"), std::optional<bw::StoredValue>("1:1900:0 2:1500:0"));
    EXPECT_EQ(settings.loadVar("BestSegmentsMirror"), std::optional<bw::StoredValue>("1:2100:0 2:1600:1"));
}

// The player's path: Export on the cabinet, the file carried to another device's documents folder,
// Import there; the medals light up, and a bad file there is refused on the screen.
TEST_F(Backup, TheCabinetsButtonsCarryTheProgressToAFreshDevice) {
    settings.saveVar("RankS", 1);
    settings.saveVar("BestTime", 101);
    ASSERT_TRUE(bw::switcher.gotoScene("medals"));
    d.wait(100);
    EXPECT_FALSE(d.findText("Your medals are kept for good on this device.").empty());
    tapText("Export");
    const std::string exported = dataDir + "/" + backup::kFileName;
    EXPECT_EQ(alertTitle(), "Progress Exported");
    EXPECT_NE(alertMessage().find(exported), std::string::npos) << alertMessage();
    bwtest::shot("medals_exported");
    engine->alerts.answer(1);
    std::ifstream in(exported);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("\"RankS\": 1"), std::string::npos) << text;

    anotherDevice();
    ASSERT_TRUE(bw::switcher.gotoScene("medals"));
    d.wait(100);
    tapText("Import");  // no file there yet
    EXPECT_EQ(alertTitle(), "Nothing Imported");
    EXPECT_NE(alertMessage().find(dataDir + "/" + backup::kFileName), std::string::npos) << alertMessage();
    engine->alerts.answer(1);

    std::ofstream(dataDir + "/" + backup::kFileName) << "{\"game\": \"Brainwarp 3\", \"version\": 1, \"progress\": {\"RankS\": 3}}";
    tapText("Import");
    EXPECT_EQ(alertTitle(), "Nothing Imported");
    EXPECT_NE(alertMessage().find("RankS is not 0 or 1"), std::string::npos) << alertMessage();
    engine->alerts.answer(1);
    EXPECT_FALSE(settings.loadVar("RankS"));

    std::ofstream(dataDir + "/" + backup::kFileName, std::ios::trunc) << text;
    tapText("Import");
    EXPECT_EQ(alertTitle(), "Progress Imported");
    EXPECT_EQ(alertMessage(), "1 medal and 1 best time came back.");
    engine->alerts.answer(1);
    d.wait(800);
    EXPECT_EQ(d.scene(), "medals");
    auto s = d.imageAt("CertificateS.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->object->tint, (eng::Color{1, 1, 1, 1}));  // lit: won
    EXPECT_EQ(settings.number("BestTime"), 101);
    bwtest::shot("medals_imported");
}

}  // namespace
