#include "engine/Engine.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/display/Assets.h"
#include "engine/display/Renderer.h"
#include "engine/display/Text.h"
#include "engine/display/TextMeasure.h"
#include "engine/platform/Errors.h"
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>

#include "engine/platform/web/WebPlatform.h"
#endif

namespace eng {

namespace {
Engine* g_engine = nullptr;

// The size of a text's raster: of the one it has when that is current, otherwise measured (and kept by
// the text) without making it.
void measureWithCache(const Text& t, double& w, double& h) {
    auto& tc = engine().texts;
    double k = tc.scale();
    // A text composed from glyphs changes while it is shown: it is composed again now (as cheap as
    // measuring it, and drawn next anyway).
    if (auto* had = static_cast<TextRaster*>(t.raster.get()); had && had->glyphs && t.rasterScale == k) tc.current(t);
    if (!t.dirty_ && t.raster && t.rasterScale == k) {
        auto* r = static_cast<TextRaster*>(t.raster.get());
        w = r->pw / k;
        h = r->ph / k;
        return;
    }
    if (!t.sized_ || t.measuredScale != k) {
        int pw = 0, ph = 0;
        tc.size(t, pw, ph);
        t.measuredW = pw / k;
        t.measuredH = ph / k;
        t.measuredScale = k;
        t.sized_ = true;
    }
    w = t.measuredW;
    h = t.measuredH;
}

// From the glyph layout where it can tell, else from the raster a Text of the same properties gets.
void measureStringWithCache(const std::string& text, const std::string& font, double size, double wrap, Align align,
                            double& w, double& h) {
    auto& tc = engine().texts;
    double k = tc.scale();
    if (int pw = 0, ph = 0; !text.empty() && tc.measure(text, font, size, wrap, align, pw, ph)) {
        w = pw / k;
        h = ph / k;
        return;
    }
    Text probe(text, font, size, wrap, align);
    measureWithCache(probe, w, h);
}

void makeDirs(const std::string& path) {
    std::string cur;
    for (size_t i = 0; i < path.size(); ++i) {
        cur += path[i];
        if (path[i] == '/' && i > 0) ::mkdir(cur.c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
}

// The game's own icon, built beside the pictures; without it the window keeps the system's.
void setWindowIcon(SDL_Window* window) {
    std::string path = assetPath("icon.png");
    SDL_Surface* icon = IMG_Load(path.c_str());
    if (!icon) {
        eng::logLinef("no window icon: %s", IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Window pixels -> device screen pixels (the window letterboxes the device screen).
void windowToDevice(SDL_Renderer* r, const Screen& s, double wx, double wy, double& dx, double& dy) {
    int ow = s.pixelW, oh = s.pixelH;
    if (r) SDL_GetRendererOutputSize(r, &ow, &oh);
    SDL_Window* win = r ? SDL_RenderGetWindow(r) : nullptr;
    int ww = ow, wh = oh;
    if (win) SDL_GetWindowSize(win, &ww, &wh);
    double px = wx * (ww ? static_cast<double>(ow) / ww : 1), py = wy * (wh ? static_cast<double>(oh) / wh : 1);
    double sc = std::min(ow / static_cast<double>(s.pixelW), oh / static_cast<double>(s.pixelH));
    double ox = (ow - s.pixelW * sc) / 2, oy = (oh - s.pixelH * sc) / 2;
    dx = (px - ox) / sc;
    dy = (py - oy) / sc;
}
}  // namespace

Engine& engine() {
    if (!g_engine) {
        static Engine fallback;  // only before init; keeps accidental early calls harmless
        return fallback;
    }
    return *g_engine;
}

Engine::Engine() = default;
Engine::~Engine() { shutdown(); }

bool Engine::init(const EngineConfig& cfg) {
    cfg_ = cfg;
    touchScreen_ = cfg.platform == "ios" || cfg.platform == "android";
#ifdef __GLIBC__
    // Pictures' pixels come and go in blocks of megabytes: keep them in blocks of their own that go back
    // to the system when freed (glibc would otherwise raise this bound as they are freed and keep them).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
#ifdef __EMSCRIPTEN__
    // A page always has its canvas; headless there means a script runs: the virtual clock, no sound.
    const bool windowed = true;
    // The page routes keys itself (its text field must keep its own), so SDL listens to none.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#no-sdl-keyboard");
    // SDL would yield to the browser inside each present; the browser's frame loop does that here.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
#else
    const bool windowed = !cfg.headless;
#endif
    Uint32 flags = SDL_INIT_EVENTS | SDL_INIT_TIMER;
    if (windowed) flags |= SDL_INIT_VIDEO;
    if (!cfg.headless) flags |= SDL_INIT_AUDIO | SDL_INIT_SENSOR;
    if (SDL_Init(flags) != 0) {
        eng::logLinef("SDL could not start: %s", SDL_GetError());
        return false;
    }
    if (TTF_Init() != 0) eng::logLinef("SDL_ttf could not start: %s", TTF_GetError());
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    setAssetDir(cfg.assetDir);
    startTicks_ = SDL_GetTicks64();

    screen_ = Screen::make(cfg.screenW, cfg.screenH);
    screen_.insets = cfg.insets;
    screen_.pointPixels = cfg.pointPixels > 0 ? cfg.pointPixels : 1;
    if (!windowed) {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, cfg.screenW, cfg.screenH, 32, SDL_PIXELFORMAT_ARGB8888);
        sdlRenderer_ = target_ ? SDL_CreateSoftwareRenderer(target_) : nullptr;
        audio = std::make_unique<SilentAudio>();
    } else if (!openWindow(cfg)) {
        return false;
    }
    images.setScale(screen_.k);
    images.setRenderer(sdlRenderer_);
    texts.setScale(screen_.k);
    texts.setRenderer(sdlRenderer_);
    if (sdlRenderer_) {
        renderer_ = std::make_unique<Renderer>(sdlRenderer_, images, texts);
        renderer_->setScreen(screen_);
        renderer_->setTarget(target_);
    }
    setTextMeasurer(&measureWithCache);
    setStringMeasurer(&measureStringWithCache);

    takeFolders(cfg);
    opener.live = cfg.liveServices;

    stage = std::make_shared<Group>();
    stage->name = "stage";
    touches.setStage(stage.get());
    g_engine = this;
    initialised_ = true;
#ifdef __EMSCRIPTEN__
    // The page hears touches, the mouse and keys and queues them (takePageInput); SDL hears them on the
    // canvas too and would deliver every one a second time. From SDL only the window's events count.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEMOTION, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                        SDL_FINGERUP, SDL_FINGERMOTION, SDL_MULTIGESTURE, SDL_KEYDOWN, SDL_KEYUP, SDL_TEXTINPUT,
                        SDL_TEXTEDITING})
        SDL_EventState(type, SDL_IGNORE);
    web::start(cfg.headless);
    touchScreen_ = touchScreen_ || web::touchScreen();
#endif
    return true;
}

bool Engine::openWindow(const EngineConfig& cfg) {
    int ww = cfg.screenW, wh = cfg.screenH;
#ifdef __EMSCRIPTEN__
    // The canvas is sized in CSS pixels; its backing store (the device screen) is that times the ratio.
    double ratio = emscripten_get_device_pixel_ratio();
    if (ratio > 0) screen_.pointPixels = ratio;  // a point is a CSS pixel
    ww = static_cast<int>(std::lround(ww / ratio));
    wh = static_cast<int>(std::lround(wh / ratio));
#endif
    window_ = SDL_CreateWindow("Brainwarp 3", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        eng::logLinef("no window: %s", SDL_GetError());
        SDL_Quit();
        return false;
    }
    setWindowIcon(window_);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    std::unique_ptr<SdlAudio> sdlAudio;
    if (!cfg.headless) sdlAudio = std::make_unique<SdlAudio>();
    if (sdlAudio && sdlAudio->ok())
        audio = std::move(sdlAudio);
    else
        audio = std::make_unique<SilentAudio>();
    for (int i = 0; !cfg.headless && i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            sensor_ = SDL_SensorOpen(i);
            break;
        }
    if (!cfg.headless) pose_ = Pose::Normal;
    return true;
}

void Engine::takeFolders(const EngineConfig& cfg) {
    if (!cfg.dataDir.empty()) {
        dataDir_ = cfg.dataDir;
    } else if (char* p = SDL_GetPrefPath("Norvane", "Brainwarp3")) {
        dataDir_ = p;
        SDL_free(p);
        if (!dataDir_.empty() && dataDir_.back() == '/') dataDir_.pop_back();
    } else {
        dataDir_ = ".";
    }
    if (!cfg.tempDir.empty())
        tempDir_ = cfg.tempDir;
    else if (const char* t = std::getenv("TMPDIR"); t && *t)
        tempDir_ = t;
    else
        tempDir_ = "/tmp";
    makeDirs(dataDir_);
    makeDirs(tempDir_);
}

void Engine::shutdown() {
    if (!initialised_) return;
    tapInput(false);
    recorder.stop();
    playing_.reset();
    // The stage goes first, while everything its remove hooks may use is still there; the hooks walk
    // the tree as it was (Group::markRemoved). What they or anything else scheduled goes after.
    touches.releaseAll();
    if (stage) stage->removeSelf();
    stage.reset();
    touches.setStage(nullptr);
    sched.clear();
    accel.clear();
    keys.clear();
    system.clear();
    alerts.clear();
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted_.clear();  // completions that never ran let go of their callbacks here, on this thread
    }
    audio.reset();
    renderer_.reset();
    texts.clear();
    images.clear();
    fonts.clear();
    if (sensor_) SDL_SensorClose(sensor_);
    sensor_ = nullptr;
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    sdlRenderer_ = nullptr;
    if (target_) SDL_FreeSurface(target_);
    target_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    setTextMeasurer(nullptr);
    setStringMeasurer(nullptr);
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    if (g_engine == this) g_engine = nullptr;
    initialised_ = false;
}

void Engine::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Engine::touch(TouchEvent::Phase phase, double x, double y, int id) {
#ifdef __EMSCRIPTEN__
    if (web::automation()) return web::sendTouch(screen_, phase, x, y, id);
#endif
    // A player's touch (outside the game's own timers and listeners) while a replay plays is set
    // aside as the window's are: a watch's controls hear it.
    if (playing_ && !inStep_ && onPlayersTouchInReplay) return onPlayersTouchInReplay(phase, x, y);
    touches.dispatch(phase, x, y, id);
}

void Engine::typeText(const std::string& text) {
#ifdef __EMSCRIPTEN__
    if (web::automation() && web::fieldShown()) return web::sendTyping(text);
#endif
    KeyEvent ke;
    ke.text = text;
    keys.emit(ke);
}

void Engine::pressKey(const std::string& name) {
#ifdef __EMSCRIPTEN__
    if (web::automation() && web::fieldShown()) return web::sendKey(name);
#endif
    KeyEvent ke;
    ke.name = name;
    ke.down = true;
    keys.emit(ke);
    ke.down = false;
    keys.emit(ke);
}

bool Engine::answerAlert(int n) {
    const Alert* a = alerts.current();
    if (!a || n < 1 || n > static_cast<int>(a->buttons.size())) return false;
#ifdef __EMSCRIPTEN__
    if (web::automation()) {
        web::sendAlertAnswer(n);
        return true;
    }
#endif
    return alerts.answer(n);
}

void Engine::setPose(Pose p, double gx, double gy, double gz) {
    notePose(static_cast<int>(p), gx, gy, gz);
    pose_ = p;
    customG_[0] = gx;
    customG_[1] = gy;
    customG_[2] = gz;
#ifdef __EMSCRIPTEN__
    // A script's pose reaches the game as the browser's motion readings.
    if (web::automation() && p != Pose::None) {
        AccelEvent e = poseReading();
        web::sendMotion(e.xGravity, e.yGravity, e.zGravity);
    }
#endif
}

AccelEvent Engine::poseReading() const {
    AccelEvent e;
    Pose p = pose_;
    if (keyUpsideDown_) p = Pose::UpsideDown;
    if (keyFaceDown_) p = Pose::FaceDown;
    switch (p) {
        case Pose::UpsideDown: e.xGravity = 1; break;
        case Pose::FaceDown: e.xGravity = 0, e.zGravity = 1; break;
        case Pose::Custom: e.xGravity = customG_[0], e.yGravity = customG_[1], e.zGravity = customG_[2]; break;
        default: break;
    }
    return e;
}

void Engine::shake() {
#ifdef __EMSCRIPTEN__
    // A script's shake is a run of jolts in the browser's readings, which the shake detector finds.
    if (web::automation()) {
        AccelEvent e = hasPageReading_ ? pageReading_ : poseReading();
        return web::sendShake(e.xGravity, e.yGravity, e.zGravity);
    }
#endif
    shakeHere();
}

void Engine::shakeHere() {
    AccelEvent e = poseReading();
    e.isShake = true;
    accel.emit(e);
}

void Engine::holdForFiles(bool on) {
    if (on && !filesHeld_) holdBeforeStep_ = !inStep_;
    if (!on && filesHeld_ && holdBeforeStep_) settledAt_ = frames_;
    filesHeld_ = on;
}

void Engine::tapInput(bool on) {
    ReplayRecorder*& tap = inputTap();
    if (on && recorder.recording() && !playing_)
        tap = &recorder;
    else if (tap == &recorder)
        tap = nullptr;
}

void Engine::startRecording(ReplayHeader header) {
    recorder.start(std::move(header));
    tapInput(true);
}

ReplayHeader Engine::replayHeader() const {
    ReplayHeader h;
    h.build = replayBuild();
    h.platform = cfg_.platform;
    h.screenW = screen_.pixelW;
    h.screenH = screen_.pixelH;
    h.insets = screen_.insets;
    h.pointPixels = screen_.pointPixels;
    return h;
}

void Engine::play(std::unique_ptr<Replay> replay) {
    playing_ = std::move(replay);
    tapInput(false);
}

void Engine::deliverRecorded(const ReplayInput& in) {
    if (onReplayInput) onReplayInput(in);
    switch (in.kind) {
        case ReplayInput::Kind::Touch: touches.dispatch(in.phase, in.x, in.y, in.id); break;
        case ReplayInput::Kind::Motion: accel.emit(in.motion); break;
        case ReplayInput::Kind::Key: keys.emit(in.key); break;
        case ReplayInput::Kind::Alert: alerts.answer(in.id); break;
        case ReplayInput::Kind::System: system.emit(static_cast<SystemEvent>(in.id)); break;
        case ReplayInput::Kind::Pose:
            // The pose as held (the readings it gave are in the replay): what the game reads of it.
            pose_ = static_cast<Pose>(in.id);
            customG_[0] = in.motion.xGravity, customG_[1] = in.motion.yGravity, customG_[2] = in.motion.zGravity;
            break;
    }
}

void Engine::frame() {
    ++frames_;
    const double raw = cfg_.headless ? frames_ * 1000.0 / 60.0 : static_cast<double>(SDL_GetTicks64() - startTicks_);
    // A replay's frame: its input now, where the player's would come in; its time below.
    double replayT = 0;
    const bool tookReplayFrame = playing_ && takeReplayFrame(raw, replayT);
    runPosted();
#ifdef __EMSCRIPTEN__
    // The window's events (the page resized, the phone turned), in a script's frames as in a player's.
    pollEvents();
    // A script's input since the last frame comes back from the browser as the page's.
    // While the game waits for files, the page lets the browser run (a package arrives only then).
    if (web::automation()) web::deliverSent(filesHeld_);
    const bool fresh = takePageInput();
    const bool pageMotion = hasPageReading_ && !keyUpsideDown_ && !keyFaceDown_;
#else
    const bool pageMotion = false;
#endif
    countHeldTime(raw);
    takeArrivals();
    const double t = playing_ ? replayTime(tookReplayFrame, replayT) : raw - heldMs_;
#ifdef __EMSCRIPTEN__
    // The browser's readings stand for the sensor's: the latest again in a frame that brought none.
    if (pageMotion && !fresh) accel.emit(pageReading_);
#endif
    if (!playing_ && !pageMotion) feedHeldPose(t);
    recorder.frame(t);
    stepGame(t);
    if (window_) showFrame();
}

// The replay's next frame, its input delivered through the dispatchers; false when it takes none: the
// game waits for files (the replay waits with it), or the replay is over (then it ends here).
bool Engine::takeReplayFrame(double raw, double& t) {
    if (filesHeld_ || replayDue_) return false;
    if (playing_->next(t, [this](const ReplayInput& in) { deliverRecorded(in); })) return true;
    // Over: the game goes on from the replay's last time, on this engine's clock.
    heldMs_ = raw - sched.now();
    playing_.reset();
    tapInput(true);
    if (onReplayEnd) {
        auto done = onReplayEnd;  // it may clear itself
        guarded("replay end", done);
    }
    return false;
}

// The game time of a frame while a replay plays: the frame's own (`took`: its input came this frame),
// or, while the game waits for files, the time it has.
double Engine::replayTime(bool took, double frameT) {
    // Where the files were there, this frame's input (a touch that asks for a screen on its way) came
    // before its time: the frame is played whole once the wait is over, game time held until then, so
    // that what the screen starts when it comes starts at the time it did where the files were there.
    if (filesHeld_) {
        if (took) replayDue_ = frameT;
        return sched.now();
    }
    if (replayDue_) {
        const double due = *replayDue_;
        replayDue_.reset();
        return due;
    }
    return took ? frameT : sched.now();
}

// Work posted by other threads; nothing to take (the usual case) costs no allocation.
void Engine::runPosted() {
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        any = !posted_.empty();
        if (any) running_.swap(posted_);
    }
    if (!any) return;
    for (auto& w : running_) guarded("network completion", w);
    running_.clear();
}

// Time in the background does not pass for the game, as on a phone (a hidden tab runs no frames at
// all, so its suspend and resume may both come in the frame after it); nor does a wait for files; a
// slowed game counts only its part of it.
void Engine::countHeldTime(double raw) {
    if (system.suspended() || system.suspensions() != seenSuspensions_) {
        heldMs_ += raw - lastRawMs_;
    } else if (filesHeld_) {
        heldMs_ += raw - lastRawMs_;
        loadingMs_ += raw - lastRawMs_;
    } else if (timeScale_ != 1) {
        heldMs_ += (raw - lastRawMs_) * (1 - timeScale_);
    }
    seenSuspensions_ = system.suspensions();
    lastRawMs_ = raw;
}

// A package arrived: pictures that were on their way are drawn, sounds loaded.
void Engine::takeArrivals() {
    if (packageArrivals() == seenArrivals_) return;
    seenArrivals_ = packageArrivals();
    presented_ = 0;
    if (audio) audio->filesArrived();
}

// The held device pose (a script's, the player's keys, the desktop's sensor) as this frame's reading.
void Engine::feedHeldPose(double t) {
    if (pose_ == Pose::None && !keyUpsideDown_ && !keyFaceDown_) return;
    AccelEvent e = poseReading();
    e.time = t;
    if (sensor_ && !keyUpsideDown_ && !keyFaceDown_) {
        float d[3] = {0, 0, 0};
        if (SDL_SensorGetData(sensor_, d, 3) == 0) {
            e.xGravity = -d[0] / SDL_STANDARD_GRAVITY;
            e.yGravity = -d[1] / SDL_STANDARD_GRAVITY;
            e.zGravity = -d[2] / SDL_STANDARD_GRAVITY;
        }
    }
    accel.emit(e);
}

// The frame's listeners, timers and tweens at game time `t`, unless the game is suspended.
void Engine::stepGame(double t) {
    if (system.suspended()) return;
    inStep_ = true;
    tapInput(false);  // what the game's own timers and listeners send is not the player's
    sched.step(t);
    tapInput(true);
    inStep_ = false;
}

// The frame on the window: drawn when it changed, and what the platform shows beside it.
void Engine::showFrame() {
    drawIfChanged();
#ifdef __EMSCRIPTEN__
    web::endFrame(*this);
#else
    if (alerts.open() && !playing_) alerts.presentNative(window_);
#endif
}

bool Engine::drawIfChanged() {
    if (!renderer_ || !stage || undrawn_) return false;
    int ow = screen_.pixelW, oh = screen_.pixelH;
    if (window_) SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    Uint64 now = renderer_->fingerprint(*stage, ow, oh);
    if (now == presented_ && now != 0) return false;
    renderToScreen();
    presented_ = now;
    return true;
}

void Engine::renderToScreen() {
    if (!renderer_ || !stage) return;
    int ow = screen_.pixelW, oh = screen_.pixelH;
    if (window_) SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    // A software renderer in a window draws into the window's surface (made anew when the window resizes).
    if (window_ && renderer_->software()) renderer_->setTarget(SDL_GetWindowSurface(window_));
    renderer_->render(*stage, ow, oh);
    if (window_) SDL_RenderPresent(sdlRenderer_);
}

bool Engine::capture(const std::string& path) {
    if (!renderer_ || !stage) return false;
    SDL_Surface* shot = nullptr;
    if (target_) {
        renderer_->render(*stage, screen_.pixelW, screen_.pixelH);
        shot = target_;
    } else if (renderer_->software()) {
        // The software renderer draws turned pictures into its window's surface, not into a texture:
        // draw the screen there, unpresented (the next frame draws over it), and read it back.
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
        renderer_->setTarget(SDL_GetWindowSurface(window_));
        renderer_->render(*stage, ow, oh);
        presented_ = 0;
        double s = std::min(ow / static_cast<double>(screen_.pixelW), oh / static_cast<double>(screen_.pixelH));
        SDL_Rect box{static_cast<int>(std::lround((ow - screen_.pixelW * s) / 2)),
                     static_cast<int>(std::lround((oh - screen_.pixelH * s) / 2)),
                     static_cast<int>(std::lround(screen_.pixelW * s)), static_cast<int>(std::lround(screen_.pixelH * s))};
        SDL_Surface* drawn = SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!drawn) return false;
        SDL_RenderReadPixels(sdlRenderer_, &box, SDL_PIXELFORMAT_ARGB8888, drawn->pixels, drawn->pitch);
        if (box.w == screen_.pixelW && box.h == screen_.pixelH) {
            shot = drawn;
        } else {
            shot = SDL_CreateRGBSurfaceWithFormat(0, screen_.pixelW, screen_.pixelH, 32, SDL_PIXELFORMAT_ARGB8888);
            if (shot) SDL_BlitScaled(drawn, nullptr, shot, nullptr);
            SDL_FreeSurface(drawn);
            if (!shot) return false;
        }
    } else {
        SDL_Texture* tex = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                             screen_.pixelW, screen_.pixelH);
        if (!tex) return false;
        SDL_SetRenderTarget(sdlRenderer_, tex);
        renderer_->render(*stage, screen_.pixelW, screen_.pixelH);
        shot = SDL_CreateRGBSurfaceWithFormat(0, screen_.pixelW, screen_.pixelH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (shot) SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch);
        SDL_SetRenderTarget(sdlRenderer_, nullptr);
        SDL_DestroyTexture(tex);
        if (!shot) return false;
    }
    bool jpeg = path.size() > 4 && (path.substr(path.size() - 4) == ".jpg" || path.substr(path.size() - 5) == ".jpeg");
    int rc = jpeg ? IMG_SaveJPG(shot, path.c_str(), 90) : IMG_SavePNG(shot, path.c_str());
    if (shot != target_) SDL_FreeSurface(shot);
    if (rc != 0) eng::logLinef("cannot save %s: %s", path.c_str(), IMG_GetError());
    return rc == 0;
}

