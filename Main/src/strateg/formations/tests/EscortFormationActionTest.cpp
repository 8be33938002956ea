/*
 * Runs an escort order that keeps a tanker with ships of its own side. The order's effect shows in
 * two places: the list of escorts in the target's fuel manager, which it joins when beside the
 * target, and the tanker's march when it is away. The tests queue the order through start(), place
 * both formations, call execute with a chosen counter and then look at these two.
 */
#include "EscortFormationAction.h"

#include "FormationOrderTestSupport.h"
#include "QMCC.h"
#include "SLFuelManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A tanker escorts ships of the same owner standing at (160, 1000).
struct EscortWorld : OrderWorld
{
    explicit EscortWorld(std::uint8_t owner = 0)
        : target(ships(160.0f, 1000.0f, owner)), escort(ships(60.0f, 1000.0f, owner, {"Ships.Tanker"}))
    {
    }
    EscortFormationAction& start()
    {
        escort.addAction(std::make_unique<EscortFormationAction>(&escort, &target), false);
        return dynamic_cast<EscortFormationAction&>(*escort.getCurrentAction());
    }
    // Asks the target's side, since the list belongs to its fuel manager and not to the order.
    bool escorting() const { return target.getFuelManager().getEscorts().contains(&escort); }

    SLFormation& target;
    SLFormation& escort;
};
}

TEST(EscortFormationAction, everyThirdTurnItJoinsTheEscortsBesideTheTargetOrMarchesToIt)
{
    struct Case
    {
        const char* what;
        float escortX;
        unsigned int counter;
        bool escorting;
        bool marching;
    };
    // With ten counts to a turn, 30 and 60 are turns 3 and 6 and act; 40 and 50 are turns 4 and 5
    // and do nothing. One unit apart counts as beside, 40 units as away.
    const Case cases[] = {
        {"beside it at c 30", 159.0f, 30, true, false},
        {"beside it at c 40", 159.0f, 40, false, false},
        {"away at c 60", 120.0f, 60, false, true},
        {"away at c 50", 120.0f, 50, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EscortWorld world;
        EscortFormationAction& escort = world.start();
        // The march the escort began with is over.
        world.escort.clearMovementRoute();
        // A task left at FT_MARCH from the start would make the rows that expect no march fail.
        world.escort.setTask(FT_NONE);
        world.escort.setPosition(c.escortX, 1000.0f);
        world.target.setPosition(160.0f, 1000.0f);

        EXPECT_EQ(SLFormationAction::KEEP_GOING, escort.execute(c.counter));

        EXPECT_EQ(c.escorting, world.escorting());
        EXPECT_EQ(c.marching, world.escort.getTask() == FT_MARCH);
        if (c.marching)
        {
            EXPECT_EQ(Ogre::Vector2(160.0f, 1000.0f), OrderWorld::routeEnd(world.escort));
        }
    }
}

TEST(EscortFormationAction, itEntersTheEscortsOnceAndLeavesThemWhenItEnds)
{
    EscortWorld world;
    EscortFormationAction& escort = world.start();
    world.escort.setPosition(160.0f, 1000.0f);
    escort.execute(30);
    // A second due turn beside the target must not enter the tanker twice.
    escort.execute(60);
    EXPECT_EQ(1u, world.target.getFuelManager().getEscorts().size());

    world.escort.clearActions();

    EXPECT_FALSE(world.escorting());
}

TEST(EscortFormationAction, itEndsWhenTheTargetIsGoneOrLiesOnAForeignPlayersBase)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        bool onBase;
        bool destroyed;
        int result;
    };
    // A base ends the order only for owner 1; owner 0 may go on escorting there. Counter 31 is no
    // third turn, so these endings are checked between turns too.
    const Case cases[] = {
        {"the local player's target on a base", 0, true, false, SLFormationAction::KEEP_GOING},
        {"a computer player's target on a base", 1, true, false, SLFormationAction::FINISHED},
        {"a computer player's target at sea", 1, false, false, SLFormationAction::KEEP_GOING},
        {"a destroyed target", 0, false, true, SLFormationAction::FINISHED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EscortWorld world(c.owner);
        EscortFormationAction& escort = world.start();
        if (c.onBase)
            world.target.setBaseId(world.baseAt("Home", 160.0f, 1000.0f, c.owner).getId());
        if (c.destroyed)
            world.formations->destroyFormation(world.target.getId(), false);
        EXPECT_EQ(c.result, escort.execute(31));
    }
}

TEST(EscortFormationAction, theTargetRoundTrips)
{
    EscortWorld world;
    const EscortFormationAction saved(&world.escort, &world.target);
    const ObjectAttributeRef node = makeObjectAttribute("0");
    ASSERT_TRUE(saved.save(node));
    EXPECT_FALSE(node->getChild("OldGoalPosX"));
    EscortFormationAction loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(&world.target, loaded.getTarget());
}
