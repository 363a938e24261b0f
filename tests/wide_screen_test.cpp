// Wide phones (19.5:9, 20:9, 21:9) show side strips beyond the 3:2 content area: the backdrop's paper
// and its touches reach across them. A question that listens on its backdrop hears a finger there as
// anywhere else (question 29 spins for a finger held only in the strips, 23 takes its tap there, and
// 29's own solution, whose finger flees to the visible corners, solves it at 19.5:9), and no listener
// that owns the whole of a 3:2 screen leaves a strip of a wider one dead.
#include <cmath>

#include "Harness.h"

#include "app/Script.h"
#include "engine/Api.h"
#include "engine/display/Image.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

struct Wide {
    int w, h;
    const char* name;
};
const Wide kWide[] = {{2532, 1170, "19x9"}, {2400, 1080, "20x9"}, {2520, 1080, "21x9"}};

class SideStrips : public GameTest, public ::testing::WithParamInterface<Wide> {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
        startGame({}, GetParam().w, GetParam().h);
    }
    // A point of the left or right strip: beyond the 570 units the paper used to cover, and outside
    // the 3:2 content area.
    double stripX(bool left) const { return left ? bw::layout().minVisibleX + 12 : bw::layout().maxVisibleX - 12; }
};

TEST_P(SideStrips, TheStripsAreWideEnoughToTest) {
    EXPECT_LT(stripX(true), -45);
    EXPECT_GT(stripX(false), 480 + 45);
}

TEST_P(SideStrips, Question29SpinsForAFingerHeldOnlyInTheStrips) {
    jumpToQuestion(29);
    // The finger stays in the strips, and goes to the farthest of their four corners whenever the
    // creature comes near.
    const double ys[] = {bw::layout().minVisibleY + 40, bw::layout().maxVisibleY - 40};
    int corner = 0;
    auto at = [&](int c) { return std::pair{stripX(c % 2 == 0), ys[c / 2]}; };
    d.down(at(corner).first, at(corner).second);
    for (int f = 0; f < 60 * 12 && question() == 29; ++f) {
        auto creature = d.imageAt("SpikeEnemyNew.png");
        ASSERT_TRUE(creature);
        auto [x, y] = at(corner);
        if (std::hypot(creature->x - x, creature->y - y) < 160) {
            int far = corner;
            double best = -1;
            for (int c = 0; c < 4; ++c) {
                auto [cx2, cy2] = at(c);
                double dist = std::hypot(creature->x - cx2, creature->y - cy2);
                if (dist > best) best = dist, far = c;
            }
            corner = far;
            d.move(at(corner).first, at(corner).second);
        } else {
            d.frames(1);
        }
    }
    d.up(at(corner).first, at(corner).second);
    d.wait(600);
    EXPECT_EQ(question(), 30);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_P(SideStrips, Question23TakesItsTapInEitherStrip) {
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left strip" : "right strip");
        bw::setFixedSeed(230);
        jumpToQuestion(23);
        // The row shows 4 3 4 first: a tap in the strip now costs a life, as it would on the cards.
        d.tap(stripX(left), bw::HEIGHT / 2);
        EXPECT_EQ(bw::getLives(), 9);
        auto threes = [&] {
            auto seen = d.findImage("Cards_three.png");
            return seen.size() == 2 && std::abs(seen[0].x - seen[1].x) > 200;
        };
        for (int f = 0; f < 120 && !threes(); ++f) d.frames(1);
        ASSERT_TRUE(threes());
        d.tap(stripX(left), bw::layout().maxVisibleY - 20);
        d.wait(100);
        EXPECT_EQ(question(), 24);
        EXPECT_EQ(bw::getLives(), 9);
    }
}

