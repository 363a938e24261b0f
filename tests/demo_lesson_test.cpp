// How a demonstration shows its solution, on every shape of screen: no two presses closer than the
// pace unless the caption says the question needs the speed, a finger that glides (never a jump) and
// stays in view, captions and controls that never cover what the solution touches and stand inside
// the visible area, and still the answer every time. Also the captions' form in the solutions.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "Harness.h"

#include "app/Selector.h"
#include "engine/Api.h"
#include "run/QuestionManager.h"
#include "scenes/Demo.h"
#include "scenes/DemoLesson.h"
#include "shell/Captions.h"
#include "shell/Fingers.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "toolkit/CaptionPlate.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

std::string textOf(const std::string& name) {
    auto* o = named(*eng::stageGroup(), name);
    return o && o->kind() == eng::DisplayObject::Kind::Text ? static_cast<eng::Text*>(o)->text() : "";
}

bool inside(const bw::SeenObject& o, double x, double y) {
    return std::fabs(x - o.x) < o.w / 2 && std::fabs(y - o.y) < o.h / 2;
}

struct Shape {
    std::uint64_t seed;
    int w, h;
};
// The shapes and seeds the solutions are tried on (tests/solutions_test.cpp).
const Shape kShapes[] = {{1234, 480, 320}, {7, 568, 320}, {2026, 480, 360}};

constexpr double kPace = 350;     // the least time from one press to the next that a person can follow
constexpr double kJump = 40;      // the most a finger may move from one frame to the next
constexpr double kFlick = 70;     // the same, where the question needs the speed
constexpr double kRubReach = 46;  // a rub's touch swaps sides (at most 30 units) and its stroke is drawn

// Watching a question from the answer sheet, as the player opens it.
class Watch : public GameTest {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
    }
    void watch(int n) {
        toMenu(true);  // with sound: a mistake is heard
        ASSERT_TRUE(bw::switcher.gotoScene("answersscreen"));
        d.wait(400);
        touchWatchControl(n);
    }
};

class Lesson : public Watch, public ::testing::WithParamInterface<int> {};

// One watched lesson, checked frame by frame: where its caption, finger and presses are against the
// frame before.
class LessonFrames {
public:
    explicit LessonFrames(std::string shotPrefix) : shotPrefix_(std::move(shotPrefix)) {}

    void check(int f) {
        if (shots_) shotWhenTheWordsRest(f);
        real_ = bw::finger(bw::DemoLesson::kTouchId);
        checkCaption(f);
        if (real_.down) checkPress(f);
        checkFinger(f);
        wasDown_ = real_.down;
        lastReal_ = {real_.x, real_.y};
    }
    int captioned() const { return captioned_; }

private:
    // BW_LESSON_SHOTS=DIR saves the screen at the key moments, to look at: the first presses, the
    // middle of each wait, and the end.
    void shot(const std::string& what) {
        if (shots_) eng::engine().capture(std::string(shots_) + "/" + shotPrefix_ + "_" + what + ".png");
    }
    void shotWhenTheWordsRest(int f) {
        const std::string words = textOf("demoCaptionText");
        if (words != lastWords_) wordsSince_ = 0;
        lastWords_ = words;
        const char* every = std::getenv("BW_LESSON_SHOTS_EVERY");  // frames, for a closer look
        if (++wordsSince_ == 40 || (every && f % std::max(1, std::atoi(every)) == 0)) shot("f" + std::to_string(f));
    }
    void checkCaption(int f) {
        auto plate = seen("demoCaptionPlate");
        if (!plate) return;
        // Whether the caption says the question needs the speed: as it reads now, or as it read last
        // while it stands aside.
        fast_ = seen("demoCaptionNote") && textOf("demoCaptionNote") == bw::DemoLesson::kFastNote;
        ++captioned_;
        const auto& l = bw::layout();
        EXPECT_TRUE(plate->x - plate->w / 2 >= l.minVisibleX && plate->x + plate->w / 2 <= l.maxVisibleX &&
                    plate->y - plate->h / 2 >= l.minVisibleY && plate->y + plate->h / 2 <= l.maxVisibleY)
            << "the caption stands outside the visible area at frame " << f << ": " << plate->x << "," << plate->y << " "
            << plate->w << "x" << plate->h;
    }
    void checkPress(int f) {
        for (const char* control : {"demoCaptionPlate", "demoBack"})
            if (auto c = seen(control))
                EXPECT_FALSE(inside(*c, real_.x, real_.y))
                    << control << " covers the solution's touch at " << real_.x << "," << real_.y << ", frame " << f;
        if (wasDown_) return;
        ++presses_;
        const double now = eng::now();
        if (!fast_) EXPECT_GE(now - lastPress_, kPace - 1) << "press " << presses_ << " came " << now - lastPress_ << " ms after the one before";
        lastPress_ = now;
        EXPECT_TRUE(seen("demoFinger")) << "a press with no finger drawn";
        if (presses_ <= 3) shot("press" + std::to_string(presses_));
    }
    void checkFinger(int f) {
        auto tip = seen("demoFinger");
        if (!tip) {
            lastTip_.reset();
            return;
        }
        // The drawn tip: where the picture's anchor is (its centre is offset from it).
        const auto* picture = named(*eng::stageGroup(), "demoFinger");
        ASSERT_NE(picture, nullptr);
        const eng::Point at{picture->x, picture->y};
        // Held down, it is on its touch, or sliding there (a held finger that has to move), within a
        // rub's strokes to either side, and on it as it presses.
        const double off = std::hypot(at.x - real_.x, at.y - real_.y);
        if (real_.down && !wasDown_) EXPECT_LT(off, 0.5) << "a press beside the finger at frame " << f;
        const bool realMoved = wasDown_ && std::hypot(real_.x - lastReal_.x, real_.y - lastReal_.y) > kJump;
        if (real_.down && heldOff_ >= 0 && !realMoved)
            EXPECT_TRUE(off <= kRubReach || off < heldOff_) << "the finger is " << off << " from its touch at frame " << f;
        heldOff_ = real_.down ? off : -1;
        if (lastTip_)
            EXPECT_LE(std::hypot(at.x - lastTip_->x, at.y - lastTip_->y), fast_ ? kFlick : kJump) << "the finger jumped at frame " << f;
        lastTip_ = at;
        const auto& l = bw::layout();
        EXPECT_TRUE(tip->x - tip->w / 2 >= l.minVisibleX - 1 && tip->x + tip->w / 2 <= l.maxVisibleX + 1 &&
                    tip->y - tip->h / 2 >= l.minVisibleY - 1 && tip->y + tip->h / 2 <= l.maxVisibleY + 1)
            << "the finger is cut at an edge at frame " << f << " (" << at.x << "," << at.y << ")";
    }

