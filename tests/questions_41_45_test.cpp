// Questions 41 to 45, played as a player plays them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"

#include "audio/SoundManager.h"
#include "engine/display/Group.h"
#include "engine/display/Image.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

int clicks() {
    const auto& counts = bw::soundmanager.playedCounts();
    auto it = counts.find("");
    return it == counts.end() ? 0 : it->second;
}

// The prompt: the one text that the scene holds itself (the HUD's and the arms' lie in groups of their own).
const eng::Text* promptObject() {
    for (const auto& c : bw::switcher.currentScene()->children())
        if (c->kind() == eng::DisplayObject::Kind::Text) return static_cast<const eng::Text*>(c.get());
    return nullptr;
}
std::string promptText(const bw::Driver&) {
    auto p = promptObject();
    return p ? p->text() : "";
}

// Releases the answer arm whose label reads `label`.
void releaseArm(bw::Driver& d, const std::string& label) {
    auto arm = d.findText(label);
    ASSERT_EQ(arm.size(), 1u) << label;
    d.tap(arm[0].x, arm[0].y);
}

// Question 45 has moved on to 46.
bool movedOnFrom45(const bw::Driver& d) { return question() == 46 && d.scene() == "Question46"; }

int indexInScene(const eng::DisplayObject* o) { return bw::switcher.currentScene()->indexOf(o); }

}  // namespace

// With sounds on, so that the clicks can be counted.
class Batch41Test : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        bw::soundmanager.setSoundsChoice(true);
    }
};

// ---- 41: the bat comes out in the dark ----

class Question41Test : public Batch41Test {
protected:
    std::optional<bw::SeenObject> bat() const { return d.imageAt("Bat.png"); }
    const eng::DisplayObject* cover() const {
        for (const auto& c : bw::switcher.currentScene()->children())
            if (c->kind() == eng::DisplayObject::Kind::Rect && !c->hasTouch() && !c->isHitTestable) return c.get();
        return nullptr;
    }
};

TEST_F(Question41Test, TurningTheScreenToTheFloorBringsOutTheBatAndTappingItAdvances) {
    jumpToQuestion(41);
    std::string before = promptText(d);
    EXPECT_FALSE(bat());  // hidden at the start
    d.tap(60, bw::HEIGHT - 40);  // the background costs a life while the bat hides
    EXPECT_EQ(bw::getLives(), 9);
    shot("q41_light");

    eng::engine().setPose(eng::Pose::FaceDown);
    d.wait(300);
    auto b = bat();
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->w, 223, 0.5);
    EXPECT_NEAR(b->h, 128, 0.5);
    EXPECT_NEAR(b->alpha, 1, 1e-6);
    EXPECT_NE(promptText(d), before);
    ASSERT_TRUE(cover());
    EXPECT_NEAR(cover()->alpha, 0.5, 1e-6);
    shot("q41_dark");

    // Beside the bat nothing costs a life any more: the background, the prompt, next to the bat.
    for (auto [x, y] : {std::pair{60.0, bw::HEIGHT - 40.0}, {cx, bw::layout().questionTitlePosition + 12}, {cx + 150, cy}})
        d.tap(x, y);
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(question(), 41);

    d.tap(b->x, b->y);
    d.wait(100);
    EXPECT_EQ(question(), 42);
    EXPECT_EQ(bw::getLives(), 9);
}

