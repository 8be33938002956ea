/*
 * Pins down how a TLShip moves: the velocity it reports, its steering and turning, the push
 * between neighbours, patrol routes, waves, diving, coasting to a stop, wakes and engine sound.
 * The tests set the ship's public fields by hand, run one stage of its work such as updateSpeed,
 * moveStep or updateSubmarine, and compare the fields it leaves behind. The fixture's `ships` and
 * `info` feed in weather, ground, view and wave settings, and `ships` also records the sounds
 * played. Speed is kept per step but reported per second, at fifty steps a second. Order matters:
 * updateSpeed has to run before Speed is read, and applyWaveOffset after BasePos is changed by
 * hand.
 */
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "ShipTestSupport.h"
#include "TLUnitWeaponView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr float PI = 3.1415927f;

class TLShipMotionTest : public ShipFixture
{
protected:
    // A ship at `at` heading along +X at 0.3 per step, full health.
    TLShip& movingShip(const std::string& name, const Ogre::Vector3& at, float radius = 10.0f)
    {
        TLShip& ship = addShip(name, at, radius);
        // Current and top speed are equal, so the ship starts at full speed and the expected
        // values need no run-up: 0.3 a step is 15 a second.
        ship.MaxSpeed = ship.CurSpeed = 0.3f;
        ship.OrientationAngle = 0.0f;
        // The most the heading may change in one step, in radians.
        ship.RotateAngle = 0.01f;
        ship.SpeedMultiplierByHealthAndProf = 1.0f;
        // Standing is switched off here because a ship marked as not moving reports zero speed
        // even with a route. Tests of a standing ship set it back.
        ship.IsNotMoving = false;
        return ship;
    }
};
}

TEST_F(TLShipMotionTest, speedFollowsHealthCrewAndWeather)
{
    struct Case
    {
        float health;
        float professionalism;
        float mood;
        float weather;
        float multiplier;
    };
    // At half health a fully professional crew keeps 0.65 of the speed and a half professional one
    // 0.55. Each case sets the four inputs anew, so one ship can serve them all.
    const Case cases[] = {
        {100.0f, 1.0f, 1.0f, 1.0f, 1.0f},   {50.0f, 1.0f, 1.0f, 1.0f, 0.65f}, {50.0f, 0.5f, 1.0f, 0.8f, 0.55f},
        {10.0f, 0.6f, 1.0f, 1.0f, 0.4f},    {80.0f, 0.0f, 0.5f, 0.65f, 0.84f},
    };
    TLShip& ship = movingShip("s", Ogre::Vector3::ZERO);
    // Without a route the ship would report zero whatever the multiplier. The point lies straight
    // ahead, so the velocity stays on the X axis.
    ship.CurTargetPoints = {Ogre::Vector3(10000, 0, 0)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.health);
        ship.Health = c.health;
        ship.ProfessionalismPercent = c.professionalism;
        ship.Mood = c.mood;
        ships.shipSpeed = c.weather;
        ship.updateSpeed();
        EXPECT_NEAR(c.multiplier, ship.SpeedMultiplierByHealthAndProf, 1e-5f);
        EXPECT_NEAR(c.weather * c.multiplier * 0.3f * 50.0f, ship.Speed.x, 1e-4f);
        EXPECT_FLOAT_EQ(0.0f, ship.Speed.z);
    }
}

