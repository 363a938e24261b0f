#pragma once
// The engine instance: one stage, one clock, one scheduler, input and the platform services. The game
// runs on one thread; other threads only post() work onto the event queue, which each frame drains.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Scheduler.h"
#include "engine/display/Fonts.h"
#include "engine/display/Group.h"
#include "engine/display/ImageCache.h"
#include "engine/display/Screen.h"
#include "engine/display/TextCache.h"
#include "engine/input/Accelerometer.h"
#include "engine/input/Keyboard.h"
#include "engine/input/Replay.h"
#include "engine/input/Touch.h"
#include "engine/platform/Alerts.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Opener.h"
#include "engine/platform/SdlForward.h"
#include "engine/platform/SystemEvents.h"

namespace eng {

class Renderer;

struct EngineConfig {
    bool headless = true;
    int screenW = 480, screenH = 320;
    Insets insets;  // the safe area's insets in device pixels (--insets; a page reads its own)
    double pointPixels = 1;  // device pixels per point (a page reads its own)
    std::string assetDir = "assets";
    std::string dataDir;  // documents directory ("" = the platform's preference path)
    std::string tempDir;  // temporary directory ("" = the system's)
    std::string platform = "desktop";
    bool liveServices = false;  // hand addresses to the system, show native alerts
};

enum class Pose { None, Normal, UpsideDown, FaceDown, Custom };

class Engine {
public:
    Engine();
    ~Engine();
    bool init(const EngineConfig& cfg);
    void shutdown();
    bool initialised() const { return initialised_; }

    const EngineConfig& config() const { return cfg_; }
    bool headless() const { return cfg_.headless; }
    // Whether the player's finger is on the screen itself (a phone or tablet, a page whose pointer is a
    // finger) rather than a mouse with a keyboard: words that name the device's controls follow it.
    bool touchScreen() const { return touchScreen_; }
    const Screen& screen() const { return screen_; }
    const std::string& documentsDir() const { return dataDir_; }
    const std::string& tempDir() const { return tempDir_; }

    // Milliseconds since the application started: virtual (exact 1000/60 per frame) headless.
    double now() const { return sched.now(); }
    // The device's clock at the last frame: as now(), with the time spent in the background counted
    // too (a script's waits run by it, so that a script can wait while the game is suspended), less
    // the time held for files (a script waits for the screen it leads to, as a player does).
    double clockMs() const { return lastRawMs_ - loadingMs_; }
    // While the game waits for files still on their way (a scene whose package has not arrived: the
    // scene switcher holds it), game time stands still, as in the background: no timer, tween or run
    // clock counts it. Frame listeners still run, and the screen is still drawn.
    void holdForFiles(bool on);
    // How fast game time passes against the device's clock (1: as it; 0.5: half as fast), from the next
    // frame on: a slowed game is the same game, every timer, tween and clock of it slowed alike.
    void setTimeScale(double scale) { timeScale_ = scale > 0 && scale <= 1 ? scale : 1; }
    double timeScale() const { return timeScale_; }
    bool heldForFiles() const { return filesHeld_; }
    // A script waits with the game: while it is held, and for one frame after a hold that a touch
    // began (before the frame's timers run: the frame that touch came in was held whole), so that the
    // frame that followed the touch on a fast link follows it here too. Not while the game is
    // suspended: a suspended game ends no wait for files (its frame listeners do not run), so a script
    // held then could never resume it (a phone opened upright is turned by the script's player).
    bool holdsScript() const { return (filesHeld_ && !system.suspended()) || settledAt_ == frames_; }
    // The time held for files so far, and how often a hold began.
    double loadingMs() const { return loadingMs_; }
    long frames() const { return frames_; }

