// What a callback may do to the engine while it runs: end itself or a sibling, remove its own object or
// any group above it, and what ending lets go of. Every callable here holds a token; the test watches
// the tokens through weak pointers kept outside the callables, so a callable destroyed while it runs,
// or one kept after its end, shows in a plain build without a sanitizer.
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"

#include "engine/Api.h"
#include "engine/platform/RewardedVideo.h"
#include "engine/widgets/ImageButton.h"

using namespace bwtest;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

// What the callables report. Nothing here is captured by a callable: a callable captures only its
// token, and reads it only on entry.
struct Record {
    std::vector<std::weak_ptr<size_t>> tokens;  // what each thing's callable holds
    std::vector<int> runs;
    std::function<void(size_t)> during;  // what a running callable does
    bool diedWhileRunning = false;
};
Record rec;

void ran(size_t i) {
    ++rec.runs[i];
    if (rec.during) rec.during(i);
    if (rec.tokens[i].expired()) rec.diedWhileRunning = true;  // its callable was destroyed under it
}

std::shared_ptr<size_t> newToken() {
    auto t = std::make_shared<size_t>(rec.tokens.size());
    rec.tokens.push_back(t);
    rec.runs.push_back(0);
    return t;
}

// A bare engine, without the game.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = {};
        eng::EngineConfig cfg;
        cfg.headless = true;
        cfg.assetDir = BW_ASSET_DIR;
        cfg.dataDir = freshDir("data");
        cfg.tempDir = freshDir("tmp");
        ASSERT_TRUE(e.init(cfg));
    }
    void TearDown() override {
        e.shutdown();
        rec = {};
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame();
    }
    void tap(double x, double y) {
        e.touch(eng::TouchEvent::Began, x, y);
        e.frame();
        e.touch(eng::TouchEvent::Ended, x, y);
        e.frame();
    }

    eng::Engine e;
};

// ---- one table: what a callback does, for each kind of thing the engine calls back ----

// One kind of thing the engine calls back.
class Subject {
public:
    virtual ~Subject() = default;
    // Starts a thing whose callable runs ran(token) each time it runs.
    virtual void start(std::shared_ptr<size_t> token) = 0;
    // One round: every live thing runs once.
    virtual void round() = 0;
    // Cancels (or removes) the i-th thing.
    virtual void end(size_t i) = 0;
    // Lets every thing come to the end it comes to without a cancel.
    virtual void finish() = 0;
    // Ends every thing of the kind at once, as stopping the engine does.
    virtual void clearAll() = 0;
    // Two things started in this order run in the order (first, second) of the result.
    virtual std::pair<size_t, size_t> walkOrder() const { return {0, 1}; }
};

class HandleSubject : public Subject {
public:
    explicit HandleSubject(eng::Engine& e) : e_(e) {}
    void end(size_t i) override { handles_[i].cancel(); }

protected:
    eng::Engine& e_;
    std::vector<eng::Handle> handles_;
};

// Things of the scheduler: a round is a frame; they all end when the scheduler is cleared (the engine
// stops), and those with an end of their own reach it within five frames.
class ScheduledSubject : public HandleSubject {
public:
    using HandleSubject::HandleSubject;
    void round() override { e_.frame(); }
    void finish() override {
        for (int i = 0; i < 5; ++i) e_.frame();
    }
    void clearAll() override { e_.sched.clear(); }
};

// A timer that fires every frame, three times.
class TimerSubject : public ScheduledSubject {
public:
    using ScheduledSubject::ScheduledSubject;
    void start(std::shared_ptr<size_t> t) override {
        handles_.push_back(e_.sched.timer(kFrameMs, 3, [t] { ran(*t); }));
    }
};

// A tween of three frames; its completion holds the token too.
class TweenSubject : public ScheduledSubject {
public:
    using ScheduledSubject::ScheduledSubject;
    void start(std::shared_ptr<size_t> t) override {
        handles_.push_back(e_.sched.tweenValue(3 * kFrameMs, 0, eng::ease::linear, [t](double) { ran(*t); },
                                               [t] { (void)t; }));
    }
};

// A frame listener, without an end of its own.
class FrameSubject : public ScheduledSubject {
public:
    using ScheduledSubject::ScheduledSubject;
    void start(std::shared_ptr<size_t> t) override { handles_.push_back(e_.sched.onFrame([t] { ran(*t); })); }
    void finish() override { e_.sched.clear(); }
};

