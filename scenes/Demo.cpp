#include "scenes/Demo.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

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
#include "toolkit/Buttons.h"
#include "toolkit/Hud.h"
#include "toolkit/SpeedControl.h"
#include "toolkit/Stage.h"

namespace bw::demo {

namespace {

constexpr int kTouchId = DemoLesson::kTouchId;  // the demonstration's finger, apart from the player's
constexpr double kReminderMs = 3500;     // how long a reminder stands before the question, untouched
constexpr double kLingerMs = 15000;      // a solution that is over but whose question did not move on
constexpr double kSolvedMs = 1200;       // "Solved!" over the answered question, before the choices
constexpr double kMissShownMs = 1400;    // a practice's wrong answer is said, then the question starts over
constexpr int kSampleGoldStamps = 3;     // question 19 watched before any stamps were counted
// The back control: the answer sheet's, in the sheet's place (scenes/Answers.cpp).
constexpr double kBackW = 67, kBackH = 61, kBackInset = 40;

// Reminder: the card of an earlier question. Starting: the question is being built. Playing: the
// solution plays. Lingering: it is over, the question has not moved on. Solved: the question moved
// on. Choosing: the closing beat's choices. Practising: the player's own hands. Leaving: the sheet is
// on its way in; the sandbox holds until the question has gone.
enum class Phase { Reminder, Starting, Playing, Lingering, Solved, Choosing, Practising, Leaving, Gone };

// What the demonstration found, to give back as it was (the run state holds the run's mode and its
// gold stamps too).
struct Saved {
    GameTracker tracker;
};

struct Show {
    int question = 0;
    double scroll = 0;
    From from;                   // the screen it goes back to
    std::string script;
    Phase phase = Phase::Reminder;
    bool practice = false;       // the question built for the player's hands
    double phaseEnds = 0;
    double restartAt = -1;       // a practice's miss: when the question starts over
    Saved saved;
    eng::GroupPtr layer;
    eng::GroupPtr reminder, panel, speedControl;
    std::weak_ptr<eng::Image> back;
    std::unique_ptr<DemoLesson> lesson;  // the finger, the pace and the captions
    std::unique_ptr<ScriptPlay> run;
    eng::FrameHandle frame;
    bool givenBack = false;
    double speed = 1;  // the speed control's: the solution plays at it, the player's own hands at 1
};

std::unique_ptr<Show> g_show;
std::optional<double> g_sheetScroll;
Outcome g_outcome;
std::optional<int> g_watchedGoldStamps;  // what the last demonstration of question 17 dropped

// Only marks the phase, so it can be called from a touch handler or from within everyFrame() while
// the show is still in use. Repeated calls change nothing.
void leave() {
    if (g_show && g_show->phase != Phase::Leaving && g_show->phase != Phase::Gone) g_show->phase = Phase::Leaving;
}

void showPanel(Show& s, const std::string& title, const std::string& line,
               std::vector<std::pair<std::string, std::function<void()>>> choices);
void showBanner(Show& s, const std::string& text, const char* name);
void startQuestion(Show& s, bool practice);

// The question was answered: watched, "Solved!" and then the choices; practised, the player is told.
void answered() {
    if (!g_show) return;
    Show& s = *g_show;
    if (s.phase == Phase::Practising) {
        g_outcome.practised = true;
        s.restartAt = -1;
        s.phase = Phase::Choosing;
        showPanel(s, "Right!", "You solved it yourself.",
                  {{"Try again", [] { if (g_show) startQuestion(*g_show, true); }},
                   {s.from.backLabel, [] { leave(); }}});
        return;
    }
    if (s.phase != Phase::Playing && s.phase != Phase::Lingering) return;
    s.phase = Phase::Solved;
    g_outcome.answered = true;
    if (s.question == 17) g_watchedGoldStamps = gametracker.goldStamps();
    s.phaseEnds = eng::now() + kSolvedMs;
    showBanner(s, "Solved!", "demoSolved");
}

// An answer that would have cost a life: in a practice it is said, and the question starts over.
void missed() {
    if (!g_show || g_show->phase != Phase::Practising) return;
    Show& s = *g_show;
    ++g_outcome.practiceMisses;
    soundmanager.playSound("incorrect");
    if (s.restartAt >= 0) return;  // already said; the question starts over
    showBanner(s, "Not quite: in a run, that costs a life. Try again!", "demoMissed");
    s.restartAt = eng::now() + kMissShownMs;
}

// The separator goes in only once s has text: "a" and "b" with " " give "a b", and an empty list
// gives "".
std::string joined(const auto& words, const std::string& sep) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : sep) + std::string(w);
    return s;
}

