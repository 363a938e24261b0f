// Questions 6 to 10, played as a player plays them.
#include <cmath>
#include <cstdint>
#include <functional>

#include "Harness.h"

#include "audio/SoundManager.h"
#include "engine/display/Image.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Helper.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {


// Lets frames pass until `done` holds; returns how many passed, or -1 when `limitMs` ran out first.
int waitUntil(bw::Driver& d, const std::function<bool()>& done, double limitMs) {
    for (int f = 0; f <= bw::Driver::framesFor(limitMs); ++f) {
        if (done()) return f;
        d.frames(1);
    }
    return -1;
}

// Does a touch at (x, y) land on the picture itself (its turned box), not just near it?
bool covers(const bw::SeenObject& o, double x, double y) {
    auto p = o.object->toLocal(x, y);
    return o.object->containsLocal(p.x, p.y);
}

const eng::Image& image(const bw::SeenObject& o) { return *static_cast<const eng::Image*>(o.object); }
// The nail group around a nail picture (it carries the shrinking).
const eng::DisplayObject& nailGroup(const bw::SeenObject& o) { return *o.object->parent(); }
bool hammered(const bw::SeenObject& nail) { return image(nail).tint.r < 1; }
// Does the bomb's countdown (not the HUD's clock) show `seconds`?
bool bombShows(bw::Driver& d, const std::string& seconds) {
    for (const auto& t : d.findText(seconds))
        for (auto* p = t.object->parent(); p; p = p->parent())
            if (p->name == "bomb") return true;
    return false;
}

}  // namespace

// ---- Question 6 ----

TEST_F(GameTest, Question6EveryTouchButTheCreatureCostsOneLife) {
    jumpToQuestion(6);
    auto creature = d.imageAt("CreatureBucky.png");
    ASSERT_TRUE(creature);
    struct Miss {
        const char* where;
        double x, y;
    } misses[] = {{"left of the creature", creature->x - creature->w / 2 - 15, creature->y},
                  {"below it", creature->x, creature->y + creature->h / 2 + 15},
                  {"on the prompt", bw::WIDTH / 2, bw::layout().questionTitlePosition + 10}};
    int lives = 10;
    for (const auto& m : misses) {
        d.tap(m.x, m.y);
        EXPECT_EQ(bw::getLives(), --lives) << m.where;
    }
    d.tap(creature->x, creature->y);
    d.wait(100);
    EXPECT_EQ(question(), 7);
    EXPECT_EQ(bw::getLives(), lives);
}

// ---- Question 7 ----

TEST_F(GameTest, Question7SpeaksTheFourWordsInOrderThenSteps) {
    jumpToQuestion(7);
    const auto& words = bw::links::robotWords;
    // The first word comes 1.9 s into the scene, then one every 950 ms, each alone in the bubble.
    ASSERT_GE(waitUntil(d, [&] { return !d.findText(words[0]).empty(); }, 2000), 0);
    for (size_t i = 1; i < words.size(); ++i) {
        d.wait(900);
        EXPECT_FALSE(d.findText(words[i - 1]).empty()) << "word " << i << " is shown for 950 ms";
        d.wait(50);
        EXPECT_TRUE(d.findText(words[i - 1]).empty());
        EXPECT_FALSE(d.findText(words[i]).empty()) << "word " << i + 1;
    }
    std::string firstPrompt = "What does the robot say?";
    EXPECT_FALSE(d.findText(firstPrompt).empty());
    d.wait(950);  // 5.7 s: silence, the new prompt, the bubble leaves and the robot steps to the middle
    for (const auto& w : words) EXPECT_TRUE(d.findText(w).empty());
    EXPECT_TRUE(d.findText(firstPrompt).empty());
    d.wait(300);
    EXPECT_FALSE(d.imageAt("Robot_speech.png")) << "the bubble has slid off the screen";
    auto face = d.imageAt("Robot_face.png");
    ASSERT_TRUE(face);
    EXPECT_NEAR(face->x, bw::WIDTH / 2, 0.5);
}

