// Questions 16 to 20, played as a player plays them.
#include "Harness.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

int playedCount(const std::string& sound) {
    auto& counts = bw::soundmanager.playedCounts();
    auto it = counts.find(sound);
    return it == counts.end() ? 0 : it->second;
}

int countImages(const bw::Driver& d, const std::string& image) {
    int n = 0;
    for (auto& s : d.seen())
        if (!s.isText && s.image == image) ++n;
    return n;
}

// Continue from the overlay with "Yes (use continue)".
void continueRun(bw::Driver& d) {
    d.wait(600);
    d.tap(cx + 140, cy + 110);
    d.wait(200);
}

// ---- Question 16 ----

class Question16 : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        bw::setFixedSeed(16);
        jumpToQuestion(16);
    }
    // Holds the soap and makes `n` bubbles: the soap goes back and forth by 30 each frame.
    void bubbles(int n) {
        auto soap = d.imageAt("Soap_bar.png");
        ASSERT_TRUE(soap);
        d.down(soap->x, soap->y);
        for (int i = 0; i < n; ++i) d.move(soap->x + (i % 2 == 0 ? 30 : 0), soap->y);
        d.up(soap->x, soap->y);
    }
    // Rubs the zeros with `moves` moves of one touch.
    void rub(int moves) {
        auto zeros = d.findText(",000,000");
        ASSERT_FALSE(zeros.empty());
        double x = zeros[0].x, y = zeros[0].y;
        d.down(x, y);
        for (int i = 0; i < moves; ++i) d.move(x + (i % 2 == 0 ? 1 : -1), y);
        d.up(x, y);
    }
    std::string counter() const {
        for (auto& s : d.seen())
            if (s.isText && s.h > 100) return s.text;  // the big counter is the only text that tall
        return "";
    }
};

TEST_F(Question16, ZerosFillTheGapOfThePrompt) {
    auto zeros = d.findText(",000,000");
    ASSERT_EQ(zeros.size(), 1u);
    EXPECT_NEAR(zeros[0].x, cx, 0.5);
    std::string prompt;
    double promptH = 0;
    for (auto& s : d.seen())
        if (s.isText && s.text.rfind("Blow 200", 0) == 0) {
            prompt = s.text;
            promptH = s.h;
        }
    // One line, with a run of spaces at least as wide as the zeros between "200" and "bubbles".
    EXPECT_NE(prompt.find("200   "), std::string::npos) << prompt;
    EXPECT_LT(promptH, zeros[0].h * 1.5) << "the prompt wraps, so the zeros miss its gap";
}

TEST_F(Question16, TwoHundredBubblesAndTheRubInEitherOrder) {
    // Bubbles first: they do not advance until the rub is complete, which then advances at once.
    bubbles(230);
    EXPECT_EQ(counter(), "230");
    d.wait(100);
    EXPECT_EQ(question(), 16);
    rub(48);  // the stock is down to 2
    EXPECT_EQ(question(), 16);
    auto zeros = d.findText(",000,000");
    auto pt = zeros.at(0);
    d.down(pt.x, pt.y);
    d.move(pt.x + 1, pt.y);  // 1 left: complete
    d.wait(100);
    EXPECT_EQ(question(), 17);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question16, RubFirstThenTheTwoHundredthBubbleAdvances) {
    rub(49);
    EXPECT_EQ(question(), 16);
    EXPECT_EQ(d.findText("Blow 200 bubbles").size(), 1u);
    bubbles(199);
    d.wait(100);
    EXPECT_EQ(question(), 16);
    EXPECT_EQ(counter(), "199");
    auto soap = d.imageAt("Soap_bar.png");
    d.down(soap->x, soap->y);
    d.move(soap->x + 30, soap->y);
    d.wait(100);
    EXPECT_EQ(question(), 17);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question16, AMoveOfTwentyOrLessMakesNoBubble) {
    auto soap = d.imageAt("Soap_bar.png");
    double x = soap->x, y = soap->y;
    d.down(x, y);
    d.move(x + 1, y);  // far from the first bubble point (0, 0): a bubble
    EXPECT_EQ(counter(), "1");
    d.move(x + 13, y + 16);  // 20 from it: none
    d.move(x + 1, y + 20);   // 20 the other way: none
    EXPECT_EQ(counter(), "1");
    EXPECT_EQ(countImages(d, "Soap_bubble.png"), 1);
    d.move(x + 22, y);  // 21: a bubble
    EXPECT_EQ(counter(), "2");
    EXPECT_EQ(countImages(d, "Soap_bubble.png"), 2);
    d.up(x + 22, y);
}

TEST_F(Question16, BubblesFadeAndGo) {
    bubbles(3);
    EXPECT_EQ(countImages(d, "Soap_bubble.png"), 3);
    d.wait(1800);
    EXPECT_EQ(countImages(d, "Soap_bubble.png"), 0);
    EXPECT_EQ(counter(), "3");
}

