// Questions 26 to 30, played as a player plays them.
#include <cmath>
#include <cstdlib>
#include <set>

#include "Harness.h"

#include "audio/SoundManager.h"
#include "engine/display/Image.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

// Sounds on, so that the sounds a question plays are counted.
void soundsOn() {
    bw::soundmanager.setSoundsChoice(true);
    bw::soundmanager.loadSFX();
}

bool inHud(const eng::DisplayObject* o) {
    for (auto* p = o ? o->parent() : nullptr; p; p = p->parent())
        if (p == bw::HUD.get()) return true;
    return false;
}

// The paper balls of question 28, falling or not yet on the screen.
// Held weakly, so that a ball that goes keeps its identity: a new ball may take its memory.
using BallSet = std::set<std::weak_ptr<const eng::DisplayObject>, std::owner_less<>>;
BallSet paperBalls(const bw::Driver& d) {
    BallSet out;
    for (const auto& s : d.seen())
        if (s.image == "CrumpledPaper.png") out.insert(s.object->weak_from_this());
    return out;
}

// The topmost object showing `image`, on the screen or off it.
bw::SeenObject anywhere(const bw::Driver& d, const std::string& image) {
    auto all = d.seen();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->image == image) return *it;
    ADD_FAILURE() << "no " << image;
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Question 26: the sum

class Question26Test : public GameTest {
protected:
    // The label of an answer arm, told from a HUD text by its height on the screen.
    std::optional<bw::SeenObject> arm(const std::string& label) {
        for (const auto& t : d.findText(label))
            if (std::fabs(t.y - bw::layout().multChoiceTopY) < 30 || std::fabs(t.y - bw::layout().multChoiceBottomY) < 30) return t;
        return std::nullopt;
    }
};

TEST_F(Question26Test, EveryArmCostsOneLifeEachTimeAndStays) {
    jumpToQuestion(26);
    d.wait(1000);  // the arms have slid in
    shot("q26");
    int lives = 10;
    for (int round = 0; round < 2; ++round) {
        for (const char* label : {"3", "-1", "1.001", "2"}) {
            auto a = arm(label);
            ASSERT_TRUE(a) << label;
            d.tap(a->x, a->y);
            d.wait(50);
            --lives;
            EXPECT_EQ(bw::getLives(), lives) << label << " in round " << round;
            EXPECT_EQ(question(), 26);
        }
    }
}

TEST_F(Question26Test, TouchesBesideTheTermDoNothingAndTheTermAdvances) {
    jumpToQuestion(26);
    d.wait(1000);
    double termX = cx - 40, termY = bw::layout().questionTitlePosition + 10;
    struct Touch {
        const char* where;
        double x, y;
    } ignored[] = {
        {"the prompt, left of the term", termX - 30, termY},
        {"the prompt, right of the term", termX + 30, termY},
        {"the prompt's second line", termX, termY + 32},
        {"the prompt's far end", cx + 150, termY},
        {"the background", cx, cy + 100},
        {"the background between the arms", cx, cy},
    };
    for (const auto& t : ignored) {
        d.tap(t.x, t.y);
        d.wait(50);
        EXPECT_EQ(bw::getLives(), 10) << t.where;
        EXPECT_EQ(question(), 26) << t.where;
    }
    soundsOn();
    d.tap(termX + 17, termY - 8);  // inside the 40 x 40 area, near its corner
    d.wait(100);
    EXPECT_EQ(question(), 27);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(played(""), 1);
}

TEST_F(Question26Test, InAMirrorRunTheTermIsTouchedWhereItIsDrawn) {
    bw::gametracker.setMirrorMode(true);
    jumpToQuestion(26);
    d.wait(1000);
    shot("q26-mirror");
    double termY = bw::layout().questionTitlePosition + 10;
    d.tap(cx - 40, termY);  // where the term lies unmirrored: now another part of the sum
    d.wait(50);
    EXPECT_EQ(question(), 26);
    EXPECT_EQ(bw::getLives(), 10);
    d.tap(bw::WIDTH - (cx - 40), termY);
    d.wait(100);
    EXPECT_EQ(question(), 27);
}

