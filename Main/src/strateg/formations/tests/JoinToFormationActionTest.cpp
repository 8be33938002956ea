/*
 * Tests the order that makes one formation join another. Queueing it settles whether the two can
 * merge at all: if so the joining formation gets a route to the target, otherwise the action drops
 * its target. Each turn then either keeps going, at times aiming anew at a moving target, or
 * finishes once the two have met, where level and type decide who takes whom. The tests set
 * positions by hand and call execute with a chosen counter, so no time has to pass.
 */
#include "JoinToFormationAction.h"

#include "FormationOrderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// Carriers take "Carrier_Fighters" air groups.  A mission: no aircraft
// crash landing.
struct JoinWorld : OrderWorld
{
    JoinWorld()
    {
        host.missionMode = true;
        // The carrier's air group is matched by the name of this type, so the name has to be the
        // same in both entries and in fighters below.
        writeChildValue<StringAttribute>(getChildObject(node("Formations"), "Carrier_Fighters", true), "Kind",
                                         std::string("Avia"));
        writeChildValue<StringAttribute>(node("Ships.Carrier"), "Airgroup", std::string("Carrier_Fighters"));
    }
    // An air formation of one fighter at the point.
    SLFormation& fighters(float x, float y)
    {
        SLFormation& made = placed(x, y, 0, "Carrier_Fighters");
        made.setPlayerId(0);
        made.addUnit(unit("Airplanes.Fighter"), false);
        made.updateParams();
        return made;
    }
    // Level 2: a formation whose child holds the ships.
    SLFormation& fleet(float x, float y)
    {
        SLFormation& made = placed(x, y);
        made.setPlayerId(0);
        child(made, {fuelledUnit("Ships.Transport")});
        made.updateParams();
        return made;
    }
    // The joining formation must have an empty queue: the action is fetched back as the current
    // one, and the cast throws if an order of another kind is in front.
    JoinToFormationAction& join(SLFormation& joining, SLFormation& target)
    {
        joining.addAction(std::make_unique<JoinToFormationAction>(&joining, &target), false);
        return dynamic_cast<JoinToFormationAction&>(*joining.getCurrentAction());
    }
    static bool holdsUnitsOf(const SLFormation& tree, const std::vector<std::int32_t>& ids)
    {
        const std::vector<std::int32_t>& all = tree.getAllUnits();
        // all_of is true for an empty list, so without the first test a formation that had no
        // units would count as merged.
        return !ids.empty() && std::all_of(ids.begin(), ids.end(), [&all](std::int32_t id) {
            return std::find(all.begin(), all.end(), id) != all.end();
        });
    }
};
}

