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

// The chart's card on the screen as it is: its paper's edges and the sizes of its texts.
struct Card {
    eng::Group* g = nullptr;
    double cx = 0, cy = 0, left = 0, right = 0, top = 0, bottom = 0;
    double k = 1, small = kMinText, mid = 17, big = 24;
};

// The chart's group over `parent`: the screen below dimmed (and given no touch), the report card.
Card addCard(eng::Group* parent, eng::GroupPtr& chart) {
    const auto& screen = eng::engine().screen();
    const auto& L = layout();
    Card c;
    c.cx = (L.minSafeX + L.maxSafeX) / 2, c.cy = (L.minSafeY + L.maxSafeY) / 2;
    const double safeW = L.maxSafeX - L.minSafeX, safeH = L.maxSafeY - L.minSafeY;
    // Larger where there is room, never below the smallest size on a 480 x 320 screen.
    c.k = std::clamp(std::min(safeW / 480, safeH / 320), 1.0, 1.3);
    c.small = kMinText * c.k, c.mid = 17 * c.k, c.big = 24 * c.k;

    chart = eng::newGroup(parent);
    chart->name = "splitsChart";
    c.g = chart.get();
    auto dim = eng::newRect(c.g, WIDTH / 2, HEIGHT / 2, screen.visibleW() + 20, screen.visibleH() + 20);
    dim->setFill(eng::Color::grey(0.1f));
    dim->alpha = 0.6;
    dim->onTouch([](const eng::TouchEvent&) { return true; });  // the screen below takes no touch
    const double cardW = std::min(safeW - 4, 600.0), cardH = std::min(safeH - 4, 420.0);
    eng::newImage(c.g, "ReportCard.png", cardW, cardH, c.cx, c.cy);
    // The paper of the card: inside its frame (20 and 19 of the picture's 436 x 257 units, 13 on top).
    const double ux = cardW / 436, uy = cardH / 257;
    c.left = c.cx - cardW / 2 + 24 * ux, c.right = c.cx + cardW / 2 - 22 * ux;
    c.top = c.cy - cardH / 2 + 17 * uy, c.bottom = c.cy + cardH / 2 - 20 * uy;
    return c;
}

// The headline: the run's time, its delta against the best run, the next goal and what it cost; the
// best run's Watch and Share under it when that run is kept. Returns where the bars may begin.
double addHeadline(const Card& c, const SplitsReport& report, const Bests& before) {
    auto* g = c.g;
    double y = c.top + c.big / 2 + 2;
    label(g, "Splits", c.big, c.left + 4, y, questionColour(), 0)->name = "splitsTitle";
    auto total = label(g, tenthsText(report.runMs), c.big, c.left + 4 + 90 * c.k, y, kInk, 0);
    total->name = "splitsTotal";
    std::string against;
    if (report.newBest && report.deltaTenths) against = "New best! " + deltaText(*report.deltaTenths);
    else if (report.newBest) against = "New best! First run";
    else if (report.deltaTenths) against = deltaText(*report.deltaTenths) + " vs best " + tenthsText(*report.bestMs);
    else against = "Unfinished: no best to race";
    auto headline = label(g, against, c.mid, total->x + total->width() + 10, y,
                          report.newBest ? kFaster : deltaColour(report.deltaTenths), 0);
    headline->name = "splitsHeadline";
    y += c.big / 2 + c.mid / 2 + 4;
    std::string figures = report.sumOfBestMs ? "Sum of best " + tenthsText(*report.sumOfBestMs) + "   " : "";
    figures += "Lives lost " + std::to_string(report.livesLost) + "   Continues " + std::to_string(report.continues);
    label(g, figures, c.small, c.left + 4, y, kInk, 0)->name = "splitsFigures";
    // Room under the figures for the best run's Watch and Share when it is kept.
    const double watchRow = addWatchBest(g, before, c.right, y + c.small / 2 + kBestRunButtonH / 2 + 1,
                                         detailMessageY(c.bottom, c.small), c.right - c.left)
                                ? kBestRunButtonH - c.small + 4
                                : 0;
    return y + c.small / 2 + c.small + 8 + watchRow;
}

// The plot's frame: where its bars stand and how tall a second is.
struct Plot {
    double left = 0, right = 0, base = 0, top = 0, slot = 0, topSeconds = 5;
    double heightOf(double ms) const { return (base - top) * std::min(1.0, ms / 1000 / topSeconds); }
};

// The scale of the run's (and the best run's) seconds, its grid lines and their figures.
Plot addAxis(const Card& c, const SplitsReport& report, double chartTop) {
    Plot p;
    p.left = c.left + 34 * c.k, p.right = c.right - 4;
    p.base = c.bottom - c.small * 2 - 14, p.top = chartTop;
    p.slot = (p.right - p.left) / QuestionManager::kRunLength;
    std::vector<double> seconds;
    for (const auto& q : report.questions) {
        seconds.push_back(q.ms / 1000);
        if (q.bestMs) seconds.push_back(*q.bestMs / 1000);
    }
    p.topSeconds = chartScale(seconds).topSeconds;
    for (double s : {0.0, p.topSeconds / 2, p.topSeconds}) {
        double gy = p.base - (p.base - p.top) * s / p.topSeconds;
        auto grid = eng::newRect(c.g, (p.left + p.right) / 2, gy, p.right - p.left, 1);
        grid->setFill(eng::Color::grey(0.55f));
        grid->alpha = 0.5;
        char b[16];
        std::snprintf(b, sizeof b, "%g s", s);
        label(c.g, b, c.small, p.left - 4, gy, kInk, 1);
    }
    return p;
}