// Draws what the solution does: the finger, the caption, the motion, the countdown.
void showWhatItDoes(Show& s) { s.lesson->frame(s.run.get()); }

void clearPanel(Show& s) {
    if (s.panel) s.panel->removeSelf();
    s.panel.reset();
}

// A plate over the middle of the screen: a title, a line, and the choices as buttons in a row.
void showPanel(Show& s, const std::string& title, const std::string& line,
               std::vector<std::pair<std::string, std::function<void()>>> choices) {
    clearPanel(s);
    s.panel = eng::newGroup(s.layer.get());
    s.panel->name = "demoChoices";
    const double cx = WIDTH / 2, cy = HEIGHT / 2;
    eng::newImage(s.panel.get(), "ReportCard.png", 400, 200, cx, cy);
    eng::newText(s.panel.get(), title, layout().font, 28, cx, cy - 58)->color = questionColour();
    auto words = eng::newText(s.panel.get(), line, layout().font, 16, cx, cy - 22, 340, eng::Align::Center);
    words->color = eng::Color::grey(0.25f);
    const double step = 128, scale = 0.66;
    double x = cx - step * (static_cast<double>(choices.size()) - 1) / 2;
    for (auto& [label, act] : choices) {
        auto b = singleButton(s.panel.get(), label, scale, 12, x, cy + 42);
        b->name = "demo" + std::string(label == "Replay" ? "Replay" : label == "Try it yourself" ? "Try" : label == "Try again" ? "Try" : "Sheet");
        b->onRelease = [act = std::move(act)](eng::ImageButton&) {
            soundmanager.playSound();
            act();
        };
        x += step;
    }
    s.layer->toFront(s.panel.get());
}

// A line on a light plate under the top of the screen, for a moment.
void showBanner(Show& s, const std::string& text, const char* name) {
    auto plate = eng::newGroup(s.layer.get());
    plate->name = name;
    auto words = eng::newText(plate.get(), text, layout().font, 22, WIDTH / 2, HEIGHT / 2, 360, eng::Align::Center);
    words->color = questionColour();
    auto back = eng::newRect(plate.get(), WIDTH / 2, HEIGHT / 2, words->width() + 36, words->height() + 20);
    back->setFill(eng::Color::grey(0.97f));
    back->alpha = 0.92;
    plate->toFront(words.get());
    eng::tweenTo(plate, {.alpha = 0.0, .time = 300, .delay = 1100, .onComplete = [weak = std::weak_ptr<eng::Group>(plate)] {
                             if (auto p = weak.lock()) p->removeSelf();
                         }});
}

// The question as a fresh run would show it, unmirrored, with every life, and the gold stamps the
// player has (question 19 asks for them: what a demonstration of 17 just dropped, or a sample when
// there are none).
void freshRunState(Show& s) {
    gametracker = GameTracker{};
    int stamps = s.saved.tracker.goldStamps();
    if (s.question == 19) {
        if (g_watchedGoldStamps) stamps = *g_watchedGoldStamps;
        else if (stamps <= 0) stamps = kSampleGoldStamps;
    }
    gametracker.setGoldStamps(stamps);
}

// Builds the question again, to be watched or (practice) played by the player's own hands.
// The game plays at the chosen speed while the solution plays and its question is answered.
void applySpeed(const Show& s) {
    const bool watched = s.phase == Phase::Playing || s.phase == Phase::Lingering || s.phase == Phase::Solved ||
                         (s.phase == Phase::Starting && !s.practice);
    eng::engine().setTimeScale(watched ? s.speed : 1);
    // Shown while the solution plays: not over a reminder, the choices or the player's own hands.
    if (s.speedControl) s.speedControl->isVisible = watched;
}

void freshLesson(Show& s);

void startQuestion(Show& s, bool practice) {
    clearPanel(s);
    s.run.reset();
    if (finger(kTouchId).down) eng::engine().touches.setFocus(nullptr, kTouchId);
    forgetFinger(kTouchId);
    eng::engine().setPose(eng::Pose::None);
    freshLesson(s);
    s.practice = practice;
    s.restartAt = -1;
    s.givenBack = false;
    freshRunState(s);
    beginDemonstration(s.question, [] { answered(); }, [] { missed(); });
    setPlayersHands(practice);
    showHUD();
    showHudHelp(false);
    refreshHUD();
    if (switcher.gotoScene(QuestionManager::sceneName(s.question))) s.phase = Phase::Starting;
}

