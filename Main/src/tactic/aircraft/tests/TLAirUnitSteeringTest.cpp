/*
 * Checks how an aircraft chooses the point and speed it flies to, one pilot step at a time.
 * Routes, direct orders, loitering, formation flight and landing all go through
 * calculateAndSetNextPosition, which sets TargetPos and passes a point on to the flight model.
 * That model is a recording one, so the tests can read the point, mode and speed of its calls.
 * Height limits and fuel use are tested by calling their methods directly, with the ground height
 * supplied by the test.
 */
#include "AircraftFlightTestSupport.h"
#include "AIOFallFuelOut.h"
#include "AIOrdersQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class TLAirUnitSteeringTest : public AircraftFlightFixture
{
protected:
    // The aircraft has come to its point; one step of its pilot follows.
    static void arrive(TLAirUnit& unit)
    {
        // Both the scene node and the Position field are moved, so that the step finds the
        // aircraft at its point whichever of them it reads.
        unit.setPosition(unit.TargetPos);
        unit.Position = unit.TargetPos;
        unit.calculateAndSetNextPosition();
    }
};

// The start and the three points are the corners of a square with sides of 2000, all at height
// 500, so each leg is long and no height limit blurs the comparison.
const Ogre::Vector3 START(0, 500, 0);
const Ogre::Vector3 A(2000, 500, 0);
const Ogre::Vector3 B(2000, 500, 2000);
const Ogre::Vector3 C(0, 500, 2000);
} // namespace

TEST_F(TLAirUnitSteeringTest, aRouteIsFlownPointByPointAndEndsInLoiteringUnlessItRepeats)
{
    struct Case
    {
        const char* name;
        std::vector<Ogre::Vector3> route;
        bool cycled;
        // Where the aircraft is sent after each arrival; the last arrival
        // of a route that ends leaves it loitering there.
        std::vector<Ogre::Vector3> sentTo;
        bool loitersAtEnd;
    };
    const Case cases[] = {
        {"one point, repeating", {A}, true, {A, A, A}, false},
        {"one point, once", {A}, false, {}, true},
        {"three points, once", {A, B, C}, false, {B, C}, true},
        {"three points, repeating", {A, B, C}, true, {B, C, A, B}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& unit = plane(c.name, START);
        // Points are added one at a time, and adding later ones must not turn the aircraft away
        // from the first.
        for (const Ogre::Vector3& point : c.route)
            unit.pathPointAdd(point, c.cycled);
        // The first point is flown to at once.
        EXPECT_EQ(c.route.front(), unit.TargetPos);
        EXPECT_FALSE(unit.WaitHereFlag);
        for (const Ogre::Vector3& next : c.sentTo)
        {
            arrive(unit);
            EXPECT_FALSE(unit.WaitHereFlag);
            EXPECT_EQ(next, unit.TargetPos);
        }
        if (!c.loitersAtEnd)
            continue;
        // The point is kept before the last arrival, because it becomes the place to loiter
        // around.
        const Ogre::Vector3 last = unit.TargetPos;
        arrive(unit);
        EXPECT_TRUE(unit.WaitHereFlag);
        EXPECT_FALSE(unit.IsUserTarget);
        EXPECT_EQ(last, unit.WaitHere);
        // A finished route is emptied, so that points added later begin a new route.
        EXPECT_TRUE(unit.ConcretePathPoints.empty());
    }
}

TEST_F(TLAirUnitSteeringTest, aPlayersMoveIsNotOverriddenByTheComputerUntilReached)
{
    TLAirUnit& unit = plane("ordered", START);
    // The last argument marks who gives the order: 1 is the player, 0 the computer. The computer's
    // order to C is dropped while the player's point A is still ahead.
    unit.moveTo(A.x, A.y, A.z, 0, 1);
    unit.moveTo(C.x, C.y, C.z, 0, 0);
    EXPECT_EQ(A, unit.TargetPos);
    EXPECT_TRUE(unit.IsUserTarget);
    arrive(unit);
    EXPECT_TRUE(unit.WaitHereFlag);
    // The very order refused above is taken now, since reaching A ended the player's claim.
    unit.moveTo(C.x, C.y, C.z, 0, 0);
    EXPECT_EQ(C, unit.TargetPos);
    EXPECT_FALSE(unit.IsUserTarget);
}

// Without a target the band is counted from the ground; with one the ceiling is a fixed height,
// while the lower limit still rises with the ground.
TEST_F(TLAirUnitSteeringTest, heightsAreClampedToTheBandAboveTheGroundOrAbsoluteWithATarget)
{
    struct Case
    {
        const char* name;
        bool withTarget;
        bool low;
        std::int32_t landing;
        float bandMin;
        float ground;
        float height;
        float expected;
    };
    const Case cases[] = {
        {"above the band over land", false, false, 0, 300, 120, 900, 920},
        {"below the band over land", false, false, 0, 300, 120, 100, 420},
        {"over the sea", false, false, 0, 300, -50, 100, 300},
        {"low allows 20 above the ground", false, true, 0, 300, 120, 5, 140},
        {"target and a low band use 100", true, false, 0, 40, 0, 50, 100},
        {"target ceiling is 3000", true, false, 0, 40, 0, 5000, 3000},
        {"target heights are absolute", true, false, 0, 400, 120, 600, 600},
        {"target keeps the band over the ground", true, false, 0, 400, 500, 600, 900},
        {"landing leaves the point alone", false, false, 1, 300, 120, 900, 900},
    };
    TLAirUnit& unit = plane("clamped", START);
    TLAirUnit& enemy = plane("enemy", C);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        flight.ground = [&c](float, float) { return c.ground; };
        // One aircraft serves all the rows, so each row has to set the target, the landing status
        // and the lower limit again.
        unit.Target = c.withTarget ? &enemy : nullptr;
        unit.LandingStatus = c.landing;
        unit.FlyingHeightMin = c.bandMin;
        unit.FlyingHeightMax = 800.0f;
        Ogre::Vector3 point(10, c.height, 10);
        unit.clampHeight(point, c.low);
        EXPECT_FLOAT_EQ(c.expected, point.y);
    }
    unit.Target = nullptr;
}

