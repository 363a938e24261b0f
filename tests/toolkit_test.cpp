// The question toolkit, the screen shake and the widgets.
#include <climits>

#include "Harness.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/TextFit.h"
#include "run/GameTracker.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Helper.h"
#include "toolkit/ProgressBar.h"
#include "toolkit/RainbowScreen.h"
#include "toolkit/Shake.h"
#include "toolkit/Stage.h"

using namespace bwtest;

// Two lengths are tried, one second and twelve, so that an error which grows with each tick would
// show in the longer run. The callback notes its own moment, and the last check allows it about
// one frame, 17 ms, either side of the full time.
TEST_F(GameTest, ABombCallsItsZeroOnceAndNeverEarly) {
    for (int seconds : {1, 12}) {
        int calls = 0;
        double at = -1;
        double start = engine->now();
        auto bomb = bw::toolkit.makeNewBomb(seconds, [&] {
            ++calls;
            at = engine->now() - start;
        });
        eng::stageGroup()->insert(bomb);
        d.wait(seconds * 1000 - 50);
        EXPECT_EQ(calls, 0) << seconds;
        // For 12 seconds the first wait ends at 11950 ms and this one at 14950, which leaves
        // almost three seconds after zero in which a second call would be counted.
        d.wait(3000);
        EXPECT_EQ(calls, 1) << seconds;
        EXPECT_NEAR(at, seconds * 1000.0, 17) << seconds;
        EXPECT_EQ(bomb->secondsLeft(), 0);
        bomb->stopBomb();  // after zero: nothing
        bomb->stopBomb();
        bomb->removeSelf();
    }
}

TEST_F(GameTest, StopBombFreezesTheCountAndTheFuse) {
    bool called = false;
    auto bomb = bw::toolkit.makeNewBomb(5, [&] { called = true; });
    bomb->x = 240;
    bomb->y = 160;
    eng::stageGroup()->insert(bomb);
    // Two ticks of the five have passed at 2050 ms, so 3 is left; the extra 50 ms keeps the stop
    // clear of the tick itself.
    d.wait(2050);
    bomb->stopBomb();
    EXPECT_EQ(bomb->secondsLeft(), 3);
    d.wait(600);  // the last tick's pop and count animation settle
    auto fuse = d.imageAt("Bomb_fuse.png");
    // Kept as a number, so the later check compares with the angle at this moment.
    double rotation = fuse->rotation;
    // Twice the three seconds that were left: a count still running would have reached zero and
    // called back.
    d.wait(6000);
    EXPECT_FALSE(called);
    EXPECT_EQ(bomb->secondsLeft(), 3);
    EXPECT_EQ(d.findText("3").size(), 1u);
    auto later = d.imageAt("Bomb_fuse.png");
    ASSERT_TRUE(fuse && later);
    EXPECT_DOUBLE_EQ(later->x, fuse->x);  // the fuse halts where it is
    EXPECT_DOUBLE_EQ(later->rotation, rotation);  // and the jitter stopped
}

TEST_F(GameTest, ABombWithoutExplosionMakesNoFlashShakeOrSound) {
    // Sounds are switched on and loaded first, and the second bomb proves that a blast is counted;
    // otherwise the quiet bomb's missing entry would show nothing.
    bw::soundmanager.setSoundsChoice(true);
    bw::soundmanager.loadSFX();
    auto quiet = bw::toolkit.makeNewBomb(1, [] {}, false);
    eng::stageGroup()->insert(quiet);
    d.wait(1100);
    EXPECT_FALSE(bw::screenShake.running());
    EXPECT_EQ(bw::soundmanager.playedCounts().count("bomb"), 0u);
    auto loud = bw::toolkit.makeNewBomb(1, [] {});
    eng::stageGroup()->insert(loud);
    // Only 50 ms past zero, while the blast's shake is still going.
    d.wait(1050);
    EXPECT_TRUE(bw::screenShake.running());
    EXPECT_EQ(bw::soundmanager.playedCounts().at("bomb"), 1);
}

TEST_F(GameTest, TheBombBlastShakesTheStageAndEndsExactlyAtRest) {
    for (bool mirrored : {false, true}) {
        bw::gametracker.setMirrorMode(mirrored);
        if (mirrored) bw::doMirrorMode();
        // The rest position is read after the mirroring, so each pass compares with the place the
        // stage has in its own mode.
        double restX = engine->stage->x, restY = engine->stage->y;
        // The duration is far longer than the 2.2 seconds waited here, so the shake can only end
        // by slowing down.
        bw::screenShake.start({.duration = 999000, .amount = 7, .autoSlowDown = true, .slowSpeed = 0.96});
        d.wait(200);
        EXPECT_TRUE(engine->stage->x != restX || engine->stage->y != restY);
        d.wait(2000);
        EXPECT_FALSE(bw::screenShake.running());
        EXPECT_EQ(bw::screenShake.steps(), 78);
        EXPECT_DOUBLE_EQ(engine->stage->x, restX);
        EXPECT_DOUBLE_EQ(engine->stage->y, restY);
    }
}