// ---------------------------------------------------------------------------------------------------
// Question 27: punches

TEST_F(GameTest, Question27ThreeShakesWinEvenDuringTheSecondSlide) {
    jumpToQuestion(27);
    soundsOn();
    shot("q27-start");
    auto gloves = d.imageAt("BoxingGloves.png");
    ASSERT_TRUE(gloves);
    EXPECT_TRUE(d.findImage("crackoverlay.jpg").empty());  // both cracks hidden

    // A held pose sends accelerometer events without the shake flag: they are no punches.
    eng::engine().setPose(eng::Pose::UpsideDown);
    d.wait(500);
    eng::engine().setPose(eng::Pose::None);
    EXPECT_TRUE(d.findImage("crackoverlay.jpg").empty());

    d.shake();
    d.wait(200);
    shot("q27-one-punch");
    auto cracks = d.findImage("crackoverlay.jpg");
    ASSERT_EQ(cracks.size(), 1u);
    EXPECT_EQ(cracks[0].object->name, "crack90");
    EXPECT_NEAR(cracks[0].rotation, 90, 1e-6);
    // Made as tall as the screen is wide and turned, the crack covers the whole screen; it lies above
    // the HUD, blended with the screen mode.
    EXPECT_NEAR(cracks[0].w, bw::layout().maxVisibleY - bw::layout().minVisibleY, 1);
    EXPECT_NEAR(cracks[0].h, bw::layout().maxVisibleX - bw::layout().minVisibleX, 1);
    EXPECT_EQ(cracks[0].object->blendMode, eng::BlendMode::Screen);
    auto all = d.seen();
    size_t crackIndex = 0, lastHud = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].object == cracks[0].object) crackIndex = i;
        if (inHud(all[i].object)) lastHud = i;
    }
    EXPECT_GT(lastHud, 0u);
    EXPECT_GT(crackIndex, lastHud);
    auto g = anywhere(d, "BoxingGloves.png");
    EXPECT_NEAR(g.x, cx + 50, 0.5);
    EXPECT_NEAR(g.rotation, 90, 1e-6);

    d.shake();  // the second punch: the gloves come in from the right
    EXPECT_EQ(d.findImage("crackoverlay.jpg").size(), 2u);
    g = anywhere(d, "BoxingGloves.png");
    EXPECT_NEAR(g.rotation, -90, 1e-6);
    EXPECT_GT(g.x, cx + 100);  // still sliding
    d.shake();                 // the third, before the slide has ended
    d.wait(100);
    EXPECT_EQ(question(), 28);
    EXPECT_EQ(played("punch"), 3);
    EXPECT_EQ(played(""), 1);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question27TouchesNeverHelpAndEachCostsALife) {
    jumpToQuestion(27);
    auto gloves = d.imageAt("BoxingGloves.png");
    d.tap(gloves->x, gloves->y);
    EXPECT_EQ(bw::getLives(), 9);
    d.tap(40, 280);
    EXPECT_EQ(bw::getLives(), 8);
    d.shake();
    d.shake();
    d.wait(300);
    gloves = d.imageAt("BoxingGloves.png");
    d.tap(gloves->x, gloves->y);  // the gloves after two punches, under both cracks
    EXPECT_EQ(bw::getLives(), 7);
    EXPECT_EQ(question(), 27);
    d.shake();
    d.wait(100);
    EXPECT_EQ(question(), 28);
}

TEST_F(GameTest, Question27LastLifeStopsListeningBeforeTheLoss) {
    jumpToQuestion(27);
    d.shake();
    bw::loseLife(bw::getLives() - 1);
    d.tap(40, 280);
    EXPECT_EQ(d.overlay(), "continue");
    d.shake();
    d.shake();
    d.shake();
    d.wait(300);
    EXPECT_EQ(question(), 27);
    EXPECT_EQ(d.findImage("crackoverlay.jpg").size(), 1u);  // only the first punch's crack
    EXPECT_EQ(d.overlay(), "continue");
}

// ---------------------------------------------------------------------------------------------------
// Question 28: do not litter