    const char* shots_ = std::getenv("BW_LESSON_SHOTS");
    std::string shotPrefix_;
    bw::Finger real_{};
    std::optional<eng::Point> lastTip_;
    bool wasDown_ = false, fast_ = false;
    double heldOff_ = -1, lastPress_ = -1e9;
    eng::Point lastReal_;
    int presses_ = 0, captioned_ = 0;
    std::string lastWords_;
    int wordsSince_ = 0;
};

TEST_P(Lesson, PacedGlidingCaptionedClearAndStillSolved) {
    const int n = GetParam();
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE("screen " + std::to_string(shape.w) + "x" + std::to_string(shape.h));
        bw::AppOptions opts;
        opts.seed = shape.seed;
        startGame(opts, shape.w, shape.h);
        watch(n);
        ASSERT_TRUE(bw::demo::playing());
        const int mistakes = played("incorrect");
        LessonFrames lesson("q" + std::to_string(n) + "_" + std::to_string(shape.w) + "x" + std::to_string(shape.h));
        for (int f = 0; f < 60 * 60 && bw::demo::playing(); ++f) {
            d.frames(1);
            if (!bw::demo::playing()) break;
            lesson.check(f);
        }
        EXPECT_GT(lesson.captioned(), 0) << "no caption was shown";
        for (int f = 0; f < 10 * 60 && bw::demo::playing(); ++f) d.frames(1);
        const auto& outcome = bw::demo::lastOutcome();
        EXPECT_TRUE(outcome.answered) << outcome.scriptMessage;
        EXPECT_EQ(outcome.scriptStatus, 0) << outcome.scriptMessage;
        EXPECT_EQ(played("incorrect"), mistakes) << "the lesson showed a mistake";
        stopGame();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryQuestion, Lesson, ::testing::Range(1, bw::QuestionManager::kRunLength + 1),
                         [](const auto& info) { return "Q" + std::to_string(info.param); });

// The steps that are more than a touch, as a teacher shows them: the secret word typed a letter at a
// time and its Return key drawn before it goes; three shakes counted one by one.
TEST_F(Watch, TypingIsALetterAtATimeAndShakesAreCounted) {
    startGame();
    watch(34);
    const std::string word = "the secret word";
    std::set<size_t> typed;
    bool keyDrawn = false;
    for (int f = 0; f < 30 * 60 && bw::demo::playing(); ++f) {
        d.frames(1);
        for (size_t n = 1; n <= word.size(); ++n)
            if (!d.findText(word.substr(0, n)).empty()) typed.insert(n);
        if (seen("demoKey") && textOf("demoCaptionText") == "Press Return") keyDrawn = true;
    }
    EXPECT_TRUE(bw::demo::lastOutcome().answered);
    EXPECT_EQ(typed.size(), word.size()) << "the word was not typed a letter at a time";
    EXPECT_TRUE(keyDrawn) << "no Return key was drawn";
    stopGame();

    startGame();
    watch(27);
    std::vector<std::string> said;
    for (int f = 0; f < 30 * 60 && bw::demo::playing(); ++f) {
        d.frames(1);
        const std::string words = textOf("demoCaptionText");
        if (!words.empty() && (said.empty() || said.back() != words)) said.push_back(words);
    }
    EXPECT_TRUE(bw::demo::lastOutcome().answered);
    EXPECT_EQ(said, (std::vector<std::string>{"Shake 1 of 3: three punches", "Shake 2 of 3: three punches",
                                              "Shake 3 of 3: three punches"}));
}

