// Questions 21 to 25, played as a player plays them.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"

#include "audio/SoundManager.h"
#include "engine/display/Image.h"
#include "engine/display/Text.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

// The on-screen centre of the only text showing `text`.
std::pair<double, double> textAt(bw::Driver& d, const std::string& text) {
    auto found = d.findText(text);
    EXPECT_EQ(found.size(), 1u) << text;
    if (found.empty()) return {-100, -100};
    return {found[0].x, found[0].y};
}

}  // namespace

// ---- Question 21: numbers in descending order, two of them on the HUD ----

class Question21Test : public GameTest, public ::testing::WithParamInterface<bool> {
protected:
    // Where the player sees each of the six numbers. The clock and the lives are the HUD's own
    // pictures; the invisible areas lie beneath them.
    std::pair<double, double> where(const std::string& target) {
        if (target == "clock") {
            auto face = d.imageAt("HUD_timeface.png");
            return {face->x, face->y};
        }
        if (target == "lives") {
            auto heart = d.imageAt("HUD_livesheart.png");
            return {heart->x, heart->y};
        }
        return textAt(d, target);
    }
    void touch(const std::string& target) {
        auto [x, y] = where(target);
        d.tap(x, y);
        d.wait(50);
    }
};

TEST_P(Question21Test, OnlyTheFixedOrderCountsAndItEndsOnTheReleaseOfZero) {
    bw::gametracker.setMirrorMode(GetParam());
    bw::soundmanager.setSoundsChoice(true);
    jumpToQuestion(21);
    d.wait(600);  // the arms slide in
    struct Step {
        const char* target;
        int livesAfter;
    } steps[] = {
        {"clock", 9},          // out of turn: the expected place stays at the first
        {"12,500,000", 9},     // 1
        {"350,000", 9},        // 2
        {"0.0000", 8},         // out of turn
        {"45,000", 8},         // 3
        {"lives", 7},          // out of turn: the clock comes before the lives
        {"clock", 7},          // 4
        {"clock", 6},          // a used area stays and costs a life
        {"lives", 6},          // 5
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.target);
        int livesBefore = bw::getLives(), clicksBefore = played("");
        touch(s.target);
        EXPECT_EQ(bw::getLives(), s.livesAfter);
        EXPECT_EQ(played(""), clicksBefore + (s.livesAfter == livesBefore ? 1 : 0));  // a click for each right one
        EXPECT_EQ(question(), 21);
    }
    // Touches beside the targets do nothing: the prompt, the middle of the screen, the Help-free corner.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{cx, 25}, {cx, cy}, {cx, 300}}) d.tap(x, y);
    EXPECT_EQ(bw::getLives(), 6);
    d.wait(500);
    // Used arms have left the screen.
    for (const char* used : {"12,500,000", "350,000", "45,000"}) {
        auto seen = d.findText(used);
        EXPECT_TRUE(seen.empty() || seen[0].x < 0 || seen[0].x > bw::WIDTH) << used;
    }
    auto [zx, zy] = where("0.0000");
    d.down(zx, zy);
    d.wait(100);
    EXPECT_EQ(question(), 21);  // arms act on release
    int clicksBefore = played("");
    d.up(zx, zy);
    EXPECT_EQ(played(""), clicksBefore + 1);  // the last touch clicks once, in the frame it lands
    d.wait(100);
    EXPECT_EQ(question(), 22);
    EXPECT_EQ(bw::getLives(), 6);
    EXPECT_EQ(played(""), clicksBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(NormalAndMirror, Question21Test, ::testing::Bool());

TEST_F(GameTest, Question21TheLastLifeOpensTheOverlayAndContinuingStartsTheOrderAgain) {
    jumpToQuestion(21);
    d.wait(600);
    auto [bx, by] = textAt(d, "12,500,000");
    d.tap(bx, by);
    d.wait(600);
    toLastLife();
    auto [zx, zy] = textAt(d, "0.0000");
    d.tap(zx, zy);
    EXPECT_EQ(d.overlay(), "continue");
    useContinue(d);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(bw::getLives(), 10);
    d.wait(600);
    // Rebuilt: the first arm is back and the order starts again from the top.
    auto [bx2, by2] = textAt(d, "12,500,000");
    EXPECT_NEAR(bx2, bx, 1);
    auto [tx, ty] = textAt(d, "45,000");
    d.tap(tx, ty);
    EXPECT_EQ(bw::getLives(), 9);
    d.tap(bx2, by2);
    EXPECT_EQ(bw::getLives(), 9);
}

// ---- Question 22: touch nothing while the troll laughs ----

class Question22Test : public GameTest {
protected:
    std::string promptText() {
        for (const auto& o : d.seen())
            if (o.isText && (o.text.rfind("TROLOL", 0) == 0 || o.text.find("Well done!") != std::string::npos))
                return o.text;
        return "";
    }
    std::pair<double, double> trollAt() {
        auto t = d.imageAt("TrollFace.png");
        return t ? std::pair{t->x, t->y} : std::pair{-1.0, -1.0};
    }
    // Whether the troll moves about over the next half second.
    bool trembles() {
        std::set<std::pair<double, double>> places;
        for (int i = 0; i < 30; ++i) {
            d.frames(1);
            places.insert(trollAt());
        }
        return places.size() > 1;
    }
};

TEST_F(Question22Test, TheTrollCostsALifeWhileTheLaughGrowsAndAdvancesAfterTheMessage) {
    jumpToQuestion(22);
    EXPECT_TRUE(trembles());
    auto [tx, ty] = trollAt();
    d.tap(cx, ty);  // the troll itself, before the message
    EXPECT_EQ(bw::getLives(), 9);
    d.tap(30, 300);  // the background
    EXPECT_EQ(bw::getLives(), 8);
    auto growing = promptText();
    EXPECT_EQ(growing.rfind("TROLOLOL", 0), 0u);
    EXPECT_GT(growing.size(), 8u);
    d.wait(7500);  // the laugh is complete after 216 letters of 35 ms: about 7.6 s from the start
    auto message = promptText();
    ASSERT_NE(message.rfind("TROLOL", 0), 0u) << message;
    for (const auto& word : bw::links::sirenWords) EXPECT_NE(message.find(word), std::string::npos) << word;
    EXPECT_FALSE(trembles());
    EXPECT_EQ(trollAt(), std::pair(cx, cy));  // back at rest
    d.tap(30, 300);  // the background still costs a life
    EXPECT_EQ(bw::getLives(), 7);
    // The bomb was stopped with the message: well past its 12 seconds it has not gone off.
    d.wait(6000);
    EXPECT_EQ(bw::getLives(), 7);
    EXPECT_EQ(d.overlay(), "none");
    d.tap(cx, cy);
    d.wait(100);
    EXPECT_EQ(question(), 23);
}

TEST_F(Question22Test, TheLaughGivesWayToTheMessageAtItsTwoHundredTwentyFourthLetter) {
    jumpToQuestion(22);
    const double t0 = eng::engine().now();
    std::string laugh, now;
    for (int i = 0; i < 60 * 10; ++i) {
        now = promptText();
        if (now.rfind("TROLOL", 0) != 0) break;
        laugh = now;
        d.frames(1);
    }
    // The addition that makes 224 letters turns the prompt into the message at once: one letter
    // every 35 ms, 216 of them, about 7.6 s after the scene was built.
    ASSERT_NE(now.find("Well done!"), std::string::npos) << now;
    EXPECT_EQ(laugh.size(), 223u);
    EXPECT_NEAR(eng::engine().now() - t0, 216 * 35, 120);
    // The laugh alternates O and L after its first letters.
    for (size_t i = 8; i < laugh.size(); ++i) EXPECT_EQ(laugh[i], i % 2 == 0 ? 'O' : 'L') << i;
}

TEST_F(Question22Test, TheLastLifeFreezesLaughTrollAndBombAndContinuingStartsAgain) {
    jumpToQuestion(22);
    d.wait(2000);
    toLastLife();
    d.tap(30, 300);
    EXPECT_EQ(d.overlay(), "continue");
    auto frozen = promptText();
    auto bombCount = d.findText("10");
    d.wait(12000);  // the laugh would have finished and the bomb gone off
    EXPECT_EQ(promptText(), frozen);
    EXPECT_FALSE(trembles());
    EXPECT_EQ(trollAt(), std::pair(cx, cy));
    EXPECT_EQ(d.findText("10").size(), bombCount.size());
    useContinue(d);
    EXPECT_EQ(d.overlay(), "none");
    // Rebuilt from its start, and the new troll trembles although the old scene has gone.
    EXPECT_LT(promptText().size(), 30u);
    EXPECT_TRUE(trembles());
}

// ---- Question 23: tap when the cards read three-four-three ----

class Question23Test : public GameTest {
protected:
    // The faces the row shows, left to right, as "343" or "434".
    std::string faces() {
        std::string f;
        for (double x : {cx - 130, cx, cx + 130}) {
            char face = '?';
            for (const auto& o : d.seen())
                if (std::abs(o.x - x) < 1 && (o.image == "Cards_three.png" || o.image == "Cards_four.png"))
                    face = o.image == "Cards_three.png" ? '3' : '4';
            f += face;
        }
        return f;
    }
    // Waits frame by frame until the row shows `want`.
    void waitFor(const std::string& want) {
        for (int i = 0; i < 120 && faces() != want; ++i) d.frames(1);
        ASSERT_EQ(faces(), want);
    }
};

TEST_F(Question23Test, EachFaceStaysUpBetween250And600Milliseconds) {
    bw::setFixedSeed(23);
    jumpToQuestion(23);
    std::vector<int> flipsAt;
    std::string was = faces();
    for (int frame = 0; frame < 60 * 8; ++frame) {
        d.frames(1);
        auto now = faces();
        ASSERT_TRUE(now == "434" || now == "343") << now;
        if (now != was) flipsAt.push_back(frame);
        was = now;
    }
    ASSERT_GT(flipsAt.size(), 10u);
    std::set<int> lengths;
    for (size_t i = 1; i < flipsAt.size(); ++i) {
        double ms = (flipsAt[i] - flipsAt[i - 1]) * 1000.0 / 60;
        EXPECT_GE(ms, 250 - 17);
        EXPECT_LE(ms, 600 + 17);
        lengths.insert(flipsAt[i] - flipsAt[i - 1]);
    }
    EXPECT_GT(lengths.size(), 3u);  // drawn anew each time
}

TEST_F(Question23Test, FourThreeFourCostsALifeAndThreeFourThreeAdvancesWhereverTheTouch) {
    struct Case {
        const char* name;
        double x, y;
    } cases[] = {{"background", 40, 290}, {"middle card", cx, cy}, {"left card", cx - 130, cy - 40},
                 {"prompt", cx, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bw::setFixedSeed(230);
        jumpToQuestion(23);
        EXPECT_EQ(faces(), "434");
        d.tap(c.x, c.y);
        EXPECT_EQ(bw::getLives(), 9);
        waitFor("343");
        waitFor("434");
        d.tap(c.x, c.y);
        EXPECT_EQ(bw::getLives(), 8);
        waitFor("343");
        d.tap(c.x, c.y);
        d.wait(100);
        EXPECT_EQ(question(), 24);
        EXPECT_EQ(bw::getLives(), 8);
    }
}

TEST_F(Question23Test, TheLastLifeStopsTheCardsUnderTheOverlay) {
    bw::setFixedSeed(231);
    jumpToQuestion(23);
    toLastLife();
    waitFor("434");
    d.tap(40, 290);
    EXPECT_EQ(d.overlay(), "continue");
    for (int i = 0; i < 10; ++i) {
        d.wait(300);
        EXPECT_EQ(faces(), "434");
    }
    useContinue(d);
    EXPECT_EQ(d.overlay(), "none");
    std::set<std::string> shown;
    for (int i = 0; i < 60; ++i) {
        d.frames(1);
        shown.insert(faces());
    }
    EXPECT_EQ(shown, (std::set<std::string>{"343", "434"}));  // rebuilt and flipping again
}

// ---- Question 24: watch the lights ----

class Question24Test : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        bw::soundmanager.setSoundsChoice(true);
        bw::soundmanager.loadSFX();
    }
    // The lights that are on (untinted), by image name.
    std::set<std::string> lit() {
        std::set<std::string> on;
        for (const char* name : {"ColouredCircles_red.png", "ColouredCircles_yellow.png", "ColouredCircles_blue.png"}) {
            auto light = d.imageAt(name);
            EXPECT_TRUE(light) << name;
            if (!light) continue;
            float r = static_cast<const eng::Image*>(light->object)->tint.r;
            EXPECT_TRUE(r == 1.0f || r == 0.5f) << name << " " << r;
            if (r == 1.0f) on.insert(name);
        }
        return on;
    }
};