// An accelerometer listener; it ends when the accelerometer is cleared.
class AccelSubject : public HandleSubject {
public:
    using HandleSubject::HandleSubject;
    void start(std::shared_ptr<size_t> t) override {
        handles_.push_back(e_.accel.listen([t](const eng::AccelEvent&) { ran(*t); }));
    }
    void round() override { e_.shake(); }
    void finish() override { e_.accel.clear(); }
    void clearAll() override { e_.accel.clear(); }
};

// A keyboard listener that lets the key go on; listeners run newest first.
class KeySubject : public HandleSubject {
public:
    using HandleSubject::HandleSubject;
    void start(std::shared_ptr<size_t> t) override {
        handles_.push_back(e_.keys.listen([t](const eng::KeyEvent&) {
            ran(*t);
            return false;
        }));
    }
    void round() override { e_.keys.emit(eng::KeyEvent{"a"}); }
    void finish() override { e_.keys.clear(); }
    void clearAll() override { e_.keys.clear(); }
    std::pair<size_t, size_t> walkOrder() const override { return {1, 0}; }
};

// Touch handlers of objects that lie over each other in one group and let the touch go on, so one tap
// runs them all in one walk, the topmost (the newest) first; the group's removal ends them.
class GroupSubject : public Subject {
public:
    explicit GroupSubject(eng::Engine& e) : e_(e), group_(eng::newGroup(e.stage.get())) {}
    void start(std::shared_ptr<size_t> t) override {
        auto r = eng::newRect(group_.get(), 240, 160, 100, 100);
        r->onTouch([t](const eng::TouchEvent& ev) {
            if (ev.began()) ran(*t);
            return false;
        });
        objects_.push_back(r);
    }
    void round() override {
        e_.touch(eng::TouchEvent::Began, 240, 160);
        e_.touch(eng::TouchEvent::Ended, 240, 160);
    }
    void end(size_t i) override { objects_[i]->removeSelf(); }
    void finish() override { group_->removeSelf(); }
    void clearAll() override { group_->removeSelf(); }
    std::pair<size_t, size_t> walkOrder() const override { return {1, 0}; }

private:
    eng::Engine& e_;
    eng::GroupPtr group_;
    std::vector<eng::ObjectPtr> objects_;
};

// Push buttons side by side in one group; a round taps each one that is still there.
class ButtonSubject : public Subject {
public:
    explicit ButtonSubject(eng::Engine& e) : e_(e), group_(eng::newGroup(e.stage.get())) {}
    void start(std::shared_ptr<size_t> t) override {
        eng::ButtonSpec spec{"SingleButtonNormal.png", "SingleButtonNormalDown.png", 80, 40};
        auto b = eng::ImageButton::create(group_.get(), spec, 60 + 100.0 * buttons_.size(), 160);
        b->onRelease = [t](eng::ImageButton&) { ran(*t); };
        buttons_.push_back(b);
    }
    void round() override {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            double x = 60 + 100.0 * i;
            e_.touch(eng::TouchEvent::Began, x, 160);
            e_.touch(eng::TouchEvent::Ended, x, 160);
        }
    }
    void end(size_t i) override { buttons_[i]->removeSelf(); }
    void finish() override { group_->removeSelf(); }
    void clearAll() override { group_->removeSelf(); }

private:
    eng::Engine& e_;
    eng::GroupPtr group_;
    std::vector<eng::ButtonPtr> buttons_;
};

enum class Case {
    CancelBeforeItRuns,
    Finish,
    CancelInsideItsOwnCallback,
    RemoveASiblingInARemoveHook,
    ClearAllInsideACallback,
};
enum class Kind { Timer, Tween, Frame, Accelerometer, Keyboard, Group, Button };

std::unique_ptr<Subject> make(Kind k, eng::Engine& e) {
    switch (k) {
        case Kind::Timer: return std::make_unique<TimerSubject>(e);
        case Kind::Tween: return std::make_unique<TweenSubject>(e);
        case Kind::Frame: return std::make_unique<FrameSubject>(e);
        case Kind::Accelerometer: return std::make_unique<AccelSubject>(e);
        case Kind::Keyboard: return std::make_unique<KeySubject>(e);
        case Kind::Group: return std::make_unique<GroupSubject>(e);
        default: return std::make_unique<ButtonSubject>(e);
    }
}

class CallbackTable : public EngineTest, public ::testing::WithParamInterface<std::tuple<Case, Kind>> {};

