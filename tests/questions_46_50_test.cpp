// Questions 46 to 50, played as a player plays them.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"

#include "audio/SoundManager.h"
#include "engine/display/Image.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

int clicks() { return played(""); }

// Also for looking: saves the screen with the scene's invisible touch areas (but not the HUD's)
// drawn half-opaque, to see that they sit over the drawn buttons.
void shotWithTouchAreas(const std::string& name) {
    if (!std::getenv("BW_SHOTS")) return;
    std::vector<eng::DisplayObject*> areas;
    for (const auto& c : bw::switcher.currentScene()->children())
        if (c->kind() == eng::DisplayObject::Kind::Rect && c->hasTouch() && c->alpha == 0) areas.push_back(c.get());
    for (auto* a : areas) {
        a->alpha = 0.45;
        a->tint = {1, 0, 0, 1};
    }
    shot(name);
    for (auto* a : areas) a->alpha = 0;
}

// The drawn text whose centre lies near (x, y).
std::optional<bw::SeenObject> textNear(const bw::Driver& d, double x, double y) {
    for (const auto& s : d.seen())
        if (s.isText && std::abs(s.x - x) < 3 && std::abs(s.y - y) < 3) return s;
    return std::nullopt;
}

// The visible object showing `image` whose centre is nearest to x.
std::optional<bw::SeenObject> imageNearX(const bw::Driver& d, const std::string& image, double x) {
    std::optional<bw::SeenObject> best;
    for (const auto& s : d.findImage(image))
        if (!best || std::abs(s.x - x) < std::abs(best->x - x)) best = s;
    return best;
}

}  // namespace

// With sounds on, so that the clicks can be counted.
class Batch46Test : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        bw::soundmanager.setSoundsChoice(true);
    }
};

// ---- 46: the lift ----

class Question46Test : public Batch46Test {
protected:
    void enter() {
        jumpToQuestion(46);
        auto lift = d.imageAt("Elevator.png");
        ASSERT_TRUE(lift);
        liftX = lift->x;
        liftY = lift->y;
    }
    // The floor number shown above the doors.
    std::string floor() const {
        auto t = textNear(d, liftX, liftY - 82);
        return t ? t->text : "";
    }
    void press(double dy) { d.tap(liftX + 83, liftY + dy); }
    void up() { press(-38); }
    void stop() { press(10); }
    void down() { press(56); }
    // Lets frames pass until the floor shows `n` (at most `ms`).
    bool waitForFloor(int n, double ms = 5000) {
        for (int f = 0; f < bw::Driver::framesFor(ms); ++f) {
            if (floor() == std::to_string(n)) return true;
            d.frames(1);
        }
        return floor() == std::to_string(n);
    }
    double liftX = 0, liftY = 0;
};

TEST_F(Question46Test, TheFloorClimbsOneATickAndStopAtEightAdvances) {
    enter();
    EXPECT_EQ(floor(), "1");
    d.wait(1000);
    EXPECT_EQ(floor(), "1");  // standing until a direction is pressed
    shot("q46_start");

    int clicksBefore = clicks();
    up();
    EXPECT_EQ(clicks(), clicksBefore + 1);
    // Frame by frame: every value from 1 to 9 in turn, each shown for one tick of 150 ms (9 frames).
    std::vector<std::pair<std::string, int>> runs;  // value, frames shown
    while (runs.size() < 10) {
        std::string f = floor();
        if (runs.empty() || runs.back().first != f)
            runs.push_back({f, 1});
        else
            ++runs.back().second;
        d.frames(1);
    }
    for (int i = 0; i < 9; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)].first, std::to_string(i + 1));
    // Floor 8 comes with the seventh tick after up and stays for exactly one tick.
    for (int i = 1; i < 9; ++i) EXPECT_NEAR(runs[static_cast<size_t>(i)].second, 9, 1) << "floor " << i + 1;
    EXPECT_EQ(bw::getLives(), 10);

    // Back down to 8 and stop there.
    down();
    ASSERT_TRUE(waitForFloor(8));
    shot("q46_floor8");
    shotWithTouchAreas("q46_areas");
    stop();
    d.wait(100);
    EXPECT_EQ(question(), 47);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question46Test, StopAtAnotherFloorCostsALifeAndTheLiftGoesOn) {
    enter();
    stop();  // standing at floor 1
    EXPECT_EQ(bw::getLives(), 9);
    up();
    ASSERT_TRUE(waitForFloor(4));
    stop();
    EXPECT_EQ(bw::getLives(), 8);
    EXPECT_EQ(question(), 46);
    EXPECT_TRUE(waitForFloor(12, 2000));  // still climbing, with no upper limit
    ASSERT_TRUE(waitForFloor(30, 4000));
    EXPECT_EQ(bw::getLives(), 8);
}