TEST_F(Question41Test, OnlyAReadingOfAtLeast095GFacingTheFloorCounts) {
    struct Case {
        const char* what;
        double gx, gy, gz;
        bool comesOut;
    };
    const Case cases[] = {
        {"held normally", -1, 0, 0, false},
        {"just below the mark", -0.31, 0, 0.949, false},
        {"facing the sky", 0, 0, -1, false},
        {"upside down", 1, 0, 0, false},
        {"exactly the mark", -0.31, 0, 0.95, true},
        {"flat on its face", 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startGame();
        bw::soundmanager.setSoundsChoice(true);
        jumpToQuestion(41);
        int clicksBefore = clicks();
        eng::engine().setPose(eng::Pose::Custom, c.gx, c.gy, c.gz);
        d.wait(500);
        EXPECT_EQ(bat().has_value(), c.comesOut);
        EXPECT_EQ(clicks(), clicksBefore + (c.comesOut ? 1 : 0));
        EXPECT_EQ(question(), 41);
        EXPECT_EQ(bw::getLives(), 10);
    }
}

TEST_F(Question41Test, OnceTheBatIsOutTheDeviceIsNoLongerRead) {
    jumpToQuestion(41);
    eng::engine().setPose(eng::Pose::FaceDown);
    d.wait(300);
    ASSERT_TRUE(bat());
    int clicksAfter = clicks();
    std::string tapPrompt = promptText(d);
    // Held face down, lifted and turned face down again: the bat comes out once, with one click.
    d.wait(1000);
    eng::engine().setPose(eng::Pose::Normal);
    d.wait(300);
    eng::engine().setPose(eng::Pose::FaceDown);
    d.wait(300);
    EXPECT_EQ(clicks(), clicksAfter);
    EXPECT_EQ(promptText(d), tapPrompt);
    EXPECT_TRUE(bat());
}

TEST_F(Question41Test, TheDarkCoverDimsTheHudButNotThePrompt) {
    jumpToQuestion(41);
    const auto& scene = bw::switcher.currentScene();
    ASSERT_TRUE(cover());
    int hud = indexInScene(bw::HUD.get());
    int dark = indexInScene(cover());
    int promptIndex = -1, batIndex = -1;
    for (size_t i = 0; i < scene->numChildren(); ++i) {
        if (scene->child(i)->kind() == eng::DisplayObject::Kind::Text) promptIndex = static_cast<int>(i);
        if (scene->child(i)->kind() == eng::DisplayObject::Kind::Image &&
            static_cast<const eng::Image&>(*scene->child(i)).file() == "Bat.png")
            batIndex = static_cast<int>(i);
    }
    EXPECT_LT(hud, dark);
    EXPECT_LT(dark, promptIndex);
    EXPECT_LT(promptIndex, batIndex);
    EXPECT_NEAR(cover()->alpha, 0, 1e-9);  // clear while the room is lit

    // Seen on the screen: in the dark, the prompt keeps its light grey while the HUD is dimmed.
    eng::engine().setPose(eng::Pose::FaceDown);
    d.wait(300);
    ASSERT_TRUE(promptObject());
    EXPECT_EQ(promptObject()->color, eng::Color::rgb255(204, 204, 204));
    EXPECT_NEAR(promptObject()->effectiveAlpha(), 1, 1e-9);
}

TEST_F(Question41Test, ABackgroundTouchOnTheLastLifeStopsListeningBeforeTheLoss) {
    jumpToQuestion(41);
    toLastLife();
    d.tap(60, bw::HEIGHT - 40);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::getLives(), 0);
    int clicksAfter = clicks();
    eng::engine().setPose(eng::Pose::FaceDown);
    d.wait(500);
    EXPECT_FALSE(bat());  // the frozen scene no longer reads the device
    EXPECT_EQ(clicks(), clicksAfter);
    EXPECT_EQ(question(), 41);
}

// ---- 42: as many presses as the hum has m's, then hands off ----

class Question42Test : public Batch41Test {
protected:
    // The number of m's in the hum, as the player counts them.
    int hum() const {
        std::string p = promptText(d);
        EXPECT_EQ(p.substr(0, 1), "H");
        EXPECT_EQ(p.substr(p.size() - 3), "...");
        return static_cast<int>(std::count(p.begin(), p.end(), 'm'));
    }
    void press(int times) {
        auto b = d.imageAt("DeadlyButton.png");
        ASSERT_TRUE(b);
        for (int i = 0; i < times; ++i) {
            d.tap(b->x, b->y);
            d.wait(150);  // the pop is over
        }
    }
};

TEST_F(Question42Test, PressingAsOftenAsTheHumHasMsThenWaitingFourSecondsAdvances) {
    jumpToQuestion(42);
    int n = hum();
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 8);
    shot("q42");
    int clicksBefore = clicks();
    press(n);
    EXPECT_EQ(clicks(), clicksBefore + n);  // one click a press
    d.wait(4000 - 150 - 50);                // 3950 ms after the last press
    EXPECT_EQ(question(), 42);
    d.wait(100);
    EXPECT_EQ(question(), 43);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(clicks(), clicksBefore + n + 1);
}

