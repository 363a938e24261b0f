// Splits: the run state keeps each question's time, to the frame, and the lives lost in it over every
// continue; the result screen charts them against the best run, which the store keeps as a text that
// an old or damaged store simply lacks.
#include <cmath>
#include <numeric>

#include "Harness.h"

#include "app/Script.h"
#include "app/Selector.h"
#include "engine/Api.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/Splits.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "store/Settings.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

constexpr double kFrame = 1000.0 / 60;

TEST(SplitsText, ReadsWhatItWritesAndRefusesDamagedText) {
    std::vector<bw::Split> out;
    const std::vector<bw::Split> run = {{1, 2350, 0}, {2, 17, 3}, {50, 86400000, 10000}};
    ASSERT_TRUE(bw::parseSplits(bw::splitsText(run), out));
    ASSERT_EQ(out.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(out[i].question, run[i].question);
        EXPECT_DOUBLE_EQ(out[i].ms, run[i].ms);
        EXPECT_EQ(out[i].livesLost, run[i].livesLost);
    }
    EXPECT_TRUE(bw::parseSplits("", out));
    EXPECT_TRUE(out.empty());
    struct Case {
        const char* text;
        const char* why;
    };
    for (const Case& c : {Case{"garbage", "not question:ms:lives"}, Case{"1:100", "two fields"},
                          Case{"1:100:0x", "a trailing character"}, Case{"2:100:0 1:100:0", "out of order"},
                          Case{"1:100:0 1:100:0", "a question twice"}, Case{"51:100:0", "no question 51"},
                          Case{"0:100:0", "no question 0"}, Case{"1:-5:0", "a negative time"},
                          Case{"1:86400001:0", "more than a day"}, Case{"1:100:-1", "negative lives"},
                          Case{"1:100:10001", "too many lives"}}) {
        SCOPED_TRACE(c.why);
        std::string why;
        out = {{9, 9, 9}};
        EXPECT_FALSE(bw::parseSplits(c.text, out, &why)) << c.text;
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(bw::parseSplits(std::string(5000, ' '), out));
}

TEST(SplitsText, TheCostliestQuestionsComeLongestFirst) {
    const std::vector<bw::Split> run = {{1, 500, 0}, {2, 9000, 0}, {3, 700, 0}, {4, 9000, 1}, {5, 8000, 0}};
    EXPECT_EQ(bw::costliest(run), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(bw::costliest({{7, 1, 0}}), (std::vector<int>{7}));
    EXPECT_DOUBLE_EQ(bw::totalMs(run), 27200);
}

class Splits : public GameTest {
protected:
    bw::ScriptResult play(const std::string& script) { return bw::runScriptText(script, "splits test", ""); }
    // From the menu through a whole normal run, each question by its solution.
    void playRun(const std::string& firstQuestion = "solve\n") {
        ASSERT_EQ(play("tapon \"Play!\"\nwait 400\ntapon \" Normal\"\nwait 100\n" + firstQuestion +
                       "repeat 49\nsolve\nend\nwait 200\nexpect scene gamecomplete\n")
                      .status,
                  0);
    }
    std::vector<bw::Split> stored() {
        auto v = bw::settings.loadVar(bw::kBestRunKey);
        std::vector<bw::Split> out;
        if (v && std::holds_alternative<std::string>(*v)) EXPECT_TRUE(bw::parseSplits(std::get<std::string>(*v), out));
        return out;
    }
    bool shown(const std::string& name) {
        bw::Selector s;
        s.by = bw::Selector::By::Name;
        s.key = name;
        return bw::findOne(s).has_value();
    }
};

TEST_F(Splits, EachQuestionKeepsItsTimeToTheFrameAndItsLivesOverAContinue) {
    toMenu();
    startRun();
    const double start = eng::now() - 100;  // startRun let 100 ms pass on the first question
    d.tap(400, 160);  // beside the chicken and the egg: the background, a life
    d.tap(400, 160);
    d.wait(500);
    bw::loseLife(bw::getLives());  // the rest at once, as a bomb takes them
    ASSERT_EQ(d.overlay(), "continue");
    const double stopped = eng::now();
    d.wait(1000);  // the overlay is open: the run clock does not run
    useContinue(d);
    const double resumed = eng::now() - 200;  // useContinue waited 200 ms after the answer
    d.tap(400, 160);
    ASSERT_EQ(play(*bw::solutionScript(1)).status, 0);
    d.wait(300);
    ASSERT_EQ(d.scene(), "Question2");
    d.wait(700);
    const double end = eng::now();

    const auto& splits = bw::gametracker.splits();
    ASSERT_EQ(splits.size(), 2u);
    EXPECT_EQ(splits[0].question, 1);
    EXPECT_EQ(splits[0].livesLost, 2 + 8 + 1);
    EXPECT_EQ(splits[1].question, 2);
    EXPECT_EQ(splits[1].livesLost, 0);
    for (const auto& s : splits) EXPECT_NEAR(s.ms / kFrame, std::round(s.ms / kFrame), 1e-6) << "whole frames";
    const double total = splits[0].ms + splits[1].ms;
    EXPECT_NEAR(total, (stopped - start) + (end - resumed), 2 * kFrame);
    EXPECT_NE(d.stateJson().find("\"splits\": [{\"question\": 1, \"ms\": "), std::string::npos);

    // A new run starts with none, and until then the last run's splits are still there to be shown.
    bw::resetGameComponents();
    EXPECT_EQ(bw::gametracker.splits().size(), 2u);
    bw::gametracker.addQuestionTime(1, kFrame);
    EXPECT_EQ(bw::gametracker.splits().size(), 1u);
}

TEST_F(Splits, TheFirstRunBecomesTheBestAndASlowerOneIsChartedAgainstIt) {
    toMenu();
    playRun();
    const auto first = bw::gametracker.splits();
    ASSERT_EQ(first.size(), 50u);
    auto best = stored();
    ASSERT_EQ(best.size(), 50u);
    for (size_t i = 0; i < best.size(); ++i) EXPECT_NEAR(best[i].ms, first[i].ms, 0.5);
    ASSERT_EQ(play("tapon #splits").status, 0);
    d.wait(100);
    for (int q = 1; q <= 50; ++q) EXPECT_TRUE(shown("splitBar" + std::to_string(q))) << q;
    EXPECT_FALSE(d.findText("No best run before").empty()) << "the first run has none to compare with";
    // The three that cost most, named with their seconds, longest first.
    std::string most;
    for (int q : bw::costliest(first)) {
        char s[32];
        std::snprintf(s, sizeof s, "Q%d %.1f s", q, first[static_cast<size_t>(q - 1)].ms / 1000);
        most += (most.empty() ? "" : ",  ") + std::string(s);
    }
    EXPECT_FALSE(d.findText("Most time: " + most).empty()) << most;

    // Back to the menu, and a run with a life lost and a pause: slower, so the best stays.
    ASSERT_EQ(play("tapon #splitsBack\nwait 100\ntapon \"Menu\"\nwait 400\n").status, 0);
    playRun("tap 400 160\nwait 400\nsolve\nwait 3000\n");
    EXPECT_GT(bw::totalMs(bw::gametracker.splits()), bw::totalMs(first));
    EXPECT_EQ(bw::splitsText(stored()), bw::splitsText(best)) << "a slower run is not the best";
    ASSERT_EQ(play("tapon #splits\nwait 100").status, 0);
    EXPECT_TRUE(shown("livesLost1"));
    EXPECT_FALSE(shown("livesLost2"));
    char bestLine[64];
    std::snprintf(bestLine, sizeof bestLine, "Best run: %.1f s", bw::totalMs(first) / 1000);
    EXPECT_FALSE(d.findText(bestLine).empty()) << bestLine;
    shot("splits_against_best");
}

TEST_F(Splits, AStoreWithoutOrWithADamagedBestRunStillFinishes) {
    bw::settings.saveVar(bw::kBestRunKey, "1:abc:0");
    toMenu();
    playRun();
    EXPECT_EQ(stored().size(), 50u) << "the new best replaced the damaged text";
    ASSERT_EQ(play("tapon #splits\nwait 100").status, 0);
    EXPECT_FALSE(d.findText("No best run before").empty());
}

}  // namespace