void Engine::handleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (playing_ && !onPlayersTouchInReplay) break;  // a replay plays its own input
            if (e.button.button == SDL_BUTTON_LEFT)
                pointerAt(e.type == SDL_MOUSEBUTTONDOWN ? TouchEvent::Began : TouchEvent::Ended, e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (playing_ && !onPlayersTouchInReplay) break;
            if (e.motion.state & SDL_BUTTON_LMASK) pointerAt(TouchEvent::Moved, e.motion.x, e.motion.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: handleSdlKey(e); break;
        case SDL_TEXTINPUT: {
            if (playing_) break;
            KeyEvent ke;
            ke.text = e.text.text;
            keys.emit(ke);
            break;
        }
        case SDL_WINDOWEVENT: handleSdlWindow(e); break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (!playing_) system.emit(SystemEvent::Suspend);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (!playing_) system.emit(SystemEvent::Resume);
            break;
        default: break;
    }
}

void Engine::pointerAt(TouchEvent::Phase phase, int wx, int wy) {
    double dx, dy;
    windowToDevice(sdlRenderer_, screen_, wx, wy, dx, dy);
    const double cx = screen_.toContentX(dx), cy = screen_.toContentY(dy);
    if (playing_)
        onPlayersTouchInReplay(phase, cx, cy);
    else
        touch(phase, cx, cy, 0);
}