TEST_F(Question46Test, GoingDownStopsAtTheGroundFloor) {
    enter();
    down();  // already at floor 1
    d.wait(1000);
    EXPECT_EQ(floor(), "1");
    up();
    ASSERT_TRUE(waitForFloor(5));
    down();
    ASSERT_TRUE(waitForFloor(1));
    d.wait(1500);
    EXPECT_EQ(floor(), "1");
    EXPECT_EQ(bw::getLives(), 10);  // the direction buttons never cost a life
    up();
    EXPECT_TRUE(waitForFloor(3, 400));  // and it climbs again from 1
}

TEST_F(Question46Test, TouchesBesideTheButtonsCostALifeEach) {
    enter();
    struct Case {
        const char* what;
        double x, y;
    };
    const Case cases[] = {
        {"the lift's doors", liftX - 40, liftY + 20},
        {"the panel between up and stop", liftX + 83, liftY - 13},
        {"the panel below down", liftX + 83, liftY + 85},
        {"the floor number", liftX, liftY - 82},
        {"the background", 40, bw::HEIGHT - 30},
    };
    int lives = bw::getLives();
    for (const auto& c : cases) {
        d.tap(c.x, c.y);
        EXPECT_EQ(bw::getLives(), --lives) << c.what;
    }
    EXPECT_EQ(floor(), "1");
}

TEST_F(Question46Test, TheLastLifeStopsTheLiftUnderTheOverlay) {
    enter();
    up();
    ASSERT_TRUE(waitForFloor(3));
    toLastLife();
    stop();
    EXPECT_EQ(d.overlay(), "continue");
    std::string frozen = floor();
    d.wait(1500);
    EXPECT_EQ(floor(), frozen);

    useContinue(d);
    EXPECT_EQ(d.scene(), "Question46");
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(floor(), "1");
    d.wait(500);
    EXPECT_EQ(floor(), "1");  // rebuilt standing
}

// ---- 47: the bomb over the button ----

class Question47Test : public Batch46Test {
protected:
    std::optional<bw::SeenObject> bombBody() const { return d.imageAt("Bomb_bomb.png"); }
    // The bomb itself: its position is the centre of what it shows.
    const eng::DisplayObject* bomb() const {
        for (const auto& c : bw::switcher.currentScene()->children())
            if (c->name == "bomb") return c.get();
        return nullptr;
    }
    // The answer button (the HUD's Help button shows the same picture, in its corner).
    std::optional<bw::SeenObject> button() const { return imageNearX(d, "SquareButton.png", cx); }
    // The bomb's body is drawn 11.25 left of and 18.75 below the bomb's centre.
};

