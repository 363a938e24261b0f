#include "scenes/Demo.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/platform/Errors.h"
#include "run/Demonstration.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "shell/Fingers.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "shell/ScriptPlay.h"
#include "shell/Solutions.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

namespace bw::demo {

namespace {

constexpr int kTouchId = 1000;           // the demonstration's finger, apart from the player's
constexpr double kReminderMs = 3500;     // how long a reminder stands before the question
constexpr double kLingerMs = 15000;      // a solution that is over but whose question did not move on
constexpr double kShakeShownMs = 1000;
constexpr double kAnsweredMs = 1200;     // the answered question stays a moment before the sheet comes back
constexpr int kSampleGoldStamps = 3;     // question 19 watched before any stamps were counted

enum class Phase { Reminder, Starting, Playing, Lingering, Answered, Leaving, Gone };

// What the demonstration found, to give back as it was (the run state holds the run's mode and its
// gold stamps too).
struct Saved {
    GameTracker tracker;
};

struct Show {
    int question = 0;
    double scroll = 0;
    std::string script;
    Phase phase = Phase::Reminder;
    double phaseEnds = 0;
    Saved saved;
    eng::GroupPtr layer;
    eng::GroupPtr reminder;
    std::shared_ptr<eng::Image> finger, motion;
    std::shared_ptr<eng::Text> motionWord, countdown;
    std::shared_ptr<eng::Image> countdownFace;
    std::unique_ptr<ScriptPlay> run;
    eng::FrameHandle frame;
    bool fingerWasDown = false;
    bool fingerSeen = false;
    int shakesSeen = 0;
    double shakeShownUntil = 0;
};

std::unique_ptr<Show> g_show;
std::optional<double> g_sheetScroll;
Outcome g_outcome;

void leave() {
    if (g_show && g_show->phase != Phase::Leaving && g_show->phase != Phase::Gone) g_show->phase = Phase::Leaving;
}

// The question was answered: the solution stops, and the sheet comes back after a moment.
void answered() {
    if (!g_show || g_show->phase == Phase::Leaving || g_show->phase == Phase::Gone) return;
    g_show->phase = Phase::Answered;
    g_outcome.answered = true;
    g_show->phaseEnds = eng::now() + kAnsweredMs;
}

std::string joined(const auto& words, const std::string& sep) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : sep) + std::string(w);
    return s;
}

// The picture and word of the device's motion now (empty when it is held normally). Literals: the
// frame loop makes no strings.
std::pair<std::string_view, std::string_view> motionNow(const Show& s) {
    auto pose = eng::engine().pose();
    if (pose == eng::Pose::UpsideDown) return {"MotionUpsideDown.png", "Upside down"};
    if (pose == eng::Pose::FaceDown) return {"MotionFaceDown.png", "Screen to the floor"};
    if (eng::now() < s.shakeShownUntil) return {"MotionShake.png", "Shake!"};
    return {};
}

void pressRipple(Show& s, double x, double y) {
    auto ring = eng::newCircle(s.layer.get(), x, y, 14);
    ring->fill = {1, 1, 1, 1};
    ring->alpha = 0.6;
    eng::tweenTo(ring, {.xScale = 2.2, .yScale = 2.2, .alpha = 0.0, .time = 350,
                        .onComplete = [weak = std::weak_ptr<eng::Circle>(ring)] {
                            if (auto r = weak.lock()) r->removeSelf();
                        }});
}

// Draws what the solution does: the finger, the motion, the countdown.
void showWhatItDoes(Show& s) {
    const Finger f = finger(kTouchId);
    if (s.run && (f.down || s.fingerSeen)) {
        s.fingerSeen = true;
        s.finger->isVisible = true;
        s.finger->x = f.x;
        s.finger->y = f.y;
        s.finger->setScale(f.down ? 0.88 : 1.0);
        s.finger->alpha = f.down ? 1.0 : 0.75;
        if (f.down && !s.fingerWasDown) pressRipple(s, f.x, f.y);
    }
    s.fingerWasDown = f.down;

    if (s.run && s.run->shakes() > s.shakesSeen) {
        s.shakesSeen = s.run->shakes();
        s.shakeShownUntil = eng::now() + kShakeShownMs;
    }
    auto [picture, word] = motionNow(s);
    s.motion->isVisible = s.motionWord->isVisible = !picture.empty();
    if (!picture.empty()) {
        if (s.motion->file() != picture) {
            auto fresh = eng::newImage(s.layer.get(), std::string(picture), 84, 84, s.motion->x, s.motion->y);
            s.motion->removeSelf();
            s.motion = fresh;
            s.layer->toFront(s.motionWord.get());
        }
        if (s.motionWord->text() != word) s.motionWord->setText(std::string(word));
        s.motion->rotation = picture == "MotionShake.png" ? 12 * std::sin(eng::now() / 40.0) : 0;
    }

    double left = s.run ? s.run->waitLeftMs() : 0;
    bool counting = left >= 400;
    s.countdown->isVisible = s.countdownFace->isVisible = counting;
    if (counting) s.countdown->setText(std::to_string(static_cast<int>(std::ceil(left / 1000.0))));
    s.layer->toFront(s.finger.get());
}

