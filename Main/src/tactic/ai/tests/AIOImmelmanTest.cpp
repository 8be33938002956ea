/*
 * Tests an order that flies a half loop as a chain of roll and pitch commands and puts recorded
 * turn rates back between them. Starting the order records the height and the base rates and
 * builds the plan for its type; restoreVelocity later writes the recorded rates into the
 * aircraft's data, and the end of the order computes the flown rates afresh. The tests overwrite
 * the rates with scramble before each of these steps, so that a value that was merely left alone
 * cannot pass for a restored one.
 */
#include "AIOImmelman.h"
#include "AIOrdersQueue.h"
#include "DiveBombingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class AIOImmelmanTest : public DiveBombingFixture
{
protected:
    // How a plan prints the step that calls restoreVelocity. In both known types it follows each
    // manoeuvre except the last.
    static constexpr const char* RESTORE = "AICPassToOrder AIOImmelman::restoreVelocity";
    // Rates no flight data would give, to see them replaced.
    static void scramble(TLUnit& unit)
    {
        // The two vectors also differ from each other, so restoring just one of them shows up.
        unit.PlaneData->staticValues.handlingBase = Ogre::Vector3(7.0f, 8.0f, 9.0f);
        unit.PlaneData->staticValues.handling = Ogre::Vector3(0.1f, 0.2f, 0.3f);
    }
};
}

TEST_F(AIOImmelmanTest, eachTypeQueuesItsHalfLoopAndTheEndRecomputesTheRates)
{
    struct Case
    {
        std::int32_t type;
        std::vector<std::string> plan;
    };
    // Type 2 has no plan, yet its start still has to record the height and the base rates like the
    // others.
    const Case cases[] = {
        {0,
         {"AICFlyRollTo 0/0", RESTORE, "AICFlyPitchTo 40/1", RESTORE, "AICFlyPitchTo 180/1", RESTORE,
          "AICFlyRollTo 0/0"}},
        {1,
         {"AICFlyPitchTo 0/1", RESTORE, "AICFlyRollTo 180/0", RESTORE, "AICFlyPitchTo 210/1", RESTORE,
          "AICFlyPitchTo 0/1"}},
        {2, {}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        TLUnit& plane = bomber("Zero" + std::to_string(index++), Ogre::Vector3(0.0f, 650.0f, 0.0f));
        const TLPlaneUnitData& data = *plane.PlaneData;
        // Copied before the order starts, because `data` refers to the live values that scramble
        // changes.
        const Ogre::Vector3 flown = data.staticValues.handling;
        const Ogre::Vector3 base = data.staticValues.handlingBase;
        auto* order = new AIOImmelman(c.type);
        plane.getOrdersQueue()->addOrder(order, false);
        // Started by hand instead of through an update, so the plan is read while it is still
        // whole.
        order->onEvent(AIOrder::EVENT_STARTED);
        EXPECT_EQ(c.plan, PlanDescription::of(order->getCommands()));
        EXPECT_FLOAT_EQ(650.0f, order->getInitialHeight());
        EXPECT_EQ(base, order->getAngularVelocity());
        scramble(plane);
        // However it ends, the flight data give the rates again.
        plane.getOrdersQueue()->clear(false);
        EXPECT_TRUE(flown.positionEquals(data.staticValues.handling, 1e-5f)) << data.staticValues.handling;
    }
}

TEST_F(AIOImmelmanTest, anUnknownTypeEndsAtItsFirstUpdate)
{
    TLUnit& plane = bomber("Zero", Ogre::Vector3(0.0f, 650.0f, 0.0f));
    const Ogre::Vector3 flown = plane.PlaneData->staticValues.handling;
    plane.getOrdersQueue()->setOrder(new AIOImmelman(2), false);
    scramble(plane);
    plane.getOrdersQueue()->update();
    // An empty plan leaves nothing to fly, and this way out must bring the flown rates back as
    // well.
    EXPECT_EQ(0u, plane.getOrdersQueue()->getSize());
    EXPECT_TRUE(flown.positionEquals(plane.PlaneData->staticValues.handling, 1e-5f));
}

TEST_F(AIOImmelmanTest, restoringSetsBothRateVectorsToTheRecordedOnes)
{
    TLUnit& plane = bomber("Zero", Ogre::Vector3(0.0f, 650.0f, 0.0f));
    plane.Experience = 3.0f;
    auto* order = new AIOImmelman(0);
    plane.getOrdersQueue()->addOrder(order, false);
    order->onEvent(AIOrder::EVENT_STARTED);
    const Ogre::Vector3 recorded = order->getAngularVelocity();
    scramble(plane);
    EXPECT_TRUE(AIOImmelman::restoreVelocity(order));
    // Both vectors take the same recorded value here, unlike at the order's end, where the rates
    // are computed from the flight data.
    EXPECT_EQ(recorded, plane.PlaneData->staticValues.handlingBase);
    EXPECT_EQ(recorded, plane.PlaneData->staticValues.handling);
}

TEST_F(AIOImmelmanTest, aSaveInTheHalfLoopResumesThereWithTheSavedRates)
{
    TLUnit& plane = bomber("Zero", Ogre::Vector3(0.0f, 650.0f, 0.0f), attitude(0.0f, 30.0f));
    AIOrdersQueue& queue = *plane.getOrdersQueue();
    queue.setOrder(new AIOImmelman(0), false);
    // Stops when the second pitch is next. The size check keeps getFront from being called on an
    // emptied queue, and the limit of 2000 keeps a stuck order from hanging the test.
    for (int update = 0; update < 2000 && queue.getSize() == 1; ++update)
    {
        const std::vector<std::string> plan = PlanDescription::of(queue.getFront()->getCommands());
        if (!plan.empty() && plan.front() == "AICFlyPitchTo 180/1")
            break;
        queue.update();
    }
    ASSERT_EQ(1u, queue.getSize());
    const auto& before = dynamic_cast<const AIOImmelman&>(*queue.getFront());
    // The plan and the rates are taken as copies, since `before` must not be used once the queue
    // is cleared.
    const std::vector<std::string> plan = PlanDescription::of(before.getCommands());
    ASSERT_EQ((std::vector<std::string>{"AICFlyPitchTo 180/1", RESTORE, "AICFlyRollTo 0/0"}), plan);
    const Ogre::Vector3 recorded = before.getAngularVelocity();
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(queue.saveAll(saved));

    queue.clear(false);
    ASSERT_TRUE(queue.loadAll(saved));
    ASSERT_TRUE(queue.postLoad());
    const auto& loaded = dynamic_cast<const AIOImmelman&>(*queue.getFront());
    EXPECT_EQ(plan, PlanDescription::of(loaded.getCommands()));
    EXPECT_EQ(recorded, loaded.getAngularVelocity());
    EXPECT_EQ(0, loaded.getType());
    scramble(plane);
    // Stops with only the final roll left: the restoring step has then run, while the order has
    // not yet ended and computed the rates anew.
    for (int update = 0; update < 2000 && loaded.getCommands().getSize() > 1; ++update)
        queue.update();
    ASSERT_EQ(1u, queue.getSize());
    EXPECT_EQ(recorded, plane.PlaneData->staticValues.handlingBase);
    EXPECT_EQ(recorded, plane.PlaneData->staticValues.handling);
}
