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
#include "scenes/DemoLesson.h"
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

constexpr int kTouchId = DemoLesson::kTouchId;
constexpr double kReminderMs = 3500;     // how long a reminder stands before the question
constexpr double kLingerMs = 15000;      // a solution that is over but whose question did not move on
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
    std::unique_ptr<DemoLesson> lesson;  // the finger, the pace and the captions
    std::unique_ptr<ScriptPlay> run;
    eng::FrameHandle frame;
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

// Draws what the solution does: the finger, the caption, the motion, the countdown.
void showWhatItDoes(Show& s) { s.lesson->frame(s.run.get()); }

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
            s.lesson->follow(*s.run);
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
    auto back = backControl(s);
    s.lesson = std::make_unique<DemoLesson>(s.layer.get(), s.script);
    s.lesson->keepClearOf(back);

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