TEST_F(Question47Test, TheButtonUnderTheBombWorksOnlyOnceTheBombIsDraggedAside) {
    jumpToQuestion(47);
    auto b = bombBody();
    auto btn = button();
    ASSERT_TRUE(b && btn && bomb());
    double bombX = bomb()->x, bombY = bomb()->y;
    EXPECT_NEAR(bombX, cx, 1e-9);
    EXPECT_NEAR(bombY, cy - 120, 1e-9);
    EXPECT_NEAR(btn->w, 33.5, 0.5);
    EXPECT_NEAR(btn->h, 30.5, 0.5);
    EXPECT_NEAR(btn->x, cx - 5, 0.5);
    EXPECT_NEAR(btn->y, cy - 120 + 14, 0.5);
    shot("q47_start");

    // The bomb lies over the button: a touch there takes the bomb, not the button.
    d.tap(btn->x, btn->y);
    d.wait(100);
    EXPECT_EQ(question(), 47);
    EXPECT_EQ(bw::getLives(), 10);

    // Dragged from off its centre, the bomb keeps the offset to the finger.
    double fromX = b->x + 10, fromY = b->y - 5;
    d.drag(fromX, fromY, fromX - 150, fromY + 60, 300);
    EXPECT_NEAR(bomb()->x, bombX - 150, 1e-6);
    EXPECT_NEAR(bomb()->y, bombY + 60, 1e-6);
    EXPECT_EQ(bw::getLives(), 10);
    shot("q47_dragged");

    // The arrow on the button has no handler of its own: pressing acts on release.
    d.down(btn->x, btn->y);
    EXPECT_EQ(question(), 47);
    d.up(btn->x, btn->y);
    d.wait(100);
    EXPECT_EQ(question(), 48);
    EXPECT_EQ(bw::getLives(), 10);
    d.wait(11000);  // the bomb was stopped
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(d.overlay(), "none");
}

TEST_F(Question47Test, TheDraggedBombStaysOnTheScreen) {
    jumpToQuestion(47);
    ASSERT_TRUE(bomb());
    double hw = bomb()->width() / 2, hh = bomb()->height() / 2;
    struct Case {
        const char* where;
        double toX, toY, wantX, wantY;  // wanted bomb centre
    };
    const Case cases[] = {
        {"far left, far up", -400, -400, bw::layout().minVisibleX + hw, bw::layout().minVisibleY + hh},
        {"far right, far down", 900, 900, bw::layout().maxVisibleX - hw, bw::layout().maxVisibleY - hh - 50},
    };
    for (const auto& c : cases) {
        auto now = bombBody();
        ASSERT_TRUE(now);
        d.drag(now->x, now->y, c.toX, c.toY, 200);
        EXPECT_NEAR(bomb()->x, c.wantX, 1.5) << c.where;
        EXPECT_NEAR(bomb()->y, c.wantY, 1.5) << c.where;
    }
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question47Test, TheBombTakesEveryLifeAfterTenSeconds) {
    for (int lives : {10, 3}) {
        jumpToQuestion(47);
        bw::loseLife(10 - lives);
        d.wait(9500);
        EXPECT_EQ(bw::getLives(), lives);
        EXPECT_EQ(d.overlay(), "none");
        d.wait(700);
        EXPECT_EQ(bw::getLives(), 0) << "starting with " << lives;
        EXPECT_EQ(d.overlay(), "continue");
        useContinue(d);
        ASSERT_EQ(d.scene(), "Question47");
    }
}