// The closing beat: the question is solved; watch again, try it, or go back to the sheet.
void showChoices(Show& s) {
    s.phase = Phase::Choosing;
    showPanel(s, "Solved!", "Now you know how.",
              {{"Replay", [] { if (g_show) startQuestion(*g_show, false); }},
               {"Try it yourself", [] { if (g_show) startQuestion(*g_show, true); }},
               {s.from.backLabel, [] { leave(); }}});
}

// Gives back what the demonstration found (the run state, the device held normally, the HUD as a
// run leaves it); the sandbox itself holds until the question has gone.
void giveBack(Show& s) {
    s.givenBack = true;
    eng::engine().setTimeScale(1);
    s.run.reset();
    if (finger(kTouchId).down) eng::engine().touches.setFocus(nullptr, kTouchId);
    forgetFinger(kTouchId);
    eng::engine().setPose(eng::Pose::None);
    gametracker = s.saved.tracker;
    hideHUD();
    showHudHelp(true);
    refreshHUD();
}

void finish(Show& s) {
    if (demonstrating()) endDemonstration();
    s.phase = Phase::Gone;
    s.frame.cancel();
    if (s.layer) s.layer->removeSelf();
    g_show.reset();  // this listener is called through a copy
}

void everyFrame() {
    if (!g_show) return;
    Show& s = *g_show;
    if (s.phase != Phase::Leaving && s.phase != Phase::Gone) applySpeed(s);
    switch (s.phase) {
        case Phase::Reminder:
            if (eng::now() < s.phaseEnds) return;
            if (s.reminder) s.reminder->removeSelf();
            s.reminder.reset();
            startQuestion(s, false);
            return;
        case Phase::Starting:
            if (switcher.inProgress() || switcher.currentName() != QuestionManager::sceneName(s.question)) return;
            if (s.practice) {
                s.phase = Phase::Practising;
                return;
            }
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
            showWhatItDoes(s);
            if (eng::now() >= s.phaseEnds) leave();
            return;
        case Phase::Solved:
            showWhatItDoes(s);
            if (eng::now() >= s.phaseEnds) showChoices(s);
            return;
        case Phase::Choosing:
            return;
        case Phase::Practising:
            if (s.restartAt >= 0 && eng::now() >= s.restartAt && !switcher.inProgress()) startQuestion(s, true);
            return;
        case Phase::Leaving:
            if (!s.givenBack) giveBack(s);
            clearPanel(s);
            // Left before the question was built (during the reminder): the sheet is still the scene.
            if (!switcher.inProgress() && switcher.currentName() == s.from.scene) {
                finish(s);
                return;
            }
            if (!switcher.inProgress() && switcher.currentName() != s.from.scene) {
                g_sheetScroll = s.scroll;  // the sheet is built during the request
                if (!switcher.gotoScene(s.from.scene, Effect::FromLeft)) return;  // again next frame
                g_sheetScroll.reset();
            }
            // The question goes away with the switch; until it has gone, what it does costs nothing.
            if (!switcher.inProgress()) finish(s);
            return;
        case Phase::Gone:
            return;
    }
}

// The back control: the answer sheet's own arrow, where the sheet has it.
std::shared_ptr<eng::Image> backControl(Show& s) {
    auto back = eng::newImage(s.layer.get(), "SquareButton.png", kBackW, kBackH, layout().maxSafeX - kBackInset,
                              layout().minSafeY + kBackInset);
    back->name = "demoBack";
    auto holder = eng::newGroup(s.layer.get());
    holder->setPosition(back->x, back->y);
    holder->xScale = -1;  // the arrow points left
    eng::newImage(holder.get(), "ContinueArrow.png", 60, 60)->setScale(0.8);
    std::weak_ptr<eng::Image> weak = back;
    back->onTouch([weak](const eng::TouchEvent& e) {
        if (e.id == kTouchId) return false;  // the solution's own finger passes through
        auto b = weak.lock();
        if (e.began() && b) b->setScale(0.92);
        if (e.ended()) {
            if (b) b->setScale(1);
            soundmanager.playSound();
            leave();
        }
        return true;
    });
    return back;
}