TEST_P(CallbackTable, EndingLetsGoAtOnceAndNeverUnderARunningCallable) {
    auto [c, kind] = GetParam();
    auto s = make(kind, e);
    switch (c) {
        case Case::CancelBeforeItRuns: {
            s->start(newToken());
            s->start(newToken());
            s->end(0);
            EXPECT_TRUE(rec.tokens[0].expired()) << "a cancelled thing keeps what its callable holds";
            s->round();
            EXPECT_EQ(rec.runs[0], 0);
            EXPECT_EQ(rec.runs[1], 1);
            break;
        }
        case Case::Finish: {
            s->start(newToken());
            s->round();
            EXPECT_EQ(rec.runs[0], 1);
            s->finish();
            EXPECT_TRUE(rec.tokens[0].expired()) << "a finished thing keeps what its callable holds";
            int runs = rec.runs[0];
            s->round();
            EXPECT_EQ(rec.runs[0], runs) << "it ran after its end";
            break;
        }
        case Case::CancelInsideItsOwnCallback: {
            s->start(newToken());
            rec.during = [&s](size_t i) { s->end(i); };
            s->round();
            rec.during = nullptr;
            EXPECT_FALSE(rec.diedWhileRunning) << "the callable was destroyed while it ran";
            EXPECT_EQ(rec.runs[0], 1);
            EXPECT_TRUE(rec.tokens[0].expired()) << "it keeps what its callable holds after it returned";
            s->round();
            EXPECT_EQ(rec.runs[0], 1) << "it ran after it cancelled itself";
            break;
        }
        case Case::RemoveASiblingInARemoveHook: {
            s->start(newToken());
            s->start(newToken());
            auto [first, second] = s->walkOrder();
            // The first one removes an object whose remove hook ends the second, later in the same walk.
            auto holder = eng::newRect(e.stage.get(), 0, 0, 1, 1);
            holder->onRemove([&s, second = second] { s->end(second); });
            rec.during = [&holder, first = first](size_t i) {
                if (i == first) holder->removeSelf();
            };
            s->round();
            rec.during = nullptr;
            EXPECT_FALSE(rec.diedWhileRunning);
            EXPECT_EQ(rec.runs[first], 1);
            EXPECT_EQ(rec.runs[second], 0) << "the sibling ran after it was ended in the same walk";
            EXPECT_TRUE(rec.tokens[second].expired());
            break;
        }
        case Case::ClearAllInsideACallback: {
            s->start(newToken());
            s->start(newToken());
            auto [first, second] = s->walkOrder();
            rec.during = [&s, first = first](size_t i) {
                if (i == first) s->clearAll();
            };
            s->round();
            rec.during = nullptr;
            EXPECT_FALSE(rec.diedWhileRunning);
            EXPECT_EQ(rec.runs[first], 1);
            EXPECT_EQ(rec.runs[second], 0) << "a thing ran after its kind was cleared in the same walk";
            EXPECT_TRUE(rec.tokens[first].expired());
            EXPECT_TRUE(rec.tokens[second].expired());
            s->round();
            EXPECT_EQ(rec.runs[first], 1);
            break;
        }
    }
}

std::string caseName(Case c) {
    switch (c) {
        case Case::CancelBeforeItRuns: return "CancelBeforeItRuns";
        case Case::Finish: return "Finish";
        case Case::CancelInsideItsOwnCallback: return "CancelInsideItsOwnCallback";
        case Case::RemoveASiblingInARemoveHook: return "RemoveASiblingInARemoveHook";
        default: return "ClearAllInsideACallback";
    }
}
std::string kindName(Kind k) {
    const char* names[] = {"Timer", "Tween", "Frame", "Accelerometer", "Keyboard", "Group", "Button"};
    return names[static_cast<int>(k)];
}

void PrintTo(const std::tuple<Case, Kind>& p, std::ostream* os) {
    *os << caseName(std::get<0>(p)) << " x " << kindName(std::get<1>(p));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CallbackTable,
                         ::testing::Combine(::testing::Values(Case::CancelBeforeItRuns, Case::Finish,
                                                              Case::CancelInsideItsOwnCallback,
                                                              Case::RemoveASiblingInARemoveHook,
                                                              Case::ClearAllInsideACallback),
                                            ::testing::Values(Kind::Timer, Kind::Tween, Kind::Frame,
                                                              Kind::Accelerometer, Kind::Keyboard, Kind::Group,
                                                              Kind::Button)),
                         [](const auto& info) {
                             return caseName(std::get<0>(info.param)) + "_" + kindName(std::get<1>(info.param));
                         });

// ---- a button whose handler removes its own group ----

