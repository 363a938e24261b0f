// The stand-ins for motion (a page's buttons where the browser gives no motion readings) are offered
// only while a question waits for motion, and only for the motion it waits for; their place lies in
// the safe area, holds buttons of at least 44 points, and covers neither the HUD, mirrored or not, nor
// anything the question takes a touch on (on every shape: 3:2, 16:9, a notched 19.5:9, 4:3). The answer
// sheet names the device's own controls: a phone's motion on a touch screen, the key on a keyboard.
#include <bit>
#include <functional>
#include <sstream>

#include "Harness.h"

#include "engine/Engine.h"
#include "engine/display/Text.h"
#include "run/GameTracker.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Helper.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

struct Shape {
    int w, h;
    eng::Insets insets;
    double pointPixels;
    const char* name;
};
const Shape kShapes[] = {{480, 320, {}, 1, "3x2"},
                         {1334, 750, {}, 2, "16x9"},
                         {2532, 1170, {141, 0, 141, 63}, 3, "19x9notch"},
                         {2048, 1536, {}, 2, "4x3"}};

std::string str(const eng::Bounds& b) {
    std::ostringstream o;
    o << "[" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
    return o.str();
}
bool overlap(const eng::Bounds& a, const eng::Bounds& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
// An object's box on the screen as the player sees it (the stage's mirror flip included).
eng::Bounds onScreen(const eng::DisplayObject& o) {
    eng::Affine m = o.worldTransform();
    eng::Bounds b, c = o.contentBounds();
    if (c.empty) return b;
    for (auto [x, y] : {std::pair{c.x0, c.y0}, {c.x1, c.y0}, {c.x0, c.y1}, {c.x1, c.y1}}) {
        auto p = m.apply(x, y);
        b.add(p.x, p.y);
    }
    return b;
}
bool shown(const eng::DisplayObject& o) {
    for (const eng::DisplayObject* p = &o; p; p = p->parent())
        if (!p->isVisible || p->removed() || p->alpha <= 0.01) return false;
    return true;
}

class MotionControls : public GameTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
        insets = GetParam().insets;
        pointPixels = GetParam().pointPixels;
        startGame({}, GetParam().w, GetParam().h);
    }
    // Every shown object that takes touches and is smaller than the screen (a catch area or the
    // backdrop may lie under the buttons: a touch there is a stray one anyway).
    std::vector<std::pair<std::string, eng::Bounds>> controls() {
        std::vector<std::pair<std::string, eng::Bounds>> out;
        const auto& s = engine->screen();
        std::function<void(const eng::DisplayObject&)> walk = [&](const eng::DisplayObject& o) {
            if (!shown(o)) return;
            if (o.kind() == eng::DisplayObject::Kind::Group) {
                const auto& g = static_cast<const eng::Group&>(o);
                for (size_t i = 0; i < g.numChildren(); ++i) walk(*g.child(i));
            }
            if (!o.hasTouch()) return;
            auto box = onScreen(o);
            if (box.empty) return;
            if (box.width() >= s.visibleW() - 1 || box.height() >= s.visibleH() - 1 || o.hitsFullWidth) return;
            out.push_back({o.name.empty() ? "an object" : o.name, box});
        };
        walk(*engine->stage);
        // The HUD's pictures, where the player sees them.
        for (const char* hud : {"HUD_timeface.png", "HUD_livesheart.png", "SquareButton.png"})
            for (const auto& o : d.findImage(hud))
                out.push_back({hud, eng::Bounds{o.x - o.w / 2, o.y - o.h / 2, o.x + o.w / 2, o.y + o.h / 2, false}});
        return out;
    }
    void checkPlace(const std::string& what) {
        const auto& s = engine->screen();
        ASSERT_TRUE(engine->motionControlsPlace);
        // The place of the buttons on show, and room for all three kinds stacked.
        for (int buttons : {std::popcount(engine->motionControlsWanted()), 3}) {
            const eng::Bounds area = engine->motionControlsPlace(buttons);
            checkArea(what + ", " + std::to_string(buttons) + " button(s)", area, buttons, buttons == 3);
        }
    }
    void checkArea(const std::string& what, const eng::Bounds& area, int buttons, bool inSafeAreaOnly) {
        const auto& s = engine->screen();
        ASSERT_FALSE(area.empty) << what;
        EXPECT_GE(area.x0, s.minSafeX()) << what << " " << str(area);
        EXPECT_GE(area.y0, s.minSafeY()) << what << " " << str(area);
        EXPECT_LE(area.x1, s.maxSafeX()) << what << " " << str(area);
        EXPECT_LE(area.y1, s.maxSafeY()) << what << " " << str(area);
        // Each button at least 44 points square.
        EXPECT_GE(area.width(), s.pointsToContent(44) - 1e-9) << what;
        EXPECT_GE(area.height(), buttons * s.pointsToContent(44)) << what;
        if (inSafeAreaOnly) return;
        for (const auto& [name, box] : controls())
            EXPECT_FALSE(overlap(area, box)) << what << ": the motion buttons' place " << str(area) << " covers " << name
                                             << " " << str(box);
    }
};

