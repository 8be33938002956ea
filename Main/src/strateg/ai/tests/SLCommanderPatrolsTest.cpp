#include "SLCommanderStrikeTestSupport.h"

#include "GoToBaseAction.h"
#include "GoToPointAction.h"
#include "SLCommander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Base "A" stands near the map's corner, towards which the patrols sail
// (the test map draws no zones, so a zone's place is the map's origin): of
// the ten tenths of the patrol's range only the nearer ones stay on the map.
const Ogre::Vector2 CORNER_BASE(40.0f, 60.0f);

// A formation of the USA moving unseen in a zone of Japan: a threatened
// zone.
void threaten(StrikeWorld& world)
{
    SLFormation& intruder = world.placed(200.0f, 300.0f, StrikeWorld::USA);
    intruder.setPlayerId(StrikeWorld::USA);
    world.zones->getZone(intruder.getZoneId())->setPlayer(StrikeWorld::JAPAN);
}

std::vector<Ogre::Vector2> goals(const SLFormation& formation)
{
    std::vector<Ogre::Vector2> points;
    for (const SLFormationAction* action : formation.getActions())
        if (const auto* going = dynamic_cast<const GoToPointAction*>(action))
        {
            Ogre::Vector2 goal;
            if (going->getGoalPosition(goal))
                points.push_back(goal);
        }
    return points;
}

// The signed turn from the first leg to the second.
float turnBetweenLegs(const Ogre::Vector2& base, const std::vector<Ogre::Vector2>& legs)
{
    const Ogre::Vector2 first = (legs[0] - base).normalisedCopy();
    const Ogre::Vector2 second = (legs[1] - legs[0]).normalisedCopy();
    return std::atan2(first.crossProduct(second), first.dotProduct(second));
}
}