// The line under the bars until one is touched: the questions that lost most time, and the key of the
// best run's marks.
void showSummary(const Card& c, eng::Group* detail, double detailY, const SplitsReport& report, const Bests& before) {
    std::string most;
    for (int q : report.lostMost)
        for (const auto& s : report.questions)
            if (s.question == q) most += (most.empty() ? "" : ",  ") + ("Q" + std::to_string(q) + " " + deltaText(*s.deltaTenths));
    std::string line = !most.empty()           ? "Lost most: " + most
                       : report.bestMs          ? "No question lost time against the best"
                       : report.questions.empty() ? "No questions answered yet"
                                                : "Touch a bar for its time";
    label(detail, line, c.small, c.left + 4, detailY, most.empty() ? kInk : questionColour(), 0)->name = "lostMost";
    if (!before.run.empty()) {  // the key of the best run's marks
        auto key = label(detail, "best run", c.small, c.right - 4, detailY, kBestInk, 1);
        auto mark = eng::newRect(detail, key->x - key->width() - 10, detailY, 12, 3);
        mark->setFill(kBestInk);
    }
}

// What a touched bar shows in the line under the bars: its time, best and delta, and its Watch.
std::function<void(const QuestionSplit&)> questionDetail(const Card& c, const eng::GroupPtr& detail, double detailY,
                                                         const Bests& before) {
    std::weak_ptr<eng::Group> weakDetail = detail;
    return [weakDetail, detailY, small = c.small, cx = c.cx, right = c.right, before](const QuestionSplit& q) {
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
}

// One question's bar: as tall as its seconds (cut with a break mark and its figure when far above
// the rest), a heart when it cost lives, the best run's mark, and its touch.
void addBar(const Card& c, const Plot& p, const QuestionSplit& q, const std::function<void(const QuestionSplit&)>& show) {
    auto* g = c.g;
    const double x = p.left + p.slot * (q.question - 0.5);
    const double h = std::max(1.0, p.heightOf(q.ms));
    auto bar = eng::newRect(g, x, p.base - h / 2, p.slot * 0.7, h);
    bar->name = "splitBar" + std::to_string(q.question);
    bar->setFill(q.gold ? kGold : deltaColour(q.deltaTenths));  // grey: even, or nothing to compare with
    if (q.ms / 1000 > p.topSeconds) {
        // Cut: a break across the bar near its top, and its figure above it.
        for (double dy : {9.0, 15.0}) {
            auto cutMark = eng::newRect(g, x, p.base - h + dy, p.slot * 1.4, 3);
            cutMark->setFill(eng::Color::grey(0.97f));
            cutMark->rotation = -20;
        }
        char b[16];
        std::snprintf(b, sizeof b, "%lld s", wholeSecondsOf(q.ms));
        label(g, b, c.small, std::clamp(x, p.left + 16, p.right - 16), p.base - h - c.small / 2 - 1, kInk)->name =
            "cutFigure" + std::to_string(q.question);
    }
    if (q.livesLost) {
        auto heart = eng::newImage(g, "HUD_livesheart.png", 10, 9, x, p.base - h - 6);
        heart->name = "livesLost" + std::to_string(q.question);
    }
    if (q.bestMs) {
        auto mark = eng::newRect(g, x, p.base - p.heightOf(*q.bestMs), p.slot, 2.5);
        mark->setFill(kBestInk);
    }
    auto touch = eng::newTouchArea(g, x, (p.top + p.base) / 2, p.slot, p.base - p.top);
    touch->name = "splitTouch" + std::to_string(q.question);
    touch->onTouch([q, show](const eng::TouchEvent& e) {
        if (e.began()) show(q);
        return true;
    });
}

void addBackControl(const Card& c, std::function<void()> back) {
    auto backButton = eng::ImageButton::create(c.g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, c.right - 18, c.top + 18);
    backButton->name = "splitsBack";
    backButton->setScale(0.62);
    auto arrow = eng::newGroup(backButton.get());
    arrow->xScale = -1;  // points left, as the answer sheet's
    eng::newImage(arrow.get(), "ContinueArrow.png", 60, 60)->setScale(0.8);
    backButton->onRelease = [back](eng::ImageButton&) {
        soundmanager.playSound();
        back();
    };
}

eng::GroupPtr buildChart(eng::Group* parent, const Bests& before, std::function<void()> back) {
    const SplitsReport report = compareRun(gametracker.splits(), before);
    eng::GroupPtr chart;
    const Card c = addCard(parent, chart);
    const Plot plot = addAxis(c, report, addHeadline(c, report, before));

    // What a touched bar shows, where the questions that lost most time are named until then.
    auto detail = eng::newGroup(c.g);
    detail->name = "splitsDetail";
    const double detailY = c.bottom - c.small / 2 - 2;
    showSummary(c, detail.get(), detailY, report, before);
    const auto show = questionDetail(c, detail, detailY, before);

    // Fifty bars: one a question, as tall as its seconds, over the best run's marks.
    for (const auto& q : report.questions) addBar(c, plot, q, show);
    for (int q : {1, 10, 20, 30, 40, 50})
        label(c.g, "Q" + std::to_string(q), c.small, plot.left + plot.slot * (q - 0.5), plot.base + c.small / 2 + 3, kInk);
    addBackControl(c, std::move(back));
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
