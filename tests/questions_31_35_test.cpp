// Questions 31 to 35, played as a player plays them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Harness.h"

#include "app/Script.h"
#include "engine/display/DisplayObject.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"
#include "toolkit/RainbowScreen.h"

using namespace bwtest;

namespace {

// Keys and typing go through the automation commands, as a script sends them.
void keys(const std::string& script) {
    auto r = bw::runScriptText(script, "keys", "");
    ASSERT_EQ(r.status, 0) << r.message;
}

// Types `text` one character a frame, as the desktop keyboard delivers it (spaces at the ends included).
void typeKeys(bw::Driver& d, const std::string& text) {
    for (char c : text) {
        eng::KeyEvent e;
        e.text = std::string(1, c);
        eng::engine().keys.emit(e);
        d.frames(1);
    }
}

const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Question 31: the correct time is the HUD's run clock.

TEST_F(GameTest, Question31EveryTouchButTheRunClockCostsOneLife) {
    jumpToQuestion(31);
    shot("q31");
    struct Case {
        const char* where;
        double x, y;
    } cases[] = {
        {"clock centre", cx, cy},
        {"on the scribble", cx + 40, cy + 20},
        {"clock rim", cx, cy + 90},
        {"empty corner", bw::layout().minVisibleX + 20, bw::layout().maxVisibleY - 20},
        {"beside the run clock square", bw::layout().minVisibleX + 70, bw::layout().minVisibleY + 30},
        {"below the run clock square", bw::layout().minVisibleX + 30, bw::layout().minVisibleY + 70},
    };
    int lives = bw::getLives();
    for (const auto& c : cases) {
        d.tap(c.x, c.y);
        --lives;
        EXPECT_EQ(bw::getLives(), lives) << c.where;
        EXPECT_EQ(question(), 31) << c.where;
    }
    // The run clock's face lies over the square and has no handler of its own.
    auto face = d.imageAt("HUD_timeface.png");
    ASSERT_TRUE(face);
    d.tap(face->x, face->y);
    d.wait(100);
    EXPECT_EQ(question(), 32);
    EXPECT_EQ(bw::getLives(), lives);
}

TEST_F(GameTest, Question31TheSquareWorksAtItsEdgesToo) {
    // The 50 x 50 square centred at (layout().minVisibleX + 30, layout().minVisibleY + 30).
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{-24, -24}, {24, 24}, {24, -24}}) {
        jumpToQuestion(31);
        d.tap(bw::layout().minVisibleX + 30 + dx, bw::layout().minVisibleY + 30 + dy);
        d.wait(100);
        EXPECT_EQ(question(), 32) << dx << "," << dy;
        EXPECT_EQ(bw::getLives(), 10);
    }
}

TEST_F(GameTest, Question31InMirrorModeTheRunClockIsTopRight) {
    bw::gametracker.setMirrorMode(true);
    jumpToQuestion(31);
    shot("q31_mirror");
    auto face = d.imageAt("HUD_timeface.png");
    ASSERT_TRUE(face);
    EXPECT_GT(face->x, cx);  // drawn in the top-right corner
    d.tap(face->x - 45, face->y);  // just beside it, towards the middle: the catch area
    EXPECT_EQ(bw::getLives(), 9);
    auto help = d.findText(" Help?");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_LT(help[0].x, cx);  // the Help button has gone to the left, with the rest of the HUD
    d.tap(face->x, face->y);
    d.wait(100);
    EXPECT_EQ(question(), 32);
    EXPECT_EQ(bw::getLives(), 9);
}

TEST_F(GameTest, Question31TheClockTurnsWithoutEnd) {
    jumpToQuestion(31);
    auto rotationOf = [&](const char* image, int n) {
        auto o = d.imageAt(image, n);
        return o ? std::fmod(o->rotation + 720, 360.0) : -1.0;
    };
    // Six seconds into the scene: the scribble turns backwards once in 5 s, the long hand once in 4 s,
    // the short hand (the upper of the two hands: n = 1) once in 48 s from -10 degrees.
    d.wait(6000 - 100);  // jumpToQuestion waited 100 ms in the scene
    double scribble = rotationOf("Clock_scrible.png", 1);
    double longHand = rotationOf("Clock_hand.png", 2), shortHand = rotationOf("Clock_hand.png", 1);
    EXPECT_NEAR(scribble, 360 - 72, 3);     // 1 s into its second turn: -72 degrees
    EXPECT_NEAR(longHand, 180, 3);          // 2 s into its second turn
    EXPECT_NEAR(shortHand, -10 + 45, 3);    // 6 s of 48
}