// A ship reports speed when it has a route or is backing away, and the standing flag overrides the
// route.
TEST_F(TLShipMotionTest, onlyAShipUnderWayReportsItsSpeed)
{
    struct Case
    {
        const char* name;
        bool route;
        bool backing;
        bool standing;
        bool reportsSpeed;
    };
    const Case cases[] = {
        {"under way", true, false, false, true},
        {"backing away", false, true, false, true},
        {"no route", false, false, false, false},
        {"stopped on its route", true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLShip& ship = movingShip(c.name, Ogre::Vector3(0, 0, 500));
        if (c.route)
            ship.CurTargetPoints = {Ogre::Vector3(10000, 0, 500)};
        ship.IsMoveBack = c.backing;
        ship.IsNotMoving = c.standing;
        ship.updateSpeed();
        // The length is compared, not a component, because the backing ship's velocity points
        // astern while the one under way moves ahead.
        EXPECT_FLOAT_EQ(c.reportsSpeed ? 0.3f * 50.0f : 0.0f, ship.Speed.length());
    }
}

// Heading h gives the bow (cos h, 0, -sin h). At 30 degrees that is (0.866, 0, -0.5), so the
// reported velocity is about (12.99, 0, -7.5). The same direction is then checked against a real
// step, so that the report and the movement cannot drift apart.
TEST_F(TLShipMotionTest, reportedVelocityPointsAlongTheHeading)
{
    // Headings turn the bow from +X towards -Z.
    struct Case
    {
        float degrees;
        Ogre::Vector3 bow;
    };
    const float c30 = std::cos(PI / 6.0f);
    const Case cases[] = {
        {0.0f, Ogre::Vector3(1, 0, 0)},   {90.0f, Ogre::Vector3(0, 0, -1)}, {180.0f, Ogre::Vector3(-1, 0, 0)},
        {270.0f, Ogre::Vector3(0, 0, 1)}, {30.0f, Ogre::Vector3(c30, 0, -0.5f)},
    };
    float apart = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        // Ships of earlier cases stay in the world. Spacing them 1000 apart keeps them from
        // blocking the step taken below.
        apart += 1000.0f;
        TLShip& ship = movingShip("h" + std::to_string(static_cast<int>(c.degrees)), Ogre::Vector3(apart, 0, 500));
        ship.OrientationAngle = c.degrees * PI / 180.0f;
        // The route point lies dead ahead on the bow, so no turn mixes into the comparison.
        ship.CurTargetPoints = {ship.getBasePosition() + c.bow * 10000.0f};
        ship.updateSpeed();
        const Ogre::Vector3 expected = c.bow * (0.3f * 50.0f);
        EXPECT_NEAR(expected.x, ship.Speed.x, 1e-4f);
        EXPECT_NEAR(0.0f, ship.Speed.y, 1e-4f);
        EXPECT_NEAR(expected.z, ship.Speed.z, 1e-4f);
        // One step under way covers a fiftieth of the reported velocity.
        const Ogre::Vector3 before = ship.getBasePosition();
        // The direction passed in equals the heading, so the full 0.3 goes into the advance: 15 /
        // 50 in length.
        ship.moveStep(c.bow, 10000.0f, false);
        const Ogre::Vector3 advance = ship.getBasePosition() - before;
        EXPECT_NEAR(ship.Speed.x / 50.0f, advance.x, 1e-3f);
        EXPECT_NEAR(ship.Speed.z / 50.0f, advance.z, 1e-3f);
    }
}

// The aim point is the target's position plus its velocity times the shell's flight time. The
// range is 1000 and the muzzle speed 500, so the target is led by 2 x 15 = 30 along -Z, from z =
// 3000 to 2970.
TEST_F(TLShipMotionTest, gunnersLeadAShipAheadOfItsBow)
{
    // A gun with a muzzle speed of 500 aims at a ship steaming along -Z.
    struct MuzzleSpeed : TLUnitWeaponView
    {
        // Returning true tells the caller that startSpeed has been filled in. The shooter does not
        // matter here.
        bool getWeaponStartSpeed(const TLUnit& shooter, float& startSpeed) const override
        {
            (void)shooter;
            startSpeed = 500.0f;
            return true;
        }
    } muzzle;
    TLShip& gunner = movingShip("gunner", Ogre::Vector3(0, 0, 3000));
    TLShip& target = movingShip("target", Ogre::Vector3(1000, 0, 3000));
    target.OrientationAngle = PI * 0.5f;
    target.CurTargetPoints = {Ogre::Vector3(1000, 0, -10000)};
    // The lead is computed from the target's Speed, so that has to be brought up to date before
    // the gunner asks for a shoot point.
    target.updateSpeed();
    TLUnitWeaponView::install(&muzzle);
    const Ogre::Vector3 aim = gunner.getShootPoint(target);
    // The view is a local object, so it is uninstalled as soon as the aim has been taken and
    // before it goes out of scope.
    TLUnitWeaponView::install(nullptr);
    // Two seconds of flight at 15 per second along the bow.
    EXPECT_NEAR(1000.0f, aim.x, 1e-3f);
    EXPECT_NEAR(3000.0f - 30.0f, aim.z, 1e-3f);
}