// The factor is the cube of speed over cruising speed: 50 against 100 gives 0.125 and 100 against
// 50 gives 8. A cruising speed of 0 cannot be divided by, so the factor is then 1 at whatever
// speed.
TEST_F(TLAirUnitSteeringTest, fuelFallsByTheCubeOfTheSpeedOrByTheRateAloneWithoutACruisingSpeed)
{
    struct Case
    {
        float cruise;
        float speed;
        float factor;
    };
    const Case cases[] = {{0.0f, 40.0f, 1.0f}, {0.0f, 140.0f, 1.0f}, {100.0f, 100.0f, 1.0f},
                          {100.0f, 50.0f, 0.125f}, {50.0f, 100.0f, 8.0f}};
    TLAirUnit& unit = plane("burner", START);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cruise) + " " + std::to_string(c.speed));
        unit.CrSpeed = c.cruise;
        unit.PlaneData->setLinSpeed(c.speed, "test");
        unit.MaxFuel = 100.0f;
        unit.DFuel = 0.2f;
        unit.FuelPercent = 0.5f;
        unit.consumeFuel();
        EXPECT_FLOAT_EQ(0.5f - 0.2f * c.factor * 3.6f * 8.417508e-6f / 100.0f, unit.FuelPercent);
    }
    // A level already below zero is brought up to exactly 0, not lowered further.
    unit.FuelPercent = -0.2f;
    unit.consumeFuel();
    EXPECT_EQ(0.0f, unit.FuelPercent);
}

TEST_F(TLAirUnitSteeringTest, anEmptyTankStaysEmptyAndGetsTheFallOrderAtEveryStep)
{
    TLAirUnit& unit = plane("dry", START);
    unit.FuelPercent = 0.0f;
    for (int step = 0; step < 3; ++step)
    {
        // Clearing the queue first proves that the order found afterwards was given by this very
        // step and is not left from the one before.
        unit.getOrdersQueue()->clear(false);
        unit.update();
        EXPECT_EQ(0.0f, unit.FuelPercent);
        ASSERT_NE(nullptr, unit.getOrdersQueue()->getFront());
        EXPECT_EQ("AIOFallFuelOut", unit.getOrdersQueue()->getFront()->getName());
    }
}

TEST_F(TLAirUnitSteeringTest, aLoiteringAircraftPicksPointsAroundItsPlaceAndHandsThemToTheFlightModel)
{
    TLAirUnit& unit = plane("loiterer", START);
    // A count of 301 lets the aircraft choose a new point; the choice sets it back to 0, so the
    // test raises it again after each pick.
    unit.WaitCountNoSelectNewPoint = 301;
    std::vector<Ogre::Vector3> picked;
    for (int step = 0; step < 20000 && picked.size() < 5; ++step)
    {
        const Ogre::Vector3 before = unit.TargetPos;
        unit.calculateAndSetNextPosition();
        // A pick is recognised by a changed TargetPos, and steps without one are passed over.
        if (unit.TargetPos == before)
            continue;
        picked.push_back(unit.TargetPos);
        EXPECT_EQ(0, unit.WaitCountNoSelectNewPoint);
        // Flown to from the next step on.
        unit.MoveDirectThisTime = 0;
        unit.calculateAndSetNextPosition();
        ASSERT_FALSE(model.calls.empty());
        EXPECT_EQ(unit.TargetPos, model.calls.back().point);
        EXPECT_EQ(12, model.calls.back().mode);
        unit.WaitCountNoSelectNewPoint = 301;
    }
    // Tells five real picks from a loop that merely ran out of steps.
    ASSERT_EQ(5u, picked.size());
    for (const Ogre::Vector3& point : picked)
    {
        // Both axes keep 600 to 1200 from the start, to either side, so a point is at least about
        // 849 away on the level. All five are measured from the start, which shows that the place
        // of loitering does not wander with the picks.
        EXPECT_GE(std::fabs(point.x - START.x), 600.0f);
        EXPECT_LE(std::fabs(point.x - START.x), 1200.0f);
        EXPECT_GE(std::fabs(point.z - START.z), 600.0f);
        EXPECT_LE(std::fabs(point.z - START.z), 1200.0f);
        EXPECT_GE(point.y, 300.0f);
        EXPECT_LE(point.y, START.y + 340.0f);
    }
}