TEST_F(Question24Test, BlinksTheSharedSequenceIgnoresEveryTouchAndMovesOnAtNineSeconds) {
    jumpToQuestion(24);  // 100 ms after construction
    auto nameOf = [](bw::links::Light l) -> std::string {
        switch (l) {
            case bw::links::Light::Red: return "ColouredCircles_red.png";
            case bw::links::Light::Yellow: return "ColouredCircles_yellow.png";
            case bw::links::Light::Blue: return "ColouredCircles_blue.png";
        }
        return "";
    };
    // Left to right: blue, red, yellow.
    EXPECT_LT(d.imageAt("ColouredCircles_blue.png")->x, d.imageAt("ColouredCircles_red.png")->x);
    EXPECT_LT(d.imageAt("ColouredCircles_red.png")->x, d.imageAt("ColouredCircles_yellow.png")->x);
    int clicks = played("clicksecondary");
    // The scene was built at most 100 ms before t0; each look comes half a second into a step.
    const double t0 = eng::engine().now();
    auto at = [&](double ms) { d.wait(t0 + ms - eng::engine().now()); };
    at(450);
    EXPECT_TRUE(lit().empty());
    for (size_t k = 0; k < bw::links::lightSequence.size(); ++k) {
        SCOPED_TRACE(k);
        at(1000.0 * (k + 1) + 450);
        EXPECT_EQ(lit(), std::set<std::string>{nameOf(bw::links::lightSequence[k])});
        EXPECT_EQ(played("clicksecondary"), clicks + static_cast<int>(k) + 1);  // blue twice: two clicks
        // Touching the lights or anywhere else does nothing.
        for (const char* name : {"ColouredCircles_red.png", "ColouredCircles_blue.png"}) {
            auto light = d.imageAt(name);
            d.tap(light->x, light->y);
        }
        d.tap(30, 300);
    }
    EXPECT_EQ(bw::getLives(), 10);
    at(8450);  // all off
    EXPECT_TRUE(lit().empty());
    at(8880);
    EXPECT_EQ(question(), 24);
    at(9400);
    EXPECT_EQ(question(), 25);
    EXPECT_EQ(bw::getLives(), 10);
}