// Heading 90 degrees points the bow at -Z, so a ship going astern reports +Z. It has no route:
// IsMoveBack alone is enough to make it count as under way.
TEST_F(TLShipMotionTest, backingShipReportsItsWayAstern)
{
    TLShip& ship = movingShip("b", Ogre::Vector3(0, 0, 500));
    ship.OrientationAngle = PI * 0.5f;
    ship.IsMoveBack = true;
    ship.updateSpeed();
    EXPECT_NEAR(0.0f, ship.Speed.x, 1e-4f);
    EXPECT_NEAR(0.3f * 50.0f, ship.Speed.z, 1e-4f);
}

// Below the surface the factor shrinks with depth and the weather has no say; above it the weather
// counts.
TEST_F(TLShipMotionTest, submarineSpeedFallsWithDepth)
{
    struct Case
    {
        float y;
        float factor;
    };
    TLUnitTemplateInfo record;
    record.Icon = "Submarine";
    TLShip& sub = addShip("sub", Ogre::Vector3::ZERO, 10.0f, "TestShip", &record);
    ships.shipSpeed = 0.7f;
    // The depths share a base of 1.1. At -20 it is 1.1 x 8/9 = 0.97777 and at -60 it is 1.1 x 4/9
    // = 0.48888, while at -5 nothing is taken off yet. At +5 the weather comes in: 0.7 x 1.1 =
    // 0.77.
    const Case cases[] = {{-20.0f, 0.97777f}, {-60.0f, 0.48888f}, {-5.0f, 1.1f}, {5.0f, 0.77f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        sub.setPosition(Ogre::Vector3(0, c.y, 0));
        EXPECT_NEAR(c.factor, sub.getEnvironmentSpeedFactor(), 1e-4f);
    }
}

// steerTo returns true once the point is within a hundred steps: 100 x 0.3 = 30. So 29.9 counts as
// reached and 30.5 does not.
TEST_F(TLShipMotionTest, pointCountsReachedWithinAHundredStepsOfSpeed)
{
    struct Case
    {
        float distance;
        bool reached;
    };
    const Case cases[] = {{29.9f, true}, {30.5f, false}};
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // A fresh ship is placed 1000 further on for each case, clear of the one before, and x
        // also makes its name unique.
        x += 1000.0f;
        TLShip& ship = movingShip("r" + std::to_string(x), Ogre::Vector3(x, 0, 0));
        // With no push and an empty list of obstacles, the result depends on the distance alone.
        Ogre::Vector3 push = Ogre::Vector3::ZERO;
        EXPECT_EQ(c.reached, ship.steerTo(Ogre::Vector3(x + c.distance, 0, 0), push, {}));
        EXPECT_FALSE(ship.StayByUnAccessiblePos);
    }
}

// A near point behind the ship is reached by going astern without turning round. The heading
// therefore stays 0, x falls, and the wake at the bow is switched off.
TEST_F(TLShipMotionTest, closePointAsternMakesTheShipBackAway)
{
    TLShip& ship = movingShip("b", Ogre::Vector3::ZERO);
    EXPECT_TRUE(ship.moveStep(-Ogre::Vector3::UNIT_X, 20.0f, false));
    EXPECT_TRUE(ship.IsMoveBack);
    // The astern step is 0.09, three tenths of the 0.3 made ahead.
    EXPECT_NEAR(-0.09f, ship.BasePos.x, 1e-6f);
    EXPECT_FLOAT_EQ(0.0f, ship.OrientationAngle);
    EXPECT_FALSE(ship.ForwardTrailOn);
}

// One step turns the bow by no more than RotateAngle, towards the nearer side, and the heading is
// kept between 0 and 2 PI. Turning right from 0 therefore gives 2 PI - 0.01 and not -0.01. When
// the point is too close for the turning circle, the ship turns on the spot instead of advancing.
TEST_F(TLShipMotionTest, turnsAtMostRotateAngleTheShorterWay)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 point;
        float distance;
        float heading;
        bool advances;
    };
    // Heading h moves along (cos h, 0, -sin h).
    const Case cases[] = {
        {"left", Ogre::Vector3(0, 0, -1000), 1000.0f, 0.01f, true},
        {"right", Ogre::Vector3(0, 0, 1000), 1000.0f, 2.0f * PI - 0.01f, true},
        {"ahead", Ogre::Vector3(1000, 0, 0), 1000.0f, 0.0f, true},
        // Turning 90 degrees at 0.01 a step takes 157 steps, 70 metres at
        // 0.3: a point 60 away would be passed first.
        {"tight", Ogre::Vector3(0, 0, -60), 60.0f, 0.01f, false},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        x += 1000.0f;
        const Ogre::Vector3 start(x, 0, 0);
        TLShip& ship = movingShip(c.name, start);
        // moveStep returns true for the tight case too: turning without advancing is not a blocked
        // step.
        EXPECT_TRUE(ship.moveStep(c.point.normalisedCopy(), c.distance, false));
        EXPECT_NEAR(c.heading, ship.OrientationAngle, 1e-5f);
        EXPECT_NEAR(c.advances ? 0.3f : 0.0f, ship.BasePos.distance(start), 1e-4f);
        // The flag is the exact opposite of having advanced, so the two can be told apart after a
        // step.
        EXPECT_EQ(!c.advances, ship.IsRotatingAndNotMoving);
    }
}