TEST_F(Question47Test, PressingTheButtonJustBeforeTheEndStopsTheBomb) {
    jumpToQuestion(47);
    auto b = bombBody();
    ASSERT_TRUE(b);
    d.drag(b->x, b->y, b->x + 160, b->y + 80, 200);
    d.wait(9300);
    auto btn = button();
    ASSERT_TRUE(btn);
    d.tap(btn->x, btn->y);
    d.wait(2000);
    EXPECT_EQ(question(), 48);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question47Test, ACupLiftsAndDropsOnceForTouchesDuringItsMove) {
    jumpToQuestion(47);
    // Distance from the cup's centre down to its shadow's: 60 standing, 160 lifted.
    auto gap = [&](double x) {
        auto cup = imageNearX(d, "PlasticCup_cup.png", x);
        auto shadow = imageNearX(d, "PlasticCup_shadow.png", x);
        return cup && shadow ? shadow->y - cup->y : -1;
    };
    auto shadowWidth = [&](double x) {
        auto s = imageNearX(d, "PlasticCup_shadow.png", x);
        return s ? s->w : -1;
    };
    for (double x : {cx - 140, cx, cx + 140}) {
        EXPECT_NEAR(gap(x), 60, 0.5);
        EXPECT_NEAR(shadowWidth(x), 19, 0.5);
    }
    int secondary = played("clicksecondary");

    auto cup = imageNearX(d, "PlasticCup_cup.png", cx - 140);
    ASSERT_TRUE(cup);
    auto standingShadow = imageNearX(d, "PlasticCup_shadow.png", cx - 140);
    ASSERT_TRUE(standingShadow);
    double cupY = cup->y, shadowY = standingShadow->y;
    d.tap(cup->x, cup->y);
    d.wait(150);
    d.tap(cup->x, cup->y - 20);  // still moving: ignored
    d.wait(500);
    EXPECT_NEAR(gap(cx - 140), 160, 0.5);
    // The cup itself rises the whole 100; its shadow stays where it lay.
    EXPECT_NEAR(imageNearX(d, "PlasticCup_cup.png", cx - 140)->y, cupY - 100, 0.5);
    EXPECT_NEAR(imageNearX(d, "PlasticCup_shadow.png", cx - 140)->y, shadowY, 0.5);
    EXPECT_NEAR(shadowWidth(cx - 140), 114, 0.5);
    EXPECT_EQ(played("clicksecondary"), secondary + 1);
    shot("q47_cup_lifted");

    cup = imageNearX(d, "PlasticCup_cup.png", cx - 140);
    d.tap(cup->x, cup->y);  // the move has ended: down again
    d.wait(500);
    EXPECT_NEAR(gap(cx - 140), 60, 0.5);
    EXPECT_NEAR(shadowWidth(cx - 140), 19, 0.5);
    EXPECT_EQ(played("clicksecondary"), secondary + 2);

    // Nothing is under a cup, and nothing beside them counts either.
    d.tap(40, bw::HEIGHT - 30);
    d.tap(cx, cy + 120);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(question(), 47);
}

// ---- 48: the blinking creatures ----

class Question48Test : public Batch46Test {
protected:
    struct Creature {
        double x, y;
    };
    // Spots on each creature that no other creature covers.
    static inline const Creature kMiddle{cx, cy - 60}, kLeft{cx - 175, cy + 15}, kRight{cx + 175, cy + 15};

    bool shut(const Creature& c) const {
        for (const auto& s : d.findImage("Creature_eyesclosed.png"))
            if (std::abs(s.x - c.x) < 25 && std::abs(s.y - c.y) < 45 && s.alpha > 0.99) return true;
        return false;
    }
    bool open(const Creature& c) const {
        for (const auto& s : d.findImage("Creature_eyesopen.png"))
            if (std::abs(s.x - c.x) < 25 && std::abs(s.y - c.y) < 45 && s.alpha > 0.99) return true;
        return false;
    }
    // Lets frames pass until the creature's eyes are `closed` (true) or open again (false).
    bool waitFor(const Creature& c, bool closed, double ms = 3000) {
        for (int f = 0; f < bw::Driver::framesFor(ms); ++f) {
            if (shut(c) == closed) return true;
            d.frames(1);
        }
        return shut(c) == closed;
    }
    void pokeWhenShut(const Creature& c) {
        ASSERT_TRUE(waitFor(c, false));
        ASSERT_TRUE(waitFor(c, true));
        d.tap(c.x, c.y);
    }
};