// ---- Question 25: the twelfth button ----

class Question25Test : public GameTest, public ::testing::WithParamInterface<bool> {
protected:
    struct Button {
        double x, y;
        std::string number;
    };
    // The eighteen buttons as the player sees them, in reading order of the unmirrored layout.
    std::vector<Button> buttons() {
        std::vector<Button> out;
        for (const auto& img : d.findImage("DigitalButton.png")) out.push_back({img.x, img.y, ""});
        for (auto& b : out)
            for (const auto& o : d.seen())
                if (o.isText && std::abs(o.x - b.x) < 1 && std::abs(o.y - b.y) < 3) b.number = o.text;
        bool mirrored = bw::gametracker.mirrorMode();
        std::sort(out.begin(), out.end(), [mirrored](const Button& a, const Button& b) {
            if (std::abs(a.y - b.y) > 1) return a.y < b.y;
            return mirrored ? a.x > b.x : a.x < b.x;
        });
        return out;
    }
};

TEST_P(Question25Test, TheTwelfthButtonAdvancesWhateverItShowsEveryOtherCostsALife) {
    bw::gametracker.setMirrorMode(GetParam());
    bw::setFixedSeed(25);
    jumpToQuestion(25);
    auto b = buttons();
    ASSERT_EQ(b.size(), 18u);
    EXPECT_NEAR(b[11].y, 151, 0.5);
    EXPECT_NEAR(b[11].x, GetParam() ? bw::WIDTH - 425 : 425, 0.5);
    bw::addLife(10);  // enough lives to try every other button
    int lives = 20;
    for (int i = 0; i < 18; ++i) {
        if (i == 11) continue;
        SCOPED_TRACE(i + 1);
        d.tap(b[i].x, b[i].y);
        EXPECT_EQ(bw::getLives(), --lives);
    }
    d.tap(cx, 300);  // the background
    EXPECT_EQ(bw::getLives(), lives - 1);
    d.wait(777);
    auto twelfth = buttons()[11];
    EXPECT_NE(twelfth.number, "12");
    d.tap(twelfth.x, twelfth.y);
    d.wait(100);
    EXPECT_EQ(question(), 26);
}