TEST_P(MotionControls, OnlyTheMotionAQuestionWaitsForIsOfferedClearOfEveryControl) {
    const struct {
        int question;
        unsigned wants;
    } cases[] = {{11, eng::MotionShake}, {18, eng::MotionUpsideDown}, {27, eng::MotionShake}, {41, eng::MotionFaceDown}};
    for (bool mirror : {false, true}) {
        for (const auto& c : cases) {
            const std::string what = "question " + std::to_string(c.question) + (mirror ? " mirrored" : "");
            bw::gametracker.setMirrorMode(mirror);
            jumpToQuestion(c.question);
            d.wait(500);
            EXPECT_EQ(engine->motionControlsWanted(), c.wants) << what;
            checkPlace(what);
            if (c.question == 11) {
                // The bowl, pulled to where the food falls into it.
                auto bowl = d.imageAt("FishBowl.png");
                ASSERT_TRUE(bowl);
                d.drag(bowl->x, bowl->y, bowl->x + 130, bowl->y, 400);
                checkPlace(what + " with the bowl under the food");
            }
            if (c.question == 41) {
                // Face down, the bat comes out and the question waits for a touch, not for motion.
                engine->setPose(eng::Pose::FaceDown);
                d.wait(300);
                engine->setPose(eng::Pose::None);
                d.wait(300);
                EXPECT_EQ(engine->motionControlsWanted(), 0u) << what << " with the bat out";
            }
        }
    }
}

TEST_P(MotionControls, NoneAreOfferedWhereNoMotionIsWaitedFor) {
    for (const char* scene : {"soundsscreen", "menu", "cheatsscreen", "answersscreen", "Question1", "Question29", "gameover"}) {
        showScene(scene);
        d.wait(500);
        EXPECT_EQ(engine->motionControlsWanted(), 0u) << scene;
    }
    // The right answer to a motion question ends the offer with the question.
    jumpToQuestion(27);
    for (int i = 0; i < 3; ++i) {
        d.shake();
        d.wait(1200);
    }
    d.wait(600);
    EXPECT_EQ(question(), 28);
    EXPECT_EQ(engine->motionControlsWanted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MotionControls, ::testing::ValuesIn(kShapes), [](const auto& info) { return info.param.name; });

// The answer sheet's words for the motion questions follow the device.
TEST_F(GameTest, TheAnswerSheetNamesTheDevicesOwnControls) {
    const struct {
        const char* platform;
        const char* says;
        const char* never;
    } cases[] = {{"desktop", "Shake the device (press S) three times", "phone"},
                 {"android", "Shake the phone three times", "press S"},
                 {"ios", "Hold the phone upside down and tap", "hold U"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        bw::AppOptions opts;
        opts.platform = c.platform;
        startGame(opts);
        showScene("answersscreen");
        // Every line of the sheet, shown or scrolled away.
        std::string sheet;
        std::function<void(const eng::DisplayObject&)> walk = [&](const eng::DisplayObject& o) {
            if (o.kind() == eng::DisplayObject::Kind::Text) sheet += static_cast<const eng::Text&>(o).text() + "\n";
            if (o.kind() != eng::DisplayObject::Kind::Group) return;
            const auto& g = static_cast<const eng::Group&>(o);
            for (size_t i = 0; i < g.numChildren(); ++i) walk(*g.child(i));
        };
        walk(*bw::switcher.currentScene());
        EXPECT_NE(sheet.find(c.says), std::string::npos) << sheet;
        EXPECT_EQ(sheet.find(c.never), std::string::npos) << c.never;
    }
}

}  // namespace
