/*
 * Checks how the order to attack a base is queued, when it ends and what it passes on. Added to a
 * formation it gets a march to the base in front of it; executed, it finishes in that same turn.
 * OrderWorld supplies the bases and ships and reads back the queued actions and the route.
 */
#include "AttackBaseAction.h"

#include "FormationOrderTestSupport.h"
#include "QMCC.h"

#include <gtest/gtest.h>

#include <memory>

TEST(AttackBaseAction, theMarchToTheBaseWithTolerance10GoesInFront)
{
    OrderWorld world;
    const SLBase& target = world.baseAt("Target", 200.0f, 1000.0f, 1);
    SLFormation& ships = world.ships(60.0f, 1000.0f);
    ships.addAction(std::make_unique<AttackBaseAction>(&ships, target.getId()), false);

    ASSERT_EQ((std::vector<std::string>{"GoToPoint", "AttackBase"}), OrderWorld::names(ships));
    EXPECT_EQ(target.getPosition(), OrderWorld::goal(ships, 0));
    // The cast to a reference throws if the first action is of another type, so a wrong queue
    // fails the test here.
    EXPECT_EQ(10, dynamic_cast<GoToPointAction&>(*ships.getActions().front()).getTolerance());
    EXPECT_EQ(target.getPosition(), OrderWorld::routeEnd(ships));
}

TEST(AttackBaseAction, itEndsAtItsTurnWhereverItStands)
{
    struct Case
    {
        const char* what;
        std::int32_t owner;   // -1: no base
    };
    // Battles for bases are not fought yet: an enemy base ends it as well.
    const Case cases[] = {{"an own base", 0}, {"base id -1", -1}, {"an enemy base", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderWorld world;
        SLFormation& ships = world.ships(60.0f, 1000.0f);
        // The base lies at the ships' own point, so distance plays no part in the result.
        const std::int32_t baseId =
            c.owner == -1 ? -1 : world.baseAt("Target", 60.0f, 1000.0f, std::uint8_t(c.owner)).getId();
        // Executed directly and never queued, so the count of 0 below shows that it adds no
        // further orders. The ships do not enter the base either, not even their own.
        AttackBaseAction attack(&ships, baseId);
        ships.stop();
        EXPECT_EQ(SLFormationAction::FINISHED, attack.execute(10));
        EXPECT_EQ(-1, ships.getBaseId());
        EXPECT_EQ(0u, ships.getActionCount());
    }
}

TEST(AttackBaseAction, anAirGroupGetsTheSameBaseAndTheBaseRoundTrips)
{
    OrderWorld world;
    SLFormation& ships = world.ships(60.0f, 1000.0f);
    // No base with id 7 exists in this world; the order only carries the id.
    const AttackBaseAction saved(&ships, 7);
    EXPECT_EQ(7, saved.getTargetBaseId());
    const std::unique_ptr<SLFormationAction> forGroup = saved.makeForGroup(ships);
    ASSERT_NE(nullptr, dynamic_cast<AttackBaseAction*>(forGroup.get()));
    EXPECT_EQ(7, dynamic_cast<AttackBaseAction&>(*forGroup).getTargetBaseId());
    EXPECT_EQ(&ships, forGroup->getActor());

    const ObjectAttributeRef node = makeObjectAttribute("0");
    ASSERT_TRUE(saved.save(node));
    // Starts without an actor, so finding the ships afterwards shows that the load restores the
    // actor too.
    AttackBaseAction loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(7, loaded.getTargetBaseId());
    EXPECT_EQ(&ships, loaded.getActor());
}
