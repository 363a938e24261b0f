/*
 * Builds a headless game for one test, offers shortcuts to the states tests start from, and takes
 * the game down again. SetUp() makes the folders, startGame() creates the engine and then the app
 * on it, and stopGame() undoes both in reverse. The helpers between them act on the game's global
 * managers and on the driver, so they need a started game. Most steps wait on the driver before
 * they assert, as scene changes take frames to settle.
 */
#include "Harness.h"

#include "app/Replays.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Replays.h"
#include "audio/SoundManager.h"
#include "engine/display/Assets.h"
#include "engine/platform/Errors.h"
#include "engine/widgets/ScrollView.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunRules.h"
#include "run/StartRun.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

namespace bwtest {

namespace {
// A BW_CHECK that does not hold while a test runs fails that test, at the line of the check (the game
// logs it and goes on, as it would for a player).
const bool g_checksFailTests = [] {
    eng::setCheckHandler(
        [](const char* file, int line, const std::string& message) { ADD_FAILURE_AT(file, line) << message; });
    return true;
}();
}  // namespace

long envNumber(const char* name, long fallback) {
    // An empty variable counts as unset. Only the leading number is read: "20x" gives 20, and text
    // without a number gives 0, not the fallback.
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string freshDir(const std::string& tag) {
    auto base = std::filesystem::temp_directory_path() / "bw-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    // The names of parameterized tests contain slashes, which would otherwise make nested folders.
    // The process id in the folder's name keeps two processes running the same test apart, while a
    // repeat in one process starts from an emptied folder.
    for (auto& c : name)
        if (c == '/') c = '_';
    auto dir = base / (name + "-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

unsigned sqliteChangeCounter(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The zeroed buffer makes a missing file, or one shorter than 25 bytes, read as counter 0. The
    // four bytes are stored most significant first.
    unsigned char b[28] = {};
    f.read(reinterpret_cast<char*>(b), sizeof b);
    return static_cast<unsigned>(b[24]) << 24 | static_cast<unsigned>(b[25]) << 16 | static_cast<unsigned>(b[26]) << 8 |
           b[27];
}

int played(const std::string& sound) {
    const auto& counts = bw::soundmanager.playedCounts();
    auto it = counts.find(sound);
    return it == counts.end() ? 0 : it->second;
}

void shot(const std::string& name) {
    if (const char* dir = std::getenv("BW_SHOTS")) eng::engine().capture(std::string(dir) + "/" + name + ".png");
}

int question() { return bw::questionmanager.getCurrentQuestionNumber(); }

void toLastLife() {
    bw::loseLife(bw::getLives() - 1);
    ASSERT_EQ(bw::getLives(), 1);
}

void useContinue(bw::Driver& d) {
    auto caption = d.findText("(use continue)");
    ASSERT_EQ(caption.size(), 1u);
    d.tap(caption[0].x, caption[0].y - 10);
    d.wait(200);
}

void GameTest::SetUp() {
    // The folders are made once for each test, not for each launch, so a test that calls
    // startGame() again finds the store its earlier launch left.
    dataDir = freshDir("data");
    tempDir = freshDir("tmp");
    eng::resetErrors();
    if (autoStart) startGame();
}

void GameTest::startGame(bw::AppOptions opts, int w, int h) {
    stopGame();
    owned_ = std::make_unique<eng::Engine>();
    eng::EngineConfig cfg;
    cfg.headless = true;
    cfg.screenW = w;
    cfg.screenH = h;
    cfg.insets = insets;
    cfg.platform = opts.platform;
    cfg.pointPixels = pointPixels;
    cfg.assetDir = BW_ASSET_DIR;
    cfg.dataDir = dataDir;
    cfg.tempDir = tempDir;
    ASSERT_TRUE(owned_->init(cfg));
    // Published only after init() has succeeded. A failed assertion returns from this function
    // alone, so the caller goes on with a null engine.
    engine = owned_.get();
    // Seed 0 means none was chosen. The fixed one makes a test draw the same random numbers on
    // every execution.
    if (!opts.seed) opts.seed = 1234;
    // Recording begins before the app starts, so that the launch itself is part of the session.
    if (recordSession) bw::recordSession(*owned_, opts);
    bw::startApp(opts);
}

void GameTest::stopGame() {
    // Lets TearDown() and startGame() call this whether or not a game is running, also after a
    // test has stopped its own.
    if (!owned_) return;
    // What the test left on the screen is drawn once more: a picture missing from it, or from any
    // screen drawn before (shots), fails the test.
    owned_->renderToScreen();
    if (!allowMissingPictures)
        EXPECT_EQ(owned_->images.missingSeen(), 0u) << "a picture was drawn as missing (see \"missing image\" above)";
    // The app ends while its engine still exists; the engine is then shut down before it is
    // destroyed, and the tests' plain pointer to it is cleared.
    bw::stopApp();
    if (recordSession) {  // the recording's hooks are bound to this engine: they go with it
        bw::setSeedHooks(nullptr, nullptr);
        bw::setRunEndListener(nullptr);
    }
    bw::switcher.clearExtraScenes();
    owned_->shutdown();
    owned_.reset();
    engine = nullptr;
    eng::clearPackages();
}

void GameTest::TearDown() { stopGame(); }

void GameTest::toMenu(bool soundsOn) {
    d.wait(600);  // the sliders come in
    auto label = d.findText(soundsOn ? "On" : "Off");
    ASSERT_FALSE(label.empty()) << "the sounds screen shows no " << (soundsOn ? "On" : "Off");
    d.tap(label[0].x, label[0].y);
    d.wait(400);
    ASSERT_EQ(d.scene(), "menu");
}

void GameTest::startRun(bool mirror) {
    ASSERT_TRUE(bw::startRun(mirror));
    d.wait(100);
}

void GameTest::jumpToQuestion(int n) {
    d.wait(100);  // let any running switch finish
    ASSERT_TRUE(bw::startRun(bw::gametracker.mirrorMode(), n));
    d.wait(100);
    ASSERT_EQ(d.scene(), bw::QuestionManager::sceneName(n));
}

void GameTest::finishRun(int seconds, bool mirror) {
    bw::gametracker.setMirrorMode(mirror);
    bw::gametracker.resetData();
    // The time is added after the reset, so the reset cannot wipe it.
    bw::gametracker.updateTime(seconds);
    bw::hideHUD();
    ASSERT_TRUE(bw::switcher.gotoScene("gamecomplete"));
    d.wait(100);
    ASSERT_EQ(d.scene(), "gamecomplete");
}

void GameTest::touchWatchControl(int n) {
    auto* sheet = named(*bw::switcher.currentScene(), "answersheet");
    ASSERT_NE(sheet, nullptr) << "not on the answer sheet";
    auto& view = *static_cast<eng::ScrollView*>(sheet);
    auto* control = named(view, "watch" + std::to_string(n));
    ASSERT_NE(control, nullptr);
    // Brings the control to the middle of the view: at y 500 in a view 200 high, it scrolls to
    // 400. The control's own y is a place in the scrolled content, so after one frame seen() is
    // asked where it now lies on the screen, and that is what gets tapped.
    view.scrollTo(control->y - view.viewHeight() / 2);
    d.frames(1);
    auto at = seen("watch" + std::to_string(n));
    ASSERT_TRUE(at);
    d.tap(at->x, at->y);
}

void GameTest::showScene(const std::string& name) {
    // "Question12" starts a run at 12, the digits after the eight letters. A name with this prefix
    // but no number after it makes stoi throw.
    if (name.rfind("Question", 0) == 0) {
        jumpToQuestion(std::stoi(name.substr(8)));
        return;
    }
    bw::stopMainTimer();
    bw::hideHUD();
    if (bw::stageMirrored()) bw::undoMirror();
    d.wait(100);
    ASSERT_TRUE(bw::switcher.gotoScene(name)) << name;
    d.wait(100);
}

eng::DisplayObject* named(eng::DisplayObject& o, const std::string& name) {
    // The object itself is tested before its children, and each child's whole subtree before the
    // next child, so of two equal names the earlier in this order wins. The kind check is what
    // makes the cast to Group valid.
    if (o.name == name) return &o;
    if (o.kind() != eng::DisplayObject::Kind::Group) return nullptr;
    auto& g = static_cast<eng::Group&>(o);
    for (size_t i = 0; i < g.numChildren(); ++i)
        if (auto* f = named(*g.child(i), name)) return f;
    return nullptr;
}

std::optional<bw::SeenObject> seen(const std::string& name) {
    bw::Selector s;
    s.by = bw::Selector::By::Name;
    s.key = name;
    return bw::findOne(s);
}

}  // namespace bwtest
