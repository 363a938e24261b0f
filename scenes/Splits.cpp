#include "scenes/Splits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/Splits.h"
#include "shell/Layout.h"

namespace bw {

namespace {

std::string seconds(double ms) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f s", ms / 1000.0);
    return b;
}

// A round top for the chart: 5, 10, 15, 20, 30, 45, 60 seconds and then whole minutes.
double chartTopSeconds(double longest) {
    for (double s : {5.0, 10.0, 15.0, 20.0, 30.0, 45.0, 60.0})
        if (longest <= s) return s;
    return std::ceil(longest / 60.0) * 60.0;
}

const Split* splitOf(const std::vector<Split>& list, int q) {
    for (const auto& s : list)
        if (s.question == q) return &s;
    return nullptr;
}

std::shared_ptr<eng::Text> label(eng::Group* g, const std::string& s, double size, double x, double y,
                                 eng::Color c = eng::Color::grey(0.25f)) {
    auto t = eng::newText(g, s, layout().font, size, x, y);
    t->color = c;
    return t;
}

}  // namespace

eng::GroupPtr openSplitsChart(eng::Group* parent, const std::vector<Split>& best) {
    const auto& run = gametracker.splits();
    const auto& screen = eng::engine().screen();
    const double cx = WIDTH / 2, cy = HEIGHT / 2;
    const eng::Color red = questionColour(), bestInk = eng::Color::rgb255(46, 110, 102);

    auto chart = eng::newGroup(parent);
    chart->name = "splitsChart";
    auto* g = chart.get();
    auto dim = eng::newRect(g, cx, cy, screen.visibleW() + 20, screen.visibleH() + 20);
    dim->setFill(eng::Color::grey(0.1f));
    dim->alpha = 0.6;
    dim->onTouch([](const eng::TouchEvent&) { return true; });  // the screen below takes no touch
    eng::newImage(g, "ReportCard.png", 464, 290, cx, cy);
    label(g, "Splits", 24, cx, cy - 118, red);
    label(g, "This run: " + seconds(totalMs(run)), 13, cx - 95, cy - 94);
    label(g, best.empty() ? "No best run before" : "Best run: " + seconds(totalMs(best)), 13, cx + 95, cy - 94);
    auto swatchRun = eng::newRect(g, cx - 165, cy - 94, 10, 10);
    swatchRun->setFill(red);
    if (!best.empty()) {
        auto swatchBest = eng::newRect(g, cx + 28, cy - 94, 12, 3);
        swatchBest->setFill(bestInk);
    }

    // Fifty bars: one a question, as tall as its seconds, over the best run's marks.
    const double left = cx - 190, right = cx + 200, base = cy + 62, tall = 128;
    const double slot = (right - left) / QuestionManager::kRunLength;
    double longest = 1;
    for (const auto* list : {&run, &best})
        for (const auto& s : *list) longest = std::max(longest, s.ms / 1000.0);
    const double top = chartTopSeconds(longest);
    for (double s : {0.0, top / 2, top}) {
        double y = base - tall * s / top;
        auto grid = eng::newRect(g, (left + right) / 2, y, right - left, 1);
        grid->setFill(eng::Color::grey(0.55f));
        grid->alpha = 0.5;
        char b[16];
        std::snprintf(b, sizeof b, "%g", s);
        label(g, b, 11, left - 12, y);
    }
    for (int q = 1; q <= QuestionManager::kRunLength; ++q) {
        double x = left + slot * (q - 0.5);
        if (const Split* s = splitOf(run, q)) {
            double h = std::max(1.0, tall * std::min(1.0, s->ms / 1000.0 / top));
            auto bar = eng::newRect(g, x, base - h / 2, slot * 0.7, h);
            bar->name = "splitBar" + std::to_string(q);
            bar->setFill(s->livesLost ? eng::Color::rgb255(120, 30, 24) : red);
            if (s->livesLost) {
                auto heart = eng::newImage(g, "HUD_livesheart.png", 10, 9, x, base - h - 7);
                heart->name = "livesLost" + std::to_string(q);
            }
        }
        if (const Split* b = splitOf(best, q)) {
            auto mark = eng::newRect(g, x, base - tall * std::min(1.0, b->ms / 1000.0 / top), slot, 3);
            mark->setFill(bestInk);
        }
        if (q == 1 || q % 10 == 0) label(g, std::to_string(q), 11, x, base + 9);
    }

    std::string most;
    for (int q : costliest(run))
        if (const Split* s = splitOf(run, q)) most += (most.empty() ? "" : ",  ") + ("Q" + std::to_string(q)) + " " + seconds(s->ms);
    label(g, most.empty() ? "No questions answered yet" : "Most time: " + most, 14, cx, cy + 92, red)->name = "costliest";

    auto back = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, cx + 200, cy - 118);
    back->name = "splitsBack";
    back->setScale(0.75);
    auto arrow = eng::newGroup(back.get());
    arrow->xScale = -1;  // points left, as the answer sheet's
    eng::newImage(arrow.get(), "ContinueArrow.png", 60, 60)->setScale(0.8);
    std::weak_ptr<eng::Group> weak = chart;
    back->onRelease = [weak](eng::ImageButton&) {
        soundmanager.playSound();
        if (auto c = weak.lock()) c->removeSelf();
    };
    return chart;
}

void addSplitsControl(eng::Group* scene, double x, double y, const std::vector<Split>& best) {
    auto button = eng::ImageButton::create(
        scene, {"SquareButton.png", "SquareButtonDown.png", 67, 61, "Splits", layout().font, 14, {1, 1, 1, 1}, -3, -4}, x, y);
    button->name = "splits";
    std::weak_ptr<eng::Group> weakScene = std::static_pointer_cast<eng::Group>(scene->shared_from_this());
    button->onRelease = [weakScene, best](eng::ImageButton&) {
        soundmanager.playSound();
        if (auto s = weakScene.lock()) openSplitsChart(s.get(), best);
    };
}

}  // namespace bw
