/*
 * Checks the order that brings an aircraft down in a glide once its tanks are empty. One test
 * sends single events to an order outside any queue and compares its commands, the other flies the
 * order for 600 steps in a real queue that keeps being offered more orders.
 */
#include "AICJustFly.h"
#include "AIOFallFuelOut.h"
#include "AIOrdersQueue.h"
#include "AITestKinds.h"
#include "DiveBombingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class AIOFallFuelOutTest : public DiveBombingFixture
{
protected:
    // Level the nose and the wings first, then lower the nose to -20 and hold it; the long run
    // below ends at that pitch.
    const std::vector<std::string> glide = {"AICFlyPitchTo 0/1", "AICFlyRollTo 0/0", "AICFlyPitchTo -20/1",
                                            "AICJustFly"};
};
}

TEST_F(AIOFallFuelOutTest, theGlideIsQueuedAtTheStartAndAgainAtEachCheck)
{
    struct Case
    {
        int event;
        std::vector<std::string> plan;
    };
    const Case cases[] = {
        {AIOrder::EVENT_ADDED, {"AICJustFly"}},
        {AIOrder::EVENT_STARTED, glide},
        {AIOrder::EVENT_CHECK, glide},
        {AIOrder::EVENT_PLAYER_CONTROL, {"AICJustFly"}},
        {AIOrder::EVENT_REMOVED, {"AICJustFly"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        // A fresh order for each row, so no plan is left over from the row before.
        AIOFallFuelOut order;
        // Whatever was queued before goes at a start or a check.
        order.addCommand(new AICJustFly());
        EXPECT_EQ(AIOrder::ANSWER_GO_ON, order.onEvent(c.event));
        EXPECT_EQ(c.plan, PlanDescription::of(order.getCommands()));
    }
}

TEST_F(AIOFallFuelOutTest, anExclusiveGlideRefusesLaterOrdersAndSurvivesChecks)
{
    TLUnit& plane = bomber("Zero", Ogre::Vector3(0.0f, 900.0f, 0.0f), attitude(25.0f, -40.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.setOrder(new AIOFallFuelOut(), true);
    // The counter is static and may already have counted, so only its growth is compared.
    const int destroyed = RecordingOrder::msDestroyed;
    for (int update = 0; update < 600; ++update)
    {
        queue.update();
        // Empty tanks give the order again at every step.
        queue.setOrder(new AIOFallFuelOut(), true);
        queue.setOrder(new RecordingOrder("refused"), false);
    }
    // The queue destroys each order it refuses; the caller does not delete it.
    EXPECT_EQ(destroyed + 600, RecordingOrder::msDestroyed);
    ASSERT_EQ(1u, queue.getSize());
    EXPECT_EQ("AIOFallFuelOut.AICJustFly", queue.getDescription());
    // Within the two steps of turn at which the attitude commands stop.
    EXPECT_NEAR(0.0f, std::remainder(degrees(bankOf(plane)), 360.0f), 1.5f);
    EXPECT_NEAR(-20.0f, std::remainder(degrees(pitchOf(plane)), 360.0f), 1.5f);

    queue.checkOrders();
    ASSERT_EQ(1u, queue.getSize());
    EXPECT_EQ(glide, PlanDescription::of(queue.getFront()->getCommands()));
}