void Engine::handleSdlKey(const SDL_Event& e) {
    const SDL_KeyboardEvent& key = e.key;
    bool down = key.type == SDL_KEYDOWN;
    SDL_Keycode k = key.keysym.sym;
    if (down && k == SDLK_F11 && !key.repeat) {
        bool fs = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, fs ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (playing_) return;
    KeyEvent ke;
    ke.down = down;
    ke.name = SDL_GetKeyName(k);
    if (k == SDLK_RETURN) ke.name = "Return";
    if (k == SDLK_BACKSPACE) ke.name = "BackSpace";
    if (k == SDLK_ESCAPE) ke.name = "Escape";
    bool taken = keys.emit(ke);
    if (taken) return;
    // The player's key (or a page's Shake button) shakes the device here and now, in a page that
    // runs a script too: it is not a script's shake, which goes out to the browser's sensor.
    if (k == SDLK_s && down && !key.repeat) shakeHere();
    if (k == SDLK_u) keyUpsideDown_ = down;
    if (k == SDLK_f) keyFaceDown_ = down;
}

void Engine::handleSdlWindow(const SDL_Event& e) {
    const SDL_WindowEvent& window = e.window;
    presented_ = 0;  // shown, resized or uncovered: draw anew
    if (playing_) {
        if (window.event == SDL_WINDOWEVENT_SIZE_CHANGED) takeWindowShape();
        return;
    }
    if (window.event == SDL_WINDOWEVENT_MINIMIZED) system.emit(SystemEvent::Suspend);
    if (window.event == SDL_WINDOWEVENT_RESTORED) system.emit(SystemEvent::Resume);
    if (window.event == SDL_WINDOWEVENT_SIZE_CHANGED) takeWindowShape();
}

void Engine::takeWindowShape() {
    int ow = 0, oh = 0;
    if (screenHeld_) return;  // the held shape letterboxes in the window until it is released
    if (!sdlRenderer_ || SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    if (ow == screen_.pixelW && oh == screen_.pixelH) return;
    // The window is now the device screen: the content letterboxes into it as on a phone of its
    // shape, and the scene's backdrop (and the background beyond it) fill the margins; no black bars.
    Screen shape = Screen::make(ow, oh);
    shape.insets = screen_.insets;
    shape.pointPixels = screen_.pointPixels;
    takeShape(shape);
}

void Engine::takeShape(const Screen& shape) {
    screen_ = shape;
    texts.setScale(screen_.k);
    if (renderer_) renderer_->setScreen(screen_);
    presented_ = 0;
    if (onScreenChange) onScreenChange();
}

void Engine::holdScreen(int pixelW, int pixelH, const Insets& insets, double pointPixels) {
    if (!screenHeld_) screenBeforeHold_ = screen_;
    screenHeld_ = true;
    Screen shape = Screen::make(pixelW, pixelH);
    shape.insets = insets;
    shape.pointPixels = pointPixels > 0 ? pointPixels : 1;
    takeShape(shape);
}

void Engine::releaseScreen() {
    if (!screenHeld_) return;
    screenHeld_ = false;
    Screen shape = screenBeforeHold_;
    if (insetsWhileHeld_) std::tie(shape.insets, shape.pointPixels) = *insetsWhileHeld_;
    insetsWhileHeld_.reset();
    takeShape(shape);
    takeWindowShape();  // resized meanwhile
}

void Engine::relaunch(const std::string& dir) {
    sched.clear();
    sched.step(0);  // nothing on it: the clock alone goes back to a launch's 0
    heldMs_ = lastRawMs_;  // and the next frame is a launch's first
    dataDir_ = dir;
    makeDirs(dataDir_);
    touches.releaseAll();
    alerts.clear();
    pose_ = Pose::None;
    keyUpsideDown_ = keyFaceDown_ = false;
    settledAt_ = -1;
    presented_ = 0;
}

void Engine::setInsets(const Insets& insets, double pointPixels) {
    if (!(pointPixels > 0)) pointPixels = screen_.pointPixels;
    if (screenHeld_) {
        insetsWhileHeld_ = std::make_pair(insets, pointPixels);
        return;
    }
    if (insets == screen_.insets && pointPixels == screen_.pointPixels) return;
    screen_.insets = insets;
    screen_.pointPixels = pointPixels;
    if (renderer_) renderer_->setScreen(screen_);
    if (onScreenChange) onScreenChange();
}

void Engine::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleSdlEvent(e);
}

#ifdef __EMSCRIPTEN__
// What the page queued since the last frame, delivered as the desktop delivers SDL's events.
bool Engine::takePageInput() {
    bool readingThisFrame = false;
    web::PageInput in;
    while (web::nextInput(in)) {
        // A replay plays its own input: the page's goes by (but for the touches a watch's controls
        // hear), its shape and its files do not.
        const bool touch = in.type == web::PageEvent::TouchBegan || in.type == web::PageEvent::TouchMoved ||
                           in.type == web::PageEvent::TouchEnded;
        if (playing_ && !(touch && onPlayersTouchInReplay) && in.type != web::PageEvent::Insets &&
            in.type != web::PageEvent::PackageArrived)
            continue;
        switch (in.type) {
            case web::PageEvent::TouchBegan:
            case web::PageEvent::TouchMoved:
            case web::PageEvent::TouchEnded: {
                double dx, dy;
                windowToDevice(sdlRenderer_, screen_, in.n[1], in.n[2], dx, dy);
                double cx = screen_.toContentX(dx), cy = screen_.toContentY(dy);
                auto phase = in.type == web::PageEvent::TouchBegan   ? TouchEvent::Began
                             : in.type == web::PageEvent::TouchMoved ? TouchEvent::Moved
                                                                     : TouchEvent::Ended;
                if (playing_)
                    onPlayersTouchInReplay(phase, cx, cy);
                else
                    touches.dispatch(phase, cx, cy, static_cast<int>(in.n[0]));
                break;
            }
            case web::PageEvent::KeyDown:
            case web::PageEvent::KeyUp: {
                SDL_Event e{};
                e.type = in.type == web::PageEvent::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.keysym.sym = SDL_GetKeyFromName(in.text.c_str());
                e.key.repeat = in.n[0] != 0;
                if (e.key.keysym.sym != SDLK_UNKNOWN) handleSdlEvent(e);
                break;
            }
            case web::PageEvent::Hidden: system.emit(SystemEvent::Suspend); break;
            case web::PageEvent::Shown: system.emit(SystemEvent::Resume); break;
            case web::PageEvent::Motion:
                // Each reading as it came, on the page's clock: the shake detector needs them all.
                pageReading_ = AccelEvent{in.n[0], in.n[1], in.n[2], false, in.n[3]};
                hasPageReading_ = true;
                readingThisFrame = true;
                if (!keyUpsideDown_ && !keyFaceDown_) accel.emit(pageReading_);
                break;
            case web::PageEvent::AlertAnswer: alerts.answer(static_cast<int>(in.n[0])); break;
            case web::PageEvent::FieldText:
                // The page's field holds the text; the focused field hears it as keys and typing.
                for (const KeyEvent& ke : web::fieldEdits(*this, in.text)) keys.emit(ke);
                break;
            case web::PageEvent::FieldSubmit: {
                KeyEvent ke;
                ke.name = "Return";
                keys.emit(ke);
                ke.down = false;
                keys.emit(ke);
                break;
            }
            case web::PageEvent::Insets:
                setInsets(Insets{in.n[0], in.n[1], in.n[2], in.n[3]}, web::pixelRatio());
                break;
            case web::PageEvent::PackageArrived: packageArrived(in.text); break;
            case web::PageEvent::None: break;
        }
    }
    return readingThisFrame;
}
#endif

void Engine::runWindow() {
#ifdef __EMSCRIPTEN__
    web::runLoop(
        [](void* self) { static_cast<Engine*>(self)->turn(); },  // the frame polls the window's events
        this);
    return;
#endif
    while (!quit_) windowFrame();
}

void Engine::turn() {
    while (!betweenFrames_.empty()) {
        auto jobs = std::move(betweenFrames_);
        betweenFrames_.clear();
        for (auto& job : jobs) guarded("between frames", job);
    }
    if (playingReplay() && replayFastForward && replayFastForward()) {
        // Undrawn until it says no more (the frame that ended it is the one drawn), or a turn's bound.
        undrawn_ = true;
        for (int i = 0; i < kFastForwardFrames && playingReplay() && !quit_ && betweenFrames_.empty(); ++i) {
            frame();
            if (!replayFastForward || !replayFastForward()) break;
        }
        undrawn_ = false;
        presented_ = 0;
        if (window_) drawIfChanged();
        return;
    }
    if (playingReplay() && replaySpeed_ > 1) {
        undrawn_ = true;
        for (int i = 1; i < replaySpeed_ && playingReplay() && !quit_ && betweenFrames_.empty(); ++i) frame();
        undrawn_ = false;
        presented_ = 0;
    }
    frame();
}

void Engine::windowFrame() {
    Uint64 start = SDL_GetTicks64();
    pollEvents();
    if (quit_) return;
    turn();
    Uint64 spent = SDL_GetTicks64() - start;
    if (spent < 16) SDL_Delay(static_cast<Uint32>(16 - spent));  // when vsync is not there
}

}  // namespace eng