TEST_F(TLAirUnitSteeringTest, aFormationMemberKeepsItsSlotByTheLeadersSpeedOrCatchesUp)
{
    struct Case
    {
        const char* name;
        float away;
        bool leaderDead;
        bool snapped;
        float speedAtFlight;
    };
    // The member flies 100 of 40..140; the leader 90.
    const float ramp = 100.0f + 40.0f * (1.0f - 40.0f / 85.0f);
    const Case cases[] = {
        {"10 away", 10.0f, false, true, 90.0f},
        {"60 away", 60.0f, false, false, ramp},
        {"150 away", 150.0f, false, false, 140.0f},
        {"leader dead", 10.0f, true, false, 100.0f},
    };
    const Ogre::Vector3 offset(-20, 0, 20);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& leader = plane(std::string("lead ") + c.name, START);
        // The leader's 90 differs from the member's own 100, so the speed seen by the flight model
        // shows whose was used.
        leader.PlaneData->setLinSpeed(90.0f, "test");
        leader.MovePoint = Ogre::Vector3(3000, 500, 0);
        const Ogre::Vector3 slot = START + offset;
        TLAirUnit& member = plane(std::string("wing ") + c.name, slot + Ogre::Vector3(c.away, 0, 0));
        // The member knows its leader by name, so each row gives the leader a name of its own.
        member.GroupLeaderName = leader.getNameRef();
        member.GroupLeaderPos = offset;
        if (c.leaderDead)
            leader.IsDead = true;
        member.calculateAndSetNextPosition();
        const std::vector<RecordingFlightModel::Call> calls = callsOf(member);
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(12, calls[0].mode);
        EXPECT_FLOAT_EQ(c.speedAtFlight, calls[0].speed);
        // Back to its own speed after the flight model's step.
        EXPECT_FLOAT_EQ(100.0f, member.PlaneData->getLinSpeed());
        if (c.leaderDead)
        {
            // The dead leader is forgotten for good, and the member flies on at its own 100.
            EXPECT_TRUE(member.GroupLeaderName.empty());
            continue;
        }
        EXPECT_EQ(slot, member.TargetPos);
        // Within 15 of its slot the member is set onto it and steers for the leader's next point
        // shifted by the offset, (2980, 500, 20). Farther off it steers for the slot itself, (-20,
        // 500, 20).
        const Ogre::Vector3 handed = c.away <= 15.0f ? leader.MovePoint + offset : slot;
        EXPECT_EQ(handed, calls[0].point);
        EXPECT_EQ(c.snapped, member.getPosition() == slot);
        // The height band is drawn to 100 on either side of the slot's height of 500.
        EXPECT_FLOAT_EQ(400.0f, member.FlyingHeightMin);
        EXPECT_FLOAT_EQ(600.0f, member.FlyingHeightMax);
    }
}

TEST_F(TLAirUnitSteeringTest, withoutAnAirfieldTheReturnToBaseChangesNothing)
{
    TLAirUnit& unit = plane("homeless", START, "flight_bomber");
    // A twentieth of the fuel gives the aircraft a reason to go home, yet with no airfield its
    // point and landing status must stay as they were.
    unit.FuelPercent = 0.05f;
    unit.checkReturnToBase();
    EXPECT_EQ(0, unit.LandingStatus);
    EXPECT_EQ(START, unit.TargetPos);
    // A null airfield is a valid argument here and must leave the status at 0.
    unit.sendToLanding(nullptr, true, false);
    EXPECT_EQ(0, unit.LandingStatus);
}

TEST_F(TLAirUnitSteeringTest, anApproachToAMissingAirfieldEnds)
{
    TLAirUnit& unit = plane("approaching", START);
    unit.AirstripName = "nowhere";
    // Both stages of the approach have to end at the first step once the named airfield is not
    // found, or the aircraft would stay bound to a landing that cannot happen.
    for (std::int32_t status : {1, 2})
    {
        unit.LandingStatus = status;
        unit.WaitHereFlag = false;
        unit.calculateAndSetNextPosition();
        EXPECT_EQ(0, unit.LandingStatus);
    }
}