// The refusal falls when the order is queued: the target is null before the first turn is given.
TEST(JoinToFormationAction, aJoinWithoutAWayToMergeEndsAtItsFirstTurnWithoutMoving)
{
    struct Case
    {
        const char* what;
        bool airJoining;
        const char* targetType;
    };
    const Case cases[] = {
        {"the target refuses", false, "TransUnitFormation"},
        {"an air formation to a plain sea formation", true, "Division_usa"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JoinWorld world;
        SLFormation& target = world.placed(160.0f, 1000.0f, 0, c.targetType);
        target.setPlayerId(0);
        target.addUnit(world.fuelledUnit("Ships.Transport"), false);
        target.updateParams();
        SLFormation& joining = c.airJoining ? world.fighters(60.0f, 1000.0f) : world.ships(60.0f, 1000.0f);

        JoinToFormationAction& join = world.join(joining, target);

        EXPECT_EQ(nullptr, join.getTarget());
        // The next test shows 50 to be a counter at which a join aims anew, so the empty route
        // below is not a matter of an idle turn.
        EXPECT_EQ(SLFormationAction::FINISHED, join.execute(50));
        EXPECT_NE(FT_MARCH, joining.getTask());
        EXPECT_TRUE(joining.getRoute().getPoints().empty());
    }
}

// The counter alone makes the difference: at 50 the route is aimed anew, at 40 the old one stays
// although the target has moved.
TEST(JoinToFormationAction, theMarchReaimsAtTheTargetsLeadEveryFifthTurn)
{
    for (const unsigned int counter : {40u, 50u})
    {
        SCOPED_TRACE(counter);
        JoinWorld world;
        SLFormation& target = world.fleet(160.0f, 1000.0f);
        SLFormation& joining = world.ships(60.0f, 1000.0f);
        JoinToFormationAction& join = world.join(joining, target);
        ASSERT_EQ(&target, join.getTarget());
        ASSERT_EQ(Ogre::Vector2(160.0f, 1000.0f), OrderWorld::routeEnd(joining));
        // A move of 10 since the last aim is added once more as the lead: 170 + 10 = 180. The old
        // goal keeps the place where the target was seen, 170, from which the next lead is
        // measured.
        target.setPosition(170.0f, 1000.0f);

        EXPECT_EQ(SLFormationAction::KEEP_GOING, join.execute(counter));

        const bool reaimed = counter == 50u;
        EXPECT_EQ(reaimed ? Ogre::Vector2(170.0f, 1000.0f) : Ogre::Vector2(160.0f, 1000.0f), join.getOldGoal());
        EXPECT_EQ(reaimed ? Ogre::Vector2(180.0f, 1000.0f) : Ogre::Vector2(160.0f, 1000.0f),
                  OrderWorld::routeEnd(joining));
    }
}

TEST(JoinToFormationAction, onMeetingWhoTakesWhom)
{
    enum Pair
    {
        EQUAL_SHIPS,
        LOWER_TO_HIGHER,
        FIGHTERS_TO_CARRIER,
        REMOTE_GROUP_HOME
    };
    struct Case
    {
        const char* what;
        Pair pair;
        bool merged;
    };
    const Case cases[] = {
        {"equal levels join nothing", EQUAL_SHIPS, false},
        {"the higher level takes the lower", LOWER_TO_HIGHER, true},
        {"a carrier group takes fighters of its level", FIGHTERS_TO_CARRIER, true},
        {"a remote air group lands back on its carrier group", REMOTE_GROUP_HOME, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JoinWorld world;
        SLFormation* target = nullptr;
        SLFormation* joining = nullptr;
        switch (c.pair)
        {
        case EQUAL_SHIPS:
            target = &world.ships(160.0f, 1000.0f);
            joining = &world.ships(162.0f, 1000.0f);
            break;
        case LOWER_TO_HIGHER:
            target = &world.fleet(160.0f, 1000.0f);
            joining = &world.ships(162.0f, 1000.0f);
            break;
        case FIGHTERS_TO_CARRIER:
            target = &world.ships(160.0f, 1000.0f, 0, {"Ships.Carrier"});
            joining = &world.fighters(162.0f, 1000.0f);
            break;
        case REMOTE_GROUP_HOME:
            target = &world.ships(160.0f, 1000.0f, 0, {"Ships.Carrier"});
            joining = &world.fighters(160.0f, 1000.0f);
            // The fighters have to be a child of the carrier group before they can be launched
            // from it as a remote one.
            target->attachChild(joining);
            target->updateParams();
            joining->launchAsRemoteChild();
            ASSERT_TRUE(joining->isRemoteChild());
            break;
        }
        // Only the fleet stands above its partner. The carrier pairs are level, like the ships
        // that stay apart, so it is the air group that makes them merge.
        ASSERT_EQ(target->getLevel(), c.pair == LOWER_TO_HIGHER ? 2 : joining->getLevel());
        // The ids are copied before the join, because merging may change the lists and the joining
        // formation itself.
        const std::vector<std::int32_t> joiningUnits = joining->getAllUnits();
        const std::int32_t joiningId = joining->getId();
        JoinToFormationAction& join = world.join(*joining, *target);
        ASSERT_EQ(target, join.getTarget());
        // A distance of 2.9 counts as met, while the 4 of the last test does not. It is set after
        // queueing, so the order still began as a normal march.
        joining->setPosition(target->getPosX() + 2.9f, target->getPosY());

        EXPECT_EQ(SLFormationAction::FINISHED, join.execute(41));

        // The target's values are refreshed before its units are read, so that newcomers are
        // counted.
        target->updateParams();
        EXPECT_EQ(c.merged, JoinWorld::holdsUnitsOf(*target, joiningUnits));
        if (c.pair == REMOTE_GROUP_HOME)
        {
            EXPECT_EQ(target->getId(), joining->getParentFormation());
            EXPECT_FALSE(joining->isRemoteChild());
        }
        if (!c.merged)
        {
            // Looked up by id again, which also shows that the formation still exists on its own.
            EXPECT_EQ(-1, SLFormation::find(joiningId)->getParentFormation());
        }
    }
}

// The fleet would take these ships, as the test above shows, so the distance of 4 is all that
// holds the merge back.
TEST(JoinToFormationAction, farFromTheTargetItKeepsGoing)
{
    JoinWorld world;
    SLFormation& target = world.fleet(160.0f, 1000.0f);
    SLFormation& joining = world.ships(156.0f, 1000.0f);
    JoinToFormationAction& join = world.join(joining, target);
    EXPECT_EQ(SLFormationAction::KEEP_GOING, join.execute(41));
    EXPECT_EQ(-1, joining.getParentFormation());
}