TEST_F(GameTest, Question31TheLastLifeStopsTheClockUnderTheOverlay) {
    jumpToQuestion(31);
    toLastLife();
    d.tap(cx, cy);
    EXPECT_EQ(d.overlay(), "continue");
    auto rotations = [&] {
        std::vector<double> r;
        for (auto [image, n] : std::vector<std::pair<const char*, int>>{
                 {"Clock_scrible.png", 1}, {"Clock_hand.png", 1}, {"Clock_hand.png", 2}}) {
            auto o = d.imageAt(image, n);
            r.push_back(o ? o->rotation : -1000);
        }
        return r;
    };
    auto before = rotations();
    d.wait(1500);
    EXPECT_EQ(rotations(), before);
    useContinue(d);
    EXPECT_EQ(d.scene(), "Question31");
    EXPECT_EQ(bw::getLives(), 10);
    double r0 = d.imageAt("Clock_hand.png", 2)->rotation;
    d.wait(500);
    EXPECT_NE(d.imageAt("Clock_hand.png", 2)->rotation, r0);  // rebuilt and turning again
}

// ---------------------------------------------------------------------------------------------
// Question 32: rub the cage bars away, then the ghost.

namespace {
// One touch that begins at (x, y) and makes `moves` move events, wobbling a unit around the centre of
// `image` (followed as it moves); then it ends.
void rubMoves(bw::Driver& d, double x, double y, const std::string& image, int moves) {
    d.down(x, y);
    for (int i = 0; i < moves; ++i) {
        auto o = d.imageAt(image);
        ASSERT_TRUE(o) << image << " after " << i << " moves";
        d.move(o->x + (i % 2 ? 1 : -1), o->y);
    }
    auto o = d.imageAt(image);
    if (o)
        d.up(o->x, o->y);
    else
        d.up(x, y);
}
}  // namespace

TEST_F(GameTest, Question32TapsOnTheCageDoNothingTheBackgroundCostsALife) {
    jumpToQuestion(32);
    shot("q32");
    auto bars = d.imageAt("Cage_bars.png");
    ASSERT_TRUE(bars);
    d.tap(bars->x, bars->y);
    d.tap(bars->x - 90, bars->y + 80);  // on the cage frame, which has no handler: still the bars' area
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_DOUBLE_EQ(d.imageAt("Cage_bars.png")->alpha, 1.0);
    d.tap(bw::layout().minVisibleX + 30, bw::layout().maxVisibleY - 20);
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(question(), 32);
}

TEST_F(GameTest, Question32RubbingTheBarsThenTheGhostSetsItFree) {
    jumpToQuestion(32);
    auto bars = d.imageAt("Cage_bars.png");
    ASSERT_TRUE(bars);
    rubMoves(d, bars->x, bars->y, "Cage_bars.png", 149);
    ASSERT_TRUE(d.imageAt("Cage_bars.png"));
    EXPECT_NEAR(d.imageAt("Cage_bars.png")->alpha, 1.0 / 150, 1e-9);
    EXPECT_NEAR(d.imageAt("Cage_frame.png")->alpha, 1.0, 1e-9);  // the cage still stands
    auto ghostBefore = d.imageAt("Ghost.png");
    ASSERT_TRUE(ghostBefore);
    // The ghost takes no rubbing while caged: the bars lie over it.
    rubMoves(d, bars->x, bars->y, "Cage_bars.png", 1);  // the 150th move: the bars are gone
    d.wait(300);
    EXPECT_TRUE(d.findImage("Cage_bars.png").empty());
    EXPECT_TRUE(d.findImage("Cage_frame.png").empty());  // collapsed and faded
    auto ghost = d.imageAt("Ghost.png");
    ASSERT_TRUE(ghost);
    EXPECT_NEAR(ghost->h, 103.6 * 1.45, 0.5);
    EXPECT_DOUBLE_EQ(ghost->alpha, 1.0);
    EXPECT_EQ(bw::getLives(), 10);
    shot("q32_free");

    // Free of the cage, it paces almost the whole width.
    double minX = 1e9, maxX = -1e9;
    for (int i = 0; i < 60 * 6; ++i) {
        d.wait(1000.0 / 60);
        auto g = d.imageAt("Ghost.png");
        minX = std::min(minX, g->x);
        maxX = std::max(maxX, g->x);
    }
    EXPECT_LT(minX, bw::layout().minVisibleX + 70);
    EXPECT_GT(maxX, bw::layout().maxVisibleX - 70);

    // 150 more move events over the ghost; 149 are not enough.
    ghost = d.imageAt("Ghost.png");
    rubMoves(d, ghost->x, ghost->y, "Ghost.png", 149);
    EXPECT_EQ(question(), 32);
    ghost = d.imageAt("Ghost.png");
    rubMoves(d, ghost->x, ghost->y, "Ghost.png", 1);
    d.wait(100);
    EXPECT_EQ(question(), 33);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question32ADragFromTheBackgroundCostsALifeAndStillRubs) {
    jumpToQuestion(32);
    auto bars = d.imageAt("Cage_bars.png");
    ASSERT_TRUE(bars);
    d.down(bars->x - 180, bars->y);  // the background
    EXPECT_EQ(bw::getLives(), 9);
    for (int i = 0; i < 30; ++i) d.move(bars->x + (i % 2 ? 2 : -2), bars->y);
    d.up(bars->x, bars->y);
    EXPECT_EQ(bw::getLives(), 9);  // the moves and the end cost nothing more
    EXPECT_NEAR(d.imageAt("Cage_bars.png")->alpha, 120.0 / 150, 1e-9);
}