TEST_F(Question48Test, PokingEachWhileItBlinksAdvances) {
    jumpToQuestion(48);
    for (const auto& c : {kMiddle, kLeft, kRight}) EXPECT_TRUE(open(c) && !shut(c));
    shot("q48_open");
    int before = clicks();
    pokeWhenShut(kRight);
    shot("q48_right_poked");
    pokeWhenShut(kLeft);
    pokeWhenShut(kMiddle);
    d.wait(100);
    EXPECT_EQ(question(), 49);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(clicks(), before + 3);  // one click a poke, none more for moving on
}

TEST_F(Question48Test, OnlyTheQuarterSecondOfTheBlinkCounts) {
    jumpToQuestion(48);
    // Late in the blink: still shut 200 ms after the eyes closed, so the poke is right.
    ASSERT_TRUE(waitFor(kRight, true));
    d.wait(200);
    ASSERT_TRUE(shut(kRight));
    d.tap(kRight.x, kRight.y);
    EXPECT_EQ(bw::getLives(), 10);

    // Just after the left one's eyes open again: wrong.
    ASSERT_TRUE(waitFor(kLeft, true));
    ASSERT_TRUE(waitFor(kLeft, false, 400));
    d.tap(kLeft.x, kLeft.y);
    EXPECT_EQ(bw::getLives(), 9);
    // And any time with the eyes open: wrong, once a touch.
    ASSERT_TRUE(open(kMiddle) || waitFor(kMiddle, false));
    d.tap(kMiddle.x, kMiddle.y);
    EXPECT_EQ(bw::getLives(), 8);
    EXPECT_EQ(question(), 48);
    d.tap(cx, bw::HEIGHT - 20);  // the background ignores touches
    EXPECT_EQ(bw::getLives(), 8);
}

TEST_F(Question48Test, APokedCreatureIsGoneForGood) {
    jumpToQuestion(48);
    pokeWhenShut(kLeft);
    EXPECT_EQ(bw::getLives(), 10);
    d.tap(kLeft.x, kLeft.y);  // while it vanishes
    d.wait(300);
    EXPECT_FALSE(open(kLeft) || shut(kLeft));
    for (int i = 0; i < 6; ++i) {  // at every moment of its old blink beat
        d.tap(kLeft.x, kLeft.y);
        d.wait(300);
    }
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(question(), 48);
}

TEST_F(Question48Test, TheLastLifeStopsTheBlinking) {
    jumpToQuestion(48);
    toLastLife();
    ASSERT_TRUE(open(kMiddle) || waitFor(kMiddle, false));
    d.tap(kMiddle.x, kMiddle.y);
    EXPECT_EQ(d.overlay(), "continue");
    bool r = shut(kRight), l = shut(kLeft), m = shut(kMiddle);
    for (int i = 0; i < 30; ++i) {  // 3 s: more than a beat of every creature
        d.wait(100);
        ASSERT_EQ(shut(kRight), r);
        ASSERT_EQ(shut(kLeft), l);
        ASSERT_EQ(shut(kMiddle), m);
    }
    useContinue(d);
    EXPECT_EQ(d.scene(), "Question48");
    EXPECT_TRUE(waitFor(kRight, true, 1200));  // blinking again in the rebuilt scene
}

// ---- 49: the light behind the background ----

class Question49Test : public Batch46Test {
protected:
    const eng::DisplayObject* background() const {
        for (const auto& c : bw::switcher.currentScene()->children())
            if (c->kind() == eng::DisplayObject::Kind::Image &&
                static_cast<const eng::Image*>(c.get())->file() == bw::layout().backgroundName)
                return c.get();
        return nullptr;
    }
    double bgY() const { return background() ? background()->y : -1; }
    double alphaOf(const std::string& image) const {
        for (const auto& c : bw::switcher.currentScene()->children())
            if (c->kind() == eng::DisplayObject::Kind::Image &&
                static_cast<const eng::Image*>(c.get())->file() == image)
                return c->alpha;
        return -1;
    }
    // A bare spot of the background, left of the certificates.
    static constexpr double kBareX = 30, kBareY = 100;
    static inline const double kLightX = cx + 65, kLightY = cy - 80;
};