// Every line of a solution that does something plays under a caption.
TEST(Captions, EverySolutionIsCaptionedLineByLine) {
    for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
        SCOPED_TRACE(bw::solutionName(n));
        std::ifstream f(std::string(BW_ASSET_DIR) + "/" + bw::solutionName(n));
        ASSERT_TRUE(f);
        std::stringstream text;
        text << f.rdbuf();
        const bw::Captions captions(text.str());
        int commands = 0;
        for (int line = 0; line < 200; ++line) {
            const auto c = captions.command(line);
            if (c.empty() || c == "coords") continue;
            ++commands;
            const bw::Caption* caption = captions.at(line);
            ASSERT_NE(caption, nullptr) << "line " << line + 1 << " (" << c << ") has no caption";
            EXPECT_FALSE(caption->words.empty()) << "line " << line + 1;
        }
        EXPECT_GT(commands, 0);
    }
}

// The form: a caption holds for the lines below it up to the next; `fast` marks one; {n} counts.
// The run's clock and lives show through a demonstration: the caption goes where it covers neither
// when such a place is clear of the lesson, and over them only when no other place is.
TEST_F(GameTest, ACaptionStandsClearOfTheClockAndLivesWhereItCan) {
    jumpToQuestion(1);
    const auto& l = bw::layout();
    auto box = [](double x, double y, double half) {
        eng::Bounds b;
        b.add(x - half, y - half);
        b.add(x + half, y + half);
        return b;
    };
    const double bottom = l.maxSafeY - 30, middleY = (l.minSafeY + l.maxSafeY) / 2;
    const eng::Bounds lives = bw::hudLivesBounds();
    ASSERT_FALSE(lives.empty);
    struct Case {
        const char* what;
        std::vector<eng::Bounds> must;
        bool coversLives;
    };
    // A touch left of the bottom's middle takes the middle and the left corner; the other places are
    // the sides and the top, each taken by a touch at its centre.
    const eng::Bounds bottomLeft = box(170, bottom, 15);
    const std::vector<eng::Bounds> elsewhere = {box(240, middleY + 50, 10), box(l.minSafeX + 60, middleY, 10),
                                                box(l.maxSafeX - 60, middleY, 10), box(240, l.minSafeY + 40, 10),
                                                box(240, l.minSafeY + 80, 10)};
    std::vector<eng::Bounds> allButOne = elsewhere;
    allButOne.push_back(bottomLeft);
    const Case cases[] = {
        {"the bottom's middle and left corner taken", {bottomLeft}, false},
        {"everything but the bottom's right corner taken", allButOne, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bw::CaptionPlate plate(eng::stageGroup());
        plate.say("Touch the chicken: it came first", "", "");
        plate.keepClear(c.must, {bw::hudClockBounds(), lives}, {});
        ASSERT_TRUE(plate.shown());
        const eng::Bounds at = plate.box();
        SCOPED_TRACE("plate at " + std::to_string(at.x0) + "," + std::to_string(at.y0) + " - " + std::to_string(at.x1) + "," + std::to_string(at.y1));
        for (const auto& b : c.must) EXPECT_FALSE(plate.covers(b));
        EXPECT_EQ(plate.covers(lives), c.coversLives);
        EXPECT_FALSE(plate.covers(bw::hudClockBounds()));
    }
}

TEST(Captions, BindToTheLinesBelowAndCount) {
    const bw::Captions c("# what it does\ncoords scene\n#: Shake {n} of 3\nrepeat 3\nshake\nend\n"
                         "#:fast Quickly, {n} and {n}\n  tap 1 2   # a comment\n#:fastidious is a word\nwait 10\n");
    EXPECT_EQ(c.at(0), nullptr);
    EXPECT_EQ(c.at(1), nullptr);
    ASSERT_NE(c.at(4), nullptr);
    EXPECT_EQ(c.at(4)->words, "Shake {n} of 3");
    EXPECT_FALSE(c.at(4)->fast);
    EXPECT_EQ(c.at(5), c.at(3));
    EXPECT_EQ(c.command(4), "shake");
    EXPECT_EQ(c.command(0), "");
    EXPECT_EQ(c.command(99), "");
    ASSERT_NE(c.at(7), nullptr);
    EXPECT_TRUE(c.at(7)->fast);
    EXPECT_EQ(c.command(7), "tap");
    EXPECT_EQ(bw::captionWords(*c.at(7), 12), "Quickly, 12 and 12");
    EXPECT_EQ(bw::captionWords(*c.at(4), 2), "Shake 2 of 3");
    ASSERT_NE(c.at(9), nullptr);
    EXPECT_FALSE(c.at(9)->fast) << "only the word fast marks a caption";
    EXPECT_EQ(c.at(9)->words, "fastidious is a word");
}

}  // namespace