struct ButtonCase {
    const char* name;
    bool onPress;  // otherwise on release
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ButtonRemovesItsGroup : public EngineTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonRemovesItsGroup, TheHandlerRunsToItsEndWithWhatItHolds) {
    auto overlay = eng::newGroup(e.stage.get());
    eng::ButtonSpec spec{"SingleButtonNormal.png", "SingleButtonNormalDown.png", 80, 40, "No"};
    auto button = eng::ImageButton::create(overlay.get(), spec, 240, 160);
    std::weak_ptr<eng::Group> weakOverlay = overlay;
    auto token = newToken();
    // As the continue overlay does: close the overlay, then report the answer with what it holds.
    std::function<void(eng::ImageButton&)> handler = [token, weakOverlay](eng::ImageButton&) {
        if (auto g = weakOverlay.lock()) g->removeSelf();
        if (rec.tokens[0].expired()) {
            rec.diedWhileRunning = true;
            return;  // its captures are gone: touch nothing more
        }
        ++rec.runs[*token];
    };
    (GetParam().onPress ? button->onPress : button->onRelease) = handler;
    handler = nullptr;
    token.reset();
    overlay.reset();
    button.reset();
    ASSERT_FALSE(rec.tokens[0].expired());

    tap(240, 160);
    EXPECT_FALSE(rec.diedWhileRunning) << "the handler was destroyed while it ran";
    EXPECT_EQ(rec.runs[0], 1);
    EXPECT_TRUE(weakOverlay.expired()) << "the removed overlay is still alive";
    EXPECT_TRUE(rec.tokens[0].expired()) << "the removed button keeps its handler";
}

