// Steady frames allocate nothing while texts change: the clock's seconds, a bomb's count, a word that
// changes, wrapped words that grow are measured and composed from known glyphs with no operator new, and
// two and a half seconds of a question with the clock ticking call none. A program of its own, as it
// replaces operator new for the whole process.
// BW_ALLOC_TRACE=1 prints the stack of the first allocations it counts.
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/display/Group.h"
#include "engine/Api.h"
#include "engine/display/Text.h"
#include "engine/display/TextFit.h"
#include "shell/Globals.h"

namespace {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_counting{false};
std::atomic<int> g_traced{0};
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting && ++g_allocs && g_traced < 4 && std::getenv("BW_ALLOC_TRACE")) {
        ++g_traced;
        g_counting = false;
        void* frames[32];
        backtrace_symbols_fd(frames, backtrace(frames, 32), 2);
        std::fputs("----\n", stderr);
        g_counting = true;
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace bwtest;

namespace {

// Every string the stage shows, to see that the frames counted changed a text.
void shownTexts(const eng::DisplayObject& o, std::multiset<std::string>& out) {
    if (o.kind() == eng::DisplayObject::Kind::Text) out.insert(static_cast<const eng::Text&>(o).text());
    if (auto* g = dynamic_cast<const eng::Group*>(&o))
        for (const auto& c : g->children()) shownTexts(*c, out);
}

// Runs `frames` frames as the game does (update and draw), `change` before each; the allocations made in
// them, the strings the change hands over excepted (a scene builds those).
long allocationsOver(eng::Engine& engine, int frames, const std::function<void(int)>& change) {
    long allocs = 0;
    for (int i = 0; i < frames; ++i) {
        change(i);
        g_allocs = 0;
        g_counting = true;
        engine.frame();
        engine.renderToScreen();
        g_counting = false;
        allocs += g_allocs;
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

TEST_F(GameTest, TextsThatChangeAllocateNothingOnceTheirGlyphsAreKnown) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        auto t = eng::newText(engine->stage.get(), c.at(0), bw::TEXT, c.size, 240, 160, c.wrap);
        std::vector<std::string> strings;
        for (int f = 0; f < 240; ++f) strings.push_back(c.at(f));
        auto show = [&](int f) {
            t->setText(std::move(strings[static_cast<size_t>(f)]));  // handed over: nothing copied
            if (c.fitted) eng::fitText(*t, {38, 30}, c.size);
        };
        // The first round meets every glyph and size once; the second must allocate nothing.
        allocationsOver(*engine, 120, show);
        std::string last = t->text();
        if (std::getenv("BW_ALLOC_TRACE")) g_traced = 0;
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
