// A question comes in through a scene switch; the cover keeps touches out until the switch ends, but
// the device and the question's timers do not wait. A right answer given in that moment counts: the
// run moves on as soon as the switch has ended, once, and the question is never left dead.
#include "Harness.h"
#include "engine/Api.h"
#include "run/QuestionManager.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

using AnswerDuringSwitch = GameTest;

TEST_F(AnswerDuringSwitch, ThreeShakesAsTheBoxingQuestionComesInMoveOnWhenTheSwitchEnds) {
    struct Case {
        const char* what;
        bool framesBetween;  // a frame after each shake (the switch still runs after the third)
    } cases[] = {{"three shakes at once", false}, {"one shake a frame", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        jumpToQuestion(26);
        bw::questionmanager.startAt(27);
        ASSERT_TRUE(bw::switcher.inProgress());
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(bw::switcher.incomingName(), "Question27") << "each shake comes while the switch still runs";
            engine->shake();
            if (c.framesBetween) d.frames(1);
        }
        d.wait(200);
        EXPECT_EQ(d.scene(), "Question28") << "the right answer was lost with the switch";
        EXPECT_EQ(question(), 28);
        // More shakes while the next question comes in are not a second answer.
        engine->shake();
        d.wait(200);
        EXPECT_EQ(question(), 28);
        EXPECT_EQ(bw::getLives(), 10);
    }
}

}  // namespace