TEST_F(GameTest, Question32TheLastLifeFreezesTheGhost) {
    jumpToQuestion(32);
    toLastLife();
    d.tap(bw::layout().minVisibleX + 30, bw::layout().maxVisibleY - 20);
    EXPECT_EQ(d.overlay(), "continue");
    auto before = d.imageAt("Ghost.png");
    ASSERT_TRUE(before);
    d.wait(1200);
    auto after = d.imageAt("Ghost.png");
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(before->x, after->x);
    EXPECT_DOUBLE_EQ(before->y, after->y);
}

// ---------------------------------------------------------------------------------------------
// Question 33: all twelve months have 28 days.

namespace {
const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// The middle of the tile whose name text is `month` (the name sits 19 units above the tile's centre).
std::pair<double, double> tileOf(bw::Driver& d, const std::string& month) {
    auto t = d.findText(month);
    EXPECT_EQ(t.size(), 1u) << month;
    if (t.empty()) return {-100, -100};
    return {t[0].x, t[0].y + 19};
}
}  // namespace

TEST_F(GameTest, Question33TilesStandInCalendarOrderWithTheirDays) {
    jumpToQuestion(33);
    shot("q33");
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < 12; ++i) {
        auto [x, y] = tileOf(d, kMonthNames[i]);
        EXPECT_NEAR(x, 47 + 76 * (i % 6), 0.5) << kMonthNames[i];
        EXPECT_NEAR(y, i < 6 ? 128 : 204, 0.5) << kMonthNames[i];
        // Its number of days, 6 units below the picture's centre.
        bool found = false;
        for (const auto& t : d.findText(std::to_string(days[i])))
            if (std::abs(t.x - x) < 1 && std::abs(t.y - (y + 6)) < 1) found = true;
        EXPECT_TRUE(found) << kMonthNames[i];
    }
}

TEST_F(GameTest, Question33EachTileCountsOnceAndAllTwelveAdvance) {
    jumpToQuestion(33);
    auto [jx, jy] = tileOf(d, "January");
    d.tap(jx, jy);
    d.tap(jx, jy);  // the same tile again, still shrinking: counts for nothing
    d.wait(300);
    d.tap(jx, jy);  // and once it is gone
    d.tap(jx + 38, jy + 38);  // between the tiles: nothing
    d.tap(cx, bw::layout().maxVisibleY - 20);
    for (int i = 1; i < 11; ++i) {
        auto [x, y] = tileOf(d, kMonthNames[i]);
        d.tap(x, y);
    }
    EXPECT_EQ(question(), 33);  // eleven months so far
    EXPECT_EQ(bw::getLives(), 10);
    auto [dx, dy] = tileOf(d, "December");
    d.tap(dx, dy);
    d.wait(100);
    EXPECT_EQ(question(), 34);
    d.wait(5000);  // the bomb was stopped
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(d.overlay(), "none");
}