// A refused step must leave no trace but its flag, or the ship would creep into the obstacle over
// many tries.
TEST_F(TLShipMotionTest, blockedStepRestoresPlaceAndHeading)
{
    TLShip& ship = movingShip("a", Ogre::Vector3::ZERO);
    // The centres are 20.2 apart, so a step of 0.3 would bring them to 19.9, inside the 20 of two
    // ships of radius 10.
    addShip("wall", Ogre::Vector3(20.2f, 0, 0));
    EXPECT_FALSE(ship.moveStep(Ogre::Vector3::UNIT_X, 1000.0f, false));
    EXPECT_EQ(Ogre::Vector3::ZERO, ship.BasePos);
    EXPECT_FLOAT_EQ(0.0f, ship.OrientationAngle);
    EXPECT_TRUE(ship.StayByUnAccessiblePos);
    // Cleared by hand, so that the last check shows what the second step does and not what the
    // first one left behind.
    ship.StayByUnAccessiblePos = false;
    EXPECT_TRUE(ship.moveStep(-Ogre::Vector3::UNIT_Z, 1000.0f, false));
    EXPECT_FALSE(ship.StayByUnAccessiblePos);
}

// Two alike ships would push each other equally and could stay locked, so the name breaks the tie.
// "alpha" is pushed by the full 0.9 and "beta" by half of it, 0.45, in the opposite direction.
TEST_F(TLShipMotionTest, equalShipsPushedByNameOrder)
{
    TLShip& first = movingShip("alpha", Ogre::Vector3(0, 0, 0));
    TLShip& second = movingShip("beta", Ogre::Vector3(50, 0, 0));
    for (TLShip* ship : {&first, &second})
        ship->IsNotMoving = true;
    Ogre::Vector3 push;
    std::vector<Ogre::Vector3> hard;
    // Overlap c = 10 + 10 + 70 - 50 = 40: weight 1 / 10 + 0.8.
    ASSERT_TRUE(first.computeSeparation(push, hard));
    EXPECT_TRUE(push.positionEquals(Ogre::Vector3(-0.9f, 0, 0), 1e-5f));
    ASSERT_TRUE(second.computeSeparation(push, hard));
    EXPECT_TRUE(push.positionEquals(Ogre::Vector3(0.45f, 0, 0), 1e-5f));
    // The ships are 50 apart, inside the margin of 70 but not touching, so they push each other
    // and yet neither lists the other as a hard obstacle.
    EXPECT_TRUE(hard.empty());
}

// Being pushed against the course counts up BlockedValue, here to 3 in one call, and update lets
// it run down again.
TEST_F(TLShipMotionTest, pushAgainstTheCourseRaisesTheBlockingCount)
{
    TLShip& ship = movingShip("p", Ogre::Vector3::ZERO);
    Ogre::Vector3 push(-1, 0, 0);
    ship.steerTo(Ogre::Vector3(1000, 0, 0), push, {});
    EXPECT_EQ(3, ship.BlockedValue);
    struct Case
    {
        std::int32_t before;
        std::int32_t after;
    };
    // A normal value falls by one per update, 50 to 49. Values outside the range are pulled back
    // to its ends: -5 becomes 0, and 500 becomes exactly 200, not 199.
    for (const Case& c : {Case{500, 200}, Case{-5, 0}, Case{50, 49}})
    {
        ship.BlockedValue = c.before;
        ship.update();
        EXPECT_EQ(c.after, ship.BlockedValue);
    }
}