TEST_F(Question42Test, FewerPressesHaveNoTimeLimitAndStrayTouchesCostALife) {
    jumpToQuestion(42);
    int n = hum();
    press(n - 1);
    d.wait(10000);
    EXPECT_EQ(question(), 42);
    EXPECT_EQ(bw::getLives(), 10);
    auto b = d.imageAt("DeadlyButton.png");
    ASSERT_TRUE(b);
    auto p = d.findText(promptText(d));
    ASSERT_EQ(p.size(), 1u);
    const std::pair<double, double> strays[] = {{40, bw::HEIGHT - 30}, {p[0].x, p[0].y}, {b->x + 150, b->y}};
    int lives = 10;
    for (auto [x, y] : strays) {
        d.tap(x, y);
        EXPECT_EQ(bw::getLives(), --lives) << x << "," << y;
    }
    press(1);  // the presses made before still count
    d.wait(4000);
    EXPECT_EQ(question(), 43);
}

TEST_F(Question42Test, EveryTouchDuringTheWaitCostsALifeAndTheAdvanceStillComesOnTime) {
    jumpToQuestion(42);
    int n = hum();
    auto b = d.imageAt("DeadlyButton.png");
    ASSERT_TRUE(b);
    press(n);  // the last press was 150 ms ago
    d.tap(b->x, b->y);  // one press too many
    EXPECT_EQ(bw::getLives(), 9);
    d.wait(1000);
    d.tap(40, bw::HEIGHT - 30);  // beside the button
    EXPECT_EQ(bw::getLives(), 8);
    d.wait(2700);  // 3866 ms after the last press
    EXPECT_EQ(question(), 42);
    d.wait(150);
    EXPECT_EQ(question(), 43);
    EXPECT_EQ(bw::getLives(), 8);
}

TEST_F(Question42Test, AnExtraPressOnTheLastLifeCancelsTheWaitAndContinuingStartsAfresh) {
    jumpToQuestion(42);
    toLastLife();
    int n = hum();
    auto b = d.imageAt("DeadlyButton.png");
    ASSERT_TRUE(b);
    press(n);
    d.tap(b->x, b->y);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::getLives(), 0);
    d.wait(5000);
    EXPECT_EQ(question(), 42);  // the wait was cancelled before the loss
    EXPECT_EQ(d.overlay(), "continue");

    useContinue(d);
    ASSERT_EQ(d.overlay(), "none");
    ASSERT_EQ(d.scene(), "Question42");
    int again = hum();  // drawn anew
    d.wait(5000);
    EXPECT_EQ(question(), 42);  // nothing counted from before
    press(again);
    d.wait(4000);
    EXPECT_EQ(question(), 43);
    EXPECT_EQ(bw::getLives(), 10);
}

// ---- 43: the series' count ----

TEST_F(Batch41Test, Question43OnlyTheTopRightArmAdvancesAndEachOtherCostsALife) {
    jumpToQuestion(43);
    d.wait(600);  // the arms slide in
    shot("q43");
    auto top = d.findText("150");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_GT(top[0].x, cx);  // top right
    EXPECT_LT(top[0].y, cy);
    d.tap(cx, cy);  // beside the arms: ignored
    d.tap(cx, bw::HEIGHT - 20);
    EXPECT_EQ(bw::getLives(), 10);
    int lives = 10;
    for (const char* wrong : {"50", "Nobody knows", "Zero", "50"}) {
        releaseArm(d, wrong);
        EXPECT_EQ(bw::getLives(), --lives) << wrong;
        EXPECT_EQ(question(), 43);
    }
    releaseArm(d, "150");
    d.wait(100);
    EXPECT_EQ(question(), 44);
    EXPECT_EQ(bw::getLives(), lives);
}

TEST_F(Batch41Test, Question43AWrongArmOnTheLastLifeOpensTheContinueOverlay) {
    jumpToQuestion(43);
    toLastLife();
    d.wait(600);
    releaseArm(d, "Nobody knows");
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(question(), 43);
}

// ---- 44: only the targets that do not spin ----

class Question44Test : public Batch41Test {
protected:
    struct Sighting {
        const eng::DisplayObject* object;
        double x, y, rotation;
    };
    // Every target in the scene, on the screen or still off it.
    std::vector<Sighting> targets() const {
        std::vector<Sighting> out;
        for (const auto& o : d.seen())
            if (!o.isText && o.image == "Target.png") out.push_back({o.object, o.x, o.y, o.rotation});
        return out;
    }
    // Spinning targets turn on their way, so any that has crossed a little reads a rotation; a target
    // that has not turned by then does not spin.
    static bool spins(const Sighting& s) { return s.rotation > 0.1; }
    static bool wellInside(const Sighting& s) { return s.x > 60 && s.x < bw::WIDTH - 60; }