TEST_F(GameTest, Question28CatchingEveryBallWinsAfterEightSecondsAndMovesOnAfterTheCongratulation) {
    bw::setFixedSeed(2828);
    jumpToQuestion(28);
    soundsOn();
    d.tap(cx, cy + 120);  // a touch that misses the balls does nothing
    d.tap(cx, bw::layout().questionTitlePosition + 10);
    EXPECT_EQ(bw::getLives(), 10);
    int caught = 0, frames = 0;
    bool shotTaken = false;
    while (d.findText("Well done!").empty() && frames < 9 * 60) {
        auto balls = d.findImage("CrumpledPaper.png");
        // Tap the lowest ball once it has come well onto the screen.
        const bw::SeenObject* lowest = nullptr;
        for (const auto& b : balls)
            if (b.y > 20 && (!lowest || b.y > lowest->y)) lowest = &b;
        if (!shotTaken && frames >= 100) {
            shot("q28-falling");
            shotTaken = true;
        }
        if (lowest) {
            auto before = paperBalls(d);
            d.tap(lowest->x, lowest->y);  // the topmost ball under the finger is caught
            frames += 2;
            auto after = paperBalls(d);
            int gone = 0;
            for (const auto& b : before) gone += after.count(b) ? 0 : 1;
            if (d.findText("Well done!").empty()) EXPECT_EQ(gone, 1) << "a caught ball goes";
            ++caught;
        } else {
            d.frames(1);
            ++frames;
        }
    }
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_GE(caught, 25);
    EXPECT_EQ(played(""), caught);
    ASSERT_FALSE(d.findText("Well done!").empty());
    EXPECT_TRUE(paperBalls(d).empty());  // the balls still falling at 0 are gone
    d.wait(500);
    shot("q28-well-done");
    auto congrats = d.findText("Well done!");
    ASSERT_EQ(congrats.size(), 1u);
    EXPECT_NEAR(congrats[0].y - congrats[0].h / 2, cy - 15, 1);  // its top edge
    // The congratulation stays for 1.5 s, then the next question; no click on this path.
    d.wait(900);
    EXPECT_EQ(question(), 28);
    d.wait(200);
    EXPECT_EQ(question(), 29);
    EXPECT_EQ(played(""), caught);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question28EveryLandingCostsOneLifeTwoAtOnceCostTwoNoneAfterZero) {
    // Over a few seeds, some frame sees two balls land together.
    bool sawTwoAtOnce = false;
    for (int seed = 1; seed <= 12 && !sawTwoAtOnce; ++seed) {
        bw::setFixedSeed(seed);
        jumpToQuestion(28);
        bw::addLife(40);  // enough lives for every ball of the eight seconds
        d.wait(10);
        int landed = 0;
        auto before = paperBalls(d);
        for (int frame = 0; frame < 9 * 60 && d.findText("Well done!").empty(); ++frame) {
            int lives = bw::getLives();
            d.frames(1);
            auto now = paperBalls(d);
            int gone = 0;
            for (const auto& b : before)
                if (!now.count(b)) ++gone;
            if (!d.findText("Well done!").empty()) break;  // at 0 the falling balls are cleared, not landed
            EXPECT_EQ(lives - bw::getLives(), gone) << "seed " << seed;
            if (gone == 2) sawTwoAtOnce = true;
            landed += gone;
            before = now;
        }
        EXPECT_GE(landed, 20) << "seed " << seed;
        EXPECT_EQ(bw::getLives(), 50 - landed);
        // After the count reaches 0 nothing falls and nothing costs a life.
        int lives = bw::getLives();
        d.wait(1400);
        EXPECT_TRUE(paperBalls(d).empty());
        EXPECT_EQ(bw::getLives(), lives);
        d.wait(200);
        EXPECT_EQ(question(), 29);
    }
    EXPECT_TRUE(sawTwoAtOnce);
}

