// Questions 36 to 40, played as a player plays them.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"

#include "audio/SoundManager.h"
#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"
#include "toolkit/ProgressBar.h"

using namespace bwtest;

namespace {

// Releases the answer arm whose label reads `label`.
void releaseArm(bw::Driver& d, const std::string& label) {
    auto arm = d.findText(label);
    ASSERT_EQ(arm.size(), 1u) << label;
    d.tap(arm[0].x, arm[0].y);
}

// The text on screen that contains `part`.
std::optional<bw::SeenObject> textContaining(const bw::Driver& d, const std::string& part) {
    for (const auto& o : d.seen())
        if (o.isText && o.text.find(part) != std::string::npos) return o;
    return std::nullopt;
}

template <class T>
std::shared_ptr<T> findInScene(const eng::GroupPtr& g) {
    if (!g) return nullptr;
    for (const auto& c : g->children()) {
        if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        if (c->kind() == eng::DisplayObject::Kind::Group)
            if (auto t = findInScene<T>(std::static_pointer_cast<eng::Group>(c))) return t;
    }
    return nullptr;
}

const char* circleImage(bw::links::Light l) {
    switch (l) {
        case bw::links::Light::Red: return "ColouredCircles_red.png";
        case bw::links::Light::Yellow: return "ColouredCircles_yellow.png";
        case bw::links::Light::Blue: return "ColouredCircles_blue.png";
    }
    return "";
}

float tintOf(const bw::Driver& d, const std::string& image) {
    auto o = d.imageAt(image);
    return o ? static_cast<const eng::Image*>(o->object)->tint.r : -1.f;
}

}  // namespace

// With sounds on, so that the sounds a question plays can be counted.
class Batch36Test : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        bw::soundmanager.setSoundsChoice(true);
    }
};

// ---- multiple choice: 36 and 38 ----

struct ChoiceCase {
    int number;
    std::vector<std::string> wrong;
    std::string right;
    int livesGained;  // by the right arm
};

const ChoiceCase kChoices[] = {
    {36, {"I gave up on this game", "Iced lemonade", "The North Pole"}, "Beating every Brainwarp", 0},
    {38, {"+3 lives", "+2 lives", "+4 lives"}, "+1 life", 1},
};

TEST_F(Batch36Test, Questions36And38OnlyOneArmAdvancesEachOtherCostsALife) {
    for (const auto& c : kChoices) {
        SCOPED_TRACE(c.number);
        jumpToQuestion(c.number);
        d.wait(600);  // the arms slide in
        d.tap(bw::WIDTH / 2, bw::HEIGHT / 2);  // beside the arms: ignored
        d.tap(bw::WIDTH / 2, bw::HEIGHT - 20);
        EXPECT_EQ(bw::getLives(), 10);
        int lives = 10;
        for (const auto& label : c.wrong) {
            releaseArm(d, label);
            EXPECT_EQ(bw::getLives(), --lives) << label;
            EXPECT_EQ(question(), c.number);
        }
        releaseArm(d, c.wrong[0]);  // again: every release costs one
        EXPECT_EQ(bw::getLives(), --lives);
        releaseArm(d, c.right);
        d.wait(100);
        EXPECT_EQ(question(), c.number + 1);
        EXPECT_EQ(bw::getLives(), lives + c.livesGained);
    }
}

TEST_F(Batch36Test, Questions36And38AWrongArmOnTheLastLifeOpensTheContinueOverlay) {
    for (const auto& c : kChoices) {
        SCOPED_TRACE(c.number);
        startGame();  // a fresh game for each question
        jumpToQuestion(c.number);
        bw::loseLife(9);
        d.wait(600);
        releaseArm(d, c.wrong.back());
        EXPECT_EQ(d.overlay(), "continue");
        EXPECT_EQ(bw::getLives(), 0);
        EXPECT_EQ(question(), c.number);
    }
}

TEST_F(Batch36Test, Question38TheOneLifeArmOnTheLastLifeLeavesTwo) {
    jumpToQuestion(38);
    bw::loseLife(9);
    d.wait(600);
    releaseArm(d, "+1 life");
    d.wait(100);
    EXPECT_EQ(bw::getLives(), 2);
    EXPECT_EQ(question(), 39);
    EXPECT_EQ(d.overlay(), "none");
}

// ---- 37: one second, and the crown ----

