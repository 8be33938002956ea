/*
 * Checks how the tracker turns polled button states into press and release edges that stay set
 * until their reader clears them.
 */
#include "MouseButtonTracker.h"

#include <gtest/gtest.h>

#include <array>

TEST(MouseButtonTracker, raisesEdgesOnlyOnChangesAndKeepsThemUntilCleared)
{
    std::array<bool, 3> down{false, false, false};
    // The source reads `down` by reference, so each step changes the buttons by assigning the
    // array before update.
    MouseButtonTracker tracker([&down](int button) { return down[button]; });
    struct Step
    {
        std::array<bool, 3> down;
        bool leftPressed, leftReleased, rightPressed, middleReleased;
        bool clearLeftPressed;
    };
    // In the third step left is held and its press is still set from the second; it is cleared
    // after the checks, so the fourth expects false. The right press is not cleared and stays true
    // to the end, even after the button is up.
    const Step steps[] = {
        {{false, false, false}, false, false, false, false, false},
        {{true, false, false}, true, false, false, false, false},
        {{true, true, false}, true, false, true, false, true},   // held: no new press
        {{false, true, true}, false, true, true, false, false},
        {{false, false, false}, false, true, true, true, false},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(index++);
        down = step.down;
        tracker.update();
        EXPECT_EQ(step.leftPressed, tracker.leftPressed);
        EXPECT_EQ(step.leftReleased, tracker.leftReleased);
        EXPECT_EQ(step.rightPressed, tracker.rightPressed);
        EXPECT_EQ(step.middleReleased, tracker.middleReleased);
        if (step.clearLeftPressed)
            tracker.leftPressed = false;
    }
}

TEST(MouseButtonTracker, withoutASourceNothingIsEverPressed)
{
    MouseButtonTracker tracker{MouseButtonTracker::ButtonSource()};
    tracker.update();
    EXPECT_FALSE(tracker.leftPressed || tracker.rightPressed || tracker.middlePressed);
}