TEST_F(GameTest, Question28LastLifeStopsTheTimersAndClearsTheBalls) {
    bw::setFixedSeed(7);
    jumpToQuestion(28);
    bw::loseLife(bw::getLives() - 1);
    while (d.overlay() != "continue" && bw::getLives() > 0) d.frames(1);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_TRUE(paperBalls(d).empty());
    auto countdown = d.findText("Keep the floor free of rubbish for 7 seconds!");
    EXPECT_EQ(countdown.size(), 1u);  // the first landing comes before the second tick
    d.wait(3000);
    EXPECT_TRUE(paperBalls(d).empty());  // nothing spawns any more
    EXPECT_EQ(d.findText("Keep the floor free of rubbish for 7 seconds!").size(), 1u);  // nor counts down
    EXPECT_EQ(question(), 28);
}

// ---------------------------------------------------------------------------------------------------
// Question 29: the spinning creature

class Question29Test : public GameTest {
protected:
    // Keeps the held finger out of the creature's reach by jumping between two far corners whenever it
    // comes close; one frame per step. Returns the frames run.
    void evade(int frames) {
        for (int i = 0; i < frames; ++i) {
            auto c = creature();
            double dist = std::hypot(c.x - fx, c.y - fy);
            if (dist < 150) {
                fx = fx < cx ? bw::layout().maxVisibleX - 30 : bw::layout().minVisibleX + 30;
                d.move(fx, fy);
            } else {
                d.frames(1);
            }
        }
    }
    bw::SeenObject creature() {
        auto c = d.imageAt("SpikeEnemyNew.png");
        EXPECT_TRUE(c);
        return c ? *c : bw::SeenObject{};
    }
    void press() { d.down(fx, fy); }  // one frame
    double fx = bw::layout().minVisibleX + 30, fy = bw::layout().maxVisibleY - 30;
};

TEST_F(Question29Test, FiveTurnsTakeExactly360HeldFramesAndTheLastTakesNoLife) {
    jumpToQuestion(29);
    soundsOn();
    press();
    evade(200);
    shot("q29-chase");
    evade(158);  // 359 frames held
    EXPECT_EQ(question(), 29);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(d.findText("Make me spin 1 time!").size(), 1u);
    // The 360th frame: the finger lands right on the creature, and the question is won all the same.
    auto c = creature();
    d.move(c.x, c.y);
    EXPECT_EQ(question(), 30);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(played(""), 1);
}

TEST_F(Question29Test, LiftingTheFingerKeepsTheTurnAndTheCreatureWalksOnHarmlessly) {
    jumpToQuestion(29);
    press();
    evade(99);  // 100 frames held: one full turn and 28 frames of the next
    EXPECT_EQ(d.findText("Make me spin 4 times!").size(), 1u);
    double rotation = creature().rotation;
    d.up(fx, fy);  // a frame without the finger
    // The creature still walks to the last touch point, stops there, spins no more and takes no life.
    d.wait(2500);
    auto c = creature();
    EXPECT_NEAR(c.x, std::floor(fx), 5);
    EXPECT_NEAR(c.y, std::floor(fy), 5);
    EXPECT_NEAR(c.rotation, rotation, 1e-6);
    EXPECT_EQ(bw::getLives(), 10);
    // Held again, from far away: the turns go on from where they stopped, 260 frames more.
    fx = fx < cx ? bw::layout().maxVisibleX - 30 : bw::layout().minVisibleX + 30;
    press();
    evade(258);  // 359 frames held in all
    EXPECT_EQ(question(), 29);
    evade(1);
    EXPECT_EQ(question(), 30);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question29Test, ContactCostsALifeAtMostOnceASecondAndNeverInTheFirstSecond) {
    jumpToQuestion(29);
    // Entered again, so that the moment the scene is built is known.
    double built = eng::engine().now();
    bw::questionmanager.startAt(29);
    d.wait(100);  // the switch lets touches through after 50 ms
    auto c = creature();
    d.down(c.x, c.y);  // right on the creature
    std::vector<double> losses;
    for (int frame = 0; frame < 3 * 60 + 30; ++frame) {  // held for three and a half seconds
        int lives = bw::getLives();
        d.frames(1);
        if (bw::getLives() != lives) {
            EXPECT_EQ(lives - bw::getLives(), 1);
            losses.push_back(eng::engine().now() - built);
        }
    }
    ASSERT_EQ(losses.size(), 3u);  // at 1, 2 and 3 seconds
    EXPECT_GE(losses[0], 1000 - 1e-6);  // nothing in the first second
    EXPECT_LT(losses[0], 1000 + 17);    // but at once after it
    for (size_t i = 1; i < losses.size(); ++i) {
        EXPECT_GE(losses[i] - losses[i - 1], 1000 - 1e-6);
        EXPECT_LT(losses[i] - losses[i - 1], 1000 + 17);
    }
    EXPECT_EQ(question(), 29);
}

