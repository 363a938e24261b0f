#include "scenes/Splits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunTime.h"
#include "scenes/Demo.h"
#include "scenes/Screen.h"
#include "scenes/Watch.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"

namespace bw {

namespace {

const eng::Color kInk = eng::Color::grey(0.25f);
const eng::Color kFaster = eng::Color::rgb255(30, 140, 55);
const eng::Color kGold = eng::Color::rgb255(222, 160, 0);
const eng::Color kEven = eng::Color::grey(0.45f);
const eng::Color kBestInk = eng::Color::rgb255(46, 110, 102);
constexpr double kMinText = 14;  // no text of the chart is smaller, on the smallest screen

// A round top for the chart: 5, 10, 15, 20, 30, 45, 60 seconds and then whole minutes.
double roundTopSeconds(double longest) {
    for (double s : {5.0, 10.0, 15.0, 20.0, 30.0, 45.0, 60.0})
        if (longest <= s) return s;
    return std::ceil(longest / 60.0) * 60.0;
}

eng::Color deltaColour(std::optional<long long> tenths) {
    if (!tenths || *tenths == 0) return kEven;
    return *tenths < 0 ? kFaster : questionColour();
}

std::shared_ptr<eng::Text> label(eng::Group* g, const std::string& s, double size, double x, double y,
                                 eng::Color c = kInk, double anchorX = 0.5) {
    auto t = eng::newText(g, s, layout().font, size, x, y);
    t->color = c;
    t->anchorX = anchorX;
    return t;
}

// The run the chart compares with, kept for the chart's own screen, which a demonstration opened from
// the chart comes back to.
struct Return {
    Bests before;
} g_return;

void watchFromChart(int question, const Bests& before) {
    g_return.before = before;
    demo::watch(question, 0, {.scene = "splitschart", .backLabel = "Back to the splits"});
}

// Where Share's message stands: over the bars, under the figures.
double detailMessageY(double bottom, double small) { return bottom - small * 2 - 40; }

// "Watch" and "Share replay" of the mode's best run, under the figures' line at its right end (`right`
// the paper's right edge); a watch comes back to this chart. Whether they are there.
bool addWatchBest(eng::Group* g, const Bests& before, double right, double y, double messageY, double paperW) {
    const double shareX = right - kShareButtonW / 2 - 2, watchX = shareX - kShareButtonW / 2 - 6 - kWatchButtonW / 2;
    return addBestRunControls(g, gametracker.mirrorMode(),
                              {.watchX = watchX, .watchY = y, .watchW = kWatchButtonW, .shareX = shareX, .shareY = y,
                               .shareW = kShareButtonW, .h = kBestRunButtonH, .messageX = right - paperW / 2,
                               .messageY = messageY, .messageW = paperW - 40},
                              {.scene = "splitschart", .before = [before] { g_return.before = before; }});
}

eng::GroupPtr buildChart(eng::Group* parent, const Bests& before, std::function<void()> back) {
    const auto& run = gametracker.splits();
    const SplitsReport report = compareRun(run, before);
    const auto& screen = eng::engine().screen();
    const auto& L = layout();
    const double cx = (L.minSafeX + L.maxSafeX) / 2, cy = (L.minSafeY + L.maxSafeY) / 2;
    const double safeW = L.maxSafeX - L.minSafeX, safeH = L.maxSafeY - L.minSafeY;
    // Larger where there is room, never below the smallest size on a 480 x 320 screen.
    const double k = std::clamp(std::min(safeW / 480, safeH / 320), 1.0, 1.3);
    const double small = kMinText * k, mid = 17 * k, big = 24 * k;
    const eng::Color red = questionColour();

    auto chart = eng::newGroup(parent);
    chart->name = "splitsChart";
    auto* g = chart.get();
    auto dim = eng::newRect(g, WIDTH / 2, HEIGHT / 2, screen.visibleW() + 20, screen.visibleH() + 20);
    dim->setFill(eng::Color::grey(0.1f));
    dim->alpha = 0.6;
    dim->onTouch([](const eng::TouchEvent&) { return true; });  // the screen below takes no touch
    const double cardW = std::min(safeW - 4, 600.0), cardH = std::min(safeH - 4, 420.0);
    eng::newImage(g, "ReportCard.png", cardW, cardH, cx, cy);
    // The paper of the card: inside its frame (20 and 19 of the picture's 436 x 257 units, 13 on top).
    const double ux = cardW / 436, uy = cardH / 257;
    const double left = cx - cardW / 2 + 24 * ux, right = cx + cardW / 2 - 22 * ux;
    const double top = cy - cardH / 2 + 17 * uy, bottom = cy + cardH / 2 - 20 * uy;

    // The headline: the run's time, its delta against the best run, the next goal and what it cost.
    double y = top + big / 2 + 2;
    label(g, "Splits", big, left + 4, y, red, 0)->name = "splitsTitle";
    auto total = label(g, tenthsText(report.runMs), big, left + 4 + 90 * k, y, kInk, 0);
    total->name = "splitsTotal";
    std::string against;
    if (report.newBest && report.deltaTenths) against = "New best! " + deltaText(*report.deltaTenths);
    else if (report.newBest) against = "New best! First run";
    else if (report.deltaTenths) against = deltaText(*report.deltaTenths) + " vs best " + tenthsText(*report.bestMs);
    else against = "Unfinished: no best to race";
    auto headline = label(g, against, mid, total->x + total->width() + 10, y,
                          report.newBest ? kFaster : deltaColour(report.deltaTenths), 0);
    headline->name = "splitsHeadline";
    y += big / 2 + mid / 2 + 4;
    std::string figures = report.sumOfBestMs ? "Sum of best " + tenthsText(*report.sumOfBestMs) + "   " : "";
    figures += "Lives lost " + std::to_string(report.livesLost) + "   Continues " + std::to_string(report.continues);
    label(g, figures, small, left + 4, y, kInk, 0)->name = "splitsFigures";
    // Room under the figures for the best run's Watch and Share when it is kept.
    const double watchRow = addWatchBest(g, before, right, y + small / 2 + kBestRunButtonH / 2 + 1,
                                         detailMessageY(bottom, small), right - left)
                                ? kBestRunButtonH - small + 4
                                : 0;

    // Fifty bars: one a question, as tall as its seconds, over the best run's marks.
    const double axisW = 34 * k;
    const double chartLeft = left + axisW, chartRight = right - 4;
    const double base = bottom - small * 2 - 14, chartTop = y + small / 2 + small + 8 + watchRow;
    const double tall = base - chartTop;
    const double slot = (chartRight - chartLeft) / QuestionManager::kRunLength;
    std::vector<double> seconds;
    for (const auto& q : report.questions) {
        seconds.push_back(q.ms / 1000);
        if (q.bestMs) seconds.push_back(*q.bestMs / 1000);
    }
    const ChartScale scale = chartScale(seconds);
    const double topS = scale.topSeconds;
    auto heightOf = [&](double ms) { return tall * std::min(1.0, ms / 1000 / topS); };
    for (double s : {0.0, topS / 2, topS}) {
        double gy = base - tall * s / topS;
        auto grid = eng::newRect(g, (chartLeft + chartRight) / 2, gy, chartRight - chartLeft, 1);
        grid->setFill(eng::Color::grey(0.55f));
        grid->alpha = 0.5;
        char b[16];
        std::snprintf(b, sizeof b, "%g s", s);
        label(g, b, small, chartLeft - 4, gy, kInk, 1);
    }

    // What a touched bar shows, where the questions that lost most time are named until then.
    auto detail = eng::newGroup(g);
    detail->name = "splitsDetail";
    const double detailY = bottom - small / 2 - 2;
    auto showSummary = [&, detailGroup = detail.get()] {
        std::string most;
        for (int q : report.lostMost)
            for (const auto& s : report.questions)
                if (s.question == q) most += (most.empty() ? "" : ",  ") + ("Q" + std::to_string(q) + " " + deltaText(*s.deltaTenths));
        std::string line = !most.empty()           ? "Lost most: " + most
                           : report.bestMs          ? "No question lost time against the best"
                           : report.questions.empty() ? "No questions answered yet"
                                                    : "Touch a bar for its time";
        label(detailGroup, line, small, left + 4, detailY, most.empty() ? kInk : red, 0)->name = "lostMost";
        if (!before.run.empty()) {  // the key of the best run's marks
            auto key = label(detailGroup, "best run", small, right - 4, detailY, kBestInk, 1);
            auto mark = eng::newRect(detailGroup, key->x - key->width() - 10, detailY, 12, 3);
            mark->setFill(kBestInk);
        }
    };
    showSummary();

    std::weak_ptr<eng::Group> weakDetail = detail;
    auto showQuestion = [weakDetail, detailY, small, cx, right, before](const QuestionSplit& q) {
        auto d = weakDetail.lock();
        if (!d) return;
        while (d->numChildren()) d->child(0)->removeSelf();
        std::string line = "Q" + std::to_string(q.question) + "  " + tenthsText(q.ms);
        if (q.bestMs) line += "  best " + tenthsText(*q.bestMs);
        auto t = label(d.get(), line, small, cx - 40, detailY, kInk, 1);
        t->name = "barDetail";
        double x = cx - 34;
        if (q.deltaTenths) {
            auto delta = label(d.get(), deltaText(*q.deltaTenths) + (q.gold ? " gold" : ""), small, x, detailY,
                               q.gold ? kGold : deltaColour(q.deltaTenths), 0);
            delta->name = "barDelta";
            x += delta->width() + 8;
        }
        if (q.livesLost) {
            label(d.get(), std::to_string(q.livesLost) + (q.livesLost == 1 ? " life" : " lives"), small, x, detailY,
                  questionColour(), 0);
        }
        // A small wide button whose label keeps the chart's smallest text size.
        constexpr double kWatchScale = 0.32;
        auto watch = eng::ImageButton::create(d.get(),
                                              {"SingleButtonNormal.png", "SingleButtonNormalDown.png", 187, 80, "Watch",
                                               layout().font, small / kWatchScale, {1, 1, 1, 1}, 0, -4},
                                              right - 187 * kWatchScale / 2 - 2, detailY);
        watch->setScale(kWatchScale);
        watch->name = "splitWatch";
        const int n = q.question;
        watch->onRelease = [n, before](eng::ImageButton&) {
            soundmanager.playSound();
            watchFromChart(n, before);
        };
    };

    for (const auto& q : report.questions) {
        const double x = chartLeft + slot * (q.question - 0.5);
        const double h = std::max(1.0, heightOf(q.ms));
        auto bar = eng::newRect(g, x, base - h / 2, slot * 0.7, h);
        bar->name = "splitBar" + std::to_string(q.question);
        bar->setFill(q.gold ? kGold : deltaColour(q.deltaTenths));  // grey: even, or nothing to compare with
        if (q.ms / 1000 > topS) {
            // Cut: a break across the bar near its top, and its figure above it.
            for (double dy : {9.0, 15.0}) {
                auto cutMark = eng::newRect(g, x, base - h + dy, slot * 1.4, 3);
                cutMark->setFill(eng::Color::grey(0.97f));
                cutMark->rotation = -20;
            }
            char b[16];
            std::snprintf(b, sizeof b, "%lld s", wholeSecondsOf(q.ms));
            label(g, b, small, std::clamp(x, chartLeft + 16, chartRight - 16), base - h - small / 2 - 1, kInk)->name =
                "cutFigure" + std::to_string(q.question);
        }
        if (q.livesLost) {
            auto heart = eng::newImage(g, "HUD_livesheart.png", 10, 9, x, base - h - 6);
            heart->name = "livesLost" + std::to_string(q.question);
        }
        if (q.bestMs) {
            auto mark = eng::newRect(g, x, base - heightOf(*q.bestMs), slot, 2.5);
            mark->setFill(kBestInk);
        }
        auto touch = eng::newTouchArea(g, x, (chartTop + base) / 2, slot, base - chartTop);
        touch->name = "splitTouch" + std::to_string(q.question);
        touch->onTouch([q, showQuestion](const eng::TouchEvent& e) {
            if (e.began()) showQuestion(q);
            return true;
        });
    }
    for (int q : {1, 10, 20, 30, 40, 50})
        label(g, "Q" + std::to_string(q), small, chartLeft + slot * (q - 0.5), base + small / 2 + 3, kInk);

    auto backButton = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, right - 18, top + 18);
    backButton->name = "splitsBack";
    backButton->setScale(0.62);
    auto arrow = eng::newGroup(backButton.get());
    arrow->xScale = -1;  // points left, as the answer sheet's
    eng::newImage(arrow.get(), "ContinueArrow.png", 60, 60)->setScale(0.8);
    backButton->onRelease = [back](eng::ImageButton&) {
        soundmanager.playSound();
        back();
    };
    return chart;
}

// After a demonstration: the chart of the last run as a screen of its own. Its way back is the menu,
// as the result screen's is (the result screen is not built again: it would keep the run once more).
eng::GroupPtr splitsChartScreen() {
    Screen screen;
    buildChart(screen.group(), g_return.before, [] { switcher.gotoScene("menu"); });
    return screen.done();
}
BW_SCENE("splitschart", splitsChartScreen);

}  // namespace