INSTANTIATE_TEST_SUITE_P(NormalAndMirror, Question25Test, ::testing::Bool());

TEST_F(Question25Test, NoButtonEverShowsTwelveAndEachKeepsItsOwnPeriod) {
    bw::setFixedSeed(2525);
    jumpToQuestion(25);
    std::set<std::string> seenNumbers;
    std::vector<int> changes(18, 0);
    auto was = buttons();
    for (int frame = 0; frame < 60 * 10; ++frame) {
        d.frames(1);
        auto now = buttons();
        ASSERT_EQ(now.size(), 18u);
        for (int i = 0; i < 18; ++i) {
            ASSERT_NE(now[i].number, "12") << "button " << i + 1;
            int n = std::stoi(now[i].number);
            EXPECT_TRUE(n >= 1 && n <= 30) << n;
            seenNumbers.insert(now[i].number);
            if (now[i].number != was[i].number) ++changes[i];
        }
        was = now;
    }
    // Over 10 s every button has redrawn (periods are 0.45 to 1.2 s) and the numbers near twelve occur.
    for (int i = 0; i < 18; ++i) EXPECT_GT(changes[i], 2) << "button " << i + 1;
    EXPECT_TRUE(seenNumbers.count("11") && seenNumbers.count("13"));
    // Touching buttons that show eleven or thirteen costs a life like any other.
    int lives = bw::getLives();
    for (int tries = 0; tries < 600; ++tries) {
        auto now = buttons();
        std::optional<Button> near;
        for (int i = 0; i < 18; ++i)
            if (i != 11 && (now[i].number == "11" || now[i].number == "13")) near = now[i];
        if (near) {
            d.tap(near->x, near->y);
            EXPECT_EQ(bw::getLives(), lives - 1);
            EXPECT_EQ(question(), 25);
            return;
        }
        d.frames(1);
    }
    ADD_FAILURE() << "no button showed eleven or thirteen";
}