TEST_F(Question29Test, LastLifeStopsTheCreatureAndReleasesTheFinger) {
    jumpToQuestion(29);
    bw::loseLife(bw::getLives() - 1);
    auto c = creature();
    d.down(c.x, c.y);
    d.wait(1200);
    EXPECT_EQ(d.overlay(), "continue");
    c = creature();
    // The finger still moves, but nothing follows it and nothing spins.
    d.move(30, 30);
    d.wait(1000);
    auto after = creature();
    EXPECT_NEAR(after.x, c.x, 1e-6);
    EXPECT_NEAR(after.y, c.y, 1e-6);
    EXPECT_NEAR(after.rotation, c.rotation, 1e-6);
    EXPECT_EQ(question(), 29);
}

// ---------------------------------------------------------------------------------------------------
// Question 30: the book

TEST_F(GameTest, Question30OpenTheBookThenTapIt) {
    jumpToQuestion(30);
    soundsOn();
    shot("q30-closed");
    auto closed = d.imageAt("SecretsBook.png");
    ASSERT_TRUE(closed);
    EXPECT_FALSE(d.imageAt("SecretsBookOpen.png"));
    d.tap(closed->x, closed->y);
    d.wait(500);
    shot("q30-open");
    EXPECT_EQ(question(), 30);  // opening is not the answer
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_FALSE(d.imageAt("SecretsBook.png"));
    auto open = d.imageAt("SecretsBookOpen.png");
    ASSERT_TRUE(open);
    EXPECT_NEAR(open->w, 281, 0.5);
    EXPECT_EQ(played(""), 1);
    d.tap(open->x + 120, open->y);  // the open book's right page
    d.wait(100);
    EXPECT_GT(question(), 30);
    EXPECT_EQ(played(""), 2);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question30TouchesBesideTheBookCostALife) {
    struct Case {
        const char* where;
        bool opened;
        double x, y;
    } cases[] = {
        {"left strip where the open book will be", false, cx - 120, cy},
        {"right strip where the open book will be", false, cx + 125, cy},
        {"background below the book", false, cx, cy + 130},
        {"beside the open book", true, cx + 160, cy},
        {"above the open book", true, cx, cy - 110},
    };
    for (const auto& c : cases) {
        jumpToQuestion(30);
        if (c.opened) {
            auto closed = d.imageAt("SecretsBook.png");
            d.tap(closed->x, closed->y);
        }
        d.tap(c.x, c.y);
        d.wait(50);
        EXPECT_EQ(bw::getLives(), 9) << c.where;
        EXPECT_EQ(question(), 30) << c.where;
    }
}

// ---------------------------------------------------------------------------------------------------
// The last life in the scenes with nothing running: the overlay comes over the unchanged scene.

TEST_F(GameTest, Questions26And30LastWrongTouchOpensTheContinueOverlay) {
    struct Case {
        int n;
        double x, y;
    } cases[] = {{26, 0, 0}, {30, cx, cy + 130}};
    for (const auto& c : cases) {
        startGame();  // a fresh game each time: the overlay of the case before stays open otherwise
        jumpToQuestion(c.n);
        d.wait(1000);
        bw::loseLife(bw::getLives() - 1);
        double x = c.x, y = c.y;
        if (c.n == 26) {
            auto label = d.findText("-1");
            ASSERT_FALSE(label.empty());
            x = label[0].x;
            y = label[0].y;
        }
        d.tap(x, y);
        EXPECT_EQ(d.overlay(), "continue") << c.n;
        EXPECT_EQ(bw::getLives(), 0) << c.n;
        EXPECT_EQ(question(), c.n);
    }
}
