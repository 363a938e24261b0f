// Steady frames allocate nothing while texts change: the clock's seconds, a bomb's count, a word that
// changes, wrapped words that grow are measured and composed from known glyphs with no operator new, and
// two and a half seconds of a question with the clock ticking call none. Nor does any scene in its busy
// phase (bombs, sirens, pops, blinks, glitches), apart from the frames that add display objects. A
// program of its own, as it replaces operator new for the whole process.
// BW_ALLOC_TRACE=N prints the stacks of the first N allocations it counts in a test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "CountingNew.h"
#include "Harness.h"
#include "engine/Api.h"
#include "engine/display/Group.h"
#include "engine/display/Text.h"
#include "engine/display/TextFit.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"

using namespace bwtest;

namespace {

// Every string the stage shows, to see that the frames counted changed a text.
void shownTexts(const eng::DisplayObject& o, std::multiset<std::string>& out) {
    if (o.kind() == eng::DisplayObject::Kind::Text) out.insert(static_cast<const eng::Text&>(o).text());
    if (auto* g = dynamic_cast<const eng::Group*>(&o))
        for (const auto& c : g->children()) shownTexts(*c, out);
}

// Runs `frames` frames as the game does (update and draw), `change` before each; the allocations made in
// them, the strings the change hands over excepted (a scene builds those), and the frames that add display
// objects (an object added may allocate).
long allocationsOver(eng::Engine& engine, int frames, const std::function<void(int)>& change) {
    long allocs = 0;
    for (int i = 0; i < frames; ++i) {
        change(i);
        long made = eng::DisplayObject::createdCount();
        counting::start();
        engine.frame();
        engine.renderToScreen();
        long counted = counting::stop();
        if (eng::DisplayObject::createdCount() != made) continue;
        allocs += counted;
        counting::printStacks();
    }
    return allocs;
}

struct Change {
    const char* what;
    double size, wrap;
    // The string shown at each frame; a text that fits itself into a box is fitted (as the HUD's clock).
    std::string (*at)(int frame);
    bool fitted;
};

const char* const kWords[] = {"Don't", "feed", "the", "trolls!", "Really", "don't"};
const Change kChanges[] = {
    {"the clock's seconds, fitted into its face", 24, 0, [](int f) { return std::to_string(95 + f / 30); }, true},
    {"a bomb's count", 50, 0, [](int f) { return std::to_string(12 - f / 30); }, false},
    {"a word that changes", 24, 0, [](int f) { return std::string(kWords[f / 9 % 6]); }, false},
    {"a laugh that grows into wrapped lines", 22, 365,
     [](int f) { return "TROLO" + std::string(static_cast<size_t>(f / 2), f % 4 < 2 ? 'L' : 'O'); }, false},
    {"wrapped words that grow", 22, 300,
     [](int f) { return std::string("Tap him when the laugh is over, and only then. ").substr(0, 12 + f / 4); }, false},
};

}  // namespace

// The counter itself: what is allocated while it counts, and nothing else (a counter that saw nothing
// would pass every test below).
TEST(CountingNew, CountsTheAllocationsMadeWhileItCountsAndNoOthers) {
    static std::vector<std::string> kept;
    kept.reserve(4);
    counting::start();
    kept.emplace_back(64, 'x');  // one string too long to keep inside itself
    EXPECT_EQ(counting::stop(), 1);
    kept.emplace_back(64, 'y');
    counting::start();
    EXPECT_EQ(counting::stop(), 0);
}

TEST_F(GameTest, TextsThatChangeAllocateNothingOnceTheirGlyphsAreKnown) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        auto t = eng::newText(engine->stage.get(), c.at(0), bw::layout().font, c.size, 240, 160, c.wrap);
        std::vector<std::string> strings;
        for (int f = 0; f < 240; ++f) strings.push_back(c.at(f));
        auto show = [&](int f) {
            t->setText(std::move(strings[static_cast<size_t>(f)]));  // handed over: nothing copied
            if (c.fitted) eng::fitText(*t, {38, 30}, c.size);
        };
        // The first round meets every glyph and size once; the second must allocate nothing.
        allocationsOver(*engine, 120, show);
        std::string last = t->text();
        counting::resetTrace();
        EXPECT_EQ(allocationsOver(*engine, 120, [&](int f) { show(120 + f); }), 0);
        EXPECT_NE(t->text(), last);
        t->removeSelf();
    }
}

TEST_F(GameTest, AQuestionWithTheClockTickingAllocatesNothing) {
    jumpToQuestion(1);
    d.wait(1500);
    engine->renderToScreen();  // the first frame drawn decodes the pictures
    std::multiset<std::string> before, after;
    shownTexts(*engine->stage, before);
    long allocs = allocationsOver(*engine, 150, [](int) {});
    shownTexts(*engine->stage, after);
    EXPECT_NE(before, after) << "the clock did not tick";
    EXPECT_EQ(allocs, 0);
}

// Every scene in its busy phase, from 1.5 s after it starts for two and a half seconds: bombs' counts,
// sirens, pops, moving things, the clock's ticks. Questions run as in a run (clock and HUD shown), on a
// phone's screen and on a tablet's at twice its pixels.
struct SceneOnScreen {
    std::string scene;
    int w, h;
};

class EveryScene : public GameTest, public ::testing::WithParamInterface<SceneOnScreen> {
protected:
    EveryScene() { autoStart = false; }
};

TEST_P(EveryScene, SteadyFramesAllocateNothing) {
    const SceneOnScreen& p = GetParam();
    startGame({}, p.w, p.h);
    if (p.scene == "gamecomplete") {
        // As after question 50: a finished run of 200 seconds (its medal and best time are stored).
        jumpToQuestion(50);
        bw::gametracker.updateTime(200);
        bw::questionmanager.gotoNextQuestion();
        d.wait(100);
        ASSERT_EQ(d.scene(), "gamecomplete");
    } else {
        showScene(p.scene);  // a question that moves on by itself is counted in the next one
    }
    d.wait(1500);
    engine->renderToScreen();
    counting::resetTrace();
    EXPECT_EQ(allocationsOver(*engine, 150, [](int) {}), 0);
}

std::vector<SceneOnScreen> scenesOnScreens() {
    std::vector<SceneOnScreen> all;
    for (const auto& [name, make] : bw::sceneRegistry())
        for (auto [w, h] : {std::pair{960, 640}, std::pair{1920, 1280}}) all.push_back({name, w, h});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene, ::testing::ValuesIn(scenesOnScreens()), [](const auto& info) {
    return info.param.scene + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});
