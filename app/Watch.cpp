#include "app/Watch.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/App.h"
#include "app/Replays.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/Engine.h"
#include "engine/platform/Errors.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Fingers.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/GhostFinger.h"
#include "toolkit/SpeedControl.h"

namespace bw {

namespace {

// The player's touches during a watch go to its controls under an id no recorded finger has.
constexpr int kWatcherId = 900001;
constexpr double kClosingMs = 2500;  // the closing beat, after the replay's last frame
constexpr double kControlW = 54, kControlH = 49;
constexpr double kStripH = 5;        // the strip of the fifty questions, along the bottom edge
constexpr double kControlsShownMs = 3000;  // the controls stand this long after the player's last touch

// What the player had before the watch, to have it back after.
struct Player {
    AppOptions options;
    bool recorded = false;
    GameTracker tracker;
    std::optional<bool> sounds;
    eng::Pose pose = eng::Pose::None;
    std::string documents;
};

struct Watch {
    WatchFrom from;
    Player player;
    std::string folder;  // the watch's own documents folder, removed when it ends
    eng::GroupPtr layer, controls, strip, closing, speedButton, skipButton;
    std::vector<std::shared_ptr<eng::Rect>> cells;
    std::unique_ptr<GhostFinger> finger;
    Finger recorded;  // the replay's finger, as it delivers it
    int recordedId = 0;
    eng::FrameHandle frame;
    int speed = 1;
    bool skipping = false;
    int skipFrom = 0;
    bool ending = false;
    int shownQuestion = -1;
    double controlsUntil = 0;  // on the device's clock: the controls are shown until then
};

std::unique_ptr<Watch> g_watch;
bool g_starting = false;
bool g_relaunching = false;  // the watch itself stops and starts the game
unsigned g_generation = 0;    // a watch asked for before the game's exit does not start after it

// A player's touch: the watch's controls take them; a recorded one (or the game's own) passes by.
bool players(const eng::TouchEvent& e) { return e.id == kWatcherId || !eng::engine().playingReplay(); }

// The controls show at the start, at every touch of the player's and at the end; otherwise they keep
// off the game (the strip alone stays).
void showControls(Watch& w) { w.controlsUntil = eng::engine().clockMs() + kControlsShownMs; }

// The question on show: its number while a question's screen is the scene, 0 otherwise.
int questionOnShow() {
    const std::string& name = switcher.currentName();
    if (name.rfind("Question", 0) != 0 || switcher.inProgress()) return 0;
    return std::atoi(name.c_str() + 8);
}

bool fastForward() {
    if (!g_watch || !g_watch->skipping) return false;
    const int q = questionOnShow();
    if (q > g_watch->skipFrom) g_watch->skipping = false;  // the next question's start
    return g_watch->skipping;
}

// A control of the watch: a square button with a word (the speed control's look), touched by the
// player only.
eng::GroupPtr watchButton(eng::Group* parent, const std::string& name, const std::string& word, double x, double y,
                          std::function<void()> pressed) {
    auto group = eng::newGroup(parent);
    group->name = name;
    group->setPosition(x, y);
    auto face = eng::newImage(group.get(), "SquareButton.png", kControlW, kControlH, 0, 0);
    if (word.empty()) {
        auto arrow = eng::newGroup(group.get());
        arrow->xScale = -1;  // points left, as every screen's back arrow
        eng::newImage(arrow.get(), "ContinueArrow.png", 60, 60)->setScale(0.65);
    } else {
        auto label = eng::newText(group.get(), word, layout().font, 15, -2, -3);
        label->color = {1, 1, 1, 1};
    }
    std::weak_ptr<eng::Image> weak = face;
    face->onTouch([weak, pressed](const eng::TouchEvent& e) {
        if (!players(e)) return false;
        if (g_watch) showControls(*g_watch);
        auto f = weak.lock();
        if (e.began() && f) f->setScale(0.92);
        if (e.ended()) {
            if (f) f->setScale(1);
            if (e.phase == eng::TouchEvent::Ended) {
                soundmanager.playSound();
                pressed();
            }
        }
        return true;
    });
    return group;
}

void placeLayer(Watch& w) {
    // The watch stands as the player sees the screen, whatever the game does to its stage (a mirror
    // run flips it, a shake moves it): the inverse of the stage's own transform.
    auto& stage = *eng::engine().stage;
    stage.toFront(w.layer.get());
    w.layer->xScale = 1 / stage.xScale;
    w.layer->yScale = 1 / stage.yScale;
    w.layer->x = -stage.x / stage.xScale;
    w.layer->y = -stage.y / stage.yScale;
}

void colourStrip(Watch& w) {
    const int current = questionmanager.getCurrentQuestionNumber();
    if (current == w.shownQuestion) return;
    w.shownQuestion = current;
    const bool inRun = gametracker.splits().size() > 0 || questionOnShow() > 0;
    for (int i = 0; i < static_cast<int>(w.cells.size()); ++i) {
        const int n = i + 1;
        eng::Color c = eng::Color::grey(0.85f);                                           // to come
        if (inRun && n < current) c = eng::Color::rgb255(46, 110, 102);                     // done
        if (inRun && n == current) c = questionColour();                                    // current
        w.cells[static_cast<size_t>(i)]->setFill(c);
    }
}

void everyFrame() {
    if (!g_watch) return;
    Watch& w = *g_watch;
    placeLayer(w);
    if (w.controls) w.controls->isVisible = w.closing || eng::engine().clockMs() < w.controlsUntil;
    colourStrip(w);
    if (w.finger) w.finger->frame(w.recorded, 0);
}

void closingBeat() {
    if (!g_watch || g_watch->ending) return;
    Watch& w = *g_watch;
    w.skipping = false;
    if (w.speedButton) w.speedButton->isVisible = false;
    if (w.skipButton) w.skipButton->isVisible = false;
    w.closing = eng::newGroup(w.layer.get());
    w.closing->name = "watchEnd";
    const double cx = (layout().minSafeX + layout().maxSafeX) / 2, cy = (layout().minSafeY + layout().maxSafeY) / 2;
    eng::newImage(w.closing.get(), "ReportCard.png", 300, 110, cx, cy);
    auto title = eng::newText(w.closing.get(), "End of the replay", layout().font, 24, cx, cy - 16);
    title->color = questionColour();
    const auto& splits = gametracker.splits();
    std::string line = "The run's time: " + std::to_string(gametracker.getTime()) + " seconds";
    if (splits.empty()) line = "Back in a moment";
    auto text = eng::newText(w.closing.get(), line, layout().font, 16, cx, cy + 18);
    text->color = eng::Color::grey(0.25f);
    eng::after(kClosingMs, [] { endWatch(); });
}

void buildLayer(Watch& w) {
    auto& e = eng::engine();
    const auto& L = layout();
    const auto& screen = e.screen();
    w.layer = eng::newGroup(e.stage.get());
    w.layer->name = "watch";
    // Takes the player's touches everywhere (the watched game is not theirs to play) and lets the
    // recorded ones through.
    auto blocker = eng::newTouchArea(w.layer.get(), WIDTH / 2, HEIGHT / 2, screen.visibleW() + 40, screen.visibleH() + 40);
    blocker->name = "watchBlocker";
    blocker->onTouch([](const eng::TouchEvent& ev) {
        if (!players(ev)) return false;
        if (g_watch) showControls(*g_watch);
        return true;
    });
    w.finger = std::make_unique<GhostFinger>(w.layer.get());

    // The fifty questions along the bottom edge: done, the one under way, to come. Left of the lives.
    w.strip = eng::newGroup(w.layer.get());
    w.strip->name = "watchProgress";
    const eng::Bounds box = watchProgressBounds();
    const double cell = box.width() / QuestionManager::kRunLength, y = (box.y0 + box.y1) / 2;
    for (int n = 1; n <= QuestionManager::kRunLength; ++n) {
        auto r = eng::newRect(w.strip.get(), box.x0 + cell * (n - 0.5), y, cell - 1, kStripH);
        r->name = "watchCell" + std::to_string(n);
        r->alpha = 0.85;
        w.cells.push_back(r);
    }

    // The back arrow at the top right, as on every screen; the speed and Skip under it.
    w.controls = eng::newGroup(w.layer.get());
    w.controls->name = "watchControls";
    const double x = L.maxSafeX - 34, top = L.minSafeY + 30;
    watchButton(w.controls.get(), "watchBack", "", x, top, [] { endWatch(); });
    w.speedButton = speedControl(w.controls.get(),
                 {.speeds = {1, 2, 4},
                  .chosen = [](double v) {
                      if (!g_watch) return;
                      showControls(*g_watch);
                      g_watch->speed = static_cast<int>(v);
                      eng::engine().setReplaySpeed(g_watch->speed);
                  },
                  .passes = [](const eng::TouchEvent& ev) { return !players(ev); }},
                 x, top + kControlH + 6);
    w.skipButton = watchButton(w.controls.get(), "watchSkip", "Skip", x, top + 2 * (kControlH + 6), [] {
        if (!g_watch || !eng::engine().playingReplay()) return;
        g_watch->skipping = true;
        g_watch->skipFrom = questionOnShow();
    });
    colourStrip(w);
    showControls(w);
}

// The game again from the replay's launch, in a folder of its own and on the replay's screen.
void start(std::unique_ptr<eng::Replay> replay, WatchFrom from) {
    g_starting = false;
    auto& e = eng::engine();
    auto w = std::make_unique<Watch>();
    w->from = std::move(from);
    w->player = {startedWith(), e.recorder.recording(), gametracker, soundmanager.soundsChoice(), e.pose(),
                 e.documentsDir()};
    e.recorder.stop();  // the player's session is not fed from the watch
    g_relaunching = true;
    stopApp();
    eng::EngineConfig cfg = e.config();
    cfg.tempDir = e.tempDir();
    AppOptions app;
    configureForReplay(*replay, cfg, app);
    w->folder = cfg.dataDir;
    e.relaunch(cfg.dataDir);
    e.holdScreen(cfg.screenW, cfg.screenH, cfg.insets, cfg.pointPixels);
    playReplay(e, std::move(replay), app);
    startApp(app);
    g_relaunching = false;
    g_watch = std::move(w);
    Watch& s = *g_watch;
    buildLayer(s);
    e.setReplaySpeed(1);
    e.replayFastForward = [] { return fastForward(); };
    e.onReplayInput = [](const eng::ReplayInput& in) {
        if (!g_watch || in.kind != eng::ReplayInput::Kind::Touch) return;
        Watch& w = *g_watch;
        if (in.phase == eng::TouchEvent::Began) w.recordedId = in.id;
        if (in.id != w.recordedId) return;
        w.recorded = {in.phase == eng::TouchEvent::Began || in.phase == eng::TouchEvent::Moved, in.x, in.y};
    };
    e.onPlayersTouchInReplay = [](eng::TouchEvent::Phase phase, double x, double y) {
        eng::engine().touches.dispatch(phase, x, y, kWatcherId);
    };
    e.onReplayEnd = [] { closingBeat(); };
    s.frame = eng::onFrame(everyFrame);
}

// What the watch set on the engine and the stage, taken back.
void takeDown(Watch& w) {
    auto& e = eng::engine();
    e.play(nullptr);
    e.setReplaySpeed(1);
    e.replayFastForward = nullptr;
    e.onReplayInput = nullptr;
    e.onPlayersTouchInReplay = nullptr;
    e.onReplayEnd = nullptr;
    w.frame.cancel();
    w.finger.reset();
    if (w.layer) w.layer->removeSelf();
}

// The player's own game again, on the screen the watch began on.
void finish() {
    if (!g_watch) return;
    auto& e = eng::engine();
    auto w = std::move(g_watch);
    takeDown(*w);
    g_relaunching = true;
    stopApp();
    e.relaunch(w->player.documents);
    e.releaseScreen();
    std::error_code ec;
    std::filesystem::remove_all(w->folder, ec);
    AppOptions app = w->player.options;
    app.storeOpened = nullptr;  // a new session's rows, not the last one's twice
    app.again = true;
    setSeedHooks(nullptr, nullptr);
    if (w->player.recorded) recordSession(e, app);
    startApp(app);
    g_relaunching = false;
    gametracker = w->player.tracker;
    soundmanager.setSoundsChoice(w->player.sounds);
    if (w->player.pose != eng::Pose::None) e.setPose(w->player.pose);
    if (w->from.before) w->from.before();
    if (!w->from.scene.empty()) {
        const std::string scene = w->from.scene;
        switcher.whenIdle([scene] { switcher.gotoScene(scene); });
    }
}

}  // namespace

bool watchReplay(std::unique_ptr<eng::Replay> replay, WatchFrom from) {
    if (!replay || g_watch || g_starting) return false;
    g_starting = true;
    auto shared = std::make_shared<std::unique_ptr<eng::Replay>>(std::move(replay));
    auto where = std::make_shared<WatchFrom>(std::move(from));
    eng::engine().betweenFrames([shared, where, generation = g_generation] {
        if (generation == g_generation) start(std::move(*shared), std::move(*where));
    });
    return true;
}

bool watchReplayFile(const std::string& path, WatchFrom from) {
    auto replay = std::make_unique<eng::Replay>();
    std::string error;
    if (!loadReplay(path, *replay, error)) {
        eng::engine().alerts.show("Cannot play this replay", error, {"OK"});
        return false;
    }
    return watchReplay(std::move(replay), std::move(from));
}

bool watching() { return g_watch != nullptr || g_starting; }

eng::Bounds watchProgressBounds() {
    // Along the bottom of the safe area, left of the lives (the HUD's bottom right corner).
    const auto& L = layout();
    return {L.minSafeX + 8, L.maxSafeY - 2 - kStripH, L.maxSafeX - 64, L.maxSafeY - 2, false};
}

void abandonWatch() {
    if (g_relaunching) return;
    ++g_generation;
    g_starting = false;
    if (!g_watch) return;
    auto w = std::move(g_watch);
    takeDown(*w);
    eng::engine().releaseScreen();
    std::error_code ec;
    std::filesystem::remove_all(w->folder, ec);
}

void endWatch() {
    if (!g_watch || g_watch->ending) return;
    g_watch->ending = true;
    eng::engine().betweenFrames([generation = g_generation] {
        if (generation == g_generation) finish();
    });
}

int watchSpeed() { return g_watch ? g_watch->speed : 1; }
bool watchSkipping() { return g_watch && g_watch->skipping; }

void offerWatching() {
    setReplayWatcher({.bestReplay = [](bool mirror) { return replayPath(eng::engine().documentsDir(), true, mirror); },
                      .watch = [](const std::string& path, WatchFrom from) { return watchReplayFile(path, std::move(from)); }});
}

}  // namespace bw
