#include "app/App.h"

#include <cassert>

#include "app/Script.h"

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/Shapes.h"
#include "engine/platform/Documents.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/ContinueScreen.h"
#include "scenes/Demo.h"
#include "services/AdManager.h"
#include "services/GameNetworkManager.h"
#include "services/NorvanePromos.h"
#include "shell/BuildSettings.h"
#include "shell/Globals.h"
#include "shell/Hud.h"
#include "shell/SceneSwitcher.h"
#include "shell/Stage.h"
#include "store/Settings.h"
#include "toolkit/RainbowScreen.h"
#include "toolkit/Shake.h"

namespace bw {

namespace {
bool g_running = false;
eng::GroupPtr g_sceneRoot;
std::shared_ptr<eng::Rect> g_background;

// The layout's globals: the visible edges of the device screen, and what start-up places by them.
void takeScreenEdges(const eng::Screen& screen) {
    minVisibleX = screen.minVisibleX();
    minVisibleY = screen.minVisibleY();
    maxVisibleX = screen.maxVisibleX();
    maxVisibleY = screen.maxVisibleY();
    minSafeX = screen.minSafeX();
    minSafeY = screen.minSafeY();
    maxSafeX = screen.maxSafeX();
    maxSafeY = screen.maxSafeY();
    bombXPosition = maxSafeX - 40;
    bombYPosition = minSafeY + 90;
    questionTitlePosition = minSafeY + 10;
}
}  // namespace

void startApp(const AppOptions& opts) {
    auto& e = eng::engine();
    const auto& screen = e.screen();

    // 1. Layout globals and the font.
    takeScreenEdges(screen);
    TEXT = "Comfortaa Bold";
    // 2. The settings store.
    settings.open(e.documentsDir());
    // A save is kept once the device's own copy of the documents folder has it (a browser's storage
    // takes it after the frame; on the desktop the file is that copy).
    settings.setLastingCopyCheck([] {
        switch (eng::documentsWritten()) {
            case eng::Written::Yes: return Settings::Kept::Yes;
            case eng::Written::NotYet: return Settings::Kept::NotYet;
            case eng::Written::Never: break;
        }
        return Settings::Kept::No;
    });
    // 3. The platform.
    platformName = opts.platform;
    ANDROID = opts.platform == "android";
    if (ANDROID) TEXT = "Comfortaa-Bold.ttf";
    e.fonts.registerFont("Comfortaa Bold", "fonts/Comfortaa-Bold.ttf");
    e.fonts.registerFont("Comfortaa-Bold.ttf", "fonts/Comfortaa-Bold.ttf");
    e.fonts.registerFont("", "fonts/Comfortaa-Bold.ttf");
    // The answer sheet's demonstrations play their solutions through the script runner.
    setScriptPlayer([](const std::string& text, const std::string& name) -> std::unique_ptr<ScriptPlay> {
        return std::make_unique<ScriptRun>(text, name, "");
    });
    e.fonts.setFallback("fonts/Comfortaa-Bold.ttf");
    // 4. Analytics.
    e.analyticsLog.open(e.documentsDir() + "/analytics.log");
    e.analytics.init(build::analyticsKey(ANDROID));
    // 5. The background: a vertical gradient beneath everything.
    g_background = eng::newRect(e.stage.get(), WIDTH / 2, HEIGHT / 2, screen.visibleW() + 10, screen.visibleH() + 10);
    g_background->name = "background";
    g_background->gradient = eng::Gradient{eng::Color::rgb255(250, 220, 149), eng::Color::rgb255(234, 201, 136)};
    // A window that changes shape (a phone turned, a page resized) changes the screen: the background
    // still covers all of it, and every screen built from now on lays out by its edges. The screen on
    // show keeps its places, its margins filled.
    e.onScreenChange = [] {
        const auto& s = eng::engine().screen();
        if (g_background) g_background->setSize(s.visibleW() + 10, s.visibleH() + 10);
        takeScreenEdges(s);
        placeHUD();  // the HUD stands by the edges of the screen on show too
    };
    placeMotionControls();
    // 6. Push notifications.
    e.pushLog.open(e.documentsDir() + "/notifications.log");
    e.push.init(build::pushAppId(), build::pushSenderId());
    e.push.clearAll();
    // 7. Shared globals.
    goingToAnswersFrom = "menu";
    goingToMoreThemesFrom = "pregame";
    wantsMirrorMode = false;
    alreadyFlippedGameOver = false;
    shouldPlaySounds.reset();
    soundsAskedBefore = opts.soundsBefore;
    goldStampCount = 0;
    multChoiceTopY = HEIGHT / 2 - 45;
    multChoiceBottomY = HEIGHT / 2 + 40;
    BG_NAME = "background.jpg";
    BG_WIDTH = 780;  // the paper covers every screen up to 21:9 (and 4:3 by its height)
    BG_HEIGHT = 380;
    // 8. Sound, toolkit, ads.
    soundmanager.reset();
    admanager.create();
    admanager.init();
    // 9. More layout, the random source.
    menubtnYOffset = ANDROID ? -3 : 0;
    menubtnXOffset = -4;
    setFixedSeed(opts.seed);
    seedRandomFromClock();
    questionTitlePosition = minSafeY + 10;
    questionTextSize = 20;
    questionColourR = 0.7098039215686275;
    questionColourG = 0.2627450980392157;
    questionColourB = 0.21568627450980393;
    singleButtonW = 187;
    singleButtonH = 80;
    eng::defaultShapeFill() = eng::Color::grey(70 / 255.f);
    // 10. The run clock's last counted second.
    markClockSecond();
    // 11. The question sequence and the run state. Every question of the run must be in the build (a
    // run cannot pass a missing one): a debug build stops here when one is not.
    questionmanager.init();
    [[maybe_unused]] const bool everyQuestion = QuestionManager::checkEveryQuestionBuilt();
    assert(everyQuestion && "a question of the run is missing from this build");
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
    gnmanager.init();
    // 16. The scene root and the switcher's layers.
    g_sceneRoot = eng::newGroup(e.stage.get());
    g_sceneRoot->name = "sceneRoot";
    e.stage->toBack(g_sceneRoot.get());
    e.stage->toBack(g_background.get());
    switcher.attach(g_sceneRoot.get());
    // 17. Count the launch: read and written in one transaction, so that another launch counting itself
    // at the same moment is not lost.
    settings.batch([] { settings.saveVar("AppLaunchCount", settings.number("AppLaunchCount", 0) + 1); });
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
    shakenew.cancel();
    stopAttentionWiggle();
    stopMainTimer();
    continuescreen.close();
    switcher.detach();
    destroyHUD();
    admanager.destroy();
    gnmanager.destroy();
    norvanepromos.destroy();
    g_sceneRoot.reset();
    g_background.reset();
    eng::engine().onScreenChange = nullptr;
    eng::engine().motionControlsPlace = nullptr;
    settings.close();
    soundmanager.reset();
    g_running = false;
}

bool appRunning() { return g_running; }

}  // namespace bw