    // Waits, in steps of one frame, for a target of the kind asked for that is well inside the screen.
    std::optional<Sighting> waitFor(bool spinning, double maxMs = 6000) {
        for (double t = 0; t < maxMs; t += 1000.0 / 60) {
            for (const auto& s : targets())
                if (wellInside(s) && spins(s) == spinning) return s;
            d.frames(1);
        }
        return std::nullopt;
    }
    std::string prompt() const { return promptText(d); }
};

TEST_F(Question44Test, ShootingThreeTargetsThatDoNotSpinAdvances) {
    jumpToQuestion(44);
    EXPECT_EQ(prompt(), "Shoot 3 odd targets!");
    const char* after[] = {"Shoot 2 odd targets!", "Shoot 1 odd target!"};
    int clicksBefore = clicks();
    for (int hit = 0; hit < 3; ++hit) {
        SCOPED_TRACE(hit);
        auto odd = waitFor(false);
        ASSERT_TRUE(odd);
        if (hit == 0) shot("q44");
        d.tap(odd->x, odd->y);
        EXPECT_EQ(clicks(), clicksBefore + hit + 1);
        if (hit < 2) {
            EXPECT_EQ(prompt(), after[hit]);
            EXPECT_EQ(question(), 44);
            auto held = odd->object->shared_from_this();
            d.wait(150);  // it has vanished
            EXPECT_TRUE(held->removed());
        }
    }
    d.wait(100);
    EXPECT_EQ(question(), 45);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question44Test, EachTouchOnASpinningTargetCostsALifeAndTheBackgroundNothing) {
    jumpToQuestion(44);
    d.tap(cx, bw::HEIGHT - 30);
    d.tap(cx, cy);  // between the rows
    EXPECT_EQ(bw::getLives(), 10);
    int lives = 10;
    for (int i = 0; i < 3; ++i) {
        auto spinning = waitFor(true);
        ASSERT_TRUE(spinning);
        d.tap(spinning->x, spinning->y);
        EXPECT_EQ(bw::getLives(), --lives);
        d.tap(spinning->x, spinning->y);  // the same target again costs again
        EXPECT_EQ(bw::getLives(), --lives);
        d.wait(200);
    }
    EXPECT_EQ(prompt(), "Shoot 3 odd targets!");
    EXPECT_EQ(question(), 44);
}

TEST_F(Question44Test, EveryFifthSpawnIsOddAlternatingRowsTwoAndThreeBeatsApart) {
    jumpToQuestion(44);
    // Sample every frame; a target first seen not turning, and still not turning a beat later, is odd.
    std::map<const eng::DisplayObject*, std::pair<double, double>> firstSeen;  // time, y
    std::set<const eng::DisplayObject*> ordinary;
    std::vector<std::pair<double, double>> odd;  // time first seen, row
    std::set<const eng::DisplayObject*> counted;
    std::vector<std::shared_ptr<const eng::DisplayObject>> keep;
    double t = 0;
    int spawns = 0;
    for (; t < 8500; t += 1000.0 / 60) {
        for (const auto& s : targets()) {
            if (!firstSeen.count(s.object)) {
                keep.push_back(s.object->shared_from_this());  // no address is reused while we count
                firstSeen[s.object] = {t, s.y};
                ++spawns;
            }
            if (spins(s)) ordinary.insert(s.object);
            if (!spins(s) && !ordinary.count(s.object) && t - firstSeen[s.object].first > 700 &&
                counted.insert(s.object).second)
                odd.push_back(firstSeen[s.object]);
        }
        d.frames(1);
    }
    // 12 beats of two spawns in 8.5 s: odd on the 3rd, 5th, 8th and 10th beat.
    EXPECT_EQ(spawns, 24);
    ASSERT_EQ(odd.size(), 4u);
    const double upper = cy - 60, lower = cy + 42;
    const double rows[] = {upper, lower, upper, lower};
    const double gaps[] = {2, 3, 2};
    for (size_t i = 0; i < odd.size(); ++i) {
        EXPECT_NEAR(odd[i].second, rows[i], 0.5) << i;
        if (i > 0) EXPECT_NEAR(odd[i].first - odd[i - 1].first, gaps[i - 1] * 700, 20) << i;
    }
    EXPECT_EQ(ordinary.size() + odd.size(), 24u);
    // Nobody shot anything, and letting the odd targets escape cost nothing.
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(prompt(), "Shoot 3 odd targets!");
}

