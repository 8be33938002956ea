/*
 * Tests how resting raises the mood of crews whose status is Rest. The action notes the time when
 * it is constructed, and execute() turns the time passed into mood, provided the formation or its
 * root lies on a base.
 */
#include "RestAction.h"

#include "SLCrewOrdersTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(RestAction, theRestingCrewsRecoverOnEveryFifthTurnOnABase)
{
    struct Case
    {
        const char* what;
        unsigned int counter;
        bool onBase;
        float restingMood;
        int expected;
        float restingMoodAfter;
    };
    // Two hours after the rest began; the second cruiser is idle.
    const Case cases[] = {
        {"a turn on the base", 150, true, 0.5f, SLFormationAction::KEEP_GOING, 0.7f},
        {"not its turn", 160, true, 0.5f, SLFormationAction::KEEP_GOING, 0.5f},
        {"rested enough already", 150, true, 0.8f, SLFormationAction::FINISHED, 0.8f},
        {"at sea", 150, false, 0.5f, SLFormationAction::FINISHED, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CrewOrdersWorld world;
        SLFormation& formation = world.crews({"Rest", ""}, c.onBase);
        world.unitOf(formation, 0).getMen().setMood(c.restingMood);
        world.setMinute(300.0);
        // Constructed at minute 300 and executed at 420: two hours at 0.1 an hour raise 0.5 to
        // 0.7. Counter 150 is a multiple of 50 and 160 is not.
        RestAction rest(&formation);
        world.setMinute(420.0);

        EXPECT_EQ(c.expected, rest.execute(c.counter));

        EXPECT_NEAR(c.restingMoodAfter, world.unitOf(formation, 0).getMen().getMood(), 1e-5f);
        // The second crew does not have the Rest status, so its mood stays put.
        EXPECT_FLOAT_EQ(0.5f, world.unitOf(formation, 1).getMen().getMood());
    }
}

TEST(RestAction, aChildRestsWhileItsRootLiesOnABase)
{
    CrewOrdersWorld world;
    SLFormation& root = world.crews({""});
    const std::int32_t cruiser = world.unit("Ships.Cruiser");
    world.get(cruiser)->getMen().addMen(0, 0, 100, 0.5f);
    world.get(cruiser)->setStatus("Rest");
    SLFormation& child = world.child(root, {cruiser});
    root.updateParams();
    // The child has no base of its own, so only its root's base can keep the rest going.
    ASSERT_EQ(-1, child.getBaseId());
    RestAction rest(&child);
    world.setMinute(60.0);

    EXPECT_EQ(SLFormationAction::KEEP_GOING, rest.execute(50));
    EXPECT_NEAR(0.6f, world.get(cruiser)->getMen().getMood(), 1e-5f);
}
