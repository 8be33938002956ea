/*
 * Drives single aircraft through their step and order functions and checks height, flags, speed,
 * landing state and target afterwards. The fixture's plane() places an aircraft, a test sets up
 * its fields directly, then calls update(), separationPass(), retreat() or the water check by
 * hand, so each call stands for one step. The flight object plays the surrounding battle: tests
 * set its ground, border and base owner, and read back the texts, messages and explosions it
 * collected. Its lists carry over between the cases of a loop, so cases that count entries clear
 * them first. Several expectations depend on exact call counts, so an extra update() would shift
 * them.
 */
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "AircraftFlightTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
class TLAirUnitFlightTest : public AircraftFlightFixture
{
protected:
    // Searches the manager's active list by address, so it tells this very unit apart from another
    // with equal data.
    bool isActive(const TLUnit& unit) const
    {
        const std::vector<TLUnit*>& active = manager->getActiveUnits();
        return std::find(active.begin(), active.end(), &unit) != active.end();
    }
};

const Ogre::Vector3 FLIGHT_START(0, 500, 0);
} // namespace

TEST_F(TLAirUnitFlightTest, friendsTooCloseAreNudgedApartTheLowerNameDownWhenLevel)
{
    struct Case
    {
        const char* name;
        // Height of the second aircraft relative to the first; the first is expected to move away
        // from it.
        float otherHeight;
        std::int32_t otherPlayer;
        bool commandsOrder;
        // Change in the first aircraft's height after a single pass, zero where no nudge is due.
        float expectedMove;
    };
    // At equal height the names decide: "a level, lower name" sorts before its "b" partner, so the
    // first goes down by 0.1. With a height difference the names don't matter: the partner 1 below
    // sends the same "a" aircraft up instead.
    const Case cases[] = {
        {"level, lower name", 0.0f, 0, false, -0.1f},
        {"other below", -1.0f, 0, false, 0.1f},
        {"other above", 1.0f, 0, false, -0.1f},
        {"other player", 0.0f, 1, false, 0.0f},
        {"executing commands", 0.0f, 0, true, 0.0f},
        {"apart", 0.0f, 0, false, 0.0f},
    };
    float east = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each pair far from the others.
        east += 5000.0f;
        const Ogre::Vector3 here = FLIGHT_START + Ogre::Vector3(east, 0, 0);
        // 10 apart counts as too close and 80 does not, so "apart" differs from the level case in
        // distance alone.
        const float along = std::string(c.name) == "apart" ? 80.0f : 10.0f;
        TLAirUnit& first = plane(std::string("a ") + c.name, here);
        TLAirUnit& second = plane(std::string("b ") + c.name, here + Ogre::Vector3(along, c.otherHeight, 0));
        second.PlayerID = c.otherPlayer;
        if (c.commandsOrder)
            first.getOrdersQueue()->setOrder(new AIOExecuteCommands(), false);
        first.separationPass();
        EXPECT_NEAR(here.y + c.expectedMove, first.getPosition().y, 1e-4f);
    }
}

TEST_F(TLAirUnitFlightTest, theSeparationTestRunsEverySixthStepAndEveryStepWhileFriendsOverlap)
{
    TLAirUnit& first = plane("a", FLIGHT_START);
    TLAirUnit& second = plane("b", FLIGHT_START + Ogre::Vector3(80, 0, 0));
    // This pass runs the test while the two are still 80 apart, finds nothing and starts the wait.
    // Without it, the five passes below would not fall into the skipped steps.
    first.separationPass();
    second.setPosition(FLIGHT_START + Ogre::Vector3(10, 0, 0));
    for (int step = 0; step < 5; ++step)
        first.separationPass();
    // The friend has been only 10 away for five passes, yet the position is exactly unchanged, as
    // none of them tested.
    EXPECT_EQ(FLIGHT_START, first.getPosition());
    first.separationPass();
    first.separationPass();
    // The sixth pass after the first one tests again and moves down 0.1; the overlap makes the
    // very next pass test too, giving 500 - 0.2 = 499.8.
    EXPECT_NEAR(FLIGHT_START.y - 0.2f, first.getPosition().y, 1e-4f);
}

