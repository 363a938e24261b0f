// Shakes told from the accelerometer's own readings, as a phone's sensor reports them: the readings of
// tests/data/accelerometer (modelled motions of a hand, see model.py there) replayed through the
// detector alone and through the game, where a real shake must solve the shake questions and a calm
// hand, a tilt or the poses the questions ask for must never count as one.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/Api.h"
#include "engine/input/ShakeDetector.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

struct Reading {
    double ms, x, y, z;
};

std::vector<Reading> recorded(const std::string& name) {
    std::ifstream in(std::string(BW_SOURCE_DIR) + "/tests/data/accelerometer/" + name + ".csv");
    std::vector<Reading> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        Reading r{};
        char c1, c2, c3;
        std::istringstream row(line);
        if (row >> r.ms >> c1 >> r.x >> c2 >> r.y >> c3 >> r.z) out.push_back(r);
    }
    return out;
}

// The times at which the detector reports a shake.
std::vector<double> shakesIn(const std::vector<Reading>& readings) {
    eng::ShakeDetector detector;
    std::vector<double> at;
    for (const auto& r : readings)
        if (detector.feed(r.ms, r.x, r.y, r.z)) at.push_back(r.ms);
    return at;
}

TEST(ShakeDetector, RecordedMotionsOfAHand) {
    struct Case {
        const char* recording;
        int fewest, most;            // shakes reported
        double from, to;             // ms: the shaking, where every shake must fall
    } cases[] = {
        {"shake_side_to_side", 1, 3, 1000, 2600},
        {"shake_up_and_down", 1, 3, 800, 2600},
        {"shake_long", 4, 6, 500, 4500},
        {"calm_hand", 0, 0, 0, 0},
        {"slow_tilt", 0, 0, 0, 0},
        {"quick_turn_upside_down", 0, 0, 0, 0},
        {"quick_turn_face_down", 0, 0, 0, 0},
        {"walking", 0, 0, 0, 0},
        {"put_down_on_a_table", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recording);
        const auto readings = recorded(c.recording);
        ASSERT_GE(readings.size(), 100u) << "the recording is missing";
        const auto at = shakesIn(readings);
        EXPECT_GE(static_cast<int>(at.size()), c.fewest);
        EXPECT_LE(static_cast<int>(at.size()), c.most);
        for (size_t i = 0; i < at.size(); ++i) {
            EXPECT_GE(at[i], c.from);
            EXPECT_LE(at[i], c.to);
            if (i > 0) EXPECT_GE(at[i] - at[i - 1], eng::ShakeDetector::kQuietMs) << "one shake reported twice";
        }
        // A shake is told within half a second of the hand starting.
        if (!at.empty()) EXPECT_LE(at[0] - c.from, 700);
    }
}

TEST(ShakeDetector, ReadingsThatAreNoShake) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> cycle;  // repeated a reading a frame for three seconds
    } cases[] = {
        // The poses of the automation scripts, switched from one frame to the next: each reads 1 g.
        {"poses switched every frame", {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}}},
        {"a strong pull held steady", {{3, 0, 0}}},
        {"a tilt of a few degrees a frame", {{-1, 0, 0}, {-0.99, 0.1, 0}, {-0.98, 0.2, 0}, {-0.99, 0.1, 0}}},
        {"readings that are not numbers", {{NAN, 0, 0}, {INFINITY, 0, 0}, {-1, NAN, 0}, {1e308, 1e308, 1e308}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Reading> readings;
        for (int i = 0; i < 180; ++i) {
            const auto& g = c.cycle[static_cast<size_t>(i) % c.cycle.size()];
            readings.push_back({i * 1000.0 / 60, g[0], g[1], g[2]});
        }
        EXPECT_TRUE(shakesIn(readings).empty());
    }
}

TEST(ShakeDetector, JoltsMustComeCloseTogether) {
    // Strong strokes, one every `gap` ms (each two readings of 2.5 g), for three seconds.
    auto strokes = [](double gapMs) {
        std::vector<Reading> r;
        for (int i = 0; i < 180; ++i) {
            const double ms = i * 1000.0 / 60;
            const bool stroke = std::fmod(ms, gapMs) < 30;
            r.push_back({ms, stroke ? 2.5 : -1, 0, 0});
        }
        return r;
    };
    EXPECT_FALSE(shakesIn(strokes(150)).empty()) << "quick strokes are a shake";
    EXPECT_TRUE(shakesIn(strokes(600)).empty()) << "knocks more than a moment apart are not";
    // A clock that goes back does not make two knocks far apart look close.
    eng::ShakeDetector d;
    EXPECT_FALSE(d.feed(5000, 2.5, 0, 0));
    EXPECT_FALSE(d.feed(5016, -1, 0, 0));
    EXPECT_FALSE(d.feed(100, 2.5, 0, 0));
    EXPECT_FALSE(d.feed(116, -1, 0, 0));
    EXPECT_FALSE(d.feed(132, 2.5, 0, 0));
}

// ---- in the game: the sensor's readings arrive as the held reading of each frame -------------------

class RealShakes : public GameTest {
protected:
    // Replays a recording, one reading a frame, as the device's sensor would deliver it, until the
    // recording ends or the run has moved on to the next question.
    void replay(const std::string& name) {
        const auto readings = recorded(name);
        ASSERT_FALSE(readings.empty());
        const int startedOn = question();
        for (const auto& r : readings) {
            if (question() != startedOn) break;
            engine->setPose(eng::Pose::Custom, r.x, r.y, r.z);
            d.frames(1);
        }
        engine->setPose(eng::Pose::None);
    }
};

TEST_F(RealShakes, ALongShakePunchesThroughTheBoxingQuestion) {
    jumpToQuestion(27);
    replay("shake_long");
    d.wait(200);
    EXPECT_EQ(question(), 28) << "three punches from a real shake";
    EXPECT_EQ(bw::getLives(), 10);
}

TEST_F(RealShakes, CalmHandsTiltsAndPosesPunchNothing) {
    for (const char* name : {"calm_hand", "slow_tilt", "quick_turn_upside_down", "quick_turn_face_down", "walking",
                             "put_down_on_a_table"}) {
        SCOPED_TRACE(name);
        jumpToQuestion(27);
        replay(name);
        d.wait(200);
        EXPECT_EQ(question(), 27);
        EXPECT_TRUE(d.findImage("crackoverlay.jpg").empty()) << "a punch landed";
    }
}

TEST_F(RealShakes, TurningTheScreenToTheFloorStillBringsOutTheBat) {
    jumpToQuestion(41);
    replay("quick_turn_face_down");
    EXPECT_FALSE(d.findText("Now tap the bat!").empty()) << "the pose the question asks for still counts";
    EXPECT_EQ(bw::getLives(), 10);
}

}  // namespace