TEST_F(GameTest, Question33TheTwelfthTouchMustBeatTheBomb) {
    struct Case {
        int lives;
        double waitBeforeLast;
        bool inTime;
    } cases[] = {{10, 4200, true}, {10, 5200, false}, {3, 5200, false}};
    for (const auto& c : cases) {
        jumpToQuestion(33);
        bw::loseLife(10 - c.lives);
        for (int i = 0; i < 11; ++i) {
            auto [x, y] = tileOf(d, kMonthNames[i]);
            d.tap(x, y);
        }
        d.wait(c.waitBeforeLast);
        auto [x, y] = tileOf(d, "December");
        d.tap(x, y);
        d.wait(100);
        if (c.inTime) {
            EXPECT_EQ(question(), 34) << c.lives;
            EXPECT_EQ(bw::getLives(), c.lives);
        } else {
            EXPECT_EQ(bw::getLives(), 0) << c.lives;  // every remaining life at once
            EXPECT_EQ(d.overlay(), "continue");
            EXPECT_EQ(d.scene(), "Question33");
            useContinue(d);  // a fresh question 33 and ten lives for the next case
            EXPECT_EQ(d.scene(), "Question33");
            EXPECT_EQ(bw::getLives(), 10);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Question 34: type the secret word.

namespace {
// Taps the field where it is drawn (its text, or the middle of its picture).
void tapField(bw::Driver& d) {
    auto pic = d.imageAt("TextFieldBackground.png");
    ASSERT_TRUE(pic);
    d.tap(pic->x, pic->y);
}
}  // namespace

TEST_F(GameTest, Question34TheFieldInvitesTypingAndEmptiesWhenTapped) {
    jumpToQuestion(34);
    shot("q34");
    auto hint = d.findText("Tap here to type");
    ASSERT_EQ(hint.size(), 1u);
    tapField(d);
    EXPECT_TRUE(d.findText("Tap here to type").empty());
    keys("type the secret");
    shot("q34_typing");
    EXPECT_EQ(d.findText("the secret").size(), 1u);
    EXPECT_EQ(bw::getLives(), 10);  // typing alone judges nothing
    EXPECT_EQ(question(), 34);
}

TEST_F(GameTest, Question34TheTypedAnswerShowsWholeInTheField) {
    // Capitals are the widest the answer can be typed; it still shows from its first letter.
    for (auto [w, h] : {std::pair{480, 320}, std::pair{1136, 640}, std::pair{1024, 768}}) {
        startGame({}, w, h);
        jumpToQuestion(34);
        tapField(d);
        keys("type THE SECRET WORD");
        EXPECT_EQ(d.findText("THE SECRET WORD").size(), 1u) << w << "x" << h;
        auto pic = d.imageAt("TextFieldBackground.png");
        auto text = d.findText("THE SECRET WORD");
        ASSERT_TRUE(pic && !text.empty());
        EXPECT_LE(text[0].w, pic->w - 20);
    }
}

TEST_F(GameTest, Question34TheThreeWordsOfThePromptInAnyCaseAdvance) {
    struct Case {
        const char* typed;
        const char* finish;  // how the editing ends
        bool right;
    } cases[] = {
        {"the secret word", "key Return", true},
        {"THE SECRET WORD", "key Return", true},
        {"The SeCrEt Word", "key Return", true},
        {"the secret word", "tap away", true},
        {"the secret wordd", "key BackSpace\nkey Return", true},
        {"the secret word.", "key Return", false},
        {"the  secret word", "key Return", false},
        {" the secret word", "key Return", false},
        {"the secret word ", "key Return", false},
        {"secret word", "key Return", false},
        {"password", "tap away", false},
        {"the secret word", "key Escape", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.finish);
        jumpToQuestion(34);
        tapField(d);
        typeKeys(d, c.typed);
        if (std::string(c.finish) == "tap away")
            d.tap(cx, bw::layout().maxVisibleY - 30);
        else
            keys(c.finish);
        d.wait(100);
        if (c.right) {
            EXPECT_EQ(question(), 35);
            EXPECT_EQ(bw::getLives(), 10);
            // The field went with the scene: nothing of it is drawn and it has no keyboard.
            EXPECT_TRUE(d.findText(c.typed).empty());
            eng::KeyEvent typed;
            typed.text = "x";
            EXPECT_FALSE(eng::engine().keys.emit(typed));
        } else {
            EXPECT_EQ(question(), 34);
            EXPECT_EQ(bw::getLives(), 9);  // exactly one life for one submission
        }
    }
}

TEST_F(GameTest, Question34TappingInAndAwayWithoutTypingCostsALife) {
    jumpToQuestion(34);
    tapField(d);
    d.tap(cx, bw::layout().maxVisibleY - 30);  // away from the field: the empty text is judged
    EXPECT_EQ(bw::getLives(), 9);
    d.tap(cx, bw::layout().maxVisibleY - 30);  // the field no longer has the keyboard: a plain stray touch
    EXPECT_EQ(bw::getLives(), 9);
    tapField(d);
    keys("key Return");  // submitting nothing
    EXPECT_EQ(bw::getLives(), 8);
    tapField(d);
    tapField(d);  // a second tap into the field keeps the keyboard
    EXPECT_EQ(bw::getLives(), 8);
    keys("type the secret word\nkey Return");
    d.wait(100);
    EXPECT_EQ(question(), 35);
    EXPECT_EQ(bw::getLives(), 8);
}

TEST_F(GameTest, Question34ThePartyPhraseStartsTheRainbowForGood) {
    jumpToQuestion(34);
    EXPECT_FALSE(bw::rainbowscreen.running());
    tapField(d);
    keys("type Start the disco party\nkey Return");
    EXPECT_TRUE(bw::rainbowscreen.running());
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(question(), 34);
    d.wait(2000);
    shot("q34_rainbow");
    EXPECT_GT(bw::rainbowscreen.frameCounter(), 100);
    // Again, any number of times, without cost: the count starts over each time.
    tapField(d);
    keys("type START THE DISCO PARTY\nkey Return");
    EXPECT_LT(bw::rainbowscreen.frameCounter(), 5);
    EXPECT_EQ(bw::getLives(), 10);
    tapField(d);
    keys("type the secret word\nkey Return");
    d.wait(1000);
    EXPECT_EQ(question(), 35);
    EXPECT_TRUE(bw::rainbowscreen.running());  // over the next scene too
    d.wait(3000);
    shot("q35_rainbow");
    EXPECT_TRUE(bw::rainbowscreen.running());
}

TEST_F(GameTest, Question34TheLastLifeRemovesTheFieldFirst) {
    jumpToQuestion(34);
    toLastLife();
    tapField(d);
    keys("type open sesame\nkey Return");
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_TRUE(d.findText("open sesame").empty());
    eng::KeyEvent typed;
    typed.text = "x";
    EXPECT_FALSE(eng::engine().keys.emit(typed));  // nothing holds the keyboard
    useContinue(d);
    EXPECT_EQ(d.scene(), "Question34");
    EXPECT_EQ(d.findText("Tap here to type").size(), 1u);  // one fresh field
    tapField(d);
    keys("type the secret word\nkey Return");
    d.wait(100);
    EXPECT_EQ(question(), 35);
}

// ---------------------------------------------------------------------------------------------
// Question 35: the robot's words in the order question 7 showed them.

namespace {
std::string saying(std::initializer_list<int> order) {
    std::string s;
    for (int n : order) {
        std::string w = bw::links::robotWords[n - 1];
        if (w.front() != '#') w = "#" + w;
        s += (s.empty() ? "" : " ") + w;
    }
    return s;
}
}  // namespace

TEST_F(GameTest, Question35OnlyTheRobotsOwnOrderAdvances) {
    jumpToQuestion(35);
    d.wait(1500);  // the arms slide in
    shot("q35");
    struct Arm {
        std::string label;
        bool left, top;
    } wrongArms[] = {{saying({2, 1, 3, 4}), true, true},
                     {saying({3, 2, 1, 4}), true, false},
                     {saying({1, 3, 2, 4}), false, false}};
    int lives = 10;
    for (const auto& a : wrongArms) {
        auto t = d.findText(a.label);
        ASSERT_EQ(t.size(), 1u) << a.label;
        EXPECT_EQ(t[0].x < cx, a.left) << a.label;
        EXPECT_EQ(t[0].y < cy, a.top) << a.label;
        for (int press = 0; press < 2; ++press) {  // one life per release
            d.tap(t[0].x, t[0].y);
            EXPECT_EQ(bw::getLives(), --lives) << a.label;
        }
    }
    d.tap(cx, cy);  // beside the arms: nothing
    d.tap(cx, bw::layout().maxVisibleY - 20);
    EXPECT_EQ(bw::getLives(), lives);
    auto right = d.findText(saying({1, 2, 3, 4}));
    ASSERT_EQ(right.size(), 1u);
    EXPECT_GT(right[0].x, cx);
    EXPECT_LT(right[0].y, cy);
    d.tap(right[0].x, right[0].y);
    d.wait(100);
    EXPECT_EQ(question(), 36);
    EXPECT_EQ(bw::getLives(), lives);
}

TEST_F(GameTest, Question35AWrongArmOnTheLastLifeOpensTheOverlay) {
    jumpToQuestion(35);
    d.wait(1500);
    toLastLife();
    auto t = d.findText(saying({3, 2, 1, 4}));
    ASSERT_EQ(t.size(), 1u);
    d.tap(t[0].x, t[0].y);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(d.scene(), "Question35");
}