TEST_F(GameTest, AJoltMovesOnceAndASecondJoltKeepsTheFirstRest) {
    bw::screenShake.start({.duration = 50, .amount = 8});
    d.wait(20);
    double dx = engine->stage->x, dy = engine->stage->y;
    // The direction of a jolt is left open; only its distance from rest, the full amount of 8, is
    // fixed.
    EXPECT_NEAR(std::hypot(dx, dy), 8, 1e-9);
    bw::screenShake.start({.duration = 50, .amount = 8});  // starts from the displaced stage
    // Long enough for both jolts to end. Had the second taken the displaced stage as its rest, the
    // stage would stay 8 units off instead of returning to 0, 0.
    d.wait(200);
    EXPECT_EQ(engine->stage->x, 0);
    EXPECT_EQ(engine->stage->y, 0);
    bw::screenShake.cancel();  // nothing running: nothing happens
    bw::screenShake.start({.duration = 0, .amount = 8});
    EXPECT_FALSE(bw::screenShake.running());
}

TEST_F(GameTest, TwoPopsInQuickSuccessionGrowOnce) {
    auto box = eng::newRect(eng::stageGroup(), 100, 100, 50, 50);
    int done = 0;
    bw::toolkit.showPop(box, [&] { ++done; });
    bw::toolkit.showPop(box, [&] { ++done; });
    d.frames(3);
    // Growth that added up would give 1.2 * 1.2 = 1.44 here.
    EXPECT_NEAR(box->xScale, 1.2, 1e-9);
    d.wait(200);
    EXPECT_DOUBLE_EQ(box->xScale, 1);
    EXPECT_DOUBLE_EQ(box->yScale, 1);
    EXPECT_EQ(done, 1);
    // Removed before the second step: nothing more, no completion.
    bw::toolkit.showPop(box, [&] { ++done; });
    d.frames(1);
    box->removeSelf();
    d.wait(200);
    EXPECT_EQ(done, 1);
}

TEST_F(GameTest, SliderLabelsTakeTheLargestSizeThatLiesOnTheArmWithNoWordBroken) {
    // A one-line label grows from 13 until it is taller than 30, as far as an arm label goes.
    auto shortLabel = bw::toolkit.makeNewSingleButtonSlider("On", bw::Slider::Side::Right, nullptr);
    EXPECT_GT(shortLabel->label->height(), 30);
    shortLabel->label->setTextSize(shortLabel->label->size() - 1);
    EXPECT_LE(shortLabel->label->height(), 30);  // one size less still fitted
    // The label was just made one size smaller, so adding 1 gives back the size it grew to. That
    // is the upper bound for the arm labels below.
    double largest = shortLabel->label->size() + 1;
    eng::Text oneLine("Ag", bw::layout().font, 13);
    struct Case {
        const char* label;
        double atLeast;  // the size it must reach at least
    };
    // Three labels must end above the starting size of 13; the last is too long for that and may
    // shrink, but not below 9.
    for (Case c : {Case{"Anything, he can't hear you!", 14}, Case{"OPQRSTUVWXYZ", 14}, Case{"Beating every Brainwarp", 14},
                   Case{"A label so long that at the smallest size it wraps onto three lines or more", 9}}) {
        auto arm = bw::toolkit.makeNewSingleButtonSlider(c.label, bw::Slider::Side::Left, nullptr);
        const auto& t = *arm->label;
        EXPECT_GE(t.size(), c.atLeast) << c.label;
        EXPECT_LE(t.size(), largest) << c.label;
        EXPECT_LE(t.height(), 46) << c.label;  // on the arm's face
        EXPECT_TRUE(eng::keepsWordsWhole(t)) << c.label;
        if (std::string(c.label) == "OPQRSTUVWXYZ") {
            // The reference text is set to the label's own size, so its height is that of one
            // line; a word broken over two lines would stand well above 1.5 times that.
            oneLine.setTextSize(t.size());
            EXPECT_LT(t.height(), oneLine.height() * 1.5) << "the one word stays on one line";
        }
    }
    auto arm = bw::toolkit.makeNewSingleButtonSlider("x", bw::Slider::Side::Left, nullptr);
    EXPECT_DOUBLE_EQ(shortLabel->x, bw::layout().maxVisibleX - 95);
    EXPECT_DOUBLE_EQ(arm->x, bw::layout().minVisibleX + 95);
    // The offset replaces the default 95 and is not added to it: the arm stands 60 from the edge,
    // not 155.
    arm->setEdgeOffset(60);
    EXPECT_DOUBLE_EQ(arm->x, bw::layout().minVisibleX + 60);
}