TEST_F(Question25Test, TheLastLifeFreezesTheNumbersAndContinuingDrawsAfresh) {
    bw::setFixedSeed(2526);
    jumpToQuestion(25);
    toLastLife();
    auto b = buttons();
    d.tap(b[0].x, b[0].y);
    EXPECT_EQ(d.overlay(), "continue");
    auto frozen = buttons();
    d.wait(3000);
    auto later = buttons();
    for (int i = 0; i < 18; ++i) EXPECT_EQ(later[i].number, frozen[i].number) << i + 1;
    useContinue(d);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_EQ(bw::getLives(), 10);
    d.wait(3000);
    int changed = 0;
    auto fresh = buttons();
    for (int i = 0; i < 18; ++i) changed += fresh[i].number != frozen[i].number;
    EXPECT_GT(changed, 9);
}

// ---- A look at each scene ----

TEST_F(GameTest, Questions21To25Shots) {
    struct Shot {
        int question;
        double atMs;
        const char* name;
    } shots[] = {{21, 600, "q21"}, {22, 3000, "q22_laugh"}, {22, 8000, "q22_message"}, {23, 300, "q23"},
                 {24, 1500, "q24"}, {25, 500, "q25"}};
    for (const auto& s : shots) {
        jumpToQuestion(s.question);
        d.wait(s.atMs);
        EXPECT_EQ(question(), s.question);
        shot(s.name);
    }
}