// Gives back what the demonstration found and lets the answer sheet come in.
void restore(Show& s) {
    s.run.reset();
    endDemonstration();
    if (finger(kTouchId).down) eng::engine().touches.setFocus(nullptr, kTouchId);
    forgetFinger(kTouchId);
    eng::engine().setPose(eng::Pose::None);
    gametracker = s.saved.tracker;
    hideHUD();
    refreshHUD();
}

void everyFrame() {
    if (!g_show) return;
    Show& s = *g_show;
    switch (s.phase) {
        case Phase::Reminder:
            if (eng::now() < s.phaseEnds) return;
            if (s.reminder) s.reminder->removeSelf();
            s.reminder.reset();
            showHUD();
            refreshHUD();
            if (switcher.gotoScene(QuestionManager::sceneName(s.question))) s.phase = Phase::Starting;
            return;
        case Phase::Starting:
            if (switcher.inProgress() || switcher.currentName() != QuestionManager::sceneName(s.question)) return;
            s.run = playScript(s.script, solutionName(s.question));
            if (!s.run) {
                eng::logLinef("demonstration of question %d: this program plays no scripts", s.question);
                leave();
                return;
            }
            s.phase = Phase::Playing;
            [[fallthrough]];
        case Phase::Playing: {
            const int before = gestureTouchId();
            setGestureTouchId(kTouchId);  // the solution's touches are the demonstration's own
            bool more = s.run->step();
            setGestureTouchId(before);
            if (!more) {
                g_outcome.scriptStatus = s.run->result().status;
                g_outcome.scriptMessage = s.run->result().message;
                if (s.run->result().status != 0)
                    eng::logLinef("demonstration of question %d: %s", s.question, s.run->result().message.c_str());
                if (s.phase == Phase::Playing) {  // over, but the question has not moved on
                    s.phase = Phase::Lingering;
                    s.phaseEnds = eng::now() + kLingerMs;
                }
            }
            if (s.phase != Phase::Leaving) showWhatItDoes(s);
            return;
        }
        case Phase::Lingering:
        case Phase::Answered:
            showWhatItDoes(s);
            if (eng::now() >= s.phaseEnds) leave();
            return;
        case Phase::Leaving:
            if (s.run || demonstrating()) restore(s);
            g_sheetScroll = s.scroll;  // the sheet is built during the request
            if (!switcher.gotoScene("answersscreen", Effect::FromLeft)) return;  // again next frame
            s.phase = Phase::Gone;
            s.frame.cancel();
            s.layer->removeSelf();
            g_show.reset();  // this listener is called through a copy
            return;
        case Phase::Gone:
            return;
    }
}

std::shared_ptr<eng::Image> backControl(Show& s) {
    auto back = eng::newImage(s.layer.get(), "SquareButton.png", 67 * 0.9, 61 * 0.9, layout().minSafeX + 36, layout().maxSafeY - 32);
    back->name = "demoBack";
    auto label = eng::newText(s.layer.get(), "Back", layout().font, 15, back->x - 3, back->y - 4);
    label->color = {1, 1, 1, 1};
    std::weak_ptr<eng::Image> weak = back;
    back->onTouch([weak](const eng::TouchEvent& e) {
        if (e.id == kTouchId) return false;  // the solution's own finger passes through
        if (e.ended()) {
            soundmanager.playSound();
            leave();
        }
        return true;
    });
    return back;
}