// Amplitudes creep towards a target of setting times sea state, by 0.01 an update, and the phase
// wraps at 2 PI. Standing and moving ships have different targets, so the test changes over
// halfway.
TEST_F(TLShipMotionTest, wavesApproachTheirAmplitudesAndWrapTheirPhases)
{
    info.ShipWaveMaxDXStay = 0.05f;
    info.ShipWaveMaxDX = 0.08f;
    info.ShipWaveMaxDY = 0.6f;
    ships.waves = 1.2f;
    TLShip& ship = movingShip("w", Ogre::Vector3::ZERO);
    ship.IsNotMoving = true;
    // Just short of 2 PI, so that the first update carries the phase over: 6.28 + 0.00785 -
    // 6.28319 leaves about 0.0047.
    ship.ShipWaveDY = 6.28f;
    ship.updateWaves();
    EXPECT_NEAR(0.01f, ship.MaximumDAngle, 1e-6f);
    EXPECT_NEAR(6.28f + 0.0078539f - 2.0f * PI, ship.ShipWaveDY, 1e-5f);
    for (int i = 0; i < 10; ++i)
        ship.updateWaves();
    // The standing target is 0.05 x 1.2 = 0.06. It is reached after six updates and the other five
    // must not overshoot it.
    EXPECT_NEAR(0.06f, ship.MaximumDAngle, 1e-6f);
    ship.IsNotMoving = false;
    for (int i = 0; i < 10; ++i)
        ship.updateWaves();
    // Moving raises the target to 0.08 x 1.2 = 0.096, which is not a whole number of 0.01 steps,
    // so the last step has to be cut short.
    EXPECT_NEAR(0.096f, ship.MaximumDAngle, 1e-6f);
    EXPECT_NEAR(1.2f * info.ShipWaveMaxDYStay, 0.42f, 1e-6f);
    // 21 updates have run by now, 1 + 10 + 10, so the amplitude stands at 21 x 0.01 = 0.21 and is
    // still climbing.
    EXPECT_NEAR(0.21f, ship.MaxUnderWater, 1e-5f);
    // BasePos is the place without waves. applyWaveOffset derives the shown position from it.
    ship.BasePos = Ogre::Vector3(5, 2, 7);
    ship.applyWaveOffset();
    const float a = ship.MaxUnderWater;
    // The swing is half the amplitude and the sinking 0.6 of it. With a = 0.21 the ship lies
    // between 0.231 and 0.021 below its base height, never above it.
    EXPECT_NEAR(2.0f + std::sin(ship.ShipWaveDY) * 0.5f * a - 0.6f * a, ship.getPosition().y, 1e-5f);
    // A submarine gets no waves, and the amplitudes drop to zero in a single update instead of
    // creeping down.
    ship.IsSubmarine = true;
    ship.updateWaves();
    EXPECT_FLOAT_EQ(0.0f, ship.MaxUnderWater);
    EXPECT_FLOAT_EQ(0.0f, ship.MaximumDAngle);
    EXPECT_FLOAT_EQ(0.0f, ship.MaximumDZAngle);
}

// takeNextTarget moves one patrol point at a time into CurTargetPoints. A single run uses the
// points up, while a cyclic route begins again with the first one on the fourth call.
TEST_F(TLShipMotionTest, patrolRouteRunsOnceOrOverAndOver)
{
    const std::vector<Ogre::Vector3> points = {Ogre::Vector3(100, 0, 0), Ogre::Vector3(100, 0, 100),
                                               Ogre::Vector3(0, 0, 100)};
    for (bool cyclic : {false, true})
    {
        SCOPED_TRACE(cyclic);
        TLShip& ship = movingShip(cyclic ? "cyclic" : "once", Ogre::Vector3::ZERO);
        for (const Ogre::Vector3& point : points)
            ship.pathPointAdd(point, cyclic);
        for (const Ogre::Vector3& point : points)
        {
            ship.takeNextTarget();
            ASSERT_EQ(1u, ship.CurTargetPoints.size());
            EXPECT_EQ(point, ship.CurTargetPoints.front());
            // Emptying the list plays the part of the ship arriving, so the next call has to
            // supply a new point.
            ship.CurTargetPoints.clear();
        }
        ship.takeNextTarget();
        if (cyclic)
        {
            ASSERT_EQ(1u, ship.CurTargetPoints.size());
            EXPECT_EQ(points.front(), ship.CurTargetPoints.front());
        }
        else
        {
            EXPECT_TRUE(ship.ConcretePathPoints.empty());
            EXPECT_TRUE(ship.CurTargetPoints.empty());
        }
    }
}