TEST_F(Question44Test, TargetsCrossInFourSecondsAndRemoveThemselves) {
    jumpToQuestion(44);
    auto first = waitFor(true);
    ASSERT_TRUE(first);
    auto find = [this](const eng::DisplayObject* o) -> std::optional<Sighting> {
        for (const auto& s : targets())
            if (s.object == o) return s;
        return std::nullopt;
    };
    // Upper row right to left, lower row left to right, at constant speed: 620 units in 4 s on a 3:2
    // screen, turning 90 degrees on the way.
    bool upper = first->y < cy;
    auto held = first->object->shared_from_this();
    d.wait(1000);
    auto later = find(first->object);
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->x - first->x, upper ? -155 : 155, 1.5);
    EXPECT_NEAR(later->rotation - first->rotation, 22.5, 0.3);
    d.wait(3000);
    EXPECT_TRUE(held->removed());
    d.wait(16000);
    // About four seconds' worth of spawns remain: no target outlives its crossing.
    EXPECT_LE(targets().size(), 2u * (4000 / 700 + 1));
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question44Test, ASpinningTargetOnTheLastLifeStopsTheSpawningBeforeTheLoss) {
    jumpToQuestion(44);
    toLastLife();
    auto spinning = waitFor(true);
    ASSERT_TRUE(spinning);
    d.tap(spinning->x, spinning->y);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::getLives(), 0);
    // Those on their way finish crossing; no new one comes.
    d.wait(4500);
    EXPECT_TRUE(targets().empty());
    d.wait(1500);
    EXPECT_TRUE(targets().empty());
}

// ---- 45: the secret square ----

class Question45Test : public Batch41Test {
protected:
    const double squareX = cx - 58, squareY = cy + 56;
    // The pixel size of the scene's background (its lowest picture) or of the enemy.
    int pixelSize(const std::string& image) const {
        if (image == "background.jpg")
            return static_cast<const eng::Image&>(*bw::switcher.currentScene()->child(0)).pixelate;
        auto o = d.imageAt(image);
        return o ? static_cast<const eng::Image*>(o->object)->pixelate : -1;
    }
};

TEST_F(Question45Test, TheGlitchBlocksAreTheSameContentSizeOnEveryScreen) {
    // A 1x screen draws the pictures from the plain files, a 1920 x 1280 one from the @4x files.
    for (auto [w, h] : {std::pair{480, 320}, std::pair{1920, 1280}}) {
        startGame({}, w, h);
        jumpToQuestion(45);
        for (int i = 0; i < 6; ++i) {
            for (auto [file, width] : {std::pair{"Enemy.png", 185.0}, std::pair{"background.jpg", bw::layout().backgroundWidth}}) {
                const auto* e = engine->images.get(file);
                ASSERT_TRUE(e && !e->missing) << file;
                double perUnit = e->pw / width;
                double units = pixelSize(file) / perUnit;
                EXPECT_GE(units, 2 - 0.3) << file << " on " << w << "x" << h;
                EXPECT_LE(units, 8 + 0.3) << file << " on " << w << "x" << h;
            }
            d.wait(300);  // the glitch changes
        }
    }
}

TEST_F(Question45Test, TouchingTheSquareTwiceAdvancesHoweverFarApart) {
    jumpToQuestion(45);
    shot("q45");
    int clicksBefore = clicks();
    d.tap(squareX, squareY);
    EXPECT_EQ(clicks(), clicksBefore + 1);
    d.wait(8000);
    EXPECT_EQ(question(), 45);
    d.tap(squareX + 25, squareY + 25);  // near its corner
    d.wait(100);
    EXPECT_TRUE(movedOnFrom45(d));
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(clicks(), clicksBefore + 2);
}

TEST_F(Question45Test, TouchesOutsideTheSquareCostALifeEachAndTheSquareKeepsItsCount) {
    jumpToQuestion(45);
    auto enemy = d.imageAt("Enemy.png");
    ASSERT_TRUE(enemy);
    EXPECT_NEAR(enemy->x, cx, 0.5);
    struct Case {
        const char* what;
        double x, y;
    };
    const Case cases[] = {
        {"the enemy's middle", cx, cy},
        {"the enemy's top right", cx + 60, cy - 60},
        {"the enemy just right of the square", squareX + 32, squareY},
        {"the enemy just above the square", squareX, squareY - 32},
        {"the prompt", cx, bw::layout().questionTitlePosition + 12},
        {"bare background", 30, bw::HEIGHT - 30},
    };
    d.tap(squareX, squareY);
    int lives = 10;
    for (const auto& c : cases) {
        d.tap(c.x, c.y);
        EXPECT_EQ(bw::getLives(), --lives) << c.what;
    }
    EXPECT_EQ(question(), 45);
    d.tap(squareX, squareY);
    d.wait(100);
    EXPECT_TRUE(movedOnFrom45(d));
}

