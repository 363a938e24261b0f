// The safe area: the screen's insets (a notch, rounded corners, a home indicator) in content units
// beside the visible edges, held inside the screen whatever the insets; a change of insets (a page
// that measured them, a phone turned) moves the HUD of the screen on show and lays out every screen
// after it against them, while the backdrop still fills the screen. The menu's best time shows only
// once a run was finished.
#include "Harness.h"

#include "engine/display/Screen.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"

using namespace bwtest;

TEST(SafeArea, InsetsBecomeContentUnitsInsideTheVisibleEdges) {
    const struct {
        int w, h;
        eng::Insets insets;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {480, 320, {}, 0, 0, 480, 320},                                   // none: the visible screen
        {2532, 1170, {141, 0, 141, 63}, -67.69, 0, 547.69, 302.77},       // a notched 19.5:9 phone
        {2048, 1536, {0, 60, 0, 40}, 0, -20 + 60 / 4.266667, 480, 340 - 40 / 4.266667},  // a 4:3 tablet's bars
        {480, 320, {400, 0, 400, 0}, 240, 0, 240, 320},                   // insets past the middle stop there
        {480, 320, {-5, -5, -5, -5}, 0, 0, 480, 320},                     // negative ones count as none
    };
    for (const auto& c : cases) {
        auto s = eng::Screen::make(c.w, c.h);
        s.insets = c.insets;
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_NEAR(s.minSafeX(), c.minX, 0.01);
        EXPECT_NEAR(s.minSafeY(), c.minY, 0.01);
        EXPECT_NEAR(s.maxSafeX(), c.maxX, 0.01);
        EXPECT_NEAR(s.maxSafeY(), c.maxY, 0.01);
        EXPECT_LE(s.minSafeX(), s.maxSafeX());
        EXPECT_GE(s.minSafeX(), s.minVisibleX());
        EXPECT_LE(s.maxSafeY(), s.maxVisibleY());
    }
}

TEST_F(GameTest, NewInsetsMoveTheHudOnShowAndLayOutTheScreensAfterIt) {
    startGame({}, 2532, 1170);
    jumpToQuestion(1);
    auto clock = bw::hudClockBounds(), help = bw::hudHelpBounds();
    EXPECT_NEAR(clock.x0, bw::layout().minVisibleX + 1, 0.5);
    // The page measured a notch on either side and a home indicator.
    engine->setInsets({141, 0, 141, 63});
    const double inset = 141 / engine->screen().k, bottom = 63 / engine->screen().k;
    EXPECT_NEAR(bw::layout().minSafeX, bw::layout().minVisibleX + inset, 1e-9);
    EXPECT_NEAR(bw::layout().maxSafeY, bw::layout().maxVisibleY - bottom, 1e-9);
    auto movedClock = bw::hudClockBounds(), movedHelp = bw::hudHelpBounds();
    EXPECT_NEAR(movedClock.x0, clock.x0 + inset, 1e-6);
    EXPECT_NEAR(movedHelp.x1, help.x1 - inset, 1e-6);
    auto heart = d.imageAt("HUD_livesheart.png");
    ASSERT_TRUE(heart);
    EXPECT_LE(heart->y + heart->h / 2, bw::layout().maxSafeY);
    // The question built again under the new insets: its backdrop still fills the whole screen.
    bw::questionmanager.reloadCurrentQuestion();
    d.wait(700);
    auto paper = d.imageAt("background.jpg", -1);
    ASSERT_TRUE(paper);
    EXPECT_LE(paper->x - paper->w / 2, bw::layout().minVisibleX);
    EXPECT_GE(paper->x + paper->w / 2, bw::layout().maxVisibleX);
    // The same insets again change nothing; none at all bring the visible edges back.
    engine->setInsets({141, 0, 141, 63});
    EXPECT_NEAR(bw::hudClockBounds().x0, movedClock.x0, 1e-9);
    engine->setInsets({});
    EXPECT_NEAR(bw::hudClockBounds().x0, clock.x0, 1e-9);
    EXPECT_EQ(bw::layout().minSafeX, bw::layout().minVisibleX);
}

TEST_F(GameTest, TheMenuShowsABestTimeOnlyOnceARunWasFinished) {
    toMenu();
    EXPECT_TRUE(d.findText("*Best Time*").empty()) << "a best time before any run was finished";
    bw::gametracker.setBestTime(412);
    showScene("menu");
    d.wait(400);
    auto line = d.findText("Best Time: 412 sec");
    ASSERT_EQ(line.size(), 1u);
    // Right-aligned five units in from the right edge of the safe area, at its top.
    EXPECT_NEAR(line[0].x + line[0].w / 2, bw::layout().maxSafeX - 5, 0.5);
}