    // Runs one frame: drains posted work, feeds the held device pose, fires due timers, tweens and
    // frame listeners, and (in a window) renders.
    void frame();
    // The window's main loop, until the player closes it.
    void runWindow();
    // One turn of it: the window's events, a turn, and the rest of the display's 1/60 s.
    void windowFrame();
    // One displayed frame: what waits for the frames' in-between (betweenFrames), then a frame; while a
    // replay plays faster, that many of its frames, only the last drawn; while it is fast-forwarded,
    // its frames until replayFastForward says no more (at most kFastForwardFrames a turn), the one
    // that ended it drawn.
    void turn();
    static constexpr int kFastForwardFrames = 1200;
    // Runs `fn` at the start of the next turn, outside every frame, dispatch and timer: what stops and
    // starts the game again (a replay watched) waits for it.
    void betweenFrames(std::function<void()> fn) { betweenFrames_.push_back(std::move(fn)); }
    // Handles the window's pending events (touches, keys, resizing), as each turn of the loop does.
    void pollEvents();
    SDL_Window* window() const { return window_; }
    // Called after the device screen took a new shape: a resized or full-screen window is the screen of
    // a phone of that shape, its margins beyond the content area drawn as that phone draws them.
    std::function<void()> onScreenChange;
    // The system's insets of the safe area changed (a phone turned, its page measured them): the
    // screen keeps its size and takes them, and onScreenChange tells the game.
    // `pointPixels` > 0: the device pixels of a point too (a page's devicePixelRatio).
    void setInsets(const Insets& insets, double pointPixels = 0);
    // The on-screen stand-ins for motion (a page's buttons where the browser gives no readings) that
    // are wanted now (Motion bits): what the accelerometer's listeners wait for, none while the game
    // mutes them (a demonstration plays its own motion). They go where motionControlsPlace says for
    // that many buttons, in content units of the screen as the player sees it: the game keeps the
    // place clear of its controls.
    unsigned motionControlsWanted() const { return motionControlsMuted ? 0u : accel.wanted(); }
    bool motionControlsMuted = false;
    std::function<Bounds(int buttons)> motionControlsPlace;
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Replays (engine/input/Replay.h). Recording: from now on each frame's time and the input that
    // reached the dispatchers outside the frame's own timers and listeners go into `recorder`.
    void startRecording(ReplayHeader header);
    ReplayHeader replayHeader() const;  // this engine's build, platform and screen, no notes yet
    ReplayRecorder recorder;
    // Playing: from the next frame on, each frame takes its time and input from the replay, and the
    // player's own input is set aside, until the replay is over; then onReplayEnd is called and the
    // game goes on from where the replay left it, on the engine's own clock again. A replay is over
    // once its last frame is played whole: not while a wait for files holds it.
    void play(std::unique_ptr<Replay> replay);
    bool playingReplay() const { return playing_ && (!playing_->over() || filesHeld_ || replayDue_); }
    const Replay* replay() const { return playing_.get(); }
    std::function<void()> onReplayEnd;
    // While a replay plays: its frames a turn (1, 2, 4...), whether a turn runs them undrawn as fast as
    // it can (a skip), each input it delivers as it delivers it (a watch draws the recorded finger),
    // and the player's own touches, which the replay sets aside, in content units (a watch's controls).
    void setReplaySpeed(int framesPerTurn) { replaySpeed_ = framesPerTurn >= 1 && framesPerTurn <= 16 ? framesPerTurn : 1; }
    int replaySpeed() const { return replaySpeed_; }
    std::function<bool()> replayFastForward;
    std::function<void(const ReplayInput&)> onReplayInput;
    std::function<void(TouchEvent::Phase, double x, double y)> onPlayersTouchInReplay;
    // A launch again in this process, between stopApp and startApp (a replay watched, then the player's
    // own game again): the game's clock starts at 0 with nothing on it, as a fresh launch's does; no
    // finger is down and no alert open; the device is held as at start; the documents folder is `dir`.
    void relaunch(const std::string& dir);
    // The screen takes this shape (a replay's, watched on a device of another: letterboxed in the
    // window) until released; meanwhile the window's own shape and the page's insets wait, and then
    // the screen is as it was, or the window's shape now.
    void holdScreen(int pixelW, int pixelH, const Insets& insets, double pointPixels);
    void releaseScreen();
    bool screenHeld() const { return screenHeld_; }

    // Renders the stage into the device screen and saves it (".jpg" as JPEG, otherwise PNG).
    bool capture(const std::string& path);
    void renderToScreen();
    // Draws and presents the stage only when something that decides the picture changed since it was
    // last presented: a still screen costs a walk over the tree. Returns whether it drew.
    bool drawIfChanged();
    Renderer* renderer() const { return renderer_.get(); }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }

    void post(std::function<void()> fn);

    // Held device pose: an accelerometer event each frame while set.
    void setPose(Pose p, double gx = 0, double gy = 0, double gz = 0);
    Pose pose() const { return pose_; }
    void shake();

