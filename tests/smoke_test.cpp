/*
 * Runs a newly started game for 100 ms and checks its scene.
 */
#include "Harness.h"

#include "shell/SceneSwitcher.h"

using namespace bwtest;

TEST_F(GameTest, StartsOnTheSoundsScreen) {
    d.wait(100);
    EXPECT_EQ(d.scene(), "soundsscreen");
}
