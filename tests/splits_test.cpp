// Splits: the run state keeps each question's time, to the frame, and the lives lost in it over every
// continue; one rule gives a run's time to the clock, the card, the menu, the medal, the chart and the
// state; the result screen charts a run against its mode's best run and best segments (deltas, golds,
// sum of best, new best), which the store keeps as texts that an old or damaged store simply lacks;
// and the HUD shows the run's delta against the best after each question.
#include <cmath>
#include <functional>
#include <numeric>

#include "Harness.h"

#include "app/Script.h"
#include "app/Selector.h"
#include "engine/Api.h"
#include "engine/display/Text.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunTime.h"
#include "run/Splits.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "store/Settings.h"
#include "scenes/Demo.h"
#include "scenes/MedalManager.h"
#include "scenes/Splits.h"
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

TEST(RunTime, WholeSecondsAndTenthsAreCutDownFromTheSameMilliseconds) {
    struct Case {
        double ms;
        long long seconds;
        const char* tenths;
    };
    for (const Case& c : {Case{0, 0, "0.0 s"}, Case{999.9, 0, "0.9 s"}, Case{1000, 1, "1.0 s"},
                          Case{99499, 99, "99.4 s"}, Case{99500, 99, "99.5 s"}, Case{99970, 99, "99.9 s"},
                          Case{100000, 100, "100.0 s"}, Case{191500, 191, "191.5 s"}}) {
        EXPECT_EQ(bw::wholeSecondsOf(c.ms), c.seconds) << c.ms;
        EXPECT_EQ(bw::tenthsText(c.ms), c.tenths) << c.ms;
    }
    // Sixty frames of 1000/60 ms are a second, whatever the floating-point sum makes of them.
    double sum = 0;
    for (int i = 0; i < 6000; ++i) sum += 1000.0 / 60;
    EXPECT_EQ(bw::wholeSecondsOf(sum), 100);
    EXPECT_EQ(bw::tenthsText(sum), "100.0 s");
    // A delta is the difference of the two figures shown.
    EXPECT_EQ(bw::deltaText(bw::deltaTenths(99500, 100740)), "-1.2");
    EXPECT_EQ(bw::deltaText(bw::deltaTenths(8480, 7690)), "+0.8");
    EXPECT_EQ(bw::deltaText(bw::deltaTenths(5050, 5000)), "0.0");
}

TEST(SplitsChart, ABarFarAboveTheRestIsCutAndTheScaleKeepsToTheOthers) {
    struct Case {
        std::vector<double> seconds;
        double top;
        bool cut;
        const char* why;
    };
    std::vector<double> even(50, 2.0), oneLong = even, forcedWaits = even;
    oneLong[30] = 90;
    forcedWaits[16] = 9;
    forcedWaits[23] = 8;
    forcedWaits[27] = 7;
    for (const Case& c : {Case{even, 5, false, "every bar alike"}, Case{oneLong, 5, true, "a 90 s question"},
                          Case{forcedWaits, 10, false, "three forced waits are no outliers"},
                          Case{{}, 5, false, "no bars"}, Case{{0.3}, 5, false, "one short bar"}}) {
        SCOPED_TRACE(c.why);
        const auto scale = bw::chartScale(c.seconds);
        EXPECT_EQ(scale.topSeconds, c.top);
        EXPECT_EQ(scale.cut, c.cut);
    }
}

// A finished run of 50 questions of `ms` each, with the given questions changed.
std::vector<bw::Split> runOf(double ms, std::initializer_list<std::pair<int, double>> changed = {}) {
    std::vector<bw::Split> run;
    for (int q = 1; q <= 50; ++q) run.push_back({q, ms, 0});
    for (auto [q, t] : changed) run[static_cast<size_t>(q - 1)].ms = t;
    return run;
}

class SplitsStore : public GameTest {};

