#include "app/App.h"

#include "app/Gestures.h"
#include "app/Script.h"
#include "app/Watch.h"

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/Shapes.h"
#include "engine/platform/Documents.h"
#include "engine/platform/Errors.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunRules.h"
#include "scenes/ContinueScreen.h"
#include "scenes/Demo.h"
#include "services/AdManager.h"
#include "services/GameNetworkManager.h"
#include "services/NorvanePromos.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/RainbowScreen.h"
#include "toolkit/Shake.h"
#include "toolkit/Stage.h"

namespace bw {

namespace {
bool g_running = false;
AppOptions g_startedWith;
eng::GroupPtr g_sceneRoot;
std::shared_ptr<eng::Rect> g_background;

// The layout's edges: the visible edges of the device screen and its safe area, and what start-up
// places by them.
void takeScreenEdges(Layout& l, const eng::Screen& screen) {
    l.minVisibleX = screen.minVisibleX();
    l.minVisibleY = screen.minVisibleY();
    l.maxVisibleX = screen.maxVisibleX();
    l.maxVisibleY = screen.maxVisibleY();
    l.minSafeX = screen.minSafeX();
    l.minSafeY = screen.minSafeY();
    l.maxSafeX = screen.maxSafeX();
    l.maxSafeY = screen.maxSafeY();
    l.bombXPosition = l.maxSafeX - 40;
    l.bombYPosition = l.minSafeY + 90;
    l.questionTitlePosition = l.minSafeY + 10;
}

// The layout a launch starts with: the screen's edges, the platform and what differs on it (Android's
// font file, its menu buttons a little higher).
Layout startLayout(const eng::Screen& screen, const std::string& platform) {
    Layout l;
    takeScreenEdges(l, screen);
    l.platform = platform;
    if (l.android()) {
        l.font = "Comfortaa-Bold.ttf";
        l.menuButtonYOffset = -3;
    }
    return l;
}

// The settings store, and when a save of it is kept: once the device's own copy of the documents
// folder has it (a browser's storage takes it after the frame; on the desktop the file is that copy).
void openStore(eng::Engine& e) {
    settings.open(e.documentsDir());
    settings.setLastingCopyCheck([] {
        switch (eng::documentsWritten()) {
            case eng::Written::Yes: return Settings::Kept::Yes;
            case eng::Written::NotYet: return Settings::Kept::NotYet;
            case eng::Written::Never: break;
        }
        return Settings::Kept::No;
    });
}

// A script played inside the game, over its frames: its waits and deadlines run on the game's own
// clock, so that it holds while the game is in the background (a call, another app, a hidden tab)
// and goes on where it stood when the game comes back.
class InGameScript : public ScriptPlay {
public:
    InGameScript(const std::string& text, const std::string& name) : run_(text, name, "") {}
    bool step() override {
        GameTimeGestures gameTime;
        return run_.step();
    }
    const ScriptResult& result() const override { return run_.result(); }
    double waitLeftMs() const override {
        GameTimeGestures gameTime;
        return run_.waitLeftMs();
    }
    int shakes() const override { return run_.shakes(); }
    int line() const override { return run_.line(); }
    void setPace(Pace pace) override { run_.setPace(std::move(pace)); }

private:
    ScriptRun run_;
};

// The font under each name the game asks for it by, and the script runner the answer sheet's
// demonstrations play their solutions through.
void registerFontsAndScriptPlayer(eng::Engine& e) {
    e.fonts.registerFont("Comfortaa Bold", "fonts/Comfortaa-Bold.ttf");
    e.fonts.registerFont("Comfortaa-Bold.ttf", "fonts/Comfortaa-Bold.ttf");
    e.fonts.registerFont("", "fonts/Comfortaa-Bold.ttf");
    setScriptPlayer([](const std::string& text, const std::string& name) -> std::unique_ptr<ScriptPlay> {
        return std::make_unique<InGameScript>(text, name);
    });
    e.fonts.setFallback("fonts/Comfortaa-Bold.ttf");
}

// The background: a vertical gradient beneath everything.
void buildBackground(eng::Engine& e) {
    const auto& screen = e.screen();
    g_background = eng::newRect(e.stage.get(), WIDTH / 2, HEIGHT / 2, screen.visibleW() + 10, screen.visibleH() + 10);
    g_background->name = "background";
    g_background->gradient = eng::Gradient{eng::Color::rgb255(250, 220, 149), eng::Color::rgb255(234, 201, 136)};
    // A window that changes shape (a phone turned, a page resized) changes the screen: the background
    // still covers all of it, and every screen built from now on lays out by its edges. The screen on
    // show keeps its places, its margins filled.
    e.onScreenChange = [] {
        const auto& s = eng::engine().screen();
        if (g_background) g_background->setSize(s.visibleW() + 10, s.visibleH() + 10);
        Layout l = layout();
        takeScreenEdges(l, s);
        setLayout(l);
        placeHUD();  // the HUD stands by the edges of the screen on show too
    };
}
}  // namespace

void startApp(const AppOptions& opts) {
    auto& e = eng::engine();
    const auto& screen = e.screen();
    g_startedWith = opts;

    // 1. The layout, the font and the platform.
    setLayout(startLayout(screen, opts.platform));
    // 2. The settings store.
    openStore(e);
    if (opts.storeOpened) opts.storeOpened();
    // 3. The platform's fonts.
    registerFontsAndScriptPlayer(e);
    // 4. Analytics.
    e.analyticsLog.open(e.documentsDir() + "/analytics.log");
    e.analytics.init(build::analyticsKey(layout().android()));
    // 5. The background, and what a change of the screen's shape moves.
    buildBackground(e);
    placeMotionControls();
    // 6. Push notifications.
    e.pushLog.open(e.documentsDir() + "/notifications.log");
    e.push.init(build::pushAppId(), build::pushSenderId());
    e.push.clearAll();
    // 7. What changes during play starts afresh, in the objects that own it.
    switcher.setBackTo("answersscreen", "menu");
    switcher.setBackTo("otherthemes", "pregame");
    gametracker.setMirrorMode(false);
    gametracker.setGoldStamps(0);
    soundmanager.setSoundsChoice(std::nullopt);
    soundmanager.setAskedBefore(opts.soundsBefore);
    // 8. Sound, toolkit, ads.
    soundmanager.reset();
    admanager.create();
    admanager.init();
    // 9. The random source.
    setFixedSeed(opts.seed);
    seedRandomFromClock();
    eng::defaultShapeFill() = eng::Color::grey(70 / 255.f);
    // 11. The question sequence and the run state. Every question of the run must be in the build (a
    // run cannot pass a missing one): a check that stays on in every build says so when one is not.
    questionmanager.init();
    BW_CHECK(QuestionManager::checkEveryQuestionBuilt(), "a question of the run is missing from this build");
    gametracker.resetData();
    // 12. The error hook is the engine's: every dispatch point catches and logs.
    // 13. The HUD, hidden.
    setOutOfLivesOverlay({.isOpen = [] { return continuescreen.isOpen(); },
                          .open = [](auto answered) { continuescreen.create(std::move(answered)); }});
    buildHUD();
    // 14. The promotion fetcher starts its fetches.
    norvanepromos.create({"Brainwarp3"});
    norvanepromos.show();
    // 15. The game network.
    gameNetwork.init();
    // 16. The scene root and the switcher's layers.
    g_sceneRoot = eng::newGroup(e.stage.get());
    g_sceneRoot->name = "sceneRoot";
    e.stage->toBack(g_sceneRoot.get());
    e.stage->toBack(g_background.get());
    switcher.attach(g_sceneRoot.get());
    // 17. Count the launch: read and written in one transaction, so that another launch counting itself
    // at the same moment is not lost.
    if (!opts.again) settings.batch([] { settings.saveVar("AppLaunchCount", settings.number("AppLaunchCount", 0) + 1); });
    offerWatching();  // the screens' Watch
    g_running = true;
    e.system.emit(eng::SystemEvent::Start);
    // 18. The first scene.
    switcher.gotoScene("soundsscreen");
    // 19, 20: the engine delivers accelerometer readings every frame; there is no status bar here.
}

void stopApp() {
    if (!g_running) return;
    auto& e = eng::engine();
    e.system.emit(eng::SystemEvent::Exit);
    demo::abandon();
    soundmanager.stopAlarmLoop();
    rainbowscreen.reset();
    screenShake.cancel();
    stopAttentionWiggle();
    stopMainTimer();
    continuescreen.close();
    switcher.detach();
    destroyHUD();
    admanager.destroy();
    gameNetwork.destroy();
    norvanepromos.destroy();
    // Off the stage too: the game may start again in this process (a replay watched), on the same stage.
    if (g_sceneRoot) g_sceneRoot->removeSelf();
    if (g_background) g_background->removeSelf();
    g_sceneRoot.reset();
    g_background.reset();
    eng::engine().onScreenChange = nullptr;
    eng::engine().motionControlsPlace = nullptr;
    settings.close();
    soundmanager.reset();
    abandonWatch();  // the exit in the middle of a watch, its store closed (a watch's own restarts pass by)
    // What a recording or a replay hooked into the run goes with the game: the engine it named may
    // not outlive it (a test's next game, a watch's next launch set their own).
    setSeedHooks(nullptr, nullptr);
    setRunEndListener(nullptr);
    g_running = false;
}

bool appRunning() { return g_running; }

const AppOptions& startedWith() { return g_startedWith; }

}  // namespace bw