TEST_F(TLAirUnitFlightTest, retreatFollowsTheBattlesRules)
{
    struct Case
    {
        const char* name;
        bool disabled;
        int baseOwner;
        bool area;
        bool retreats;
        bool refusalShown;
    };
    const Case cases[] = {
        {"retreating disabled", true, -1, true, false, false},
        {"defends the base", false, 0, true, false, true},
        {"no battle area", false, -1, false, false, false},
        {"leaves by the border", false, -1, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        flight.retreatingDisabled = c.disabled;
        flight.baseOwner = c.baseOwner;
        flight.hasArea = c.area;
        flight.border = Ogre::Vector3(5000, 0, 100);
        flight.shown.clear();
        TLAirUnit& unit = plane(c.name, FLIGHT_START);
        const float speed = unit.PlaneData->getLinSpeed();
        // The flags are kept so that a refused retreat can be shown to change none of them, not
        // just the retreating one.
        const std::uint32_t flags = unit.Flags;
        unit.retreat();
        EXPECT_EQ(c.retreats, (unit.Flags & TLUnit::UF_RETREATING) != 0);
        // The target takes x and z from the border point but not its height: border (5000, 0, 100)
        // gives (5000, 800, 100). A refused retreat leaves the target at the start position.
        EXPECT_EQ(c.retreats ? Ogre::Vector3(5000, 800, 100) : FLIGHT_START, unit.TargetPos);
        EXPECT_FLOAT_EQ(speed, unit.PlaneData->getLinSpeed());
        if (!c.retreats)
        {
            EXPECT_EQ(flags, unit.Flags);
        }
        EXPECT_EQ(c.refusalShown ? 1u : 0u, flight.shown.size());
        if (c.refusalShown)
        {
            EXPECT_EQ(std::make_pair(std::string("IDS_CANNOT_RETREAT_WHEN_BASE_DEFEND"), 33), flight.shown[0]);
        }
    }
}

TEST_F(TLAirUnitFlightTest, aRetreatingAircraftLeavesNearItsPointOrOutsideTheArea)
{
    struct Case
    {
        const char* name;
        float away;
        bool outside;
        bool leaves;
    };
    // Inside the area the leaving distance lies between 90 and 150; outside it is wider, between
    // 150 and 250. Being outside is therefore not enough by itself, as the 250 case shows.
    const Case cases[] = {
        {"150 away inside", 150.0f, false, false},
        {"150 away outside", 150.0f, true, true},
        {"90 away inside", 90.0f, false, true},
        {"250 away outside", 250.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        flight.hasArea = true;
        // The area ends at x 1000.
        flight.border = Ogre::Vector3(1000, 0, 0);
        const Ogre::Vector3 position(c.outside ? 1100.0f : 900.0f, 500, 0);
        TLAirUnit& unit = plane(c.name, position);
        // Put in the active list first, so that its absence after the step proves that leaving
        // removed it.
        manager->addActiveUnit(&unit);
        // The target is also 300 higher. At 90 away the straight distance would be about 313, yet
        // the aircraft leaves, so only the level distance counts.
        unit.TargetPos = position + Ogre::Vector3(0, 300, c.away);
        unit.Flags |= TLUnit::UF_RETREATING | TLUnit::UF_SELECTABLE;
        flight.messages.clear();
        unit.update();
        EXPECT_EQ(c.leaves, (unit.Flags & TLUnit::UF_INACTIVE) != 0);
        EXPECT_EQ(c.leaves, (unit.Flags & TLUnit::UF_LEFT_BATTLE) != 0);
        EXPECT_EQ(c.leaves, (unit.Flags & TLUnit::UF_SELECTABLE) == 0);
        EXPECT_EQ(c.leaves, !isActive(unit));
        EXPECT_EQ(c.leaves, !unit.GlobalVisible);
        // Its own player reads that it retreated.
        EXPECT_EQ(c.leaves ? 1u : 0u, flight.messages.size());
    }
    flight.hasArea = false;
}

TEST_F(TLAirUnitFlightTest, anAircraftThatLeftTheBattleEndsEveryStepEarly)
{
    TLAirUnit& unit = plane("gone", FLIGHT_START);
    // With the target at its own position the distance is zero, so the first update already takes
    // it out of the battle.
    unit.TargetPos = FLIGHT_START;
    unit.Flags |= TLUnit::UF_RETREATING;
    unit.update();
    ASSERT_NE(0u, unit.Flags & TLUnit::UF_LEFT_BATTLE);
    // These three values show how far the next step gets: the airstrip point is reset to 0, while
    // the first-entry mark stays and the fire does not kill.
    unit.NumPointInAirstrip = 3;
    unit.FirstEntry = true;
    unit.IsFireOnBoard = true;
    EXPECT_TRUE(unit.update());
    EXPECT_EQ(0, unit.NumPointInAirstrip);
    EXPECT_TRUE(unit.FirstEntry);
    EXPECT_FALSE(unit.isDead());
}

TEST_F(TLAirUnitFlightTest, fireOnBoardKillsTheAircraftInItsNextStep)
{
    TLAirUnit& unit = plane("burning", FLIGHT_START);
    unit.IsFireOnBoard = true;
    unit.update();
    EXPECT_TRUE(unit.isDead());
}

TEST_F(TLAirUnitFlightTest, aFlyingBoatTouchingTheWaterLandsOnlyLevelAndSlowEnough)
{
    struct Case
    {
        const char* name;
        float rollDegrees;
        float speedShare;
        bool lands;
        const char* reason;
    };
    // A roll whose side axis keeps 0.85 of its length level.
    const float steepRoll = Ogre::Radian(std::acos(std::sqrt(0.85f))).valueDegrees();
    // Each failing case breaks one rule only: the rolled one is slow, the fast one is level. A
    // share of 0.8 of the top speed still lands and 0.81 does not. The steep roll is about 22.8
    // degrees, since its cosine is the square root of 0.85.
    const Case cases[] = {
        {"level and slow", 0.0f, 0.8f, true, ""},
        {"rolled", steepRoll, 0.5f, false, "IDS_BAD_ORIENTATION_HOR"},
        {"fast", 0.0f, 0.81f, false, "IDS_BAD_SPEED_LAND"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        flight.shown.clear();
        flight.explosions.clear();
        TLAirUnit& unit = plane(c.name, Ogre::Vector3(0, 3, 0));
        unit.Basing = TLAirUnit::BK_FLY_BOAT;
        unit.Flags |= TLUnit::UF_PLAYER_FLOWN;
        // The rightmost turn applies first: pitch, then roll, then heading. The landing case gets
        // 3 degrees of pitch, which is still accepted, so the checks at the end can show that
        // landing removes it.
        unit.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Y)
                                            * Ogre::Quaternion(Ogre::Degree(c.rollDegrees), Ogre::Vector3::UNIT_X)
                                            * Ogre::Quaternion(Ogre::Degree(c.lands ? 3 : 0), Ogre::Vector3::UNIT_Z));
        unit.PlaneData->setLinSpeed(c.speedShare * unit.MaxSpeed, "test");
        unit.checkOnWaterLandAndShipIntersection();
        EXPECT_EQ(c.lands, !unit.isDead());
        EXPECT_EQ(c.lands ? 4 : 0, unit.LandingStatus);
        if (!c.lands)
        {
            // Stops the test here if the list is empty, because the next line reads its first
            // entry.
            ASSERT_EQ(1u, flight.shown.size());
            EXPECT_EQ(c.reason, flight.shown[0].first);
            EXPECT_TRUE(unit.UnitIsCrashed);
            EXPECT_EQ(1u, flight.explosions.size());
            continue;
        }
        EXPECT_TRUE(flight.shown.empty());
        EXPECT_FLOAT_EQ(unit.getWheelHeight(), unit.getPosition().y);
        // Levelled on its heading.
        const Ogre::Vector3 nose = unit.getOrientation() * Ogre::Vector3::UNIT_X;
        EXPECT_NEAR(0.0f, nose.y, 1e-5f);
        EXPECT_NEAR(1.0f, (unit.getOrientation() * Ogre::Vector3::UNIT_Y).y, 1e-5f);
        // The nose keeps its 30 degree heading, cos 30 being about 0.866, so levelling must drop
        // pitch and roll without turning the aircraft.
        EXPECT_NEAR(Ogre::Math::Cos(Ogre::Degree(30)), nose.x, 1e-5f);
    }
}

TEST_F(TLAirUnitFlightTest, anAircraftOnTheWaterRollsOutLosingHalfAPercentOfItsSpeedPerStep)
{
    TLAirUnit& unit = plane("boat", Ogre::Vector3(0, 1, 0));
    unit.LandingStatus = 4;
    unit.PlaneData->setLinSpeed(50.0f, "test");
    unit.update();
    EXPECT_FLOAT_EQ(50.0f * 0.995f, unit.PlaneData->getLinSpeed());
    // The move uses the speed from before the loss: 50 * 0.02 = 1.0, whereas the reduced 49.75
    // would give 0.995.
    EXPECT_FLOAT_EQ(50.0f * 0.02f, unit.getPosition().x);
    // So small a speed becomes exactly 0 in one step; the half percent loss alone would leave
    // 0.04975 and never reach a standstill.
    unit.PlaneData->setLinSpeed(0.05f, "test");
    unit.update();
    EXPECT_EQ(0.0f, unit.PlaneData->getLinSpeed());
    unit.takeOff();
    EXPECT_EQ(5, unit.LandingStatus);
    // Off the water at 0.9 of its top speed.
    unit.PlaneData->setLinSpeed(0.9f * unit.MaxSpeed, "test");
    unit.update();
    EXPECT_EQ(0, unit.LandingStatus);
}

TEST_F(TLAirUnitFlightTest, standingOnTheGroundAndTakingOffFromIt)
{
    flight.ground = [](float, float) { return 120.0f; };
    TLAirUnit& unit = plane("parked", Ogre::Vector3(10, 300, 20));
    TLAirUnit& enemy = plane("enemy", Ogre::Vector3(0, 500, 3000));
    // A target and the intersection mark are set beforehand, so the checks after "JustStay" can
    // see both being cleared.
    unit.attackUnit(&enemy, false);
    unit.IsIntersectionUnit = true;
    unit.setStatusString("JustStay");
    EXPECT_EQ(1, unit.AirMode);
    EXPECT_FALSE(unit.IsIntersectionUnit);
    EXPECT_EQ(nullptr, unit.Target);
    EXPECT_FLOAT_EQ(120.0f + unit.getWheelHeight(), unit.getPosition().y);
    // The wheel line lies along the aircraft's nose.
    const TLUnitTemplateInfo& info = *unit.getTemplateParams();
    // Turning the line from rear to front wheel by the aircraft's orientation must give the level
    // x axis, so both wheels rest at one height even if their offsets differ.
    const Ogre::Vector3 wheels = (info.FrontWheelOffset - info.RearWheelOffset).normalisedCopy();
    EXPECT_TRUE((unit.getOrientation() * wheels).positionEquals(Ogre::Vector3::UNIT_X, 1e-5f));
    // Standing still: no fuel burnt, no pilot.
    unit.update();
    EXPECT_TRUE(callsOf(unit).empty());

    unit.setStatusString("default");
    EXPECT_EQ(0, unit.AirMode);
    EXPECT_EQ(150, unit.TimeToSetIntersectionUnit);
    Ogre::Vector3 heading = unit.getOrientation() * Ogre::Vector3::UNIT_X;
    // The parked attitude may tilt the nose, so the heading is flattened and normalised again to
    // make the 200 ahead a level distance.
    heading.y = 0.0f;
    heading.normalise();
    const Ogre::Vector3 ahead = unit.getPosition() + heading * 200.0f;
    EXPECT_NEAR(ahead.x, unit.TargetPos.x, 1e-3f);
    EXPECT_NEAR(ahead.z, unit.TargetPos.z, 1e-3f);
    EXPECT_TRUE(unit.IsUserTarget);
    // The count starts at 150: after 149 steps the mark is still off, and the 150th update below
    // switches it on.
    for (int step = 0; step < 149; ++step)
        unit.update();
    EXPECT_FALSE(unit.IsIntersectionUnit);
    unit.update();
    EXPECT_TRUE(unit.IsIntersectionUnit);
    EXPECT_TRUE(isActive(unit));
}

// Turning +x into -x has no single answer: half a turn about z also points the nose west but
// leaves the aircraft upside down. Hence both the nose and the up axis are checked.
TEST_F(TLAirUnitFlightTest, aFlyingBoatLandingHeadingWestStaysUpright)
{
    TLAirUnit& unit = plane("west", Ogre::Vector3(0, 0.5f, 0));
    unit.Basing = TLAirUnit::BK_FLY_BOAT;
    // Exactly half a turn about the vertical: the nose points along -x.
    unit.getSceneNode()->setOrientation(Ogre::Quaternion(0, 0, 1, 0));
    unit.PlaneData->setLinSpeed(0.5f * unit.MaxSpeed, "test");
    unit.checkOnWaterLandAndShipIntersection();
    ASSERT_EQ(4, unit.LandingStatus);
    EXPECT_TRUE((unit.getOrientation() * Ogre::Vector3::UNIT_X).positionEquals(Ogre::Vector3::NEGATIVE_UNIT_X, 1e-5f));
    EXPECT_TRUE((unit.getOrientation() * Ogre::Vector3::UNIT_Y).positionEquals(Ogre::Vector3::UNIT_Y, 1e-5f));
}
