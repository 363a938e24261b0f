#include "toolkit/Hud.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/TextFit.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "run/Demonstration.h"
#include "run/QuestionManager.h"
#include "run/RunTime.h"
#include "run/Splits.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Helper.h"

namespace bw {

eng::GroupPtr HUD;

namespace {
struct HudParts {
    std::shared_ptr<eng::Image> face, hand, heart, helpLabel;
    std::shared_ptr<eng::Text> time, lives, delta;
    eng::TimerHandle deltaEnd;
    eng::ButtonPtr help;
    eng::FrameHandle handSpin;
    double handStart = 0;
} g;

// The seconds stay inside the clock face's inner dial (74 % of the face) however many digits they
// have: the text shrinks from its size of 24 until its drawn box, corners and all, lies in the dial.
constexpr double kTimeSize = 24, kFaceSize = 46, kDialShare = 0.74;
// A text of the dial at the largest size up to `maxSize` whose drawn box, corners and all, lies in it.
void fitToDial(eng::Text& t, double maxSize) {
    const double dial = kFaceSize * kDialShare;
    for (double size = maxSize; size >= 4; size -= 0.5) {
        t.setTextSize(size);
        const eng::Bounds b = eng::drawnBounds(t);
        if (b.width() * b.width() + b.height() * b.height() <= dial * dial) return;
    }
}

void writeTime() {
    if (!g.time) return;
    g.time->setText(std::to_string(gametracker.getTime()));
    fitToDial(*g.time, kTimeSize);
}

// The run's delta against the best run after each question: for about a second the clock's dial
// shows it in place of the seconds, coloured (green ahead, red behind). The clock is the one place by
// it that no question's content ever lies under (every spot beside it does on some question).
constexpr double kDeltaSize = 17, kDeltaShownMs = 1000;
std::vector<Split> g_bestRun;  // the mode's best run, read as the run starts

void endDelta() {
    g.deltaEnd.cancel();
    if (g.delta) g.delta->alpha = 0;
    if (g.time && g.face && g.face->alpha > 0) g.time->alpha = g.hand->alpha = 1;
}

void showDelta(long long tenths) {
    if (!g.delta || !g.face || g.face->alpha <= 0) return;  // the HUD is not shown
    g.delta->setText(deltaText(tenths));
    fitToDial(*g.delta, kDeltaSize);
    // Bright shades of the chart's green and red: the dial is dark.
    g.delta->color = tenths < 0 ? eng::Color::rgb255(120, 240, 130) : tenths > 0 ? eng::Color::rgb255(255, 150, 135) : eng::Color::grey(0.95f);
    g.delta->alpha = 1;
    g.time->alpha = 0;
    g.hand->alpha = 0;  // the dial is the delta's for that second
    g.deltaEnd.cancel();
    g.deltaEnd = eng::after(kDeltaShownMs, endDelta);
}

void questionAnswered(int question) {
    if (g_bestRun.empty()) return;
    if (auto tenths = deltaAt(gametracker.splits(), g_bestRun, question)) showDelta(*tenths);
}

void runShown(bool shown) {
    if (shown) {
        g_bestRun = demonstrating() ? std::vector<Split>{} : bestRunSplits(gametracker.mirrorMode());
        showHUD();
    } else {
        g_bestRun.clear();
        hideHUD();
    }
}
void writeLives() {
    if (g.lives) g.lives->setText(std::to_string(gametracker.getLives()));
}
std::vector<eng::DisplayObject*> elements() {
    return {g.face.get(), g.hand.get(), g.time.get(), g.heart.get(), g.lives.get(), g.help.get(), g.helpLabel.get()};
}

// A life lost, the run going on: the screen flashes and a heart falls to the lives.
void showLifeLost() {
    const auto& s = eng::engine().screen();
    auto flash = eng::newRect(eng::stageGroup(), WIDTH / 2, HEIGHT / 2, s.visibleW() + 20, s.visibleH() + 20);
    flash->setFill(eng::Color::grey(0.2f));
    flash->alpha = 0.25;
    eng::tweenTo(flash, {.alpha = 0.0, .time = 250, .delay = 300, .onComplete = [flash] { flash->removeSelf(); }});
    auto pop = eng::newImage(eng::stageGroup(), "LoseLife.png", 206, 205, layout().maxSafeX - 110, layout().maxSafeY - 110);
    pop->setScale(0.6);
    toolkit.showPop(pop);
    eng::tweenTo(pop, {.x = layout().maxSafeX - 10, .y = layout().maxSafeY - 40, .xScale = 0.2, .yScale = 0.2, .rotation = 90.0,
                       .alpha = 0.0, .time = 250, .delay = 300, .onComplete = [pop] { pop->removeSelf(); }});
}

void showLivesGiven(int n) {
    auto t = eng::newText(eng::stageGroup(), "+" + std::to_string(n), layout().font, 100, WIDTH / 2, HEIGHT / 2);
    t->color = eng::Color::rgb255(14, 216, 3);
    eng::tweenTo(t, {.x = WIDTH, .y = HEIGHT, .rotation = 180.0, .alpha = 0.0, .time = 1500,
                     .onComplete = [t] { t->removeSelf(); }});
}

void showCrownAwarded() {
    const auto& s = eng::engine().screen();
    auto dim = eng::newRect(eng::stageGroup(), WIDTH / 2, HEIGHT / 2, s.visibleW(), s.visibleH());
    dim->setFill(eng::Color::grey(0.2f));
    dim->alpha = 0.7;
    eng::tweenTo(dim, {.alpha = 0.0, .time = 500, .delay = 1500, .onComplete = [dim] { dim->removeSelf(); }});
    auto crown = eng::newImage(eng::stageGroup(), "CrownPopup.png", 207, 206, WIDTH / 2, HEIGHT / 2);
    toolkit.showPop(crown);
    eng::tweenTo(crown, {.xScale = 0.2, .yScale = 0.2, .rotation = 180.0, .alpha = 0.0, .time = 500, .delay = 1500,
                         .onComplete = [crown] { crown->removeSelf(); }});
}
}  // namespace

void buildHUD() {
    HUD = eng::newGroup(eng::stageGroup());
    HUD->name = "HUD";
    eng::Group* h = HUD.get();
    g.face = eng::newImage(h, "HUD_timeface.png", 46, 46, 0, 0);
    g.hand = eng::newImage(h, "HUD_timehand.png", 6, 20, 0, 0);
    g.hand->anchorY = 1;  // turns about the middle of its bottom edge
    g.hand->tint = {1, 0, 0, 1};
    g.time = eng::newText(h, "0", layout().font, kTimeSize, 0, 0);
    g.delta = eng::newText(h, "0", layout().font, kDeltaSize, 0, 0);
    g.delta->name = "runDelta";
    g.heart = eng::newImage(h, "HUD_livesheart.png", 51, 44, 0, 0);
    g.lives = eng::newText(h, "10", layout().font, 26, 0, 0);
    eng::ButtonSpec props{"SquareButton.png", "SquareButtonDown.png", 67, 61, " Help?", layout().font, 16, {1, 1, 1, 1}, -6, -16};
    g.help = eng::ImageButton::create(h, props, 0, 0);
    g.help->setScale(0.9);
    g.help->onRelease = [](eng::ImageButton&) { helpShare(); };
    g.helpLabel = eng::newImage(h, "button-lbl-twitter.png", 38, 31, 0, 0);
    g.helpLabel->setScale(g.help->xScale - 0.1);
    placeHUD();

    // The hand turns once a second, whether or not the run clock runs.
    g.handStart = eng::now();
    g.handSpin = eng::onFrame([] {
        if (g.hand) g.hand->rotation = std::fmod(eng::now() - g.handStart, 1000.0) / 1000.0 * 360.0;
    });
    hideHUD();
    setRunView({.livesChanged = writeLives,
                .timeChanged = writeTime,
                .show = runShown,
                .lifeLost = showLifeLost,
                .livesGiven = showLivesGiven,
                .crownAwarded = showCrownAwarded,
                .questionDone = questionAnswered});
    // A scene that fails while it is built is taken down; the HUD in it is not.
    switcher.keepWhenDiscarding(HUD);
}

void placeHUD() {
    if (!g.face) return;
    // The clock in the top-left corner of the safe area, the Help button in the top-right one, the
    // lives above the bottom-right one.
    double fx = layout().minSafeX + 24, fy = layout().minSafeY + 24;
    for (eng::DisplayObject* o : {static_cast<eng::DisplayObject*>(g.face.get()), static_cast<eng::DisplayObject*>(g.hand.get()), static_cast<eng::DisplayObject*>(g.time.get())})
        o->setPosition(fx, fy);
    g.delta->setPosition(fx, fy);
    g.heart->setPosition(layout().maxSafeX - 25.5 - 3, layout().maxSafeY - 60);
    g.lives->setPosition(g.heart->x, g.heart->y + 2);
    g.help->setPosition(layout().maxSafeX - 28, layout().minSafeY + 30);
    g.helpLabel->setPosition(g.help->x - 2, g.help->y + 5);
}

void destroyHUD() {
    setRunView({});
    g.handSpin.cancel();
    if (HUD) HUD->removeSelf();
    HUD.reset();
    g = HudParts{};
}

void showHUD() {
    for (auto* e : elements())
        if (e) e->alpha = 1;
    if (layout().android()) {
        if (g.help) g.help->alpha = 0;
        if (g.helpLabel) g.helpLabel->alpha = 0;
    }
}

void hideHUD() {
    for (auto* e : elements())
        if (e) e->alpha = 0;
    g.deltaEnd.cancel();
    if (g.delta) g.delta->alpha = 0;
}

void showHudHelp(bool shown) {
    if (g.help) g.help->isVisible = shown;
    if (g.helpLabel) g.helpLabel->isVisible = shown;
}

void refreshHUD() {
    writeTime();
    writeLives();
}

std::vector<eng::ObjectPtr> hudWiggleTargets() {
    std::vector<eng::ObjectPtr> v;
    if (g.help) v.push_back(g.help);
    if (g.helpLabel) v.push_back(g.helpLabel);
    return v;
}

namespace {
// An element's box in the HUD's own coordinates, which are the content units of every scene: the
// stage's mirror flip and shake are not where the HUD stands in the layout.
eng::Bounds hudBox(const eng::DisplayObject* o) {
    eng::Bounds b;
    if (!o || !HUD) return b;
    eng::Affine m = o->localTransform();
    for (const eng::DisplayObject* p = o->parent(); p && p != HUD.get(); p = p->parent()) m = p->localTransform() * m;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {o->width(), 0.0}, {0.0, o->height()}, {o->width(), o->height()}}) {
        auto pt = m.apply(x, y);
        b.add(pt.x, pt.y);
    }
    return b;
}
}  // namespace