TEST(SLCommanderPatrols, aFreeDivisionSailsToTheFarthestReachablePointTowardsTheThreatAndHome)
{
    struct Case
    {
        const char* what;
        const char* type;
        std::uint32_t minute;
        bool atLimit;
        bool threatened;
        bool sent;
    };
    const Case cases[] = {
        {"off the period", "Destroyer_Battalion_usa", 1, false, true, false},
        {"at the patrol limit", "Destroyer_Battalion_usa", 0, true, true, false},
        {"no patrol type on the base", "HeavyCruiser_Battalion_japan", 0, false, true, false},
        {"no threatened zone", "Submarine_Division_japan", 0, false, false, false},
        {"a destroyer division", "Destroyer_Battalion_usa", 0, false, true, true},
        {"a submarine division", "Submarine_Division_japan", 0, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrikeWorld world(true, CORNER_BASE);
        if (c.atLimit)
            world.commander().getPatrols().link(&world.ships("Destroyer_Battalion_usa"));
        SLFormation& division = world.ships(c.type);
        if (c.threatened)
            threaten(world);

        world.commander().sendPatrol(c.minute);

        EXPECT_EQ(c.sent, world.commander().getPatrols().contains(&division));
        const std::vector<std::string> orders = StrikeWorld::orders(division);
        if (!c.sent)
        {
            EXPECT_TRUE(orders.empty());
            continue;
        }
        ASSERT_GE(orders.size(), 2u);
        ASSERT_LE(orders.size(), 3u);
        EXPECT_EQ("GoToBase", orders.back());
        const auto* home = dynamic_cast<const GoToBaseAction*>(division.getActions().back());
        ASSERT_NE(nullptr, home);
        EXPECT_EQ(world.home->getId(), home->getBaseId());
        // The first leg ends at whole tenths of the range, at the farthest
        // tenth the division can reach: near the corner not the full range.
        const float range = std::min(world.commander().getMaxPatrolRange(), division.getFuelRange() / 3.0f);
        const Ogre::Vector2 leg = goals(division).front() - world.home->getPosition();
        const float tenths = std::round(leg.length() / (range * 0.1f));
        EXPECT_NEAR(tenths * range * 0.1f, leg.length(), 1e-2f);
        EXPECT_LT(tenths, 10.0f);
        const Ogre::Vector2 beyond = world.home->getPosition() + leg * ((tenths + 1.0f) / tenths);
        EXPECT_FALSE(division.moveTo(beyond.x, beyond.y, true));
        EXPECT_TRUE(world.commander().getPatrolMode());
    }
}

TEST(SLCommanderPatrols, theSecondLegTurnsToAlternateSidesFromOnePatrolToTheNext)
{
    // Far enough from the corner for both legs of full length.
    StrikeWorld world(true, Ogre::Vector2(200.0f, 600.0f));
    SLFormation& first = world.ships("Destroyer_Battalion_usa");
    SLFormation& second = world.ships("Destroyer_Battalion_usa");
    threaten(world);

    world.commander().sendPatrol(0);
    ASSERT_EQ(3u, first.getActionCount());
    EXPECT_TRUE(world.commander().getPatrolMode());
    world.commander().sendPatrol(0);
    ASSERT_EQ(3u, second.getActionCount());
    EXPECT_FALSE(world.commander().getPatrolMode());

    const float firstTurn = turnBetweenLegs(world.home->getPosition(), goals(first));
    const float secondTurn = turnBetweenLegs(world.home->getPosition(), goals(second));
    EXPECT_NEAR(2.0f, std::fabs(firstTurn), 1e-3f);
    EXPECT_NEAR(-firstTurn, secondTurn, 1e-3f);
    EXPECT_EQ(2u, world.commander().getPatrols().size());
}

TEST(SLCommanderPatrols, aDivisionThatReachesNoPointIsNotSentAndTheSideStays)
{
    StrikeWorld world(true, CORNER_BASE);
    SLFormation& division = world.ships("Destroyer_Battalion_usa");
    // Held on its base by the docks: no move is possible.
    division.setProblem(ProblemDocking, true);
    threaten(world);

    world.commander().sendPatrol(0);

    EXPECT_EQ(0u, division.getActionCount());
    EXPECT_TRUE(world.commander().getPatrols().empty());
    EXPECT_FALSE(world.commander().getPatrolMode());
}

TEST(SLCommanderPatrols, aZeroPeriodSpreadIsTakenAsOneAndWarnedOfOnce)
{
    for (const char* key : {"PatrolDTimeRand", "HuntingDTimeRand"})
    {
        SCOPED_TRACE(key);
        StrikeWorld world;
        world.host.setInt(std::string("StrategLevel.Strategist.") + key, 0);
        world.host.setInt("StrategLevel.Strategist.PatrolDTime", 0);
        world.host.setInt("StrategLevel.Strategist.HuntingDTime", 0);
        SLCommander commander(world.home);
        for (std::uint32_t minute = 0; minute < 3; ++minute)
        {
            commander.sendPatrol(minute);
            commander.sendHunter(minute);
        }
        EXPECT_EQ(1, world.countLog(std::string("\"") + key + "\" of 0"));
    }
}

TEST(SLCommanderHunters, theFirstFitShipOfThePrioritySlotsHuntsTheNearestEnemyItCanBeat)
{
    struct Case
    {
        const char* what;
        float ammo;
        float health;
        float enemyDistance;  // in thirds of the hunter's range
        std::size_t enemyShips;
        const char* enemyType;
        bool hunts;      // the heavy cruiser is chosen as hunter
        bool hasTarget;  // and given the two orders
        bool carrierGroup = false;  // the cruiser carries an air group as armed as itself
    };
    const Case cases[] = {
        {"a fit cruiser hunts", 0.9f, 100.0f, 0.5f, 1, "Division_usa", true, true},
        {"health 0.9 exactly is not fit", 0.9f, 90.0f, 0.5f, 1, "Division_usa", false, false},
        {"ammunition 0.8 is not enough for a ship", 0.8f, 100.0f, 0.5f, 1, "Division_usa", false, false},
        {"a target beyond a third of the range", 0.9f, 100.0f, 1.1f, 1, "Division_usa", true, false},
        {"a stronger target", 0.9f, 100.0f, 0.5f, 3, "Division_usa", true, false},
        {"an air target", 0.9f, 100.0f, 0.5f, 1, "Recon_Group", true, false},
        {"a carrier group hunts with ammunition 0.6", 0.6f, 100.0f, 0.5f, 1, "Division_usa", true, true, true},
        {"ammunition 0.5 is not enough for a carrier group", 0.5f, 100.0f, 0.5f, 1, "Division_usa", false, false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrikeWorld world;
        SLFormation& cruiser = world.ships("HeavyCruiser_Battalion_japan", c.ammo, c.health);
        if (c.carrierGroup)
            world.airGroup(cruiser, c.ammo);
        ASSERT_EQ(c.carrierGroup ? FK_CARRIER_GROUP : FK_SEA, cruiser.getKind());
        float groupAmmo = 0.0f;
        cruiser.getFAH(nullptr, &groupAmmo, nullptr);
        ASSERT_NEAR(c.ammo, groupAmmo, 1e-4f);
        const float third = cruiser.getFuelRange() * 0.33333334f;
        const Ogre::Vector2 at = world.home->getPosition() + Ogre::Vector2(third * c.enemyDistance, 0.0f);
        SLFormation& enemy = world.placed(at.x, at.y, StrikeWorld::USA, c.enemyType);
        for (std::size_t k = 0; k < c.enemyShips; ++k)
            enemy.addUnit(std::string(c.enemyType) == "Recon_Group" ? world.scout() : world.unit("Ships.Cruiser"), false);
        enemy.updateParams();
        enemy.setPlayerId(StrikeWorld::USA);
        // Hunted whether or not anybody has seen it.
        ASSERT_EQ(0, enemy.getVisibleForEnemy());

        world.commander().sendHunter(0);

        // A hunter that sails leaves the base, and with it the base's count.
        EXPECT_EQ(c.hunts && !c.hasTarget, world.commander().getHunters().contains(&cruiser));
        const std::vector<std::string> hunting = {"GoToPoint", "Hunting"};
        EXPECT_EQ(c.hasTarget ? hunting : std::vector<std::string>(), StrikeWorld::orders(cruiser));
        if (c.hasTarget)
        {
            EXPECT_EQ((std::vector<Ogre::Vector2>{at}), goals(cruiser));
        }
    }
}

TEST(SLCommanderHunters, aSubmarineDivisionTakesTheSlotBeforeAHeavyCruiser)
{
    StrikeWorld world;
    SLFormation& cruiser = world.ships("HeavyCruiser_Battalion_japan");
    SLFormation& submarines = world.ships("Submarine_Division_japan");
    world.commander().sendHunter(0);
    EXPECT_TRUE(world.commander().getHunters().contains(&submarines));
    EXPECT_FALSE(world.commander().getHunters().contains(&cruiser));
    // No target at all: the hunter is counted all the same.
    EXPECT_EQ(1u, world.commander().getHunters().size());
    EXPECT_EQ(0u, submarines.getActionCount());
}
