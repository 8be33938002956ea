/*
 * Starts the barrel roll order on an aircraft and compares the commands it lines up with the plan
 * expected for a low or a high random draw.
 */
#include "AIOBarrelRoll.h"
#include "AIOrdersQueue.h"
#include "DiveBombingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class AIOBarrelRollTest : public DiveBombingFixture
{
};
}

TEST_F(AIOBarrelRollTest, oneDrawPicksTheSideOfTheRoll)
{
    struct Case
    {
        bool low;
        std::vector<std::string> plan;
    };
    const Case cases[] = {
        {true, {"AICFlyPitchTo 0/1", "AICFlyRollTo 0/0", "AICFlyRollTo 180/0", "AICFlyRollTo 0/1"}},
        {false, {"AICFlyPitchTo 0/1", "AICFlyRollTo 0/0", "AICFlyRollTo -180/0", "AICFlyRollTo 0/2"}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.low);
        TLUnit& plane = bomber("Zero" + std::to_string(index++), Ogre::Vector3(0.0f, 650.0f, 0.0f));
        auto* order = new AIOBarrelRoll();
        plane.getOrdersQueue()->addOrder(order, false);
        // The table is put where the next draw falls on the wanted side of 0.5: 0.3 would roll
        // through 180, 0.7 through -180. This has to come before the position is read, or the
        // count of draws would start from the wrong place.
        tableWhere([&](const std::vector<float>& d) { return (d[0] < 0.5f) == c.low; }, 1);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        EXPECT_EQ(AIOrder::ANSWER_GO_ON, order->onEvent(AIOrder::EVENT_STARTED));
        EXPECT_EQ(1, drawsSince(before));
        EXPECT_EQ(c.plan, PlanDescription::of(order->getCommands()));
        EXPECT_EQ(AIOrder::ANSWER_GO_ON, order->onEvent(AIOrder::EVENT_CHECK));
    }
}