    // Touch in content units of the screen as the player sees it. (In a page that runs a script, the
    // touch goes out to the browser and comes back as a real input event at the next frame.)
    void touch(TouchEvent::Phase phase, double x, double y, int id = 0);
    // Typing and a key pressed and released, for the text field that has the keyboard. (In a page that
    // runs a script while the page's own text field is shown, they are typed into that field through
    // the browser, as a phone's keyboard types, and come back from it at the next frame.)
    void typeText(const std::string& text);
    void pressKey(const std::string& name);
    // Answers the open alert with its n-th button (from 1); false when none is open or it has no such
    // button. (In a page that runs a script, the button the page drew is touched through the browser.)
    bool answerAlert(int n);

    GroupPtr stage;
    Scheduler sched;
    TouchDispatcher touches;
    Accelerometer accel;
    Keyboard keys;
    Alerts alerts;
    Opener opener;
    Share share{opener};
    SystemEvents system;
    EventLog analyticsLog, pushLog;
    Analytics analytics{analyticsLog};
    PushNotifications push{pushLog};
    std::unique_ptr<Audio> audio;
    Fonts fonts;
    ImageCache images;
    TextCache texts{fonts};

private:
    // Parts of init: the window with its renderer, sound and motion sensor; the documents and temporary
    // folders.
    bool openWindow(const EngineConfig& cfg);
    void takeFolders(const EngineConfig& cfg);
    void handleSdlEvent(const SDL_Event& e);
    // Its steps: a left-button press, drag or release at a window point (a touch of the game, or of a
    // watch's controls while a replay plays), a key, and a window's change.
    void pointerAt(TouchEvent::Phase phase, int wx, int wy);
    void handleSdlKey(const SDL_Event& e);
    void handleSdlWindow(const SDL_Event& e);
    void shakeHere();  // one shake reading, delivered at once
    void takeWindowShape();
#ifdef __EMSCRIPTEN__
    bool takePageInput();  // true when it brought a motion reading
    AccelEvent pageReading_;
    bool hasPageReading_ = false;
#endif
    AccelEvent poseReading() const;
    void deliverRecorded(const ReplayInput& in);
    // The steps of a frame (frame()).
    bool takeReplayFrame(double raw, double& t);
    double replayTime(bool took, double frameT);
    void runPosted();
    void countHeldTime(double raw);
    void takeArrivals();
    void feedHeldPose(double t);
    void stepGame(double t);
    void showFrame();
    void tapInput(bool on);  // the dispatchers note input into the recorder (while it records)
    std::unique_ptr<Replay> playing_;
    std::optional<double> replayDue_;  // the time of a replay's frame whose input came before a wait for files
    void takeShape(const Screen& shape);
    std::vector<std::function<void()>> betweenFrames_;
    int replaySpeed_ = 1;
    bool undrawn_ = false;  // a turn's frames before its last
    bool screenHeld_ = false;
    Screen screenBeforeHold_;
    std::optional<std::pair<Insets, double>> insetsWhileHeld_;

    EngineConfig cfg_;
    bool initialised_ = false;
    bool touchScreen_ = false;
    bool quit_ = false;
    long frames_ = 0;
    std::uint64_t startTicks_ = 0;
    double lastRawMs_ = 0;  // the clock before the time spent in the background is taken off
    double heldMs_ = 0;     // the time spent in the background (and the time a slowed game did not count)
    double timeScale_ = 1;
    double loadingMs_ = 0;  // the part of it held for files (Assets.h)
    bool filesHeld_ = false;
    bool inStep_ = false;        // the scheduler is running this frame's listeners, timers and tweens
    bool holdBeforeStep_ = false;
    long settledAt_ = -1;        // the frame in which a hold that a touch began ended
    unsigned seenArrivals_ = 0;  // packages arrived when the last frame began
    long seenSuspensions_ = 0;
    Screen screen_;
    std::string dataDir_, tempDir_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Surface* target_ = nullptr;  // headless framebuffer
    std::unique_ptr<Renderer> renderer_;
    std::uint64_t presented_ = 0;  // the fingerprint of what is on the screen; 0 = draw anew
    Pose pose_ = Pose::None;
    double customG_[3] = {0, 0, 0};
    bool keyUpsideDown_ = false, keyFaceDown_ = false;
    std::mutex postMutex_;
    std::deque<std::function<void()>> posted_, running_;
    SDL_Sensor* sensor_ = nullptr;
};

Engine& engine();

}  // namespace eng