TEST(Toolkit, PointInObjectUsesTheInsetOnBothAxes) {
    eng::Rect r(100, 100);
    r.x = 200;
    r.y = 200;
    r.setScale(3);  // the object's own size counts, unscaled
    // Half of 100 less the inset of 10 leaves 40 each way from the centre at 200, so 160 to 240 is
    // inside, both ends included, while 241 and 159 are out. Counting the scale of 3 would let
    // those two in.
    struct Case {
        double x, y;
        bool in;
    } cases[] = {{240, 240, true}, {241, 200, false}, {160, 160, true}, {200, 159, false}, {200, 200, true}};
    for (auto c : cases) EXPECT_EQ(bw::toolkit.pointInObject(c.x, c.y, r, 10), c.in) << c.x << "," << c.y;
    // With no inset given the whole half size of 50 counts, and the corner itself is inside.
    EXPECT_TRUE(bw::toolkit.pointInObject(250, 250, r));
    EXPECT_DOUBLE_EQ(bw::toolkit.distanceBetweenPoints(0, 0, 3, 4), 5);
}

TEST_F(GameTest, TheProgressBarShowsItsFillOnlyAboveZero) {
    auto bar = bw::ProgressBar::create({.barW = 200, .barH = 20, .barCurrentProgress = 0});
    EXPECT_EQ(bar->fill()->alpha, 0);
    bar->setProgress(25);
    EXPECT_EQ(bar->fill()->alpha, 1);
    // Progress is a percentage of the bar's width: 25 of 100 on 200 units is 50.
    EXPECT_DOUBLE_EQ(bar->fill()->width(), 50);
    EXPECT_DOUBLE_EQ(bar->getProgress(), 25);
    bar->setProgress(0);
    EXPECT_EQ(bar->fill()->alpha, 0);
}

TEST_F(GameTest, TheRainbowLivesItsFramesAndNeverRepeatsAColour) {
    bw::rainbowscreen.start();
    d.frames(298);
    EXPECT_TRUE(bw::rainbowscreen.running());
    d.frames(1);
    EXPECT_FALSE(bw::rainbowscreen.running());  // 299 frames of work
    // A duration this long keeps the rainbow from ending during the forty colour changes.
    bw::rainbowscreen.start({.duration = 99999999999.0, .colorChangeTime = 250});
    int last = 0;
    for (int i = 0; i < 40; ++i) {
        d.wait(250);
        // Each pick is compared only with the one before it, so a colour may come back later, just
        // not twice running. Starting from 0 also requires the first pick to be something else.
        EXPECT_NE(bw::rainbowscreen.lastPick(), last);
        last = bw::rainbowscreen.lastPick();
    }
    EXPECT_TRUE(bw::rainbowscreen.running());
    bw::rainbowscreen.start();  // prolongs: back to frame 1, no second colour timer
    EXPECT_EQ(bw::rainbowscreen.frameCounter(), 1);
    bw::rainbowscreen.stop();
    EXPECT_FALSE(bw::rainbowscreen.running());
}

// The seeded numbers are the game's own, not the standard library's: the web build (another library)
// must deal the same questions as the desktop for a seed, or recorded scripts stop matching.
TEST(Toolkit, ASeedDealsTheSameNumbersOnEveryPlatform) {
    struct Draw {
        int a, b, expected;
    };
    // The draws come from one sequence, so their order is part of the expected values. The last
    // rows are the edges: the full int range, whose span does not fit in an int, a range of one
    // value, and reversed bounds, which give the first.
    const Draw draws[] = {{1, 6, 3},         {1, 6, 6},
                          {1, 6, 5},         {-100, 100, -5},
                          {0, INT_MAX, 1137316540}, {INT_MIN, INT_MAX, -54895675},
                          {7, 7, 7},         {10, 1, 10}};
    bw::setFixedSeed(4242);
    // With a fixed seed set, this call starts the sequence from that seed and not from the clock,
    // so the seed has to be set before it.
    bw::seedRandomFromClock();
    for (const Draw& d : draws) EXPECT_EQ(bw::randomInt(d.a, d.b), d.expected) << d.a << ".." << d.b;
    // The fixed seed outlives the test, so it is cleared here; otherwise later tests in the same
    // process would be dealt from it too.
    bw::setFixedSeed(std::nullopt);
}