TEST_F(Question45Test, InAMirrorRunTheSquareIsUnderTheEnemysMirroredLowerLeft) {
    bw::gametracker.setMirrorMode(true);
    jumpToQuestion(45);
    // The player sees the enemy's lower left on the right of the screen.
    const double seenX = bw::WIDTH - squareX;
    d.tap(bw::WIDTH - seenX, squareY);  // where the square would be unmirrored: the enemy's other leg
    EXPECT_EQ(bw::getLives(), 9);
    d.tap(seenX, squareY);
    d.tap(seenX, squareY);
    d.wait(100);
    EXPECT_TRUE(movedOnFrom45(d));
    EXPECT_EQ(bw::getLives(), 9);
}

TEST_F(Question45Test, ThePromptFlashesNineNoisesHidingTheFiveWordsAndThePicturesGlitch) {
    jumpToQuestion(45);
    const std::string claim = promptText(d);
    const double claimHeight = promptObject()->height();
    std::set<std::string> texts;
    std::set<int> bgSizes, enemySizes;
    int bgChanges = 0;
    int lastBg = pixelSize("background.jpg");
    for (int i = 0; i < 20000 / 50; ++i) {
        d.wait(50);
        if (promptText(d) != claim && texts.insert(promptText(d)).second) {
            shot("q45_noise" + std::to_string(texts.size()));
            // On one line, as the claim is: a noise never wraps, so no hidden word is split.
            EXPECT_NEAR(promptObject()->height(), claimHeight, 0.5) << promptText(d);
        }
        int bg = pixelSize("background.jpg");
        if (bg != lastBg) ++bgChanges;
        lastBg = bg;
        bgSizes.insert(bg);
        enemySizes.insert(pixelSize("Enemy.png"));
    }
    ASSERT_EQ(texts.size(), 9u);
    std::map<std::string, int> hidden;
    for (const auto& t : texts) {
        SCOPED_TRACE(t);
        EXPECT_GE(t.size(), 27u);
        EXPECT_LE(t.size(), 31u);
        std::string lower = t;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const char* w : {"touch", "bottom", "left", "square", "twice"}) {
            auto at = lower.find(w);
            if (at == std::string::npos) continue;
            ++hidden[w];
            std::string asShown = t.substr(at, std::string(w).size());
            std::string upper = w;
            for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_NE(asShown, w);  // in mixed case
            EXPECT_NE(asShown, upper);
        }
    }
    EXPECT_EQ(hidden.size(), 5u);
    for (const auto& [w, n] : hidden) EXPECT_EQ(n, 1) << w;
    // The pixel sizes change all the time, always between 2 and 8.
    EXPECT_GT(bgChanges, 50);
    EXPECT_GE(*bgSizes.begin(), 2);
    EXPECT_LE(*bgSizes.rbegin(), 8);
    EXPECT_GE(*enemySizes.begin(), 2);
    EXPECT_LE(*enemySizes.rbegin(), 8);
    EXPECT_GT(enemySizes.size(), 3u);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(Question45Test, AStrayTouchOnTheLastLifeStopsBothGlitchesBeforeTheLoss) {
    jumpToQuestion(45);
    toLastLife();
    d.tap(squareX, squareY);  // one on the square first
    d.tap(cx, cy);
    EXPECT_EQ(d.overlay(), "continue");
    EXPECT_EQ(bw::getLives(), 0);
    std::string frozen = promptText(d);
    int bg = pixelSize("background.jpg"), enemy = pixelSize("Enemy.png");
    for (int i = 0; i < 10; ++i) {
        d.wait(200);
        EXPECT_EQ(promptText(d), frozen);
        EXPECT_EQ(pixelSize("background.jpg"), bg);
        EXPECT_EQ(pixelSize("Enemy.png"), enemy);
    }
    EXPECT_EQ(question(), 45);
}