class Question37Test : public Batch36Test {
protected:
    // Enters question 37 the way a run does, by answering 36; the scene is built at that release, and
    // returns once the switch is over (100 ms later), when it takes touches.
    void enterFrom36() {
        jumpToQuestion(36);
        d.wait(600);
        releaseArm(d, "Beating every Brainwarp");
        ASSERT_EQ(question(), 37);
        d.wait(100);
    }
    bw::SeenObject prompt() {
        auto p = textContaining(d, "black hole?");
        EXPECT_TRUE(p);
        return p.value_or(bw::SeenObject{});
    }
    // 20 x 20, 8 units above the bottom of the text, over the middle of its last line.
    std::pair<double, double> crownSpot() {
        auto p = prompt();
        return {bw::WIDTH / 2, p.y + p.h / 2 - 8};
    }
};

TEST_F(Question37Test, WithNoTouchItMovesOnAfterOneSecondWithoutABlast) {
    enterFrom36();
    int clicks = played("");
    d.wait(850);  // 950 ms since the scene was built
    EXPECT_EQ(question(), 37);
    d.wait(100);  // 1050 ms
    EXPECT_EQ(question(), 38);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(played(""), clicks + 1);  // the default click of the answer
    EXPECT_EQ(played("bomb"), 0);       // no explosion
    EXPECT_EQ(bw::settings.number("GotCrown"), 0);
}

TEST_F(Question37Test, TheLongTextIsCentredAndTheRiddleEndsOnALineOfItsOwn) {
    enterFrom36();
    auto p = prompt();
    EXPECT_NEAR(p.y, bw::HEIGHT / 2, 1);
    EXPECT_NE(p.text.find("a\nblack hole?"), std::string::npos);
    EXPECT_EQ(p.text.substr(p.text.size() - 11), "black hole?");
    auto bomb = d.imageAt("Bomb_bomb.png");
    ASSERT_TRUE(bomb);
    EXPECT_LT(bomb->y + bomb->h / 2, p.y - p.h / 2);  // the bomb stands clear above the text
}

TEST_F(Question37Test, ATouchAnywhereButTheCrownSpotCostsALife) {
    enterFrom36();
    auto p = prompt();
    auto bomb = d.imageAt("Bomb_bomb.png");
    ASSERT_TRUE(bomb);
    auto [sx, sy] = crownSpot();
    const std::pair<double, double> touches[] = {
        {p.x, p.y},             // the middle of the text
        {bomb->x, bomb->y},     // the bomb
        {sx + 25, sy},          // the riddle's last line, beside the spot
        {30, bw::HEIGHT - 60},  // bare background
    };
    int lives = 10;
    for (auto [x, y] : touches) {
        d.tap(x, y);
        EXPECT_EQ(bw::getLives(), --lives) << x << "," << y;
    }
    EXPECT_EQ(bw::settings.number("GotCrown"), 0);
    d.wait(1000);
    EXPECT_EQ(question(), 38);  // the fuse still moves on
}

TEST_F(Question37Test, TheCrownSpotEarnsTheCrownAndMakesEveryLaterTouchHarmless) {
    enterFrom36();
    auto p = prompt();
    auto bomb = d.imageAt("Bomb_bomb.png");
    ASSERT_TRUE(bomb);
    auto [sx, sy] = crownSpot();
    d.tap(sx, sy);
    EXPECT_EQ(bw::settings.number("GotCrown"), 1);
    EXPECT_EQ(played("accomplishment"), 1);
    EXPECT_TRUE(d.imageAt("CrownPopup.png"));
    EXPECT_EQ(question(), 37);  // the crown does not answer the question
    for (auto [x, y] : {std::pair{sx, sy}, {p.x, p.y}, {bomb->x, bomb->y}, {30.0, bw::HEIGHT - 60.0}}) d.tap(x, y);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(played("accomplishment"), 1);
    d.wait(1000);
    EXPECT_EQ(question(), 38);
}

TEST_F(Question37Test, TheCrownStaysEarnedWhenTheRunIsLostAfterIt) {
    enterFrom36();
    auto [sx, sy] = crownSpot();
    d.tap(sx, sy);
    d.wait(1000);
    ASSERT_EQ(question(), 38);
    bw::loseLife(bw::getLives());
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::settings.number("GotCrown"), 1);
}

TEST_F(Question37Test, AStrayTouchOnTheLastLifeStopsTheFuseBeforeTheLoss) {
    enterFrom36();
    bw::loseLife(9);
    auto p = prompt();
    d.tap(p.x, p.y);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::getLives(), 0);
    d.wait(3000);  // the fuse does not run out under the overlay
    EXPECT_EQ(question(), 37);
    EXPECT_EQ(d.overlay(), "continue");
}

// ---- 39: lift off ----