TEST_F(Question49Test, PullingTheBackgroundDownUncoversTheLightThatTurnsGreenOnRelease) {
    jumpToQuestion(49);
    EXPECT_NEAR(bgY(), cy, 1e-9);  // the light lies hidden under the background
    d.tap(kLightX, kLightY);  // that is the background: a drag of nothing
    EXPECT_EQ(bw::getLives(), 10);
    shot("q49_start");

    d.down(kBareX, kBareY);
    for (int i = 1; i <= 10; ++i) d.move(kBareX, kBareY + 17 * i);
    EXPECT_NEAR(bgY(), cy + 170, 0.5);
    EXPECT_NEAR(alphaOf("TrafficLight_red.png"), 1, 1e-9);
    EXPECT_NEAR(alphaOf("TrafficLight_green.png"), 0, 1e-9);
    shot("q49_pulled");
    // A second finger on the uncovered light while it is red costs a life.
    eng::engine().touch(eng::TouchEvent::Began, kLightX, kLightY, 1);
    eng::engine().touch(eng::TouchEvent::Ended, kLightX, kLightY, 1);
    d.frames(1);
    EXPECT_EQ(bw::getLives(), 9);

    d.up(kBareX, kBareY + 170);
    EXPECT_NEAR(alphaOf("TrafficLight_red.png"), 0, 1e-9);
    EXPECT_GT(alphaOf("TrafficLight_green.png"), 0.99);
    EXPECT_GT(bgY(), cy + 100);  // on its way back, the light still uncovered
    shot("q49_green");
    int before = clicks();
    d.tap(kLightX, kLightY);
    d.wait(100);
    EXPECT_EQ(question(), 50);
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(clicks(), before + 1);
}