// The same place is tested before and after the patrol point is added, so the change of answer can
// come only from the route. It is 19 away from the neighbour.
TEST_F(TLShipMotionTest, patrolRouteMakesEveryPlaceFreeAndStopsSeparation)
{
    TLShip& ship = movingShip("p", Ogre::Vector3::ZERO);
    addShip("near", Ogre::Vector3(20, 0, 0));
    EXPECT_FALSE(ship.isPositionFree(Ogre::Vector3(1, 0, 0), 20.0f));
    ship.pathPointAdd(Ogre::Vector3(500, 0, 0), true);
    EXPECT_TRUE(ship.isPositionFree(Ogre::Vector3(1, 0, 0), 20.0f));
    Ogre::Vector3 push;
    std::vector<Ogre::Vector3> hard;
    EXPECT_FALSE(ship.computeSeparation(push, hard));
    // Ogre leaves a default-built vector unset, so the zero has to be written by computeSeparation
    // even when it returns false.
    EXPECT_EQ(Ogre::Vector3::ZERO, push);
}

// Walks a submarine through one full cycle: its air runs out, it is sent up, the air refills at
// the surface and it dives again. A snorkel makes the air last ten times as long.
TEST_F(TLShipMotionTest, submarineAirRunsOutAndRefills)
{
    struct Case
    {
        bool snorkel;
        int lasts;
    };
    TLUnitTemplateInfo record;
    record.Icon = "Submarine";
    for (const Case& c : {Case{false, 20000}, Case{true, 200000}})
    {
        SCOPED_TRACE(c.snorkel);
        TLShip& sub = addShip(c.snorkel ? "snorkel" : "plain", Ogre::Vector3(0, -20, 0), 10.0f, "TestShip", &record);
        sub.IsSnorkel = c.snorkel;
        sub.applyWaveOffset();
        int steps = 0;
        // A wanted depth of 0 is the sign that the air is gone. The second condition ends the loop
        // if that never happens.
        while (sub.SubmarineUnderWaterY != 0.0f && steps < 2 * c.lasts)
        {
            sub.updateSubmarine();
            ++steps;
        }
        // Single-precision sums drift a little from the exact count.
        EXPECT_NEAR(c.lasts, steps, c.lasts * 3 / 100);
        EXPECT_FLOAT_EQ(0.0f, sub.SubmarineUnderWaterHydrogenPercent);
        // The submarine is put on the surface by hand instead of being left to rise, so that the
        // count below covers the refilling alone.
        sub.BasePos.y = 0.0f;
        sub.applyWaveOffset();
        steps = 0;
        // Once the air is full the wanted depth returns to -20, where the case began.
        while (sub.SubmarineUnderWaterY != -20.0f && steps < 4000)
        {
            sub.updateSubmarine();
            ++steps;
        }
        EXPECT_NEAR(2000, steps, 20);
        // The step that fills the air dives already.
        EXPECT_NEAR(-0.02f, sub.BasePos.y, 1e-6f);
        sub.updateSubmarine();
        // Diving goes by 0.02 a step, so the second step doubles the depth.
        EXPECT_NEAR(-0.04f, sub.BasePos.y, 1e-6f);
        // `record` is a local while the ship belongs to the fixture, so the ship is made to let go
        // of it first.
        sub.setTemplateParams(nullptr);
    }
}

// Shallow ground overrides the wanted depth and sends the submarine up. Wakes belong to the
// surface: both are off at a depth of 5 and on again at 0.
TEST_F(TLShipMotionTest, submarineSurfacesInShallowWaterAndWakesFollowDepth)
{
    TLUnitTemplateInfo record;
    record.Icon = "Submarine";
    TLShip& sub = addShip("sub", Ogre::Vector3(0, -5, 0), 10.0f, "TestShip", &record);
    sub.applyWaveOffset();
    sub.updateSubmarine();
    EXPECT_FALSE(sub.ForwardTrailOn);
    EXPECT_FALSE(sub.BackTrailOn);
    // Raises the sea bed to -15 everywhere, which is too shallow for staying under.
    ships.ground = [](float, float) { return -15.0f; };
    sub.updateSubmarine();
    EXPECT_EQ(TLShip::SS_SURFACE, sub.SubmarineStatus);
    EXPECT_FLOAT_EQ(0.0f, sub.CurrentNeededYForSubmarine);
    EXPECT_FLOAT_EQ(0.0f, sub.SubmarineUnderWaterY);
    sub.BasePos.y = 0.0f;
    sub.applyWaveOffset();
    sub.updateSubmarine();
    EXPECT_TRUE(sub.ForwardTrailOn);
    EXPECT_TRUE(sub.BackTrailOn);
    sub.setTemplateParams(nullptr);
}

