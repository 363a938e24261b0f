// Questions 11 to 15, played as a player plays them.
#include <cmath>
#include <cstdlib>
#include <map>

#include "Harness.h"

#include "audio/SoundManager.h"
#include "engine/display/Text.h"
#include "engine/platform/Audio.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

}  // namespace

// ---- Question 11: the fish bowl ----

class Question11Test : public GameTest {
protected:
    // Slides the bowl, holding it by its centre, until its centre is at x (as far as it will go).
    void slideBowlTo(double x, double y) {
        auto bowl = d.imageAt("FishBowl.png");
        ASSERT_TRUE(bowl);
        d.drag(bowl->x, bowl->y, x, y, 300);
    }
    double bowlX() { return d.imageAt("FishBowl.png")->x; }
    double bowlY() { return d.imageAt("FishBowl.png")->y; }
};

TEST_F(Question11Test, AShakeFeedsTheFishOnlyWithTheBowlFrom296To400) {
    struct Case {
        double x;
        bool fed;
    } cases[] = {{296, true}, {400, true}, {348, true}, {295, false}, {401, false}, {160, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        jumpToQuestion(11);
        slideBowlTo(c.x, cy + 25);
        ASSERT_DOUBLE_EQ(bowlX(), c.x);
        d.shake();
        d.wait(2600);
        EXPECT_EQ(bw::getLives(), 10);
        EXPECT_EQ(question(), c.fed ? 12 : 11);
    }
}

TEST_F(Question11Test, FeedingDropsFlakesClicksTwiceAndTakesNoMoreTouches) {
    bw::soundmanager.setSoundsChoice(true);
    jumpToQuestion(11);
    slideBowlTo(290, cy + 25);
    d.shake();  // a shake with the bowl short of the food does nothing
    EXPECT_TRUE(d.findImage("FishFood.png").empty());
    slideBowlTo(320, cy + 25);
    int clicks = bw::soundmanager.playedCounts().count("") ? bw::soundmanager.playedCounts().at("") : 0;
    d.shake();
    EXPECT_EQ(bw::soundmanager.playedCounts().at(""), clicks + 1);
    d.wait(300);
    auto flakes = d.findImage("FishFood.png");
    EXPECT_GE(flakes.size(), 4u);
    shot("q11-feeding");
    d.wait(900);  // every flake has been made and the first ones have landed
    d.shake();    // the listener is gone: no second feeding
    d.tap(40, 280);  // the background no longer punishes
    double before = bowlX();
    d.drag(before, bowlY(), 150, bowlY(), 200);  // nor does the bowl move
    EXPECT_DOUBLE_EQ(bowlX(), before);
    d.wait(500);
    EXPECT_TRUE(d.findImage("FishFood.png").empty());  // each flake is removed when it lands
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(question(), 11);
    d.wait(900);  // 2500 ms after the shake
    EXPECT_EQ(question(), 12);
    EXPECT_EQ(bw::soundmanager.playedCounts().at(""), clicks + 2);
}

TEST_F(Question11Test, FlakesAreTwentyAndEachFliesToTheBowl) {
    jumpToQuestion(11);
    slideBowlTo(350, cy + 25);
    d.shake();
    // Each flake's last place before it is removed: on its way into the bowl, at (bowl x + 40, bowl y).
    // Flakes are held weakly, so that one that went keeps its identity: a new flake may take its memory.
    std::map<std::weak_ptr<const eng::DisplayObject>, std::pair<double, double>, std::owner_less<>> last;
    for (int frame = 0; frame < 100; ++frame) {
        for (const auto& f : d.findImage("FishFood.png")) last[f.object->weak_from_this()] = {f.x, f.y};
        d.frames(1);
    }
    EXPECT_EQ(last.size(), 20u);
    for (const auto& [flake, at] : last) {
        EXPECT_NEAR(at.first, 390, 12);
        EXPECT_NEAR(at.second, cy + 25, 12);
    }
    EXPECT_TRUE(d.findImage("FishFood.png").empty());
}

TEST_F(Question11Test, TheBowlMovesSidewaysOnlyAndKeepsHalfItsWidthFromTheEdges) {
    // A 3:2 screen and a wider one, whose visible edges lie beyond the content area.
    for (auto [w, h] : {std::pair{480, 320}, std::pair{1136, 640}}) {
        SCOPED_TRACE(w);
        startGame({}, w, h);
        jumpToQuestion(11);
        double y = bowlY();
        EXPECT_DOUBLE_EQ(y, cy + 25);
        slideBowlTo(bw::layout().minVisibleX - 200, y - 120);
        EXPECT_DOUBLE_EQ(bowlX(), bw::layout().minVisibleX + 69.5);
        EXPECT_DOUBLE_EQ(bowlY(), y);
        slideBowlTo(bw::layout().maxVisibleX + 200, y + 100);
        EXPECT_DOUBLE_EQ(bowlX(), bw::layout().maxVisibleX - 69.5);
        EXPECT_DOUBLE_EQ(bowlY(), y);
        // Holding the bowl off centre keeps the offset between finger and centre.
        d.drag(bowlX() - 30, y + 20, 300, y - 40, 300);
        EXPECT_DOUBLE_EQ(bowlX(), 330);
        EXPECT_DOUBLE_EQ(bowlY(), y);
        EXPECT_EQ(bw::getLives(), 10);  // dragging costs nothing
    }
}

TEST_F(Question11Test, AStrayTouchCostsALifeAndWithTheLastLifeStopsTheShake) {
    jumpToQuestion(11);
    d.tap(40, 280);
    d.tap(cx + 150, cy + 100);
    EXPECT_EQ(bw::getLives(), 8);
    slideBowlTo(300, cy + 25);
    toLastLife();
    d.tap(40, 280);
    EXPECT_EQ(d.overlay(), "continue");
    d.shake();
    d.wait(3000);
    EXPECT_TRUE(d.findImage("FishFood.png").empty());
    EXPECT_EQ(question(), 11);
    useContinue(d);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_DOUBLE_EQ(bowlX(), cx - 80);  // rebuilt from the start
}

// ---- Question 12: the siren ----

class Question12Test : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        bw::soundmanager.setSoundsChoice(true);
        bw::soundmanager.loadSFX();
    }
    int loops() { return eng::engine().audio->loopingChannels(); }
    void tapSiren() {
        auto base = d.imageAt("Siren_base.png");
        ASSERT_TRUE(base);
        d.tap(base->x + 30, base->y + 30);  // through the glow, the beams, the words and the red wash
    }
};