TEST_F(SplitsStore, ThreeRunsInOneStoreGiveDeltasGoldsSumOfBestAndNewBests) {
    // Run 1: the first finished run is the best, with no deltas and no golds.
    const auto first = runOf(2000);
    auto report = bw::compareRun(first, bw::storedBests(false));
    EXPECT_TRUE(report.newBest);
    EXPECT_FALSE(report.deltaTenths);
    for (const auto& q : report.questions) EXPECT_FALSE(q.gold || q.deltaTenths) << q.question;
    EXPECT_EQ(bw::tenthsText(*report.sumOfBestMs), "100.0 s");
    bw::keepFinishedRun(first, false);

    // Run 2: slower overall (question 5 lost 3 s, 17 lost 1.5 s, 30 lost 0.2 s) but faster on 9 and 40.
    const auto second = runOf(2000, {{5, 5000}, {17, 3500}, {30, 2200}, {9, 1200}, {40, 1900}});
    report = bw::compareRun(second, bw::storedBests(false));
    EXPECT_FALSE(report.newBest);
    EXPECT_EQ(bw::deltaText(*report.deltaTenths), "+3.8");
    EXPECT_EQ(report.lostMost, (std::vector<int>{5, 17, 30}));
    EXPECT_EQ(bw::deltaText(*report.questions[8].deltaTenths), "-0.8");
    std::vector<int> golds;
    for (const auto& q : report.questions)
        if (q.gold) golds.push_back(q.question);
    EXPECT_EQ(golds, (std::vector<int>{9, 40}));
    EXPECT_EQ(bw::tenthsText(*report.sumOfBestMs), "99.1 s") << "the best of both runs on every question";
    bw::keepFinishedRun(second, false);
    EXPECT_EQ(bw::totalMs(bw::bestRunSplits(false)), bw::totalMs(first)) << "a slower run is not the best";

    // Run 3: a new best, compared with run 1 (the best before it); its golds are against the best
    // segments of both runs before, so question 9 at 1.5 s is faster than run 1 but no gold.
    const auto third = runOf(1950, {{9, 1500}, {40, 1800}});
    report = bw::compareRun(third, bw::storedBests(false));
    EXPECT_TRUE(report.newBest);
    EXPECT_EQ(bw::deltaText(*report.deltaTenths), "-3.1");
    EXPECT_FALSE(report.questions[8].gold);
    EXPECT_TRUE(report.questions[39].gold);
    EXPECT_TRUE(report.questions[0].gold);
    EXPECT_TRUE(report.lostMost.empty());
    bw::keepFinishedRun(third, false);
    EXPECT_EQ(bw::splitsText(bw::bestRunSplits(false)), bw::splitsText(third));
    // Sum of best: 1.95 s on 48 questions, 1.2 s on 9, 1.8 s on 40.
    EXPECT_EQ(bw::tenthsText(bw::totalMs(bw::storedBests(false).segments)), "96.6 s");

    // The mirror runs keep bests of their own: none yet, and a mirror run leaves the normal ones be.
    EXPECT_TRUE(bw::storedBests(true).run.empty());
    bw::keepFinishedRun(runOf(3000), true);
    EXPECT_EQ(bw::splitsText(bw::bestRunSplits(false)), bw::splitsText(third));
    EXPECT_EQ(bw::totalMs(bw::bestRunSplits(true)), 150000);
    // An unfinished run is never kept.
    bw::keepFinishedRun({{1, 10, 0}}, false);
    EXPECT_EQ(bw::splitsText(bw::bestRunSplits(false)), bw::splitsText(third));
}