ChartScale chartScale(std::vector<double> seconds) {
    ChartScale s;
    if (seconds.empty()) return s;
    std::sort(seconds.rbegin(), seconds.rend());
    // A bar more than three times the next longest (and than 6 s) is far above the rest.
    const double reference = std::max(2.0, seconds.size() > 1 ? seconds[1] : 0.0);
    double longestKept = seconds.size() > 1 ? seconds[1] : seconds[0];
    s.cut = seconds[0] > 3 * reference;
    s.topSeconds = roundTopSeconds(std::max(1.0, s.cut ? longestKept : seconds[0]));
    return s;
}

eng::GroupPtr openSplitsChart(eng::Group* parent, const Bests& before) {
    auto chart = std::make_shared<std::weak_ptr<eng::Group>>();
    auto g = buildChart(parent, before, [chart] {
        if (auto c = chart->lock()) c->removeSelf();
    });
    *chart = g;
    return g;
}

void addSplitsControl(eng::Group* scene, double x, double y, const Bests& before) {
    auto button = eng::ImageButton::create(
        scene, {"SquareButton.png", "SquareButtonDown.png", 67, 61, "Splits", layout().font, 14, {1, 1, 1, 1}, -3, -4}, x, y);
    button->name = "splits";
    std::weak_ptr<eng::Group> weakScene = std::static_pointer_cast<eng::Group>(scene->shared_from_this());
    button->onRelease = [weakScene, before](eng::ImageButton&) {
        soundmanager.playSound();
        if (auto s = weakScene.lock()) openSplitsChart(s.get(), before);
    };
}

}  // namespace bw