TEST_F(GameTest, Question7TheRobotOnlyAnswersOnceItHasFinishedTalking) {
    jumpToQuestion(7);
    auto face = [&] { return *d.imageAt("Robot_face.png"); };
    auto bubble = d.imageAt("Robot_speech.png");
    ASSERT_TRUE(d.imageAt("Robot_face.png") && bubble);
    // Tapping it while it talks (wherever it stands), on the bubble, or beside it: nothing happens.
    auto pester = [&] {
        d.tap(face().x, face().y);
        d.tap(face().x, face().y - 40);
        d.tap(bubble->x, bubble->y);
        d.tap(20, 300);
    };
    pester();
    d.wait(1000);
    pester();
    // The last word appears at 4.75 s; the robot is ready 950 ms later, at 5.7 s.
    ASSERT_GE(waitUntil(d, [&] { return !d.findText(bw::links::robotWords[3]).empty(); }, 5000), 0);
    d.wait(700);
    pester();
    EXPECT_EQ(question(), 7);
    EXPECT_EQ(bw::getLives(), 10);
    d.wait(500);  // now ready; the speech timer still has one firing left (at 6.65 s)
    d.tap(face().x, face().y);
    d.wait(100);
    EXPECT_EQ(question(), 8);
    EXPECT_EQ(bw::getLives(), 10);
}

// ---- Question 8 ----

namespace {
// The topmost nail that still needs hammering, as the player sees the pile.
std::optional<bw::SeenObject> topUnfinishedNail(bw::Driver& d) {
    for (const auto& n : d.findImage("Nail.png"))
        if (!hammered(n)) return n;
    return std::nullopt;
}
}  // namespace

TEST_F(GameTest, Question8FiveTapsFinishANailAndItLetsTouchesThroughToTheNailBelow) {
    // Nails land at random: take the first build in which a nail's centre also lies on a nail below it.
    std::optional<bw::SeenObject> upper, lower;
    for (int seed = 1; seed < 40 && !upper; ++seed) {
        bw::setFixedSeed(seed);
        jumpToQuestion(8);
        auto nails = d.findImage("Nail.png");
        ASSERT_EQ(nails.size(), 8u);
        for (const auto& u : nails) {
            std::vector<bw::SeenObject> under;  // every nail at u's centre, topmost first
            for (const auto& n : nails)
                if (covers(n, u.x, u.y)) under.push_back(n);
            if (under.size() >= 2 && under[0].object == u.object) {
                upper = u;
                lower = under[1];
                break;
            }
        }
    }
    ASSERT_TRUE(upper) << "no overlapping nails in 40 builds";
    bw::soundmanager.setSoundsChoice(true);
    auto& clicks = bw::soundmanager.playedCounts();
    auto count = [&](const char* s) { return clicks.count(s) ? clicks.at(s) : 0; };
    int secondary = count("clicksecondary"), plain = count("");
    for (int tap = 1; tap <= 5; ++tap) {
        d.tap(upper->x, upper->y);
        EXPECT_NEAR(nailGroup(*upper).xScale, std::pow(0.85, tap), 1e-9) << "after tap " << tap;
    }
    EXPECT_EQ(count("clicksecondary") - secondary, 5);
    EXPECT_EQ(count("") - plain, 1) << "the finishing tap clicks as well";
    EXPECT_TRUE(hammered(*upper));
    EXPECT_FALSE(hammered(*lower));
    // A sixth tap on the finished nail goes through it to the one below.
    d.tap(upper->x, upper->y);
    EXPECT_NEAR(nailGroup(*upper).xScale, std::pow(0.85, 5), 1e-9);
    EXPECT_NEAR(nailGroup(*lower).xScale, 0.85, 1e-9);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question8NailsLieWhollyOnEveryScreenShapeAndTheirFlashUnderTheHud) {
    for (auto [w, h] : {std::pair{480, 320}, std::pair{1136, 640}, std::pair{1024, 768}}) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            bw::AppOptions opts;
            opts.seed = seed;
            startGame(opts, w, h);
            jumpToQuestion(8);
            auto nails = d.findImage("Nail.png");
            ASSERT_EQ(nails.size(), 8u);
            for (const auto& n : nails) {
                double turn = n.rotation * M_PI / 180;
                double hw = (std::abs(n.w * std::cos(turn)) + std::abs(n.h * std::sin(turn))) / 2;
                double hh = (std::abs(n.w * std::sin(turn)) + std::abs(n.h * std::cos(turn))) / 2;
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " seed " + std::to_string(seed));
                EXPECT_GE(n.x - hw, bw::layout().minVisibleX - 0.5);
                EXPECT_LE(n.x + hw, bw::layout().maxVisibleX + 0.5);
                EXPECT_GE(n.y - hh, bw::layout().minVisibleY - 0.5);
                EXPECT_LE(n.y + hh, bw::layout().maxVisibleY + 0.5);
            }
        }
        // A hammered nail's white flash is the question's own: it lies under the clock and the lives.
        auto nail = topUnfinishedNail(d);
        ASSERT_TRUE(nail);
        for (int tap = 0; tap < 5; ++tap) d.tap(nail->x, nail->y);
        const auto* scene = bw::HUD->parent();
        int hud = scene->indexOf(bw::HUD.get()), flash = -1;
        for (size_t i = 0; i < scene->numChildren(); ++i)
            if (scene->child(i)->kind() == eng::DisplayObject::Kind::Circle) flash = static_cast<int>(i);
        ASSERT_GE(flash, 0) << "no flash";
        EXPECT_LT(flash, hud);
    }
}