TEST_F(Question16, TheSoapStaysAboveTheBottomBand) {
    auto soap = d.imageAt("Soap_bar.png");
    d.drag(soap->x, soap->y, soap->x + 600, soap->y + 600, 300);
    soap = d.imageAt("Soap_bar.png");
    EXPECT_NEAR(soap->x, bw::layout().maxVisibleX - 91 / 2.0, 1e-6);
    EXPECT_NEAR(soap->y, bw::layout().maxVisibleY - 102 / 2.0 - 50, 1e-6);
}

TEST_F(Question16, OtherTouchesAreIgnoredAndTheBombTakesEveryLife) {
    for (auto [x, y] : std::vector<std::pair<double, double>>{{cx, cy}, {40, 300}, {bw::layout().bombXPosition, bw::layout().bombYPosition}})
        d.tap(x, y);
    EXPECT_EQ(bw::getLives(), 10);
    // The player still holds the soap when the bomb runs out.
    auto soap = d.imageAt("Soap_bar.png");
    d.down(soap->x, soap->y);
    d.wait(12000);
    EXPECT_EQ(bw::getLives(), 0);
    EXPECT_EQ(d.overlay(), "continue");
    // The capture was released: the finger no longer drags the soap (once the explosion's shake is over).
    d.wait(1500);
    auto before = d.imageAt("Soap_bar.png");
    d.move(soap->x + 100, soap->y + 50);
    auto after = d.imageAt("Soap_bar.png");
    EXPECT_DOUBLE_EQ(before->x, after->x);
    EXPECT_EQ(question(), 16);
}

// ---- Question 17 ----

TEST_F(GameTest, Question17StampsFallInTheirRhythmAndTheGoldOnesAreCounted) {
    bw::setFixedSeed(17);
    bw::soundmanager.setSoundsChoice(true);
    bw::gametracker.setGoldStamps(99);
    jumpToQuestion(17);
    EXPECT_EQ(bw::gametracker.goldStamps(), 0);
    std::vector<int> dropFrames;
    int frame = 0, last = 0, gold = 0;
    while (question() == 17 && frame < 700) {
        // Touches all over the screen do nothing.
        if (frame % 20 == 0) eng::engine().touch(eng::TouchEvent::Began, (frame * 7) % 480, (frame * 3) % 320);
        if (frame % 20 == 1) eng::engine().touch(eng::TouchEvent::Ended, (frame * 7) % 480, (frame * 3) % 320);
        d.frames(1);
        ++frame;
        if (question() != 17) break;
        int n = countImages(d, "Stamp_green.png") + countImages(d, "Stamp_gold.png");
        ASSERT_LE(n - last, 1);
        if (n > last) dropFrames.push_back(frame);
        last = n;
        gold = countImages(d, "Stamp_gold.png");
    }
    ASSERT_GE(dropFrames.size(), 12u);
    std::vector<int> gaps;
    for (size_t i = 1; i < dropFrames.size(); ++i) gaps.push_back(dropFrames[i] - dropFrames[i - 1]);
    std::vector<int> expected = {45, 41, 37, 33, 29, 25, 21, 17, 13};
    while (expected.size() < gaps.size()) expected.push_back(9);
    for (size_t i = 0; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], expected[i]) << "gap " << i;
    // The first stamp falls 49 frames after construction, the last before 7 s, the advance at 8 s.
    int built = dropFrames[0] - 49;
    EXPECT_LE(dropFrames.back() - built, 421);
    EXPECT_GT(dropFrames.back() - built, 411);
    EXPECT_NEAR(frame - built, 480, 3);
    EXPECT_EQ(question(), 18);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(bw::gametracker.goldStamps(), gold);
    EXPECT_EQ(playedCount("stampdown"), static_cast<int>(dropFrames.size()));
}

TEST_F(GameTest, Question17StampsLieAboveTheHud) {
    jumpToQuestion(17);
    d.wait(1200);
    auto all = d.seen();
    auto stamp = std::find_if(all.begin(), all.end(), [](auto& s) { return s.image.rfind("Stamp_", 0) == 0; });
    auto hudPart = std::find_if(all.begin(), all.end(), [](auto& s) {
        for (const auto* p = s.object; p; p = p->parent())
            if (p == bw::HUD.get()) return true;
        return false;
    });
    ASSERT_NE(stamp, all.end());
    ASSERT_NE(hudPart, all.end());
    EXPECT_GT(stamp - all.begin(), hudPart - all.begin());
}

// ---- Question 18 ----