eng::Bounds hudClockBounds() { return hudBox(g.face.get()); }
eng::Bounds hudLivesBounds() { return hudBox(g.heart.get()); }
eng::Bounds hudDeltaBounds() {
    eng::Bounds b;
    if (!g.delta) return b;
    const eng::Bounds d = eng::drawnBounds(*g.delta);
    const eng::Affine m = g.delta->localTransform();
    for (auto [x, y] : {std::pair{d.x0, d.y0}, {d.x1, d.y0}, {d.x0, d.y1}, {d.x1, d.y1}}) {
        auto pt = m.apply(x, y);
        b.add(pt.x, pt.y);
    }
    return b;
}
void hudShowDelta(long long tenths) { showDelta(tenths); }
eng::Bounds hudHelpBounds() { return hudBox(g.help ? g.help->normalImage().get() : nullptr); }

double hudClearWidth() {
    constexpr double gap = 4;
    auto clock = hudClockBounds(), help = hudHelpBounds();
    double half = std::min(WIDTH / 2 - clock.x1, help.x0 - WIDTH / 2) - gap;
    return 2 * half;
}

void fitBesideHud(const std::string& text, const std::string& font, double& size, double& wrap) {
    double clear = hudClearWidth();
    if (wrap <= clear) return;
    // The wrap narrows to the space between clock and Help button (a text that grows while it runs
    // stays inside it too); where that adds a line, the text shrinks instead, so it keeps the height
    // it was laid out for.
    eng::Text design(text, font, size, wrap);
    double height = design.height();
    wrap = clear;
    size = eng::fittedSize(text, font, size, size * 0.7, wrap, {wrap, height});
}

void insertBelowHud(eng::Group& scene, const eng::ObjectPtr& obj) {
    int hud = HUD ? scene.indexOf(HUD.get()) : -1;
    if (hud >= 0)
        scene.insert(static_cast<size_t>(hud), obj);
    else
        scene.insert(obj);
}

void helpShare() {
    soundmanager.playSound();
    std::string path = eng::engine().tempDir() + "/needhelp.jpg";
    bool saved = eng::engine().capture(path);
    eng::engine().share.share({"twitter", saved ? path : "",
                               "HELP ME! I'm stuck at question " +
                                   std::to_string(questionmanager.getCurrentQuestionNumber()) + " in Brainwarp 3!",
                               build::storePageLink()});
}

}  // namespace bw