INSTANTIATE_TEST_SUITE_P(Phases, ButtonRemovesItsGroup,
                         ::testing::Values(ButtonCase{"OnPress", true}, ButtonCase{"OnRelease", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- remove hooks that change their group while it is being removed ----

struct HookCase {
    const char* name;
    // What the first child's remove hook does to the group and its four children.
    std::function<void(eng::Group& g, std::vector<eng::ObjectPtr>& kids, eng::Group& elsewhere)> act;
    bool lastTakenElsewhere;  // the hook moved the last child into another group, which stays
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class RemoveHooks : public EngineTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(RemoveHooks, EveryChildIsRemovedOnceWhateverAHookDoesToItsSiblings) {
    auto g = eng::newGroup(e.stage.get());
    auto elsewhere = eng::newGroup(e.stage.get());
    std::vector<eng::ObjectPtr> kids;
    std::vector<int> hooks(4, 0);
    for (int i = 0; i < 4; ++i) {
        kids.push_back(eng::newRect(g.get(), 10.0 * i, 0, 5, 5));
        kids.back()->onRemove([&hooks, i] { ++hooks[i]; });
    }
    kids[0]->onRemove([&] { GetParam().act(*g, kids, *elsewhere); });

    g->removeSelf();
    for (int i = 0; i < 4; ++i) {
        bool stays = GetParam().lastTakenElsewhere && i == 3;
        EXPECT_EQ(kids[i]->removed(), !stays) << "child " << i;
        EXPECT_EQ(hooks[i], stays ? 0 : 1) << "child " << i;
    }
    EXPECT_FALSE(elsewhere->removed());
    elsewhere->removeSelf();  // a child that moved goes with its new group
    EXPECT_TRUE(kids[3]->removed());
    EXPECT_EQ(hooks[3], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Siblings, RemoveHooks,
    ::testing::Values(
        HookCase{"RemovesALaterSibling", [](eng::Group&, auto& kids, eng::Group&) { kids[2]->removeSelf(); }, false},
        HookCase{"RemovesAnEarlierSiblingAndALaterOne",
                 [](eng::Group&, auto& kids, eng::Group&) {
                     kids[1]->removeSelf();
                     kids[3]->removeSelf();
                 },
                 false},
        HookCase{"PutsTheLastSiblingAtTheBack", [](eng::Group& g, auto& kids, eng::Group&) { g.toBack(kids[3].get()); },
                 false},
        HookCase{"TakesTheLastSiblingIntoAnotherGroup",
                 [](eng::Group&, auto& kids, eng::Group& other) { other.insert(kids[3]); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The shape of a question whose scene, when it goes, removes a text field that lies on the stage beside
// it: stopping the engine removes the stage, and the scene's hook changes the stage's children.
TEST_F(EngineTest, StoppingTheEngineRunsRemoveHooksThatChangeTheStage) {
    auto scene = eng::newGroup(e.stage.get());
    auto field = eng::newRect(e.stage.get(), 240, 100, 180, 20);
    auto hud = eng::newGroup(e.stage.get());
    auto token = newToken();
    scene->onRemove([field, token] {
        field->removeSelf();
        // What a hook starts while the engine stops goes with the rest.
        eng::engine().sched.timer(1000, 0, [token] { ran(*token); });
    });
    token.reset();
    e.shutdown();
    EXPECT_TRUE(scene->removed());
    EXPECT_TRUE(field->removed());
    EXPECT_TRUE(hud->removed());
    EXPECT_TRUE(rec.tokens[0].expired());
}

// ---- a remove hook given to an object that is gone already ----

struct LateHookCase {
    const char* name;
    // Removes `obj` (a child of `g`) and gives it `hook` at the moment the case is about.
    std::function<void(eng::Group& g, eng::DisplayObject& obj, std::function<void()> hook)> act;
};

void PrintTo(const LateHookCase& c, std::ostream* os) { *os << c.name; }

class LateRemoveHooks : public EngineTest, public ::testing::WithParamInterface<LateHookCase> {};

TEST_P(LateRemoveHooks, RunAtOnceAndAreNotKept) {
    auto g = eng::newGroup(e.stage.get());
    auto obj = eng::newRect(g.get(), 10, 10, 5, 5);
    auto token = newToken();
    GetParam().act(*g, *obj, [token] { ran(*token); });
    token.reset();
    EXPECT_EQ(rec.runs[0], 1) << "the hook did not run";
    EXPECT_TRUE(rec.tokens[0].expired()) << "the hook is kept by an object that will never run it";
    g->removeSelf();
    obj->removeSelf();
    EXPECT_EQ(rec.runs[0], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, LateRemoveHooks,
    ::testing::Values(LateHookCase{"AfterItWasRemoved",
                                   [](eng::Group&, eng::DisplayObject& obj, std::function<void()> hook) {
                                       obj.removeSelf();
                                       obj.onRemove(std::move(hook));
                                   }},
                      LateHookCase{"AfterItsGroupWasRemoved",
                                   [](eng::Group& g, eng::DisplayObject& obj, std::function<void()> hook) {
                                       g.removeSelf();
                                       obj.onRemove(std::move(hook));
                                   }},
                      LateHookCase{"ByAnotherOfItsHooksWhileItIsRemoved",
                                   [](eng::Group&, eng::DisplayObject& obj, std::function<void()> hook) {
                                       obj.onRemove([&obj, hook] { obj.onRemove(hook); });
                                       obj.removeSelf();
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the stand-in video network's listener may clear or replace itself ----

struct VideoCase {
    const char* name;
    bool replace;                                  // otherwise it clears itself
    std::function<void(eng::LocalVideoNetwork&)> cause;  // what makes the network call it
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoListenerLetsGo : public EngineTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoListenerLetsGo, TheRunningListenerLivesUntilItReturns) {
    eng::LocalVideoNetwork net(eng::LocalVideoNetwork::Role::Primary, "Sponsored video");
    net.lengthMs = 200;
    auto token = newToken();
    std::vector<std::string> later;
    net.init("app", "signature", [token](const eng::VideoEvent&) { ran(*token); });
    token.reset();
    const bool replace = GetParam().replace;
    rec.during = [&net, &later, replace](size_t) {
        eng::VideoListener next;
        if (replace) next = [&later](const eng::VideoEvent& ev) { later.push_back(ev.type); };
        net.init("app", "signature", next);
    };
    GetParam().cause(net);
    rec.during = nullptr;
    EXPECT_EQ(rec.runs[0], 1);
    EXPECT_FALSE(rec.diedWhileRunning) << "the listener was destroyed while it ran";
    EXPECT_TRUE(rec.tokens[0].expired()) << "the old listener is kept";
    // What comes next reaches the new listener only: the end of the video that shows, or a video shown
    // after the failure.
    std::vector<std::string> expected = {"rewarded"};
    if (!net.playing()) {
        net.setAvailable(true);
        net.setFailOnShow(false);
        net.show(false);
        expected.insert(expected.begin(), "displayed");
    }
    frames(20);
    EXPECT_EQ(rec.runs[0], 1);
    EXPECT_EQ(later, replace ? expected : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Events, VideoListenerLetsGo,
    ::testing::Values(VideoCase{"ClearsItselfOnAFailure", false,
                                [](eng::LocalVideoNetwork& n) {
                                    n.setAvailable(false);
                                    n.show(false);
                                }},
                      VideoCase{"ReplacesItselfOnAFailure", true,
                                [](eng::LocalVideoNetwork& n) {
                                    n.setFailOnShow(true);
                                    n.show(false);
                                }},
                      VideoCase{"ClearsItselfWhenTheVideoShows", false,
                                [](eng::LocalVideoNetwork& n) { n.show(false); }},
                      VideoCase{"ReplacesItselfWhenTheVideoShows", true,
                                [](eng::LocalVideoNetwork& n) { n.show(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