TEST_F(GameTest, Question18OnlyTheButtonHeldUpsideDownGoesOn) {
    struct Case {
        eng::Pose pose;
        double x, y;
        bool advances;
    } cases[] = {
        {eng::Pose::Normal, cx - 107, cy + 15, false},      // the button the right way up
        {eng::Pose::None, cx - 107, cy + 15, false},        // no reading at all
        {eng::Pose::UpsideDown, cx + 60, cy, false},        // the recorder beside the button
        {eng::Pose::UpsideDown, cx - 107 + 40, cy + 15, false},  // just beside the button
        {eng::Pose::UpsideDown, 30, 300, false},            // the background
        {eng::Pose::UpsideDown, cx - 107, cy + 15, true},
        {eng::Pose::UpsideDown, cx - 107 + 28, cy + 15 + 26, true},  // the button's corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch at " << c.x << "," << c.y << " pose " << static_cast<int>(c.pose));
        jumpToQuestion(18);
        eng::engine().setPose(c.pose);
        d.wait(50);
        d.tap(c.x, c.y);
        d.wait(100);
        EXPECT_EQ(question(), c.advances ? 19 : 18);
        EXPECT_EQ(bw::getLives(), c.advances ? 10 : 9);
        eng::engine().setPose(eng::Pose::None);
    }
}

TEST_F(GameTest, Question18TurnedBackTheButtonCostsALifeAgain) {
    jumpToQuestion(18);
    eng::engine().setPose(eng::Pose::UpsideDown);
    d.wait(50);
    eng::engine().setPose(eng::Pose::Normal);
    d.wait(50);
    d.tap(cx - 107, cy + 15);
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(question(), 18);
}

TEST_F(GameTest, Question18LastLifeDetachesTheListener) {
    jumpToQuestion(18);
    size_t listening = eng::engine().accel.listeners();
    bw::loseLife(9);
    eng::engine().setPose(eng::Pose::UpsideDown);
    d.wait(50);
    d.tap(cx + 60, cy);  // the recorder
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(eng::engine().accel.listeners(), listening - 1);
}

// ---- Question 19 ----

class Question19 : public GameTest {
protected:
    void press(const std::string& which) {
        double x = which == "minus" ? cx + 50 : which == "plus" ? cx + 185 : bw::layout().maxVisibleX - 95;
        double y = which == "submit" ? cy + 50 : cy - 40;
        d.tap(x, y);
        d.wait(250);
    }
    bool showsOnly(int n) const {
        int texts = 0;
        for (auto& s : d.seen())
            if (s.isText && std::abs(s.x - (cx + 120)) < 1 && std::abs(s.y - (cy - 40)) < 1) {
                if (s.text != std::to_string(n)) return false;
                ++texts;
            }
        return texts == 1;
    }
};

TEST_F(Question19, MinusStopsAtZeroAWrongCountStaysAndTheRightOneAdvances) {
    bw::gametracker.setGoldStamps(2);
    jumpToQuestion(19);
    EXPECT_TRUE(showsOnly(0));
    press("minus");
    EXPECT_TRUE(showsOnly(0));
    press("plus");
    press("plus");
    press("plus");
    press("minus");
    press("plus");
    EXPECT_TRUE(showsOnly(3));
    for (auto [x, y] : std::vector<std::pair<double, double>>{{cx - 110, cy}, {40, 300}, {cx + 120, cy - 40}})
        d.tap(x, y);  // the envelope, the background, the number: ignored
    EXPECT_EQ(bw::getLives(), 10);
    press("submit");
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(question(), 19);
    EXPECT_TRUE(showsOnly(3));
    press("minus");
    press("submit");
    d.wait(100);
    EXPECT_EQ(question(), 20);
    EXPECT_EQ(bw::getLives(), 9);
}

TEST_F(Question19, AfterAContinueTheCountRestartsAndTheAnswerStays) {
    bw::gametracker.setGoldStamps(1);
    jumpToQuestion(19);
    bw::loseLife(9);
    press("plus");
    press("plus");
    press("submit");  // 2: wrong, the last life
    EXPECT_EQ(d.overlay(), "continue");
    continueRun(d);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(question(), 19);
    EXPECT_TRUE(showsOnly(0));
    EXPECT_EQ(bw::gametracker.goldStamps(), 1);
    press("plus");
    press("submit");
    d.wait(100);
    EXPECT_EQ(question(), 20);
}

// Question 17 with no gold stamp leaves 0, and question 19 then wants 0. The seed of such a visit
// is searched for, so the test does not depend on how the random source is used elsewhere.
TEST_F(GameTest, Question19WantsNoneAfterAVisitOf17WithoutGold) {
    bool found = false;
    for (int seed = 1; seed <= 2000 && !found; ++seed) {
        bw::setFixedSeed(seed);
        jumpToQuestion(17);
        d.wait(8200);
        ASSERT_EQ(question(), 18);
        found = bw::gametracker.goldStamps() == 0;
    }
    ASSERT_TRUE(found);
    bw::questionmanager.startAt(19);
    d.wait(100);
    ASSERT_EQ(question(), 19);
    d.tap(cx + 185, cy - 40);  // plus: 1
    d.wait(250);
    d.tap(bw::layout().maxVisibleX - 95, cy + 50);
    EXPECT_EQ(bw::getLives(), 9);
    d.tap(cx + 50, cy - 40);  // minus: 0
    d.wait(250);
    d.tap(bw::layout().maxVisibleX - 95, cy + 50);
    d.wait(100);
    EXPECT_EQ(question(), 20);
}