TEST_F(Batch36Test, Question39TwentyFiveTapsFillTheBarAndTheHelicopterFliesOff) {
    jumpToQuestion(39);
    auto bar = findInScene<bw::ProgressBar>(bw::switcher.currentScene());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->getProgress(), 0);
    EXPECT_EQ(bar->fill()->alpha, 0);  // only the track shows
    auto heli = d.imageAt("Helicopter1.png");
    ASSERT_TRUE(heli);
    EXPECT_FALSE(d.imageAt("Helicopter2.png"));

    d.tap(bw::WIDTH / 2, 290);  // beside the helicopter: ignored
    d.tap(bw::WIDTH / 2, 75);   // on the bar: ignored
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(played("clicksecondary"), 0);
    for (int tap = 1; tap <= 24; ++tap) {
        d.tap(heli->x, heli->y);
        // The frames swap with every tap.
        EXPECT_EQ(static_cast<bool>(d.imageAt("Helicopter2.png")), tap % 2 == 1) << tap;
        EXPECT_EQ(static_cast<bool>(d.imageAt("Helicopter1.png")), tap % 2 == 0) << tap;
    }
    EXPECT_DOUBLE_EQ(bar->getProgress(), 96);
    EXPECT_NEAR(bar->fill()->width(), 288, 1e-9);
    EXPECT_EQ(played("clicksecondary"), 24);

    d.tap(heli->x, heli->y);
    EXPECT_DOUBLE_EQ(bar->getProgress(), 100);
    EXPECT_NEAR(bar->fill()->width(), 300, 1e-9);
    EXPECT_EQ(played("clicksecondary"), 25);

    // During the flight touches on the helicopter count for nothing.
    d.wait(500);
    for (int i = 0; i < 5; ++i) {
        auto now = d.imageAt("Helicopter1.png");
        if (!now) now = d.imageAt("Helicopter2.png");
        ASSERT_TRUE(now);
        EXPECT_LT(now->y, heli->y);  // on its way up
        d.tap(now->x, now->y);
    }
    EXPECT_EQ(played("clicksecondary"), 25);
    EXPECT_DOUBLE_EQ(bar->getProgress(), 100);

    // The flight takes three seconds and ends the question; the bomb never goes off.
    d.wait(2000);
    EXPECT_EQ(question(), 39);
    d.wait(600);
    EXPECT_EQ(question(), 40);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(played("bomb"), 0);
    d.wait(3000);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(d.overlay(), "none");
}

TEST_F(Batch36Test, Question39TheBombNeverGoesOffOnceTheTwentyFifthTapCameJustInTime) {
    jumpToQuestion(39);
    auto heli = d.imageAt("Helicopter1.png");
    ASSERT_TRUE(heli);
    // The helicopter draws over the HUD.
    auto all = d.seen();
    auto index = [&](const std::string& image) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].image == image) return static_cast<int>(i);
        return -1;
    };
    EXPECT_GT(index("Helicopter1.png"), index("button-lbl-twitter.png"));
    EXPECT_GT(index("button-lbl-twitter.png"), index("Bomb_bomb.png"));

    d.wait(3500);
    for (int i = 0; i < 25; ++i) d.tap(heli->x, heli->y);  // the 25th at about 4.4 s
    d.wait(1500);  // the flight goes on past the bomb's five seconds
    EXPECT_EQ(question(), 39);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(played("bomb"), 0);
    d.wait(1600);
    EXPECT_EQ(question(), 40);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Batch36Test, Question39TheRotorSpinsByItselfDuringTheFlight) {
    jumpToQuestion(39);
    auto heli = d.imageAt("Helicopter1.png");
    ASSERT_TRUE(heli);
    for (int i = 0; i < 25; ++i) d.tap(heli->x, heli->y);
    size_t ones = 0, twos = 0;
    for (int f = 0; f < 30; ++f) {
        d.frames(1);
        size_t a = d.findImage("Helicopter1.png").size(), b = d.findImage("Helicopter2.png").size();
        EXPECT_EQ(a + b, 1u);  // one frame shown at a time
        ones += a;
        twos += b;
    }
    EXPECT_GT(ones, 5u);
    EXPECT_GT(twos, 5u);
}

TEST_F(Batch36Test, Question39TheBombTakesEveryRemainingLifeAfterFiveSeconds) {
    jumpToQuestion(39);
    auto heli = d.imageAt("Helicopter1.png");
    ASSERT_TRUE(heli);
    for (int i = 0; i < 24; ++i) d.tap(heli->x, heli->y);
    d.wait(4000);
    EXPECT_EQ(bw::getLives(), 10);
    d.wait(1000);
    EXPECT_EQ(bw::getLives(), 0);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(question(), 39);
}

// ---- 40: the light sequence of question 24 ----