// The lesson (the finger, the pace, the captions), made afresh for each play of the solution, over the
// rest of the layer and clear of its controls.
void freshLesson(Show& s) {
    s.lesson.reset();
    s.lesson = std::make_unique<DemoLesson>(s.layer.get(), s.script);
    s.lesson->keepClearOf(s.back);
    if (s.speedControl) s.lesson->keepClearOf(s.speedControl);
}

void buildLayer(Show& s) {
    const auto& screen = eng::engine().screen();
    s.layer = eng::newGroup(eng::stageGroup());
    s.layer->name = "demonstration";
    // Takes the player's touches everywhere and lets the solution's through, and in a practice the
    // player's too.
    auto blocker = eng::newTouchArea(s.layer.get(), WIDTH / 2, HEIGHT / 2, screen.visibleW() + 40, screen.visibleH() + 40);
    blocker->onTouch([](const eng::TouchEvent& e) {
        return e.id != kTouchId && !(g_show && g_show->phase == Phase::Practising);
    });

    // What a run would have shown before: on a card that a touch puts away. Back stands above it.
    std::string remember = reminderFor(s.question);
    if (!remember.empty()) {
        auto card = eng::newGroup(s.layer.get());
        card->name = "reminder";
        s.reminder = card;
        auto dim = eng::newRect(card.get(), WIDTH / 2, HEIGHT / 2, screen.visibleW() + 40, screen.visibleH() + 40);
        dim->setFill(eng::Color::grey(0.15f));
        dim->alpha = 0.55;
        dim->onTouch([](const eng::TouchEvent& e) {
            if (e.id == kTouchId) return false;
            if (e.ended() && g_show && g_show->phase == Phase::Reminder) g_show->phaseEnds = eng::now();
            return true;
        });
        eng::newImage(card.get(), "ReportCard.png", 380, 200, WIDTH / 2, HEIGHT / 2);
        eng::newText(card.get(), "Remember...", layout().font, 24, WIDTH / 2, HEIGHT / 2 - 60)->color = questionColour();
        auto text = eng::newText(card.get(), remember, layout().font, 17, WIDTH / 2, HEIGHT / 2 + 10, 320, eng::Align::Center);
        text->color = eng::Color::grey(0.25f);
        auto hint = eng::newText(card.get(), "Touch to go on", layout().font, 13, WIDTH / 2, HEIGHT / 2 + 72);
        hint->color = eng::Color::grey(0.45f);
    }
    s.back = backControl(s);
    // Under the back arrow: the speed the solution plays at.
    s.speedControl = speedControl(s.layer.get(),
                              {.speeds = {1, 0.5},
                               .chosen = [](double v) { if (g_show) g_show->speed = v; },
                               .passes = [](const eng::TouchEvent& e) { return e.id == kTouchId; }},
                              layout().maxSafeX - kBackInset, layout().minSafeY + kBackInset + kBackH / 2 + 34);
    s.speedControl->isVisible = false;  // until the solution plays
    freshLesson(s);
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

bool watch(int n, double sheetScroll, From from) {
    if (g_show || switcher.inProgress()) return false;
    auto script = solutionScript(n);
    if (!script) {
        eng::logLinef("no solution to show for question %d (%s)", n, solutionName(n).c_str());
        return false;
    }
    g_show = std::make_unique<Show>();
    g_outcome = {};
    g_outcome.question = n;
    Show& s = *g_show;
    s.question = n;
    s.scroll = sheetScroll;
    s.from = std::move(from);
    s.script = *script;
    s.saved = {gametracker};
    // The sandbox from the first frame: the reminder's card stands over the sheet.
    freshRunState(s);
    beginDemonstration(n, [] { answered(); }, [] { missed(); });
    forgetFinger(kTouchId);
    buildLayer(s);
    s.frame = eng::onFrame(everyFrame);
    return true;
}

bool playing() { return g_show != nullptr; }

bool choosing() { return g_show && g_show->phase == Phase::Choosing; }
bool practising() { return g_show && g_show->phase == Phase::Practising; }

void abandon() {
    if (!g_show) return;
    Show& s = *g_show;
    giveBack(s);
    if (demonstrating()) endDemonstration();
    s.frame.cancel();
    if (s.layer) s.layer->removeSelf();
    g_show.reset();
    g_sheetScroll.reset();
}
const Outcome& lastOutcome() { return g_outcome; }

// Reading clears the value, so only the first sheet built after a demonstration gets it; later
// calls return nothing.
std::optional<double> takeSheetScroll() {
    auto s = g_sheetScroll;
    g_sheetScroll.reset();
    return s;
}

}  // namespace bw::demo