TEST_F(Question12Test, TouchingTheSirenSilencesItAndAdvances) {
    jumpToQuestion(12);
    EXPECT_TRUE(bw::soundmanager.alarmPlaying());
    EXPECT_EQ(loops(), 1);
    d.wait(400);
    shot("q12");
    tapSiren();
    d.wait(100);
    EXPECT_EQ(question(), 13);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_FALSE(bw::soundmanager.alarmPlaying());
    EXPECT_EQ(loops(), 0);
}

TEST_F(Question12Test, TheWordsCycleEvery800msAndTheSirenTurns) {
    jumpToQuestion(12);
    const auto& words = bw::links::sirenWords;
    for (int i = 0; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.findText(words[i % 4]).size(), 1u);
        if (i < 5) d.wait(800);
    }
    auto beams = d.imageAt("Siren_spin.png");
    auto base = d.imageAt("Siren_base.png");
    d.wait(200);
    EXPECT_NE(d.imageAt("Siren_spin.png")->rotation, beams->rotation);
    EXPECT_NE(d.imageAt("Siren_base.png")->rotation, base->rotation);
}

TEST_F(Question12Test, AStrayTouchCostsALifeAndTheSirenGoesOn) {
    jumpToQuestion(12);
    for (auto [x, y] : {std::pair{40.0, 280.0}, std::pair{cx, cy - 125}, std::pair{cx + 200, cy}}) {
        d.tap(x, y);  // the beams and the red wash have no handler: the background takes these
    }
    EXPECT_EQ(bw::getLives(), 7);
    EXPECT_EQ(question(), 12);
    EXPECT_TRUE(bw::soundmanager.alarmPlaying());
}

TEST_F(Question12Test, TheLastLifeFreezesAndSilencesTheSirenAndAContinueStartsExactlyOne) {
    jumpToQuestion(12);
    // The glow fades to nothing and back, so it is held by its object, taken while fully lit.
    const eng::DisplayObject* glow = d.imageAt("Siren_glow.png")->object;
    const eng::DisplayObject* beam = d.imageAt("Siren_spin.png")->object;
    const eng::DisplayObject* beams = beam->parent();
    d.wait(300);
    toLastLife();
    d.tap(40, 280);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_FALSE(bw::soundmanager.alarmPlaying());
    EXPECT_EQ(loops(), 0);
    // Frozen: the word, the glow and the turn stay as they were.
    double glowAlpha = glow->alpha, turn = beams->rotation;
    d.wait(1000);
    EXPECT_EQ(d.findText(bw::links::sirenWords[0]).size(), 1u);
    EXPECT_DOUBLE_EQ(glow->alpha, glowAlpha);
    EXPECT_DOUBLE_EQ(beams->rotation, turn);

    useContinue(d);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(d.scene(), "Question12");
    EXPECT_TRUE(bw::soundmanager.alarmPlaying());
    EXPECT_EQ(loops(), 1);
    d.wait(2000);
    EXPECT_EQ(loops(), 1);
    tapSiren();
    d.wait(100);
    EXPECT_EQ(question(), 13);
    EXPECT_EQ(loops(), 0);
}

// ---- Question 13: the business card ----

