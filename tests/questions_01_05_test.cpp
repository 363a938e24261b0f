// Questions 1 to 5, played as a player plays them.
#include "Harness.h"

#include "engine/display/Image.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {
}  // namespace

// Answers the first five questions by tapping pictures and labels found on screen, then reads the
// lives and the question number. Each test enters through jumpToQuestion, and the expected totals
// count down from ten lives. Pictures are looked up after the jump, because they belong to the
// scene it builds. A short wait follows each right answer before the question number is read;
// longer waits let a prompt fade or a light change.
TEST_F(GameTest, Question1TheLeftPictureIsRightWhicheverItIs) {
    bool sawChickenLeft = false, sawEggLeft = false;
    for (int visit = 0; visit < 12; ++visit) {
        // Seeded before the jump so that it governs the scene being built. Seeds 100 to 111 must
        // produce both orders between them, or the check after the loop fails.
        bw::setFixedSeed(100 + visit);
        jumpToQuestion(1);
        auto chicken = d.imageAt("Chicken.png"), egg = d.imageAt("Egg.png");
        ASSERT_TRUE(chicken && egg);
        auto left = chicken->x < egg->x ? chicken : egg;
        auto rightPic = chicken->x < egg->x ? egg : chicken;
        (chicken->x < egg->x ? sawChickenLeft : sawEggLeft) = true;
        d.tap(rightPic->x, rightPic->y);  // the picture on the right has no handler: a stray touch
        EXPECT_EQ(bw::getLives(), 9);
        d.tap(left->x, left->y);
        d.wait(100);
        EXPECT_EQ(question(), 2);
        EXPECT_EQ(bw::getLives(), 9);
    }
    EXPECT_TRUE(sawChickenLeft && sawEggLeft);
}

TEST_F(GameTest, Question2TheUpperRulerAdvancesTheLowerCostsALife) {
    jumpToQuestion(2);
    auto lower = d.imageAt("Ruler_small.png"), upper = d.imageAt("Ruler_big.png");
    d.tap(lower->x, lower->y);
    d.tap(20, 300);
    // Ten less two: one life for the lower ruler, one for the bare spot at (20, 300).
    EXPECT_EQ(bw::getLives(), 8);
    d.tap(upper->x, upper->y);
    d.wait(100);
    EXPECT_EQ(question(), 3);
}

TEST_F(GameTest, Question4AWrongPressKeepsTheStepAndTheCodeWorksAfterTheFade) {
    jumpToQuestion(4);
    double kx = bw::WIDTH / 2, ky = bw::HEIGHT / 2 - 10;
    auto press = [&](double dx, double dy) { d.tap(kx + dx, ky + dy); };
    press(-60, -70);  // up
    press(-60, -70);  // up
    press(-60, -15);  // down
    press(22, -41);   // A: out of turn
    // Up, up and down were in turn, so only A was charged. The seven remaining steps must still
    // show: a wrong press neither advances nor resets the sequence.
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(d.findText("DLRLRBA").size(), 1u);
    press(0, 40);  // the controller between the pads
    EXPECT_EQ(bw::getLives(), 8);
    d.wait(5200);  // the prompt has faded out completely
    EXPECT_TRUE(d.findText("DLRLRBA").empty());
    // Down, left, right, left, right, B, A: just the steps still owed, without repeating the first
    // three.
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{-60, -15}, {-88, -41}, {-32, -40}, {-88, -41},
                                                                {-32, -40}, {77, -41}, {22, -41}})
        press(dx, dy);
    d.wait(100);
    EXPECT_EQ(question(), 5);
}

TEST_F(GameTest, Question5YellowOnlyWhileLit) {
    jumpToQuestion(5);
    auto yellow = d.imageAt("TrafficLight_yellow.png");
    d.tap(bw::WIDTH / 2 + 150, bw::HEIGHT / 2);  // beside the light: ignored
    EXPECT_EQ(bw::getLives(), 10);
    d.tap(yellow->x, yellow->y);  // red is lit
    EXPECT_EQ(bw::getLives(), 9);
    d.wait(4000);  // yellow now
    d.tap(yellow->x, yellow->y);
    d.wait(100);
    EXPECT_GT(question(), 5);
}

TEST_F(GameTest, Question5LastLifeFreezesTheLightUnderTheOverlay) {
    jumpToQuestion(5);
    // Leaves one life, so the next wrong touch brings up the overlay.
    bw::loseLife(9);
    auto yellow = d.imageAt("TrafficLight_yellow.png");
    auto housing = d.imageAt("TrafficLight_light.png");
    d.wait(200);
    d.tap(housing->x, housing->y + 90);
    EXPECT_EQ(d.overlay(), "continue");
    // Longer than the 4000 ms after which the test above finds yellow lit.
    d.wait(6000);  // the light stays on red
    auto red = d.imageAt("TrafficLight_red.png");
    ASSERT_TRUE(red);
    // A lit lamp has full tint, a dimmed one 0.6.
    EXPECT_FLOAT_EQ(static_cast<const eng::Image*>(red->object)->tint.r, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<const eng::Image*>(yellow->object)->tint.r, 0.6f);
}

TEST_F(GameTest, Question3OnlyTheArmLabelledOneIsRight) {
    jumpToQuestion(3);
    d.wait(600);
    // Looks the text up at each call; at(0) throws if it is not on screen.
    auto label = [&](const char* t) { return d.findText(t).at(0); };
    auto cake = d.imageAt("Cake.png");
    d.tap(cake->x, cake->y);  // ignored
    EXPECT_EQ(bw::getLives(), 10);
    for (const char* wrongArm : {"2", "3", "4"}) {
        auto l = label(wrongArm);
        d.tap(l.x, l.y);
    }
    EXPECT_EQ(bw::getLives(), 7);
    auto one = label("1");
    d.tap(one.x, one.y);
    d.wait(100);
    EXPECT_EQ(question(), 4);
}