// The second argument picks the manner of stopping. With 0 a coasting order is queued, and asking
// again must not add a second one. With 1 the ship stops on the spot and its routes, user target
// and turning flag are dropped.
TEST_F(TLShipMotionTest, stopQueuesOneCoastingOrderOrDropsRoutesAtOnce)
{
    TLShip& ship = movingShip("s", Ogre::Vector3::ZERO);
    ship.stop(0, 0);
    ship.stop(0, 0);
    ASSERT_EQ(1u, ship.getOrdersQueue()->getSize());
    EXPECT_EQ("AIOExecuteCommands.AICShipStop", ship.getOrdersQueue()->getDescription());
    ship.CurTargetPoints.assign(2, Ogre::Vector3(500, 0, 0));
    ship.GlobalTargetPos.assign(1, Ogre::Vector3(900, 0, 0));
    ship.IsUserTarget = true;
    ship.setFlags(TLUnit::UF_TURN_IN_PLACE);
    ship.stop(0, 1);
    EXPECT_TRUE(ship.CurTargetPoints.empty());
    EXPECT_TRUE(ship.GlobalTargetPos.empty());
    EXPECT_TRUE(ship.IsNotMoving);
    EXPECT_FALSE(ship.IsUserTarget);
    EXPECT_EQ(0u, ship.Flags & TLUnit::UF_TURN_IN_PLACE);
}

// The coasting is done by the queued order: only the queue is updated here, never the ship itself.
TEST_F(TLShipMotionTest, stoppingShipCoastsToRest)
{
    TLShip& ship = movingShip("s", Ogre::Vector3::ZERO);
    ship.CurTargetPoints.assign(1, Ogre::Vector3(5000, 0, 0));
    ship.stop(0, 0);
    AIOrdersQueue& queue = *ship.getOrdersQueue();
    int steps = 0;
    while (queue.getSize() > 0 && steps < 1000)
    {
        queue.update();
        ++steps;
    }
    // 15 m/s lost at 0.05 a step: 300 steps, about 45 metres.
    EXPECT_NEAR(301, steps, 2);
    // The mean speed is 7.5 a second over 300 / 50 = 6 seconds, which makes 45.
    EXPECT_NEAR(45.0f, ship.BasePos.x, 0.5f);
    EXPECT_TRUE(ship.CurTargetPoints.empty());
    EXPECT_TRUE(ship.IsNotMoving);
}

// Left alone the ship would coast 45. One step of nearly 0.3 still fits before the wall, but a
// second would bring the centres closer than 20, so x has to stay below 0.5.
TEST_F(TLShipMotionTest, stoppingShipDoesNotCoastOntoABlockedPlace)
{
    TLShip& ship = movingShip("s", Ogre::Vector3::ZERO);
    addShip("wall", Ogre::Vector3(20.5f, 0, 0));
    ship.stop(0, 0);
    AIOrdersQueue& queue = *ship.getOrdersQueue();
    for (int i = 0; i < 400 && queue.getSize() > 0; ++i)
        queue.update();
    EXPECT_LT(ship.BasePos.x, 0.5f);
}

// A change of detail level flips both wake flags, whatever they were. Setting the same level again
// changes nothing, so repeated calls are harmless.
TEST_F(TLShipMotionTest, wakesFollowTheirFlagsAndALevelChangeInvertsThem)
{
    TLShip& ship = movingShip("w", Ogre::Vector3::ZERO);
    ship.disableForwardTrail();
    EXPECT_FALSE(ship.ForwardTrailOn);
    EXPECT_TRUE(ship.BackTrailOn);
    ship.mLOD3Node = world.scene->createSceneNode("ShipWakeMiddleNode");
    ship.setLODLevel(1);
    EXPECT_TRUE(ship.ForwardTrailOn);
    EXPECT_FALSE(ship.BackTrailOn);
    ship.setLODLevel(1);
    EXPECT_TRUE(ship.ForwardTrailOn);
    ship.setLODLevel(0);
    EXPECT_FALSE(ship.ForwardTrailOn);
    // The node is lent to the ship by the test, so the pointer is cleared before the node is
    // destroyed.
    ship.mLOD3Node = nullptr;
    world.scene->destroySceneNode("ShipWakeMiddleNode");
}