// A listener that owns the whole content area of a 3:2 screen (a backdrop, a catch area, a screen's
// blocker) takes touches on the whole visible screen of a wide one.
TEST_P(SideStrips, NoScreenWideListenerLeavesAStripDead) {
    std::vector<std::string> names;
    for (auto& [name, f] : bw::sceneRegistry()) names.push_back(name);
    int checked = 0;
    for (const auto& name : names) {
        showScene(name);
        d.wait(100);
        const auto& s = engine->screen();
        std::function<void(const eng::DisplayObject&)> walk = [&](const eng::DisplayObject& o) {
            if (!o.isVisible || o.removed()) return;
            if (o.kind() == eng::DisplayObject::Kind::Group) {
                const auto& g = static_cast<const eng::Group&>(o);
                for (size_t i = 0; i < g.numChildren(); ++i) walk(*g.child(i));
            }
            if (!o.hasTouch()) return;
            eng::Affine m = o.worldTransform();
            eng::Bounds box;
            for (auto [x, y] : {std::pair{0.0, 0.0}, {o.width(), 0.0}, {0.0, o.height()}, {o.width(), o.height()}}) {
                auto p = m.apply(x, y);
                box.add(p.x, p.y);
            }
            if (!(box.x0 <= 0 && box.x1 >= bw::WIDTH && box.y0 <= 0 && box.y1 >= bw::HEIGHT)) return;
            ++checked;
            const bool acrossX = o.hitsFullWidth || (box.x0 <= s.minVisibleX() && box.x1 >= s.maxVisibleX());
            EXPECT_TRUE(acrossX && box.y0 <= s.minVisibleY() && box.y1 >= s.maxVisibleY())
                << name << ": the listener \"" << o.name << "\" takes touches only on [" << box.x0 << ", " << box.y0
                << " .. " << box.x1 << ", " << box.y1 << "] of the visible screen [" << s.minVisibleX() << ", "
                << s.minVisibleY() << " .. " << s.maxVisibleX() << ", " << s.maxVisibleY() << "]";
        };
        walk(*engine->stage);
        if (d.overlay() == "continue") useContinue(d);
    }
    EXPECT_GT(checked, 20);  // the questions that punish stray touches through their backdrop, at least
}

INSTANTIATE_TEST_SUITE_P(Shapes, SideStrips, ::testing::ValuesIn(kWide), [](const auto& info) { return info.param.name; });

// Question 29's solution holds its finger in the visible corners, which on a 19.5:9 screen lie in the
// strips: it solves the question there as on any screen, without a life lost.
TEST_F(GameTest, Question29sSolutionSolvesItOnA19And5To9Screen) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "normal");
        startGame({}, 2532, 1170);
        bw::gametracker.setMirrorMode(mirror);
        jumpToQuestion(29);
        auto script = bw::solutionScript(29);
        ASSERT_TRUE(script);
        auto r = bw::runScriptText(*script, bw::solutionName(29), "");
        ASSERT_EQ(r.status, 0) << r.message;
        for (int f = 0; f < 12 * 60 && (question() == 29 || bw::switcher.inProgress()); ++f) d.frames(1);
        EXPECT_EQ(question(), 30);
        EXPECT_EQ(bw::getLives(), 10);
    }
}

}  // namespace

namespace {

// The backdrop's reach, on its own: beyond its left and right sides at any width, never above or below
// it (question 49 pulls it down to uncover what lies above it).
TEST_F(GameTest, AFullWidthPictureTakesTouchesBesideItButNotAboveOrBelowIt) {
    startGame({}, 2520, 1080);
    auto layer = eng::newGroup(engine->stage.get());
    auto paper = eng::newImage(layer.get(), "background.jpg", 100, 80, 240, 160);
    paper->hitsFullWidth = true;
    int got = 0;
    paper->onTouch([&](const eng::TouchEvent& e) {
        if (e.began()) ++got;
        return true;
    });
    const struct {
        double x, y;
        bool takes;
    } cases[] = {{240, 160, true}, {bw::layout().minVisibleX + 2, 160, true}, {bw::layout().maxVisibleX - 2, 199, true},
                 {bw::layout().minVisibleX + 2, 119, false}, {240, 201, false}, {240, 10, false}};
    for (const auto& c : cases) {
        const int before = got;
        engine->touch(eng::TouchEvent::Began, c.x, c.y);
        engine->touch(eng::TouchEvent::Ended, c.x, c.y);
        EXPECT_EQ(got - before, c.takes ? 1 : 0) << c.x << ", " << c.y;
    }
    // Pulled down by 100, it uncovers the band above it.
    paper->y += 100;
    const int before = got;
    engine->touch(eng::TouchEvent::Began, bw::layout().minVisibleX + 2, 150);
    engine->touch(eng::TouchEvent::Ended, bw::layout().minVisibleX + 2, 150);
    EXPECT_EQ(got, before);
    layer->removeSelf();
}

}  // namespace
