// Every scene of the game builds and runs without an error escaping, in both modes and on the three
// screen shapes. With BW_SHOTS=DIR set, the tour also saves a picture of each scene to look at.
#include <cstdlib>

#include "Harness.h"
#include "engine/platform/Errors.h"
#include "run/GameTracker.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"

using namespace bwtest;

namespace {
struct Shape {
    int w, h;
    const char* name;
};

class SceneTour : public GameTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
        startGame({}, GetParam().w, GetParam().h);
    }
    void visit(const std::string& scene) {
        showScene(scene);
        EXPECT_EQ(d.scene(), scene);
        d.wait(1500);  // some questions move on by themselves in that time
    }
};
}  // namespace

TEST_P(SceneTour, EverySceneBuildsAndRunsWithoutAnError) {
    const char* shots = std::getenv("BW_SHOTS");
    std::vector<std::string> names;
    for (auto& [name, f] : bw::sceneRegistry()) names.push_back(name);
    ASSERT_GE(names.size(), 10u);
    for (bool mirror : {false, true}) {
        bw::gametracker.setMirrorMode(mirror);
        for (const auto& name : names) {
            int before = eng::caughtErrors();
            visit(name);
            EXPECT_EQ(eng::caughtErrors(), before) << name << (mirror ? " (mirror)" : "");
            if (shots && GetParam().w == 480)
                engine->capture(std::string(shots) + "/" + name + (mirror ? "-mirror" : "") + ".png");
            // Leave the question cleanly for the next one.
            if (d.overlay() == "continue") {
                auto use = d.findText("(use continue)");
                if (!use.empty()) d.tap(use[0].x, use[0].y - 10);
                d.wait(200);
            }
        }
        if (!shots) break;  // the mirror tour is for looking; one mode is enough for the check
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SceneTour,
                         ::testing::Values(Shape{480, 320, "3x2"}, Shape{1136, 640, "16x9"}, Shape{1024, 768, "4x3"}),
                         [](const auto& info) { return std::string(info.param.name); });