TEST_F(SplitsStore, AnOldStoreWithABestRunAndNoSegmentsReadsItsSegmentsFromThatRun) {
    bw::settings.saveVar(bw::kBestRunKey, bw::splitsText(runOf(2000)));
    const auto bests = bw::storedBests(false);
    EXPECT_EQ(bw::splitsText(bests.segments), bw::splitsText(runOf(2000)));
    bw::settings.saveVar(bw::kBestSegmentsKey, "7:oops:0");  // damaged: read as none, the run's again
    EXPECT_EQ(bw::storedBests(false).segments.size(), 50u);
    const auto report = bw::compareRun(runOf(2000, {{3, 1000}}), bw::storedBests(false));
    EXPECT_TRUE(report.questions[2].gold);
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
    std::string textStarting(const std::string& prefix) {
        for (const auto& o : d.seen())
            if (o.isText && o.text.rfind(prefix, 0) == 0) return o.text;
        return "";
    }
    // Every text of the chart at least `size` content units high (its size, scaled with its groups).
    void expectNoTextBelow(double size) {
        bw::Selector s;
        s.by = bw::Selector::By::Name;
        s.key = "splitsChart";
        auto chart = bw::findOne(s);
        ASSERT_TRUE(chart);
        int texts = 0;
        std::function<void(const eng::DisplayObject&, double)> walk = [&](const eng::DisplayObject& o, double scale) {
            scale *= o.yScale;
            if (o.kind() == eng::DisplayObject::Kind::Text) {
                const auto& t = static_cast<const eng::Text&>(o);
                ++texts;
                EXPECT_GE(t.size() * scale, size - 1e-9) << "\"" << t.text() << "\"";
            }
            if (o.kind() == eng::DisplayObject::Kind::Group)
                for (const auto& c : static_cast<const eng::Group&>(o).children()) walk(*c, scale);
        };
        walk(*chart->object, 1);
        EXPECT_GT(texts, 10);
    }
    bool shown(const std::string& name) {
        bw::Selector s;
        s.by = bw::Selector::By::Name;
        s.key = name;
        return bw::findOne(s).has_value();
    }

    // The steps of a run charted against the best. One time: the card, the store's best time (the
    // menu's and the medal's) and the state.
    void expectTheCardStoreAndStateTellTheTimeOf(double runMs) {
        const auto seconds = std::to_string(bw::wholeSecondsOf(runMs));
        EXPECT_EQ(bw::getTime(), bw::wholeSecondsOf(runMs));
        EXPECT_FALSE(d.findText(" Time: " + seconds + " seconds").empty()) << seconds;
        EXPECT_EQ(bw::settings.number("BestTime"), bw::wholeSecondsOf(runMs));
        EXPECT_EQ(bw::settings.number(bw::medalmanager.medalFor(static_cast<int>(bw::wholeSecondsOf(runMs)), false)), 1)
            << "the medal of the same seconds";
        EXPECT_NE(d.stateJson().find("\"time\": " + seconds + ","), std::string::npos);
    }
    // The chart of a first run: every bar, the run's time, a new best; then the menu's best time.
    void expectTheFirstRunChartedAsTheBestThenTheMenu(double firstMs) {
        const auto seconds = std::to_string(bw::wholeSecondsOf(firstMs));
        ASSERT_EQ(play("tapon #splits").status, 0);
        d.wait(100);
        for (int q = 1; q <= 50; ++q) EXPECT_TRUE(shown("splitBar" + std::to_string(q))) << q;
        EXPECT_FALSE(d.findText(bw::tenthsText(firstMs)).empty()) << bw::tenthsText(firstMs);
        EXPECT_FALSE(d.findText("New best! First run").empty());
        shot("splits_first_run");
        ASSERT_EQ(play("tapon #splitsBack\nwait 100\ntapon \"Menu\"\nwait 400\n").status, 0);
        EXPECT_FALSE(d.findText("Best Time: " + seconds + " sec").empty());
    }
    // From the menu, a normal run's question 1 with a life lost, then the rest at once, the continue
    // overlay open for two seconds, and the question solved.
    void loseEveryLifeOnQuestion1AndContinue() {
        ASSERT_EQ(play("tapon \"Play!\"\nwait 400\ntapon \" Normal\"\nwait 100\ntap 400 160\nwait 400\n").status, 0);
        bw::loseLife(bw::getLives());
        ASSERT_EQ(d.overlay(), "continue");
        d.wait(2000);  // the overlay's time is no time of the run
        useContinue(d);
        ASSERT_EQ(play("solve\nwait 300\n").status, 0);
    }
    // The live delta after question 1, in the clock's dial in place of the seconds, against the best
    // run at the same point, for about a second; question 2 then pauses on the rulers.
    void expectTheLiveDeltaAfterQuestion1ForAboutASecond(const std::vector<bw::Split>& best) {
        const std::string deltaShown = bw::deltaText(*bw::deltaAt(bw::gametracker.splits(), best, 1));
        EXPECT_EQ(deltaShown.substr(0, 1), "+");
        auto delta = d.findText(deltaShown);
        ASSERT_FALSE(delta.empty()) << deltaShown;
        EXPECT_EQ(delta[0].object->name, "runDelta");
        EXPECT_EQ(delta[0].object->parent(), bw::HUD.get());
        shot("live_delta");
        ASSERT_EQ(play("wait 2700\n").status, 0);  // a pause on the rulers
        EXPECT_TRUE(d.findText(deltaShown).empty()) << "gone after about a second";
    }
    // The chart of the slower run: its time and delta, the sum of best, the lives and continues, and
    // where it lost the most.
    void expectTheSlowerRunChartedAgainstTheBest(const std::vector<bw::Split>& first, const std::vector<bw::Split>& second) {
        const double firstMs = bw::totalMs(first), secondMs = bw::totalMs(second);
        ASSERT_EQ(play("tapon #splits\nwait 100").status, 0);
        EXPECT_FALSE(d.findText(bw::tenthsText(secondMs)).empty());
        EXPECT_FALSE(d.findText(bw::deltaText(bw::deltaTenths(secondMs, firstMs)) + " vs best " + bw::tenthsText(firstMs)).empty());
        const std::string figures =
            "Sum of best " + bw::tenthsText(bw::totalMs(bw::storedBests(false).segments)) + "   Lives lost 10   Continues 1";
        EXPECT_FALSE(d.findText(figures).empty()) << figures;
        EXPECT_TRUE(shown("livesLost1"));
        EXPECT_FALSE(shown("livesLost2"));
        // Question 2 lost the most time against the best (the pause), then question 1 (the life lost).
        const std::string lostMost = "Lost most: Q2 " + bw::deltaText(bw::deltaTenths(second[1].ms, first[1].ms)) + ",  Q1 +";
        EXPECT_EQ(textStarting("Lost most: ").substr(0, lostMost.size()), lostMost);
        shot("splits_against_best");
        expectNoTextBelow(14);
    }
    // Touching question 1's bar: its time, best and delta, and its demonstration, back to the chart.
    void watchQuestion1FromItsBarAndComeBack(const std::vector<bw::Split>& first, const std::vector<bw::Split>& second) {
        const double firstMs = bw::totalMs(first), secondMs = bw::totalMs(second);
        ASSERT_EQ(play("tapon #splitTouch1\nwait 100").status, 0);
        EXPECT_FALSE(d.findText("Q1  " + bw::tenthsText(second[0].ms) + "  best " + bw::tenthsText(first[0].ms)).empty());
        EXPECT_FALSE(d.findText(bw::deltaText(bw::deltaTenths(second[0].ms, first[0].ms))).empty());
        shot("splits_bar_touched");
        expectNoTextBelow(14);  // the Watch control's label too
        ASSERT_EQ(play("tapon #splitWatch\nwait 300").status, 0);
        EXPECT_TRUE(bw::demo::playing());
        EXPECT_EQ(d.scene(), "Question1");
        // Solved, the closing beat goes back where the demonstration came from.
        ASSERT_EQ(play("waitfor \"Back to the splits\" 15000\ntapon \"Back to the splits\"\nwaitfor #splitsBack 2000\nwait 300").status, 0);
        EXPECT_EQ(d.scene(), "splitschart");
        EXPECT_FALSE(d.findText(bw::tenthsText(secondMs)).empty()) << "the same run, charted again";
        EXPECT_EQ(bw::settings.number("BestTime"), bw::wholeSecondsOf(firstMs)) << "a demonstration stores nothing";
        ASSERT_EQ(play("tapon #splitsBack\nwait 400\nexpect scene menu").status, 0);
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

TEST_F(Splits, CardMenuMedalChartAndStateTellOneTimeAndASlowerRunIsChartedAgainstTheBest) {
    toMenu();
    playRun();
    const auto first = bw::gametracker.splits();
    ASSERT_EQ(first.size(), 50u);
    const double firstMs = bw::totalMs(first);
    expectTheCardStoreAndStateTellTheTimeOf(firstMs);
    auto best = stored();
    ASSERT_EQ(best.size(), 50u);
    for (size_t i = 0; i < best.size(); ++i) EXPECT_NEAR(best[i].ms, first[i].ms, 0.5);
    ASSERT_NO_FATAL_FAILURE(expectTheFirstRunChartedAsTheBestThenTheMenu(firstMs));

    // A slower run: a life lost on question 1, then every other one at once, a continue, and a pause.
    ASSERT_NO_FATAL_FAILURE(loseEveryLifeOnQuestion1AndContinue());
    ASSERT_NO_FATAL_FAILURE(expectTheLiveDeltaAfterQuestion1ForAboutASecond(first));
    ASSERT_EQ(play("repeat 49\nsolve\nend\nwait 200\nexpect scene gamecomplete\n").status, 0);
    const auto second = bw::gametracker.splits();
    const double secondMs = bw::totalMs(second);
    ASSERT_GT(secondMs, firstMs);
    EXPECT_EQ(second[0].continues, 1);
    EXPECT_EQ(bw::getTime(), bw::wholeSecondsOf(secondMs)) << "the continue takes no second of its own";
    const auto secondSeconds = std::to_string(bw::wholeSecondsOf(secondMs));
    EXPECT_FALSE(d.findText(" Time: " + secondSeconds + " seconds").empty()) << secondSeconds;
    EXPECT_NE(d.stateJson().find("\"time\": " + secondSeconds + ","), std::string::npos);
    EXPECT_EQ(bw::splitsText(stored()), bw::splitsText(best)) << "a slower run is not the best";
    EXPECT_EQ(bw::settings.number("BestTime"), bw::wholeSecondsOf(firstMs));

    ASSERT_NO_FATAL_FAILURE(expectTheSlowerRunChartedAgainstTheBest(first, second));
    ASSERT_NO_FATAL_FAILURE(watchQuestion1FromItsBarAndComeBack(first, second));
}

TEST_F(Splits, AMirrorRunRacesTheMirrorBestOnlyAndLeavesTheNormalOneBe) {
    toMenu();
    playRun();
    const std::string normalBest = bw::splitsText(stored());
    ASSERT_EQ(play("tapon \"Menu\"\nwait 400\ntapon \"Play!\"\nwait 400\ntapon \" Mirror\"\nwait 100\nsolve\nwait 300\n").status, 0);
    ASSERT_TRUE(bw::gametracker.mirrorMode());
    for (const auto& o : d.seen())
        if (o.isText && o.object->name == "runDelta") EXPECT_LT(o.alpha, 0.01) << "no mirror best: no live delta";
    ASSERT_EQ(play("repeat 49\nsolve\nend\nwait 200\nexpect scene gamecomplete\ntapon #splits\nwait 100\n").status, 0);
    EXPECT_FALSE(d.findText("New best! First run").empty()) << "the first mirror run races no normal one";
    EXPECT_EQ(bw::splitsText(stored()), normalBest);
    EXPECT_EQ(bw::storedBests(true).run.size(), 50u);
}

TEST_F(Splits, AStoreWithoutOrWithADamagedBestRunStillFinishes) {
    bw::settings.saveVar(bw::kBestRunKey, "1:abc:0");
    toMenu();
    playRun();
    EXPECT_EQ(stored().size(), 50u) << "the new best replaced the damaged text";
    ASSERT_EQ(play("tapon #splits\nwait 100").status, 0);
    EXPECT_FALSE(d.findText("New best! First run").empty());
}

}  // namespace
