// The question frame's own pieces, in a probe question built on it: held and dragged touches, and
// steps that come again. What they do as a player meets it, and that everything they hold lets go when
// the frame stops (the right answer, the last life, the scene's end).
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Harness.h"

#include "engine/Api.h"
#include "engine/platform/Errors.h"
#include "run/QuestionManager.h"
#include "run/StartRun.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

using namespace bwtest;

namespace {

// One frame at 60 a second, about 16.67 ms. The repeat test allows this much lateness, since a
// step that falls due between two frames can run no sooner than the next one.
constexpr double kFrameMs = 1000.0 / 60.0;

// Fixture shared by the suites here. A test hands its builder to enter(), which starts a run and
// goes to a scene made from that builder; afterwards the test drives touches and time through `d`
// and reads positions back with seen().
class QuestionFrame : public GameTest {
protected:
    // A run at its first question, then a probe question that `build` fills.
    void enter(std::function<void(const bw::Q&)> build, bool mirror = false) {
        d.wait(100);
        // ASSERT_ macros need a function that returns void, so enter() returns nothing and hands
        // the question over through `frame`.
        ASSERT_TRUE(bw::startRun(mirror, 1));
        d.wait(100);
        // The builder runs inside gotoScene below, while enter() is still on the stack. That is
        // why some tests can let their build function capture locals by reference, while anything
        // kept by later callbacks is shared by value.
        bw::switcher.registerScene("frameProbe", [this, build] {
            auto q = bw::Question::create(1, {"probe"}, bw::Stray::Ignored);
            build(q);
            frame = q;
            return q->finish();
        });
        ASSERT_TRUE(bw::switcher.gotoScene("frameProbe"));
        // Tests that check timing count this wait: when enter() returns, the question's steps have
        // already had 100 ms.
        d.wait(100);
        ASSERT_EQ(d.scene(), "frameProbe");
    }
    // Gives an empty pointer once the question is gone, so call it while the probe scene still
    // exists.
    bw::Q q() const { return frame.lock(); }
    // A missing picture is recorded as a failure and a default object comes back, so the optional
    // is not read while empty and the test runs on to its other checks.
    bw::SeenObject seen(const std::string& image) const {
        auto o = d.imageAt(image);
        EXPECT_TRUE(o) << image;
        return o ? *o : bw::SeenObject{};
    }