// Forty ships cross the middle of a circle at once, where pushing and blocking are at their
// thickest. Two runs from the same start must match to the last digit.
TEST_F(TLShipMotionTest, patrolsThroughEachOtherRunAlikeTwice)
{
    auto run = [this](int round) {
        // Both runs start from the same random table, otherwise they could differ without any
        // fault in the movement.
        OgreExt::Math::buildRandTable(4711);
        std::vector<TLShip*> fleet;
        for (int i = 0; i < 40; ++i)
        {
            const float angle = 2.0f * PI * static_cast<float>(i) / 40.0f;
            const Ogre::Vector3 start(std::cos(angle) * 400.0f, 0, std::sin(angle) * 400.0f);
            // Counting from 100 keeps the numbers at three digits, so name order equals index
            // order. That matters because names decide who gives way.
            TLShip& ship = movingShip("r" + std::to_string(round) + "_" + std::to_string(100 + i), start);
            ship.OrientationAngle = -1000.0f;
            ship.pathPointAdd(-start, false);
            ship.pathPointAdd(start, true);
            fleet.push_back(&ship);
        }
        std::vector<Ogre::Vector3> starts;
        for (TLShip* ship : fleet)
            starts.push_back(ship->BasePos);
        // At 0.3 a step this is up to 600, past the centre at 400 but short of the far side at
        // 800.
        for (int step = 0; step < 2000; ++step)
            manager->update(0.03f);
        for (std::size_t i = 0; i < fleet.size(); ++i)
            EXPECT_GT(fleet[i]->BasePos.distance(starts[i]), 100.0f) << fleet[i]->getNameRef();
        std::ostringstream digest;
        // Nine significant digits are enough to tell any two different floats apart.
        digest.precision(9);
        for (TLShip* ship : fleet)
            digest << ship->BasePos.x << ' ' << ship->BasePos.z << ' ' << ship->OrientationAngle << ';';
        // Drawing one more random place shows whether both runs used up the same amount of the
        // table.
        digest << OgreExt::Math::GetRandomPos();
        // The fleet is taken out again, so that the second run does not meet the ships of the
        // first.
        for (TLShip* ship : fleet)
            manager->remove(ship->getNameRef());
        manager->update(0.03f);
        return digest.str();
    };
    const std::string first = run(0);
    const std::string second = run(1);
    EXPECT_EQ(first, second);
    // Two empty digests would compare equal too, so this makes sure that something was recorded.
    EXPECT_NE(std::string::npos, first.find(';'));
}

// The sound needs a ship that has been drawn and a listener outside the cockpit. It is started
// once and then only re-pitched, and losing the listener stops it and resets the handle.
TEST_F(TLShipMotionTest, engineSoundPlaysWhileSeenAndHeardAndFollowsTheSpeed)
{
    info.EngineSound = "ship_engine";
    ships.viewAttenuation = 0.5f;
    TLShip& ship = movingShip("e", Ogre::Vector3(100, 0, 50));
    ship.update();
    EXPECT_TRUE(ships.played.empty());
    // Until now the ship had not been drawn, which kept the first update silent.
    ship.GraphUpdateCount = 1;
    ship.IsNotMoving = true;
    ship.update();
    ASSERT_EQ(1u, ships.played.size());
    EXPECT_EQ("ship_engine", ships.played[0].name);
    EXPECT_TRUE(ships.played[0].looping);
    EXPECT_FLOAT_EQ(0.5f, ships.played[0].volume);
    const std::int32_t handle = ship.MoveSound;
    EXPECT_EQ(41, handle);
    ASSERT_FALSE(ships.pitches.empty());
    // A standing ship plays at half its recorded pitch.
    EXPECT_FLOAT_EQ(0.5f, ships.pitches.back().second);
    ship.update();
    EXPECT_EQ(1u, ships.played.size());
    ship.IsNotMoving = false;
    ship.CurTargetPoints.assign(1, Ogre::Vector3(5000, 0, 50));
    // Called on its own, so that the pitch is refreshed without moving the ship. At full speed it
    // is 1.5, one more than when standing.
    ship.updateEngineSound();
    EXPECT_FLOAT_EQ(1.5f, ships.pitches.back().second);
    ships.inCockpit = true;
    ship.update();
    EXPECT_EQ(-1, ship.MoveSound);
    ASSERT_FALSE(ships.stoppedSounds.empty());
    EXPECT_EQ(handle, ships.stoppedSounds.back());
}