TEST_F(GameTest, Question13OnlyTheCardAnswers) {
    jumpToQuestion(13);
    shot("q13");
    auto card = d.imageAt("BusinessCardGreen.png");
    ASSERT_TRUE(card);
    auto prompt = d.findText("Take the speaker's card.");
    ASSERT_EQ(prompt.size(), 1u);
    for (auto [x, y] : {std::pair{40.0, 280.0}, std::pair{card->x + 90, card->y}, std::pair{prompt[0].x, prompt[0].y},
                        std::pair{card->x, card->y - 110}})
        d.tap(x, y);
    d.wait(200);
    EXPECT_EQ(question(), 13);
    EXPECT_EQ(bw::getLives(), 10);
    d.tap(card->x + 50, card->y + 80);
    d.wait(100);
    EXPECT_EQ(question(), 14);
}

// ---- Question 14: what comes after N? ----

class Question14Test : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        jumpToQuestion(14);
        d.wait(600);  // the arms slide in
        auto seen = d.findText(kPrompt);
        ASSERT_EQ(seen.size(), 1u);
        prompt = seen[0];
        // Where the final question mark is drawn: the one line is centred on the prompt, and the mark
        // follows the rest of the line, in the prompt's font and size.
        auto* text = static_cast<const eng::Text*>(prompt.object);
        eng::Text line(kPrompt, text->font(), text->size());
        eng::Text before(kPrompt.substr(0, kPrompt.size() - 1), text->font(), text->size());
        lineLeft = prompt.x - line.width() / 2;
        markLeft = lineLeft + before.width();
        markRight = prompt.x + line.width() / 2;
    }
    static inline const std::string kPrompt = "What follows the N?";
    bw::SeenObject prompt;
    double lineLeft = 0, markLeft = 0, markRight = 0;
};

TEST_F(Question14Test, ThePromptIsOneLineEndingInTheQuestionMarkUnderTheTouchArea) {
    shot("q14");
    EXPECT_LT(prompt.h, 2 * static_cast<const eng::Text*>(prompt.object)->size());  // one line
    // The touch area is 50 wide at cx + 160: the mark must lie inside it.
    EXPECT_GE(markLeft, cx + 160 - 25);
    EXPECT_LE(markRight, cx + 160 + 25);
    EXPECT_GT(markRight - markLeft, 5);
}

TEST_F(Question14Test, TouchingTheQuestionMarkAdvances) {
    d.tap((markLeft + markRight) / 2, prompt.y);
    d.wait(100);
    EXPECT_EQ(question(), 15);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question14Test, TouchingThePromptAnywhereElseOrBesideTheArmsDoesNothing) {
    double left = lineLeft;
    double top = prompt.y - prompt.h / 2, bottom = prompt.y + prompt.h / 2;
    for (auto [x, y] : {std::pair{left + 5, prompt.y}, std::pair{prompt.x, prompt.y}, std::pair{markLeft - 30, top + 4},
                        std::pair{markLeft - 30, bottom - 4}, std::pair{cx, cy}, std::pair{cx, 300.0},
                        std::pair{markRight + 40, prompt.y}})
        d.tap(x, y);
    d.wait(200);
    EXPECT_EQ(question(), 14);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question14Test, EveryArmCostsALife) {
    int lives = 10;
    for (const char* label : {"O", "P", "S", "OPQRSTUVWXYZ"}) {
        SCOPED_TRACE(label);
        auto seen = d.findText(label);
        ASSERT_EQ(seen.size(), 1u);
        d.tap(seen[0].x, seen[0].y);
        d.wait(100);
        EXPECT_EQ(bw::getLives(), --lives);
        EXPECT_EQ(question(), 14);
    }
}

// ---- Question 15: which way is the bus going? ----

TEST_F(GameTest, Question15OnlyTheLeftArrowIsRight) {
    enum Where { LeftArrow, RightArrow, Bus, Background };
    struct Case {
        Where where;
        int lives;
        bool advances;
    } cases[] = {{RightArrow, 9, false}, {Bus, 9, false}, {Background, 9, false}, {LeftArrow, 10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        jumpToQuestion(15);
        auto arrows = d.findImage("CounterButton.png");
        ASSERT_EQ(arrows.size(), 2u);
        auto& leftArrow = arrows[0].x < arrows[1].x ? arrows[0] : arrows[1];
        auto& rightArrow = arrows[0].x < arrows[1].x ? arrows[1] : arrows[0];
        EXPECT_DOUBLE_EQ(leftArrow.x, cx - 205);
        EXPECT_DOUBLE_EQ(rightArrow.x, cx + 205);
        auto bus = d.imageAt("SchoolBus.png");
        ASSERT_TRUE(bus);
        if (&c == &cases[0]) shot("q15");
        if (c.where == LeftArrow) d.tap(leftArrow.x, leftArrow.y - 40);  // upright: 59 wide, 110 tall
        if (c.where == RightArrow) d.tap(rightArrow.x, rightArrow.y + 40);
        if (c.where == Bus) d.tap(bus->x + 60, bus->y + 10);
        if (c.where == Background) d.tap(cx, 290);
        d.wait(100);
        EXPECT_EQ(bw::getLives(), c.lives);
        if (c.advances)
            EXPECT_GT(question(), 15);
        else
            EXPECT_EQ(question(), 15);
    }
}