TEST_F(Batch36Test, Question40TheSequenceOfQuestion24AdvancesOnTheSwappedLights) {
    using L = bw::links::Light;
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        bw::gametracker.setMirrorMode(mirror);
        jumpToQuestion(40);
        auto yellow = d.imageAt(circleImage(L::Yellow)), blue = d.imageAt(circleImage(L::Blue));
        ASSERT_TRUE(yellow && blue);
        // Yellow stands where question 24 had blue: on the left of the unmirrored screen.
        EXPECT_EQ(yellow->x < blue->x, !mirror);
        for (auto l : {L::Red, L::Yellow, L::Blue}) EXPECT_FLOAT_EQ(tintOf(d, circleImage(l)), 0.5f);
        d.tap(bw::WIDTH / 2, 280);  // the background: ignored
        int step = 0, clicks = played(""), seconds = played("clicksecondary");
        for (auto light : bw::links::lightSequence) {
            ++step;
            EXPECT_EQ(question(), 40);
            ASSERT_TRUE(d.tapOn(circleImage(light)));
            EXPECT_EQ(played(""), clicks + step);
            EXPECT_EQ(played("clicksecondary"), seconds + step);
            if (step < 7) {
                // The touched circle lights up, the two others are dimmed.
                for (auto other : {L::Red, L::Yellow, L::Blue})
                    EXPECT_FLOAT_EQ(tintOf(d, circleImage(other)), other == light ? 1.f : 0.5f) << step;
            }
        }
        d.wait(100);
        EXPECT_GT(question(), 40);
        EXPECT_EQ(bw::getLives(), 10);
    }
    bw::gametracker.setMirrorMode(false);
}

TEST_F(Batch36Test, Question40AWrongLightCostsALifeAndKeepsTheStep) {
    using L = bw::links::Light;
    ASSERT_EQ(bw::links::lightSequence[3], L::Blue);
    ASSERT_EQ(bw::links::lightSequence[4], L::Blue);
    jumpToQuestion(40);
    // A wrong colour at step 1; steps 1 to 4 (the fourth lights blue); a wrong colour at step 5; the lit
    // blue circle again, which is still step 5; then the rest.
    struct Touch {
        L light;
        int lives;
    } touches[] = {{L::Yellow, 9}, {L::Red, 9}, {L::Yellow, 9}, {L::Red, 9},    {L::Blue, 9},
                   {L::Red, 8},    {L::Yellow, 7}, {L::Blue, 7}, {L::Yellow, 7}, {L::Red, 7}};
    for (const auto& t : touches) {
        EXPECT_EQ(question(), 40);
        ASSERT_TRUE(d.tapOn(circleImage(t.light)));
        EXPECT_EQ(bw::getLives(), t.lives);
    }
    d.wait(100);
    EXPECT_GT(question(), 40);
}

TEST_F(Batch36Test, Question40AWrongLightOnTheLastLifeOpensTheContinueOverlay) {
    jumpToQuestion(40);
    d.tapOn("ColouredCircles_red.png");  // step 1
    bw::loseLife(9);
    d.tapOn("ColouredCircles_blue.png");  // yellow was expected
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::getLives(), 0);
    EXPECT_EQ(question(), 40);
}

// ---- pictures to look at: BW_SHOTS_DIR=DIR saves a screenshot of each question there ----

TEST_F(Batch36Test, Questions36To40Screenshots) {
    const char* dir = std::getenv("BW_SHOTS_DIR");
    if (!dir) GTEST_SKIP() << "set BW_SHOTS_DIR to save the screenshots";
    std::filesystem::create_directories(dir);
    for (int n = 36; n <= 40; ++n) {
        jumpToQuestion(n);
        d.wait(n == 37 ? 300 : 600);  // 37 moves on by itself after a second
        std::string path = std::string(dir) + "/q" + std::to_string(n) + ".png";
        EXPECT_TRUE(eng::engine().capture(path)) << path;
    }
    // Under way: the bar half full, the first light lit.
    jumpToQuestion(39);
    auto heli = d.imageAt("Helicopter1.png");
    ASSERT_TRUE(heli);
    for (int i = 0; i < 12; ++i) d.tap(heli->x, heli->y);
    EXPECT_TRUE(eng::engine().capture(std::string(dir) + "/q39-taps.png"));
    for (int i = 0; i < 13; ++i) d.tap(heli->x, heli->y);
    d.wait(1500);
    EXPECT_TRUE(eng::engine().capture(std::string(dir) + "/q39-flight.png"));
    jumpToQuestion(40);
    d.tapOn("ColouredCircles_red.png");
    d.wait(300);
    EXPECT_TRUE(eng::engine().capture(std::string(dir) + "/q40-lit.png"));
}