TEST_F(GameTest, Question8TouchesBesideTheNailsAreIgnored) {
    jumpToQuestion(8);
    auto nails = d.findImage("Nail.png");
    auto bomb = d.imageAt("Bomb_bomb.png");
    ASSERT_TRUE(bomb);
    // The bomb (which has no handler of its own) and a few bare spots, none of them over a nail.
    std::vector<std::pair<double, double>> spots;
    for (double x = 30; x < 470 && spots.size() < 4; x += 37)
        for (double y = 60; y < 300 && spots.size() < 4; y += 41) {
            bool onNail = false;
            for (const auto& n : nails) onNail = onNail || covers(n, x, y);
            if (!onNail) spots.emplace_back(x, y);
        }
    bool bombOverNail = false;
    for (const auto& n : nails) bombOverNail = bombOverNail || covers(n, bomb->x, bomb->y);
    if (!bombOverNail) spots.emplace_back(bomb->x, bomb->y);
    ASSERT_GE(spots.size(), 4u);
    for (auto [x, y] : spots) d.tap(x, y);
    EXPECT_EQ(bw::getLives(), 10);
    for (const auto& n : d.findImage("Nail.png")) EXPECT_EQ(nailGroup(n).xScale, 1.0);
}

TEST_F(GameTest, Question8TheEighthNailWithUnderASecondLeftStopsTheBomb) {
    jumpToQuestion(8);
    // Everything but the very last tap, quickly.
    for (int i = 0; i < 8; ++i) {
        auto nail = topUnfinishedNail(d);
        ASSERT_TRUE(nail);
        for (int t = 0; t < (i < 7 ? 5 : 4); ++t) d.tap(nail->x, nail->y);
    }
    auto last = topUnfinishedNail(d);
    ASSERT_TRUE(last);
    EXPECT_EQ(d.findImage("Nail.png").size(), 8u);
    // The bomb reads 1 from 11 s on; tap the last time with a fraction of that second left.
    EXPECT_TRUE(bombShows(d, "11") || bombShows(d, "10"));
    ASSERT_GE(waitUntil(d, [&] { return bombShows(d, "1"); }, 12000), 0);
    d.wait(800);
    EXPECT_EQ(bw::getLives(), 10);
    d.tap(last->x, last->y);
    EXPECT_TRUE(hammered(*last));
    d.wait(400);  // the exit is under way, past the bomb's zero
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(d.overlay(), "none");
    EXPECT_TRUE(bombShows(d, "1")) << "the bomb stopped at 1";
    EXPECT_EQ(question(), 8);
    d.wait(500);  // 825 ms after the last tap the nails are gone and the next question comes
    EXPECT_EQ(question(), 9);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question8NailsShrinkAwayOneAfterAnotherThenTheQuestionAdvances) {
    jumpToQuestion(8);
    for (int i = 0; i < 8; ++i) {
        auto nail = topUnfinishedNail(d);
        ASSERT_TRUE(nail);
        for (int t = 0; t < 5; ++t) d.tap(nail->x, nail->y);
    }
    // Midway through the exit the early nails are already fainter than the late ones.
    d.wait(300);
    std::vector<double> alphas;
    for (const auto& n : d.findImage("Nail.png")) alphas.push_back(n.alpha);  // topmost (latest) first
    ASSERT_FALSE(alphas.empty());
    EXPECT_LT(alphas.back(), alphas.front());
    EXPECT_EQ(question(), 8);
    d.wait(600);
    EXPECT_EQ(question(), 9);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question8TheBombRunningOutTakesEveryLife) {
    jumpToQuestion(8);
    bw::loseLife(4);
    auto nail = topUnfinishedNail(d);
    d.tap(nail->x, nail->y);
    d.wait(12100);
    EXPECT_EQ(bw::getLives(), 0);
    EXPECT_EQ(d.overlay(), "continue");
}