    // Weak on purpose: an owning pointer here would keep the question alive, and FrameStops could
    // not tell whether the scene lets go of it.
    std::weak_ptr<bw::Question> frame;
};

// ---- drag ----

struct FollowCase {
    // Also becomes the test's name suffix, so it must be unique within its suite and made of
    // characters GoogleTest accepts in names, without spaces.
    const char* name;
    bool mirror;
    bool nested;  // the object lies in a group of its own, moved and shrunk
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FollowCase. Failures then show the case name instead of raw bytes.
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class DragFollows : public QuestionFrame, public ::testing::WithParamInterface<FollowCase> {};

// Takes the object 12 right of and 8 above its centre, then checks that the centre moves by
// exactly as much as the finger. A drag that snapped the centre to the finger would miss by those
// 12 and 8.
TEST_P(DragFollows, TheObjectKeepsWhereTheFingerTookIt) {
    const auto c = GetParam();
    struct Calls {
        int begins = 0, moves = 0, releases = 0;
    };
    // Shared because the drag's callbacks run long after the builder has returned, and the test
    // body reads the same counts.
    auto calls = std::make_shared<Calls>();
    enter(
        [c, calls](const bw::Q& q) {
            eng::Group* parent = q->g();
            double x = 200, y = 170;
            if (c.nested) {
                auto holder = eng::newGroup(q->g());
                holder->x = 60;
                holder->y = 20;
                holder->setScale(0.5);
                parent = holder.get();
                // Undoes the group's shift and scale so the soap starts at the same place in both
                // variants: (200 - 60) / 0.5 = 280 across and (170 - 20) / 0.5 = 300 down. In this
                // group a finger move of 60 has to become 120 in the object's own coordinates.
                x = (x - 60) / 0.5;
                y = (y - 20) / 0.5;
            }
            auto soap = eng::newImage(parent, "Soap_bar.png", 91, 102, x, y);
            q->drag(soap, {.onBegin = [calls](const eng::TouchEvent&) { ++calls->begins; },
                           .onMove = [calls](const eng::TouchEvent&) { ++calls->moves; },
                           .onRelease = [calls](const eng::TouchEvent&) { ++calls->releases; }});
        },
        c.mirror);
    // Without this check the mirror cases could pass on an unmirrored stage and prove nothing.
    ASSERT_EQ(bw::stageMirrored(), c.mirror);

    // Read from the screen rather than taken as 200, 170, so the same expectations serve the
    // mirrored stage.
    auto start = seen("Soap_bar.png");
    double fx = start.x + 12, fy = start.y - 8;  // off the centre
    d.down(fx, fy);
    // Offsets count from the first touch, not from the previous move: the second one carries the
    // finger from +60 to -110, a jump of 170 to the left.
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{60, -40}, {-110, 35}, {90, 30}}) {
        d.move(fx + dx, fy + dy);
        auto now = seen("Soap_bar.png");
        EXPECT_NEAR(now.x, start.x + dx, 1e-6);
        EXPECT_NEAR(now.y, start.y + dy, 1e-6);
    }
    d.up(fx + 90, fy + 30);
    EXPECT_EQ(calls->begins, 1);
    EXPECT_EQ(calls->moves, 3);
    EXPECT_EQ(calls->releases, 1);
    // Let go, it stays where it was left.
    d.move(fx, fy);
    // A drag still following the finger would have brought the soap back to start.x.
    EXPECT_NEAR(seen("Soap_bar.png").x, start.x + 90, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Modes, DragFollows,
                         ::testing::Values(FollowCase{"Normal", false, false}, FollowCase{"Mirror", true, false},
                                           FollowCase{"NormalInAShrunkGroup", false, true},
                                           FollowCase{"MirrorInAShrunkGroup", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoundsCase {
    const char* name;
    // The direction the drag may change; the other coordinate has to keep its starting value.
    bw::Axis along;
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class DragBounds : public QuestionFrame, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(DragBounds, TheBoxStaysInsideAndOffItsAxisNothingMoves) {
    const auto along = GetParam().along;
    enter([along](const bw::Q& q) {
        auto soap = eng::newImage(q->g(), "Soap_bar.png", 91, 102, bw::WIDTH / 2, bw::HEIGHT / 2);
        // The 50 is room kept free at the bottom: it appears below in the expectation for the
        // lower edge and in none of the other three.
        q->drag(soap, {.along = along, .within = bw::visibleArea(50)});
    });
    auto start = seen("Soap_bar.png");
    // The limits hold for the box, not its centre, so the centre stops half a size short: 45.5
    // from the left and right edges, 51 from the top and from the lower limit.
    const double hw = 91 / 2.0, hh = 102 / 2.0;
    // Far past each corner of the screen, one after the other, in one touch.
    d.down(start.x, start.y);
    // Two opposite corners, lower right and upper left, reach all four edges. Going from one to
    // the other without lifting also shows that a clamped object still follows when the finger
    // comes back.
    for (auto [tx, ty] : std::vector<std::pair<double, double>>{
             {bw::layout().maxVisibleX + 300, bw::layout().maxVisibleY + 300}, {bw::layout().minVisibleX - 300, bw::layout().minVisibleY - 300}}) {
        d.move(tx, ty);
        auto now = seen("Soap_bar.png");
        bool right = tx > start.x, down = ty > start.y;
        // Off the axis the comparison is the tighter EXPECT_DOUBLE_EQ, because that coordinate
        // should not be recalculated by the clamp at all.
        if (along == bw::Axis::Y)
            EXPECT_DOUBLE_EQ(now.x, start.x);
        else
            EXPECT_NEAR(now.x, right ? bw::layout().maxVisibleX - hw : bw::layout().minVisibleX + hw, 1e-6);
        if (along == bw::Axis::X)
            EXPECT_DOUBLE_EQ(now.y, start.y);
        else
            EXPECT_NEAR(now.y, down ? bw::layout().maxVisibleY - 50 - hh : bw::layout().minVisibleY + hh, 1e-6);
    }
    d.up(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Axes, DragBounds,
                         ::testing::Values(BoundsCase{"Both", bw::Axis::Both}, BoundsCase{"SidewaysOnly", bw::Axis::X},
                                           BoundsCase{"UpAndDownOnly", bw::Axis::Y}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a held touch ends: the finger lifts, the question cancels the drag, the frame stops.
enum class LetGo { Lift, Cancel, Stop };
struct LetGoCase {
    const char* name;
    LetGo how;
};
void PrintTo(const LetGoCase& c, std::ostream* os) { *os << c.name; }

class DragLetsGo : public QuestionFrame, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(DragLetsGo, TheFingerIsFreeAfterwardsAndTheObjectStays) {
    const auto how = GetParam().how;
    auto pad = std::make_shared<std::vector<eng::TouchEvent::Phase>>();  // what the pad on the right saw
    auto releases = std::make_shared<int>(0);
    // Filled in by the builder and used by the test body afterwards, hence a shared slot rather
    // than a captured copy.
    auto handle = std::make_shared<eng::Handle>();
    enter([pad, releases, handle](const bw::Q& q) {
        auto area = eng::newTouchArea(q->g(), 380, 160, 120, 200);
        area->onTouch([pad](const eng::TouchEvent& e) {
            pad->push_back(e.phase);
            return true;
        });
        // Made after the pad, so it lies on top once dragged there. That makes the pad a witness:
        // it hears a touch at 380, 160 only if the soap does not take it.
        auto soap = eng::newImage(q->g(), "Soap_bar.png", 91, 102, 120, 160);
        *handle = q->drag(soap, {.onRelease = [releases](const eng::TouchEvent&) { ++*releases; }});
    });
    d.down(120, 160);
    d.move(380, 160);  // over the pad: the soap keeps the touch
    EXPECT_NEAR(seen("Soap_bar.png").x, 380, 1e-6);
    EXPECT_TRUE(pad->empty());
    switch (how) {
        case LetGo::Lift: d.up(380, 160); break;
        case LetGo::Cancel: handle->cancel(); break;
        case LetGo::Stop: q()->stopAll(); break;
    }
    // onRelease belongs to a lifted finger; cancelling the drag or stopping the frame ends the
    // touch without calling it.
    EXPECT_EQ(*releases, how == LetGo::Lift ? 1 : 0);
    EXPECT_TRUE(pad->empty());
    // A lift ends the touch but not the drag, which stays active for the next one. Cancel and stop
    // end the drag itself.
    EXPECT_EQ(handle->active(), how == LetGo::Lift);
    if (how != LetGo::Lift) {
        // The finger still down is free: its moves reach what lies under it, and the soap stays.
        d.move(400, 180);
        EXPECT_NEAR(seen("Soap_bar.png").x, 380, 1e-6);
        // A lone Moved with no Began before it, since this touch began on the soap.
        EXPECT_EQ(*pad, (std::vector{eng::TouchEvent::Moved}));
        d.up(400, 180);
        // Drops whatever the lift added, so that the tap below is judged by its own phases.
        pad->clear();
        // An ended drag takes no touch: a touch on the soap reaches the pad below it.
        d.tap(seen("Soap_bar.png").x, 160);
        EXPECT_EQ(*pad, (std::vector{eng::TouchEvent::Began, eng::TouchEvent::Ended}));
        EXPECT_NEAR(seen("Soap_bar.png").x, 380, 1e-6);
        return;
    }
    // A touch that begins beside the soap reaches the pad, and the soap can be taken again.
    d.tap(440, 100);
    EXPECT_EQ(*pad, (std::vector{eng::TouchEvent::Began, eng::TouchEvent::Ended}));
    d.down(380, 160);
    d.move(300, 160);
    EXPECT_NEAR(seen("Soap_bar.png").x, 300, 1e-6);
    d.up(300, 160);
    // One release from the lift in the switch, one from this second drag.
    EXPECT_EQ(*releases, 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, DragLetsGo,
                         ::testing::Values(LetGoCase{"Lift", LetGo::Lift}, LetGoCase{"Cancel", LetGo::Cancel},
                                           LetGoCase{"Stop", LetGo::Stop}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second finger takes the object over; the first one moves it no more.
TEST_F(QuestionFrame, ASecondFingerTakesTheDragOver) {
    enter([](const bw::Q& q) {
        auto soap = eng::newImage(q->g(), "Soap_bar.png", 91, 102, 200, 160);
        q->drag(soap, {});
    });
    // Sent straight to the engine because the finger's id, the last argument, has to be chosen
    // here.
    engine->touch(eng::TouchEvent::Began, 200, 160, 1);
    d.frames(1);
    engine->touch(eng::TouchEvent::Began, 210, 170, 2);  // 10 right and down of the centre
    d.frames(1);
    engine->touch(eng::TouchEvent::Moved, 300, 100, 1);
    d.frames(1);
    EXPECT_NEAR(seen("Soap_bar.png").x, 200, 1e-6);
    // Finger 2 took the soap 10 right of and below its centre, so at 110, 250 the centre belongs
    // at 100, 240. Finger 1's offset, or its last position, would give another result.
    engine->touch(eng::TouchEvent::Moved, 110, 250, 2);
    d.frames(1);
    EXPECT_NEAR(seen("Soap_bar.png").x, 100, 1e-6);
    EXPECT_NEAR(seen("Soap_bar.png").y, 240, 1e-6);
    engine->touch(eng::TouchEvent::Ended, 300, 100, 1);
    engine->touch(eng::TouchEvent::Ended, 110, 250, 2);
    d.frames(1);
}

// ---- steps that come again ----

TEST_F(QuestionFrame, ARepeatComesAfterTheWaitEachRunGivesAndANegativeOneEndsIt) {
    auto times = std::make_shared<std::vector<double>>();
    auto handle = std::make_shared<eng::Handle>();
    double built = 0;
    enter([times, handle, &built](const bw::Q& q) {
        built = eng::now();
        // What each run returns is the wait before the next: the first run comes at 100, then 100
        // + 200 = 300, then 300 + 50 = 350, where -1 ends the repeat.
        std::vector<double> waits = {200, 50, -1};
        *handle = q->repeat(100, [times, waits]() {
            times->push_back(eng::now());
            // The time is pushed first, so the size less one is the index of the current run.
            return waits[times->size() - 1];
        });
    });
    // Runs far past 350 ms, so a repeat that ignored the -1 would show up in the count.
    d.wait(1000);
    ASSERT_EQ(times->size(), 3u);
    const double expected[] = {100, 300, 350};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE((*times)[i] - built, expected[i] - 1e-6) << "run " << i;
        EXPECT_LT((*times)[i] - built, expected[i] + kFrameMs) << "run " << i;
    }
    EXPECT_FALSE(handle->active());
}

TEST_F(QuestionFrame, ASequenceRunsItsStepsInOrderAndALoopGoesRoundAgain) {
    auto once = std::make_shared<std::string>(), loop = std::make_shared<std::string>();
    enter([once, loop](const bw::Q& q) {
        auto note = [](std::shared_ptr<std::string> s, char c) { return [s, c] { *s += c; }; };
        // Each wait counts from the step before, not from the start: a at 100 ms, b at 300, c at
        // 400.
        q->sequence({{100, note(once, 'a')}, {200, note(once, 'b')}, {100, note(once, 'c')}});
        // One round lasts 300 ms, and the first step's wait applies again on every round: a at
        // 100, b at 300, a at 400, b at 600, a at 700.
        q->sequence({{100, note(loop, 'a')}, {200, note(loop, 'b')}}, true);
    });
    // The scene was built 100 ms ago.
    d.wait(250);
    EXPECT_EQ(*once, "ab");
    EXPECT_EQ(*loop, "ab");
    d.wait(150);  // 500 ms: the last step at 400, where the loop comes round
    EXPECT_EQ(*once, "abc");
    EXPECT_EQ(*loop, "aba");
    // Now 800 ms after the build, so the loop has added b at 600 and a at 700.
    d.wait(300);
    EXPECT_EQ(*loop, "ababa");
    d.wait(2000);
    EXPECT_EQ(*once, "abc");
    // Compares a prefix, which leaves the exact count after 2800 ms open; twelve letters are due
    // by 1800 ms.
    EXPECT_EQ(loop->substr(0, 12), "abababababab");
}

TEST_F(QuestionFrame, AChainStartsEachTweenWhereTheOneBeforeEnded) {
    auto completions = std::make_shared<int>(0);
    enter([completions](const bw::Q& q) {
        auto soap = eng::newImage(q->g(), "Soap_bar.png", 91, 102, 100, 160);
        // Back and forth between 100 and 300, each leg 500 ms, its own completion counted first.
        q->chain(soap, [soap, completions] {
            // Called afresh for every leg, it reads where the soap stands at that moment: from 100
            // it heads for 300, and from 300 back to 100. The midpoint 200 only tells the two ends
            // apart.
            return eng::Tween{.x = soap->x < 200 ? 300.0 : 100.0, .time = 500, .onComplete = [completions] {
                                  ++*completions;
                              }};
        });
    });
    // The scene was built 100 ms ago, when the first leg started.
    d.wait(400);
    EXPECT_NEAR(seen("Soap_bar.png").x, 300, 0.5);
    EXPECT_EQ(*completions, 1);
    d.wait(250);
    // Halfway through the second leg, at 750 ms. The tolerance is wide because the soap is moving:
    // at even speed one frame covers about 6.7.
    EXPECT_NEAR(seen("Soap_bar.png").x, 200, 10);
    d.wait(250);
    EXPECT_NEAR(seen("Soap_bar.png").x, 100, 0.5);
    d.wait(1000);
    // 2000 ms after the build, four legs of 500 ms are done.
    EXPECT_EQ(*completions, 4);
}

// ---- everything stops with the frame ----

enum class Stop { Right, LastLife, SceneGoes };
struct StopCase {
    const char* name;
    Stop how;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class FrameStops : public QuestionFrame, public ::testing::WithParamInterface<StopCase> {};

// Starts a repeat, a looping sequence, a chain and a held drag, ends the frame in one of three
// ways, then checks that the closures are destroyed and that no counter moves again.
TEST_P(FrameStops, NothingRunsOnAndNothingIsKept) {
    const auto how = GetParam().how;
    struct Runs {
        int repeat = 0, sequence = 0, chain = 0, dragMoves = 0;
    };
    auto runs = std::make_shared<Runs>();
    std::weak_ptr<int> watch;  // what every closure of the question holds
    enter([runs, &watch](const bw::Q& q) {
        // After the builder returns, only the closures own the token, so `watch` expires exactly
        // when the last of them is destroyed. A single closure kept somewhere is enough to fail
        // the test.
        auto token = std::make_shared<int>(0);
        watch = token;
        q->repeat(50, [runs, token] {
            ++runs->repeat;
            return 50.0;
        });
        q->sequence({{50, [runs, token] { ++runs->sequence; }}}, true);
        auto ghost = eng::newImage(q->g(), "Ghost.png", 84.7, 103.6, 240, 160);
        q->chain(ghost, [runs, token, ghost] {
            ++runs->chain;
            // From 160 the ghost goes to 140, then to 180, then to 140 again, so every leg has a
            // real distance to cover.
            return eng::Tween{.y = ghost->y < 160 ? 180.0 : 140.0, .time = 50};
        });
        auto soap = eng::newImage(q->g(), "Soap_bar.png", 91, 102, 100, 160);
        q->drag(soap, {.onMove = [runs, token](const eng::TouchEvent&) { ++runs->dragMoves; }});
    });
    bw::switcher.registerScene("elsewhere", [] { return eng::newGroup(); });
    // The finger stays down until the end of the test, so the frame stops in the middle of a
    // touch.
    d.down(100, 160);
    d.move(110, 160);
    d.wait(300);
    // Makes sure the steps were really running; otherwise unchanged counters after the stop would
    // mean nothing.
    ASSERT_GT(runs->repeat, 3);
    ASSERT_GT(runs->sequence, 3);
    ASSERT_GT(runs->chain, 3);
    ASSERT_EQ(runs->dragMoves, 1);

    switch (how) {
        case Stop::Right: q()->right(); break;
        case Stop::LastLife:
            toLastLife();
            q()->wrong();
            ASSERT_EQ(d.overlay(), "continue");
            break;
        case Stop::SceneGoes:
            ASSERT_TRUE(bw::switcher.gotoScene("elsewhere"));
            d.wait(100);
            // Checked for this way alone: after a right answer or the last life the test does not
            // leave the scene.
            ASSERT_TRUE(frame.expired()) << "the scene's frame outlives the scene";
            break;
    }
    // After a right answer no time is let pass before this check, so the closures have to go
    // during the call itself and not on a later frame.
    EXPECT_TRUE(watch.expired()) << "a stopped step or drag keeps what its closure holds";
    Runs before = *runs;
    d.move(200, 160);
    // Ten periods of the 50 ms steps, enough for anything left running to show.
    d.wait(500);
    EXPECT_EQ(runs->repeat, before.repeat);
    EXPECT_EQ(runs->sequence, before.sequence);
    EXPECT_EQ(runs->chain, before.chain);
    EXPECT_EQ(runs->dragMoves, before.dragMoves);
    d.up(200, 160);
}

INSTANTIATE_TEST_SUITE_P(Ways, FrameStops,
                         ::testing::Values(StopCase{"RightAnswer", Stop::Right}, StopCase{"LastLife", Stop::LastLife},
                                           StopCase{"SceneGoes", Stop::SceneGoes}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a question whose constructor throws ----

struct BrokenCase {
    const char* name;
    bool afterFinish;  // the HUD is in the scene when it throws
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenQuestion : public QuestionFrame, public ::testing::WithParamInterface<BrokenCase> {
protected:
    // The sink refers to the test's local `logged`, which is gone by now. It has to be cleared
    // before the base tear-down, where a logged error would write to a dead vector.
    void TearDown() override {
        eng::setErrorSink(nullptr);
        QuestionFrame::TearDown();
    }
};

TEST_P(BrokenQuestion, LeavesNothingBehindIsLoggedOnceAndTheGameGoesOn) {
    const bool afterFinish = GetParam().afterFinish;
    std::vector<std::string> logged;
    eng::setErrorSink([&logged](const std::string& line) { logged.push_back(line); });
    int runs = 0;
    std::weak_ptr<eng::Group> built;
    // The return type is spelled out because the body has no return statement, and the lambda
    // would otherwise be deduced to return void.
    bw::switcher.registerScene("brokenQuestion", [&runs, &built, afterFinish]() -> eng::GroupPtr {
        auto q = bw::Question::create(7, {"broken"}, bw::Stray::Background);
        built = q->group();
        q->after(100, [&runs] { ++runs; });
        q->onFrame([&runs] { ++runs; });
        auto soap = eng::newImage(q->g(), "Soap_bar.png", 91, 102, 100, 160);
        q->drag(soap, {.onMove = [&runs](const eng::TouchEvent&) { ++runs; }});
        // finish() moves the HUD into the new scene, so this case also requires the failed change
        // to give it back.
        if (afterFinish) q->finish();
        throw std::runtime_error("no picture for the answer");
    });
    jumpToQuestion(1);
    // Held so that the scene on show can be compared by identity after each failure.
    auto shown = bw::switcher.currentScene();

    // The second attempt shows that the first left the switcher usable, and that the same error
    // again adds no second log line.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(bw::switcher.gotoScene("brokenQuestion"));
        EXPECT_FALSE(bw::switcher.inProgress());
        EXPECT_TRUE(built.expired()) << "the scene that failed is kept";
        // Well past the 100 ms timer and many frames long, so either callback would have raised
        // `runs` if it had survived.
        d.wait(500);
        EXPECT_EQ(runs, 0) << "what the failed scene started runs on";
        EXPECT_EQ(bw::switcher.currentScene(), shown);
        EXPECT_FALSE(bw::HUD->removed());
        EXPECT_EQ(bw::HUD->parent(), shown.get()) << "the HUD is not back in the scene on show";
    }
    ASSERT_EQ(logged.size(), 1u) << "logged once";
    EXPECT_NE(logged[0].find("brokenQuestion"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("no picture for the answer"), std::string::npos) << logged[0];
    // Counts both failures, unlike the log, which holds a single line for them.
    EXPECT_EQ(eng::caughtErrors(), 2);

    // The game goes on: the run moves on, and the next question takes the HUD.
    bw::questionmanager.gotoNextQuestion();
    d.wait(200);
    EXPECT_EQ(question(), 2);
    EXPECT_EQ(bw::HUD->parent(), bw::switcher.currentScene().get());
}

INSTANTIATE_TEST_SUITE_P(Moments, BrokenQuestion,
                         ::testing::Values(BrokenCase{"ThrowsAfterCreate", false},
                                           BrokenCase{"ThrowsAfterTakingTheHud", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