TEST_F(Question49Test, TheBackgroundSlidesBackAndASecondDragStartsAtTheCentre) {
    jumpToQuestion(49);
    d.drag(kBareX, kBareY, kBareX, kBareY + 160, 200);
    d.wait(900);
    EXPECT_NEAR(bgY(), cy, 0.01);  // back at the centre, the light covered again
    EXPECT_GT(alphaOf("TrafficLight_green.png"), 0.99);  // green until the next drag begins
    d.tap(kLightX, kLightY);  // on the background now
    EXPECT_EQ(question(), 49);

    d.drag(kBareX, kBareY, kBareX, kBareY + 160, 200);
    d.wait(100);  // part of the way back
    double partWay = bgY();
    EXPECT_GT(partWay, cy + 40);
    d.down(kBareX, kBareY + 100);
    EXPECT_NEAR(bgY(), cy, 0.01);  // at once
    EXPECT_NEAR(alphaOf("TrafficLight_red.png"), 1, 1e-9);
    EXPECT_NEAR(alphaOf("TrafficLight_green.png"), 0, 1e-9);
    d.wait(500);
    EXPECT_NEAR(bgY(), cy, 0.01);  // the old return tween was cancelled: still under the finger
    d.move(kBareX, kBareY + 130);
    EXPECT_NEAR(bgY(), cy + 30, 0.5);
    d.up(kBareX, kBareY + 130);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question49Test, ADragThatBeginsOnACertificateOrThePromptCostsALifeAndMovesNothing) {
    jumpToQuestion(49);
    auto certs = d.findImage("CertificateF.png");
    ASSERT_EQ(certs.size(), 3u);
    auto prompt = d.findText("Tap the button further down!");
    ASSERT_EQ(prompt.size(), 1u);
    std::vector<std::pair<double, double>> starts;
    for (const auto& c : certs) starts.push_back({c.x, c.y});
    starts.push_back({prompt[0].x, prompt[0].y});
    int lives = 10;
    for (auto [x, y] : starts) {
        d.drag(x, y, x, y + 170, 200);
        EXPECT_EQ(bw::getLives(), --lives) << x << "," << y;
        EXPECT_NEAR(bgY(), cy, 0.01);
        auto now = d.findImage("CertificateF.png");
        ASSERT_EQ(now.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(now[i].y, certs[i].y, 0.01);
    }
    EXPECT_EQ(question(), 49);

    toLastLife();
    d.tap(certs[0].x, certs[0].y);
    EXPECT_EQ(d.overlay(), "continue");
}

// ---- 50: the office number ----

class Question50Test : public Batch46Test {
protected:
    void enter() {
        jumpToQuestion(50);
        auto phone = d.imageAt("OldPhone.png");
        ASSERT_TRUE(phone);
        phoneX = phone->x;
        phoneY = phone->y;
    }
    // The keys as drawn on the telephone: four rows of three, star, 0 and hash at the bottom.
    void key(char k) {
        const std::string order = "123456789*0#";
        auto i = static_cast<double>(order.find(k));
        int col = static_cast<int>(i) % 3, row = static_cast<int>(i) / 3;
        d.tap(phoneX - 29.5 + 42 * col, phoneY + 3 + 26 * row);
    }
    std::string display() const {
        auto t = textNear(d, phoneX + 17, phoneY - 25);
        return t ? t->text : "";
    }
    double phoneX = 0, phoneY = 0;
};

TEST_F(Question50Test, DiallingTheCardsNumberEndsTheRun) {
    enter();
    const std::string& number = bw::links::officeNumber;
    ASSERT_EQ(number.size(), 10u);
    shot("q50_start");
    shotWithTouchAreas("q50_areas");
    int before = clicks();
    for (size_t i = 0; i < number.size(); ++i) {
        key(number[i]);
        if (i == 3) shot("q50_dialling");
    }
    EXPECT_EQ(clicks(), before + 10);
    EXPECT_EQ(bw::getLives(), 10);
    d.wait(600);
    EXPECT_EQ(d.scene(), "gamecomplete");
}

TEST_F(Question50Test, AWrongKeyCostsALifeAndKeepsWhatWasDialled) {
    enter();
    const std::string& number = bw::links::officeNumber;
    const std::string keys = "123456789*0#";
    // Every wrong key at the start costs one life, and nothing is dialled.
    for (char k : keys) {
        if (k == number[0]) continue;
        key(k);
        EXPECT_EQ(bw::getLives(), 9) << k;
        EXPECT_EQ(display(), "") << k;
        bw::addLife(1);
    }
    // A wrong key in the middle keeps the digits and the digit expected.
    for (size_t i = 0; i < 4; ++i) key(number[i]);
    std::string shown = number.substr(0, 3) + "-" + number.substr(3, 1);
    EXPECT_EQ(display(), shown);
    key(number[4] == '#' ? '*' : '#');
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(display(), shown);
    key(number[4] == '1' ? '2' : '1');
    EXPECT_EQ(bw::getLives(), 8);
    for (size_t i = 4; i < number.size() - 1; ++i) key(number[i]);
    EXPECT_EQ(display(), number.substr(0, 3) + "-" + number.substr(3, 6));
    EXPECT_EQ(question(), 50);
    d.tap(40, bw::HEIGHT - 30);  // beside the telephone: ignored
    d.tap(phoneX - 100, phoneY + 40);  // the telephone's body
    EXPECT_EQ(bw::getLives(), 8);
    key(number.back());
    EXPECT_EQ(display(), number.substr(0, 3) + "-" + number.substr(3));
    d.wait(600);
    EXPECT_EQ(d.scene(), "gamecomplete");
}

TEST_F(Question50Test, AWrongKeyOnTheLastLifeOpensTheOverlay) {
    enter();
    key(bw::links::officeNumber[0]);
    toLastLife();
    key('*');
    EXPECT_EQ(d.overlay(), "continue");
    useContinue(d);
    EXPECT_EQ(d.scene(), "Question50");
    EXPECT_EQ(display(), "");  // rebuilt: the first digit expected again
}
