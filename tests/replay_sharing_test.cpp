// Sharing a kept replay on the desktop: the copy lands in the desktop's documents folder as the player's
// desktop names it, whole, named after the run, and the kept replay stays as it was; with nothing to
// share, or a folder that cannot be written, nothing is written and the player is told why. And the
// replays a browser shares most, a player's page's sessions (begun from the page's own first screen),
// play back as they were played.
#include "engine/input/Replay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "Harness.h"
#include "RunProcess.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "services/ReplaySharing.h"

namespace {

namespace fs = std::filesystem;

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A kept run's replay, as the game writes one at a run's end: its mode and time among the notes.
std::string keptRun(const std::string& mode, const std::string& seconds) {
    eng::ReplayRecorder rec;
    eng::ReplayHeader h;
    h.build = eng::replayBuild();
    h.platform = "desktop";
    h.screenW = 480;
    h.screenH = 320;
    h.notes = {{"seed", "4242"}, {"mode", mode}, {"time", seconds}};
    rec.start(h);
    for (int i = 1; i <= 30; ++i) rec.frame(i * 1000.0 / 60);
    return rec.bytes();
}

bw::ShareResult share(const std::string& path) {
    bw::ShareResult got;
    bool called = false;
    bw::shareReplay(path, [&](const bw::ShareResult& r) {
        got = r;
        called = true;
    });
    EXPECT_TRUE(called) << "the desktop's share answers at once";
    return got;
}

// Every file under `dir`, by its path from there.
std::vector<std::string> filesUnder(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

class ReplaySharing : public ::testing::Test {
protected:
    void SetUp() override {
        home = bwtest::freshDir("replay-sharing");
        kept = home + "/game/replays/last-normal.bwreplay";
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) {
            const char* was = std::getenv(v);
            saved.emplace_back(v, was ? std::optional<std::string>(was) : std::nullopt);
        }
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    void TearDown() override {
        for (const auto& [k, v] : saved) v ? setenv(k.c_str(), v->c_str(), 1) : unsetenv(k.c_str());
    }
    std::string home, kept;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(ReplaySharing, TheCopyGoesWhereTheDesktopKeepsDocumentsWholeAndNamedAfterTheRun) {
    struct Case {
        const char* what;
        std::string userDirs;      // ~/.config/user-dirs.dirs, "" for none
        std::string envDocuments;  // XDG_DOCUMENTS_DIR in the environment
        std::string mode, seconds;
        std::string folder;  // where the copy must go, from the home
        std::string name;    // how its name begins
    };
    const std::vector<Case> cases = {
        {"no desktop folders named: ~/Documents", "", "", "normal", "100", "Documents", "Normal run 1m40s 20"},
        {"the desktop's own name for the folder",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "", "mirror", "59", "Dokumente", "Mirror run 59s 20"},
        {"an absolute folder", "XDG_DOCUMENTS_DIR=\"HOME/papers\"\n", "", "normal", "191", "papers",
         "Normal run 3m11s 20"},
        {"only the environment's", "", "ENV", "normal", "100", "from-env", "Normal run 1m40s 20"},
        {"documents switched off (the home itself)", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "", "normal", "100", "Documents",
         "Normal run"},
        {"a replay without a mode", "", "", "", "", "Documents", "Replay 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        std::string dirs = c.userDirs;
        if (auto at = dirs.find("\"HOME/"); at != std::string::npos) dirs.replace(at + 1, 4, home);
        if (!dirs.empty()) write(home + "/.config/user-dirs.dirs", dirs);
        if (!c.envDocuments.empty()) setenv("XDG_DOCUMENTS_DIR", (home + "/from-env").c_str(), 1);
        const std::string bytes = keptRun(c.mode, c.seconds);
        write(kept, bytes);
        const auto before = fs::last_write_time(kept);

        const bw::ShareResult r = share(kept);
        unsetenv("XDG_DOCUMENTS_DIR");
        ASSERT_TRUE(r.ok) << r.message;
        const std::string folder = home + "/" + c.folder + "/Brainwarp 3 replays";
        const auto files = filesUnder(folder);
        ASSERT_EQ(files.size(), 1u) << folder;
        EXPECT_EQ(files[0].rfind(c.name, 0), 0u) << files[0];
        EXPECT_EQ(files[0].substr(files[0].size() - 9), ".bwreplay");
        EXPECT_EQ(read(folder + "/" + files[0]), bytes) << "the copy is the replay, whole";
        EXPECT_EQ(r.message, "Saved to ~/" + c.folder + "/Brainwarp 3 replays/" + files[0]);
        EXPECT_EQ(read(kept), bytes) << "the kept replay is left as it was";
        EXPECT_EQ(fs::last_write_time(kept), before);
    }
}

TEST_F(ReplaySharing, TheDayInTheNameIsTheDayTheRunWasPlayedAndASecondShareTakesANameOfItsOwn) {
    const std::string bytes = keptRun("normal", "100");
    write(kept, bytes);
    std::tm day{};
    day.tm_year = 2026 - 1900, day.tm_mon = 11, day.tm_mday = 24, day.tm_hour = 18, day.tm_min = 5;
    day.tm_isdst = -1;
    const std::time_t played = std::mktime(&day);
    fs::last_write_time(kept, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(played)));
    ASSERT_TRUE(share(kept).ok);
    const bw::ShareResult again = share(kept);
    ASSERT_TRUE(again.ok) << again.message;
    const std::string folder = home + "/Documents/Brainwarp 3 replays";
    EXPECT_EQ(filesUnder(folder), (std::vector<std::string>{"Normal run 1m40s 2026-12-24 1805 (2).bwreplay",
                                                            "Normal run 1m40s 2026-12-24 1805.bwreplay"}));
    EXPECT_EQ(read(folder + "/Normal run 1m40s 2026-12-24 1805 (2).bwreplay"), bytes);
}

TEST_F(ReplaySharing, NothingToShareOrAFolderThatCannotBeWrittenIsRefusedAndWritesNothing) {
    const std::string good = keptRun("normal", "100");
    std::string damaged = good;
    damaged[damaged.size() / 2] ^= 0x20;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;  // the player's message begins with it
    };
    const std::string docs = home + "/Documents";
    const std::vector<Case> cases = {
        {"no replay kept yet", [] {}, "There is no replay to share yet"},
        {"an empty file", [&] { write(kept, ""); }, "There is no replay to share yet"},
        {"a damaged replay", [&] { write(kept, damaged); }, "This replay cannot be shared: the replay is damaged"},
        {"a cut replay", [&] { write(kept, good.substr(0, good.size() - 7)); },
         "This replay cannot be shared: the replay is damaged"},
        {"the folder's place taken by a file",
         [&] {
             write(kept, good);
             write(docs + "/Brainwarp 3 replays", "x");
         },
         "The replay could not be saved: ~/Documents/Brainwarp 3 replays cannot be written."},
        {"the documents folder a file",
         [&] {
             write(kept, good);
             write(docs, "x");
         },
         "The replay could not be saved: ~/Documents/Brainwarp 3 replays cannot be written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::create_directories(home);
        c.arrange();
        const auto before = filesUnder(home);
        const std::string keptBefore = read(kept);
        const bw::ShareResult r = share(kept);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
        EXPECT_EQ(filesUnder(home), before) << "nothing written, no part file left";
        EXPECT_EQ(read(kept), keptBefore);
    }
}

TEST(SharedReplay, ASessionBegunFromThePagesFirstScreenPlaysBackWhereItWasPlayed) {
    // The web page draws the first screen itself while the program comes, and the game starts where
    // the player left it (--sounds): at the menu after "On" or "Off", on the screen with its arms in
    // place when unanswered. Its replay, played anywhere, begins there too.
    struct Case {
        const char* sounds;
        std::string script;
    };
    const std::string toPregame = "wait 400\nexpect scene menu\ntap 385 90\nwait 400\nexpect scene pregame\n";
    const std::vector<Case> cases = {
        {"on", toPregame}, {"off", toPregame}, {"asked", "wait 100\ntap 132 170\n" + toPregame}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sounds);
        const std::string dir = bwtest::freshDir(std::string("shared-replay-") + c.sounds);
        write(dir + "/run.txt", c.script);
        auto end = bwtest::runProcess(
            {BW_BINARY, "--headless", "--sounds", c.sounds, "--script", dir + "/run.txt", "--data-dir", dir + "/data",
             "--temp-dir", dir, "--record", dir + "/run.bwreplay", "--state", dir + "/played.json"},
            dir + "/log.txt", dir + "/log.txt");
        ASSERT_TRUE(end.exited(0)) << end.how() << "\n" << read(dir + "/log.txt");
        end = bwtest::runProcess({BW_BINARY, "--replay", dir + "/run.bwreplay", "--headless", "--temp-dir", dir,
                                  "--state", dir + "/replayed.json"},
                                 dir + "/log.txt", dir + "/log.txt");
        ASSERT_TRUE(end.exited(0)) << end.how() << "\n" << read(dir + "/log.txt");
        const std::string played = read(dir + "/played.json"), replayed = read(dir + "/replayed.json");
        for (const char* field : {"\"scene\"", "\"settings\""}) {
            const auto a = played.find(field), b = replayed.find(field);
            ASSERT_NE(a, std::string::npos);
            ASSERT_NE(b, std::string::npos);
            EXPECT_EQ(replayed.substr(b, replayed.find('\n', b) - b), played.substr(a, played.find('\n', a) - a));
        }
    }
}

class ShareButtonPlace : public bwtest::GameTest {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
    }
};

TEST_F(ShareButtonPlace, IsTheBoxItsPictureCoversOnTheDeviceScreen) {
    // The page shares in the event of a touch that ends inside this box (device pixels), so it must be
    // where the player sees the button: through its group's place, its own scale and the letterbox of a
    // screen wider than the game (1136x640: 2 pixels a unit, the 480x320 content 88 pixels in).
    startGame({}, 1136, 640);
    auto group = eng::newGroup(engine->stage.get());
    group->x = 10, group->y = 5;
    auto button = eng::ImageButton::create(
        group.get(), {"SingleButtonNormal.png", "SingleButtonNormalDown.png", 187, 80, "Share"}, 400, 280);
    button->setScale(0.5);
    const eng::Bounds b = bw::shareButtonOnScreen(*button);
    ASSERT_FALSE(b.empty);
    // The button's centre at (410, 285) in content units, 93.5 x 40 of them.
    EXPECT_NEAR(b.x0, 88 + 2 * (410 - 46.75), 0.01);
    EXPECT_NEAR(b.x1, 88 + 2 * (410 + 46.75), 0.01);
    EXPECT_NEAR(b.y0, 2 * (285 - 20), 0.01);
    EXPECT_NEAR(b.y1, 2 * (285 + 20), 0.01);
    group->isVisible = false;
    EXPECT_TRUE(bw::shareButtonOnScreen(*button).empty) << "a hidden button is nowhere to touch";
}

}  // namespace