// ---- Question 9 ----

TEST_F(GameTest, Question9OnlyTheLetterBIsRight) {
    jumpToQuestion(9);
    d.wait(500);  // the arms have slid in
    auto bear = d.imageAt("Bear.png");
    ASSERT_TRUE(bear);
    d.tap(bear->x, bear->y);  // ignored
    d.tap(bw::WIDTH / 2, 300);
    EXPECT_EQ(bw::getLives(), 10);
    int lives = 10;
    for (const char* wrongArm : {"A", "Beats me!", "Anything, he can't hear you!"}) {
        auto label = d.findText(wrongArm);
        ASSERT_EQ(label.size(), 1u) << wrongArm;
        d.tap(label[0].x, label[0].y);
        EXPECT_EQ(bw::getLives(), --lives) << wrongArm;
        EXPECT_EQ(question(), 9);
    }
    auto b = d.findText("B");
    ASSERT_EQ(b.size(), 1u);
    d.tap(b[0].x, b[0].y);
    d.wait(100);
    EXPECT_EQ(question(), 10);
    EXPECT_EQ(bw::getLives(), lives);
}

// ---- Question 10 ----

TEST_F(GameTest, Question10AShotInTheFirstFramesTakesThePicture) {
    jumpToQuestion(10);
    auto potato = d.imageAt("Potato.png"), frame = d.imageAt("SquareOutlineNew.png");
    ASSERT_TRUE(potato && frame);
    // Both start at the centre and go right, the potato 3 units a frame faster.
    EXPECT_GT(potato->x, frame->x);
    EXPECT_LE(potato->x - frame->x, 40.5);
    d.tap(bw::WIDTH / 2, bw::HEIGHT - 25);  // anywhere is a shot
    double stoppedAt = d.imageAt("Potato.png")->x;
    d.tap(bw::WIDTH / 2, bw::HEIGHT - 25);  // the camera has already clicked: nothing
    d.wait(500);
    EXPECT_EQ(d.imageAt("Potato.png")->x, stoppedAt);
    EXPECT_EQ(bw::getLives(), 10);
    EXPECT_EQ(question(), 10);
    d.wait(600);
    EXPECT_EQ(question(), 11);
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(GameTest, Question10TheyBounceOffTheEdgesAndAMissCostsALife) {
    jumpToQuestion(10);
    auto& potato = *d.imageAt("Potato.png")->object;
    auto& frame = *d.imageAt("SquareOutlineNew.png")->object;
    // The potato turns at the right edge and faces left; the frame, slower, turns later.
    ASSERT_GE(waitUntil(d, [&] { return potato.xScale < 0; }, 1000), 0);
    EXPECT_NEAR(potato.x, bw::layout().maxVisibleX - 35.5, 7);
    double px = potato.x, fx = frame.x;
    d.frames(1);
    EXPECT_DOUBLE_EQ(potato.x, px - 7);
    EXPECT_DOUBLE_EQ(frame.x, fx + 4);
    ASSERT_FALSE(bw::toolkit.pointInObject(potato.x, potato.y, frame, 40));
    d.tap(40, bw::HEIGHT - 25);
    EXPECT_EQ(bw::getLives(), 9);
    EXPECT_EQ(d.overlay(), "none");
    double after = potato.x;
    d.wait(100);
    EXPECT_NE(potato.x, after) << "a miss does not stop the motion";
    // Back at the left edge the potato faces right again.
    ASSERT_GE(waitUntil(d, [&] { return potato.xScale > 0; }, 2000), 0);
    EXPECT_NEAR(potato.x, bw::layout().minVisibleX + 35.5, 7);
}

TEST_F(GameTest, Question10AMissWithTheLastLifeFreezesBothUnderTheOverlay) {
    jumpToQuestion(10);
    bw::loseLife(9);
    auto& potato = *d.imageAt("Potato.png")->object;
    auto& frame = *d.imageAt("SquareOutlineNew.png")->object;
    ASSERT_GE(waitUntil(d, [&] { return !bw::toolkit.pointInObject(potato.x, potato.y, frame, 40); }, 1000), 0);
    d.tap(40, bw::HEIGHT - 25);
    EXPECT_EQ(d.overlay(), "continue");
    double px = potato.x, fx = frame.x;
    d.wait(1000);
    EXPECT_EQ(potato.x, px);
    EXPECT_EQ(frame.x, fx);
}