// ---- Question 20 ----

class Question20 : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        bw::soundmanager.setSoundsChoice(true);
        bw::setFixedSeed(20);
        jumpToQuestion(20);
    }
    std::optional<bw::SeenObject> box() const { return d.imageAt("GlassBox_box.png"); }
    void hit() {
        auto b = box();
        ASSERT_TRUE(b);
        d.tap(b->x, b->y);
    }
    int cracksShown() const { return static_cast<int>(d.findImage("GlassBox_crack.png").size()); }
};

TEST_F(Question20, TheBoxFallsBouncesAndComesToRestOnTheFloor) {
    double y0 = box()->y;
    d.wait(300);
    EXPECT_GT(box()->y, y0 + 10);
    double lowest = 0;
    for (int i = 0; i < 120; ++i) {
        d.frames(1);
        lowest = std::max(lowest, box()->y);
    }
    // The floor's top is at layout().maxVisibleY - 40; the box is 76 tall.
    EXPECT_NEAR(lowest, bw::layout().maxVisibleY - 40 - 38, 2);
    d.wait(10000);
    EXPECT_NEAR(box()->y, bw::layout().maxVisibleY - 40 - 38, 1);
    EXPECT_NEAR(box()->x, cx, 1);
}

TEST_F(Question20, HitsCrackTheBoxAndTheCracksFollowIt) {
    d.wait(1000);
    for (int n = 1; n <= 4; ++n) {
        double x0 = box()->x;
        hit();
        EXPECT_EQ(cracksShown(), n);
        if (n == 1) EXPECT_GT(box()->x, x0 + 2) << "a hit knocks the box to the right";
        d.wait(500);
    }
    EXPECT_EQ(playedCount("metal"), 4);
    auto b = box();
    auto cracks = d.findImage("GlassBox_crack.png");
    const double dx[] = {-12, 12, 0, 0}, dy[] = {0, 0, 20, -20}, rot[] = {0, 108, -213, -90};
    // Cracks are drawn bottom to top in their order; findImage lists them topmost first.
    std::reverse(cracks.begin(), cracks.end());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cracks[i].x, b->x + dx[i], 0.5) << i;
        EXPECT_NEAR(cracks[i].y, b->y + dy[i], 0.5) << i;
        double turn = std::remainder(cracks[i].rotation - (b->rotation + rot[i]), 360.0);
        EXPECT_NEAR(turn, 0, 0.5) << i;
    }
    EXPECT_EQ(question(), 20);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question20, TheFifthHitBreaksTheGlassAndGivesALife) {
    bw::loseLife(9);
    for (int n = 0; n < 5; ++n) {
        hit();
        d.wait(300);
    }
    d.wait(100);
    EXPECT_EQ(question(), 21);
    EXPECT_EQ(bw::getLives(), 2);
    EXPECT_EQ(playedCount("punch"), 1);
    EXPECT_EQ(d.overlay(), "none");
}

TEST_F(Question20, ATouchBesideTheBoxCostsALifeAndTheLastOneFreezesTheWorld) {
    d.tap(60, 200);
    EXPECT_EQ(bw::getLives(), 9);
    bw::loseLife(8);
    d.wait(200);
    d.tap(420, 200);
    EXPECT_EQ(d.overlay(), "continue");
    auto frozen = box();
    d.wait(1000);
    EXPECT_DOUBLE_EQ(box()->y, frozen->y);
    // Continuing builds a new world: the box starts again at the centre, without cracks.
    continueRun(d);
    EXPECT_EQ(question(), 20);
    EXPECT_EQ(cracksShown(), 0);
    EXPECT_LT(std::abs(box()->x - cx) + std::abs(box()->y - cy), 150);
    double y = box()->y;
    d.wait(200);
    EXPECT_GT(box()->y, y);
}

TEST_F(Question20, TheWorldEndsWithTheScene) {
    d.wait(100);
    size_t during = eng::engine().sched.liveFrameListeners();
    // Leave the scene another way than by its answer: the run starts over at question 1.
    bw::questionmanager.startAt(1);
    d.wait(200);
    ASSERT_EQ(question(), 1);
    EXPECT_LE(eng::engine().sched.liveFrameListeners(), during - 2);  // the world's and the cracks'
}

}  // namespace