void buildLayer(Show& s) {
    const auto& screen = eng::engine().screen();
    s.layer = eng::newGroup(eng::stageGroup());
    s.layer->name = "demonstration";
    // Takes the player's touches everywhere and lets the solution's through.
    auto blocker = eng::newTouchArea(s.layer.get(), WIDTH / 2, HEIGHT / 2, screen.visibleW() + 40, screen.visibleH() + 40);
    blocker->onTouch([](const eng::TouchEvent& e) { return e.id != kTouchId; });
    backControl(s);

    double mx = layout().maxSafeX - 70, my = layout().maxSafeY - 140;
    s.motion = eng::newImage(s.layer.get(), "MotionShake.png", 84, 84, mx, my);
    s.motionWord = eng::newText(s.layer.get(), "", layout().font, 16, mx, my + 52);
    s.motionWord->color = questionColour();
    s.motion->isVisible = s.motionWord->isVisible = false;

    double wx = WIDTH / 2, wy = layout().maxSafeY - 20;
    s.countdownFace = eng::newImage(s.layer.get(), "HUD_timeface.png", 30, 30, wx - 16, wy);
    s.countdown = eng::newText(s.layer.get(), "", layout().font, 18, wx + 10, wy);
    s.countdown->color = questionColour();
    s.countdownFace->isVisible = s.countdown->isVisible = false;

    s.finger = eng::newImage(s.layer.get(), "GhostFinger.png", 46, 60);
    s.finger->anchorX = 0.32;  // the fingertip is where the touch is
    s.finger->anchorY = 0.06;
    s.finger->isVisible = false;

    std::string remember = reminderFor(s.question);
    if (!remember.empty()) {
        auto card = eng::newGroup(s.layer.get());
        card->name = "reminder";
        s.reminder = card;
        auto dim = eng::newRect(card.get(), WIDTH / 2, HEIGHT / 2, screen.visibleW() + 40, screen.visibleH() + 40);
        dim->setFill(eng::Color::grey(0.15f));
        dim->alpha = 0.55;
        eng::newImage(card.get(), "ReportCard.png", 380, 200, WIDTH / 2, HEIGHT / 2);
        eng::newText(card.get(), "Remember...", layout().font, 24, WIDTH / 2, HEIGHT / 2 - 60)->color = questionColour();
        auto text = eng::newText(card.get(), remember, layout().font, 17, WIDTH / 2, HEIGHT / 2 + 10, 320, eng::Align::Center);
        text->color = eng::Color::grey(0.25f);
        s.layer->toFront(s.finger.get());
    }
    s.phaseEnds = eng::now() + (remember.empty() ? 0 : kReminderMs);
}

}  // namespace

std::string reminderFor(int n) {
    using links::Light;
    switch (n) {
        case 19:
            return "In question 17, " + std::to_string(gametracker.goldStamps()) + " gold stamp" + (gametracker.goldStamps() == 1 ? "" : "s") +
                   " fell.";
        case 22: return "In question 12, the siren said: " + joined(links::sirenWords, " ");
        case 35: return "In question 7, the robot said: " + joined(links::robotWords, " ");
        case 40: {
            std::string s;
            for (Light l : links::lightSequence)
                s += std::string(s.empty() ? "" : ", ") + (l == Light::Red ? "red" : l == Light::Yellow ? "yellow" : "blue");
            return "In question 24, the lights went: " + s + ".";
        }
        case 50: {
            const std::string& d = links::officeNumber;
            return "In question 13, the card said: call (" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6) + ".";
        }
        default: return "";
    }
}

bool watch(int n, double sheetScroll) {
    if (g_show || switcher.inProgress()) return false;
    auto script = solutionScript(n);
    if (!script) {
        eng::logLinef("no solution to show for question %d (%s)", n, solutionName(n).c_str());
        return false;
    }
    g_show = std::make_unique<Show>();
    g_outcome = {n, false, 0, ""};
    Show& s = *g_show;
    s.question = n;
    s.scroll = sheetScroll;
    s.script = *script;
    s.saved = {gametracker};
    // The question as a fresh run would show it, unmirrored, with every life, and the gold stamps the
    // player has (question 19 asks for them: a sample when there are none).
    gametracker = GameTracker{};
    gametracker.setGoldStamps(s.saved.tracker.goldStamps());
    if (n == 19 && gametracker.goldStamps() <= 0) gametracker.setGoldStamps(kSampleGoldStamps);
    beginDemonstration(n, [] { answered(); });
    forgetFinger(kTouchId);
    buildLayer(s);
    s.frame = eng::onFrame(everyFrame);
    return true;
}

bool playing() { return g_show != nullptr; }

void abandon() {
    if (!g_show) return;
    Show& s = *g_show;
    if (s.run || demonstrating()) restore(s);
    s.frame.cancel();
    if (s.layer) s.layer->removeSelf();
    g_show.reset();
    g_sheetScroll.reset();
}
const Outcome& lastOutcome() { return g_outcome; }

std::optional<double> takeSheetScroll() {
    auto s = g_sheetScroll;
    g_sheetScroll.reset();
    return s;
}

}  // namespace bw::demo
