/*
 * Flies aircraft with the steering command AICMoveTo on a simulated host and checks the state it
 * leaves behind. A test first sets up the host (ground heights, keys, game speed, random draws),
 * then places an aircraft and hands the command to its queue through run, which also makes the
 * first update unless told 0. The results are read back from the aircraft: position and attitude
 * of its node, angular velocity, speed, effects and the steering point kept in its PlaneData. Host
 * settings outlast a single case, so the tables set them anew for every case or the test puts them
 * back at its end.
 */
#include "AICMoveTo.h"
#include "SteeringTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Empty because the host, the aircraft and the helpers come from SteeringFixture. The name groups
// the tests into one suite, and GoogleTest builds a new object for each of them.
class AICMoveToTest : public SteeringFixture
{
};

// A height of 500 is clear of the low-level snap, for which 25 is already too high, and below the
// ceiling of 2300. An aircraft placed here without an attitude points along +x and makes 2 a step,
// 100 × 0.02.
const Ogre::Vector3 MOVE_START(0.0f, 500.0f, 0.0f);
}

TEST_F(AICMoveToTest, aPointInsideTheTurningCircleIsLeftStraightAheadFor30StepsFirst)
{
    // The point is 60 to the right, too near to be turned onto directly. The first update
    // therefore stores a substitute point 5000 ahead in the steering point, and the aircraft flies
    // at that until the countdown has run out.
    TLUnit& plane = steerable("Zero", MOVE_START);
    const Ogre::Vector3 target(0.0f, 500.0f, 60.0f);
    AICommandsQueue& queue = run(plane, new AICMoveTo(target, false));
    const TLPlaneUnitData::SteeringPoint& wayOut = plane.PlaneData->steeringPoint;
    ASSERT_TRUE(wayOut.active);
    EXPECT_TRUE(wayOut.point.positionEquals(MOVE_START + Ogre::Vector3(5000.0f, 0.0f, 0.0f), 1e-3f));
    int countedDown = 0;
    // wayOut is a reference into the aircraft's data, so it shows the state after each update.
    // Summing the drops measures the countdown itself rather than the number of updates, and the
    // limit of 400 ends the loop if it does not move.
    for (int step = 0; step < 400 && wayOut.active; ++step)
    {
        const std::int32_t before = wayOut.countdown;
        queue.update();
        countedDown += before - wayOut.countdown;
        EXPECT_NEAR(0.0f, headingOf(plane), 1e-5f);
    }
    EXPECT_FALSE(wayOut.active);
    EXPECT_EQ(30, countedDown);
    // Then it turns back towards the point on its right.
    for (int step = 0; step < 20; ++step)
        queue.update();
    EXPECT_GT(headingOf(plane), 0.05f);
    EXPECT_EQ(1u, queue.getSize());
}

TEST_F(AICMoveToTest, atItsPointItFliesStraightThroughAndNeverFinishes)
{
    TLUnit& plane = steerable("Zero", MOVE_START);
    // The point lies about 3 ahead. Four steps of 2 carry the aircraft to x = 8, past the point,
    // without a turn or a way out being set up. After 500 more the command is still queued, so
    // something other than arrival has to end a move.
    AICommandsQueue& queue = run(plane, new AICMoveTo(MOVE_START + Ogre::Vector3(3.0f, 0.0f, 0.5f), false), 0);
    for (int step = 0; step < 4; ++step)
    {
        queue.update();
        EXPECT_NEAR(0.0f, headingOf(plane), 1e-5f);
        EXPECT_FALSE(plane.PlaneData->steeringPoint.active);
    }
    for (int step = 0; step < 500; ++step)
        queue.update();
    EXPECT_EQ(1u, queue.getSize());
}

TEST_F(AICMoveToTest, turnsRollsAndPitchesTowardsThePointWithinItsRates)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 target;
        // Signs of the roll, yaw and pitch velocities.
        Ogre::Vector3 signs;
    };
    // From a height of 500 a point at 1500 is above and one at 100 below, and +z is to the right.
    // A right turn has a positive roll velocity but a negative yaw velocity, because yaw is
    // counted about the upward axis.
    const Case cases[] = {
        {"right and above", Ogre::Vector3(2000.0f, 1500.0f, 3000.0f), Ogre::Vector3(1.0f, -1.0f, 1.0f)},
        {"left and below", Ogre::Vector3(2000.0f, 100.0f, -3000.0f), Ogre::Vector3(-1.0f, 1.0f, -1.0f)},
        {"ahead, level", Ogre::Vector3(5000.0f, 500.0f, 0.0f), Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = steerable(c.name, MOVE_START);
        addMovableSet(plane, "ailerons");
        addMovableSet(plane, "rudders");
        addMovableSet(plane, "elevators");
        run(plane, new AICMoveTo(c.target, false));
        const Ogre::Vector3 rates(rollRateOf(plane), yawRateOf(plane), pitchRateOf(plane));

        // Far off, each axis turns at its full rate.
        const Ogre::Vector3 expected = c.signs * rates;
        EXPECT_TRUE(plane.PlaneData->rigidBody.angularVelocity.positionEquals(expected, 1e-5f));
        TLUnitMovableComponentManager& sets = *plane.MovableComponents;
        // Ailerons deflect with the sign of their velocity, rudders and elevators against it. For
        // the point on the right and above, the three target states are 1, 1 and −1.
        EXPECT_FLOAT_EQ(c.signs.x, sets.getComponentSet("ailerons")->mTargetState);
        EXPECT_FLOAT_EQ(-c.signs.y, sets.getComponentSet("rudders")->mTargetState);
        EXPECT_FLOAT_EQ(-c.signs.z, sets.getComponentSet("elevators")->mTargetState);
        // The heading grows to the right while the yaw velocity is negative there, hence the
        // minus. One step at full rate turns the nose by yaw rate × DT.
        EXPECT_NEAR(-c.signs.y * yawRateOf(plane) * DT, headingOf(plane), 1e-4f);
    }
}

TEST_F(AICMoveToTest, theSpeedFollowsThePitchAndTheStepIsTakenAtIt)
{
    struct Case
    {
        float pitch;
        float factor;
    };
    const float c30 = std::cos(Ogre::Degree(30.0f).valueRadians());
    // The factor is the squared cosine of the pitch in a climb and its reciprocal in a dive, held
    // between 0.5 and 2. At 60 degrees the square is 0.25 and is raised to 0.5; at −30 the factor
    // is 1 / 0.75 = 1.33; at −60 it would be 4 and is cut to 2.
    for (const Case& c : {Case{60.0f, 0.5f}, Case{45.0f, 0.5f}, Case{30.0f, c30 * c30}, Case{0.0f, 1.0f},
                          Case{-30.0f, 1.0f / (c30 * c30)}, Case{-45.0f, 2.0f}, Case{-60.0f, 2.0f}})
    {
        SCOPED_TRACE(c.pitch);
        EXPECT_NEAR(c.factor, AICMoveTo::speedFactor(c.pitch), 1e-5f);
        TLUnit& plane = steerable("pitch" + std::to_string(c.pitch), MOVE_START, attitude(c.pitch, 0.0f));
        run(plane, new AICMoveTo(MOVE_START + Ogre::Vector3(5000.0f, 0.0f, 0.0f), false));
        EXPECT_NEAR(100.0f * c.factor, plane.PlaneData->currentSpeed, 1e-3f);
        // The distance is that of the new speed, so the speed has to be set before the aircraft is
        // moved: at −45 degrees the first step covers 4, not 2.
        EXPECT_NEAR(DT * 100.0f * c.factor, node(plane).getPosition().distance(MOVE_START), 1e-3f);
    }
}

TEST_F(AICMoveToTest, aLowLevelNoseWithinAMetreOfThePointsHeightTakesItExactly)
{
    struct Case
    {
        float height;
        float targetHeight;
        float pitch;
        bool snaps;
    };
    // The first case meets every condition and each of the others breaks one: 25 is too high to
    // count as low, 12 is 2 away from 10, and a pitch of 8 degrees is not level.
    const Case cases[] = {
        {10.5f, 10.0f, 0.0f, true},
        {25.0f, 24.5f, 0.0f, false},
        {10.0f, 12.0f, 0.0f, false},
        {10.5f, 10.0f, 8.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        TLUnit& plane = steerable("low" + std::to_string(c.height) + std::to_string(c.pitch),
                                  Ogre::Vector3(0.0f, c.height, 0.0f), attitude(c.pitch, 0.0f));
        run(plane, new AICMoveTo(Ogre::Vector3(5000.0f, c.targetHeight, 0.0f), false));
        // A height that is taken over is the point's very value, so the comparison is exact and
        // has no tolerance.
        EXPECT_EQ(c.snaps, node(plane).getPosition().y == c.targetHeight);
    }
}

TEST_F(AICMoveToTest, theDebugControlsSlowKeyShortensTheCommandStep)
{
    struct Case
    {
        bool debugControls;
        bool keyHeld;
        float step;
    };
    // Debug controls and the held key are needed together; either one alone leaves the ordinary
    // 0.02.
    for (const Case& c : {Case{true, true, 0.001f}, Case{true, false, 0.02f}, Case{false, true, 0.02f}})
    {
        SCOPED_TRACE(std::to_string(c.debugControls) + std::to_string(c.keyHeld));
        planeHost.debugControls = c.debugControls;
        planeHost.keysDown = c.keyHeld ? std::vector<int>{0x9C} : std::vector<int>{};
        // The step is static and does not belong to one aircraft. No case expects 0.5, so the
        // command must have written the step itself, in the ordinary cases too.
        AIFlightGeometry::setCommandStep(0.5f);
        TLUnit& plane = steerable("debug" + std::to_string(c.debugControls) + std::to_string(c.keyHeld), MOVE_START);
        run(plane, new AICMoveTo(MOVE_START + Ogre::Vector3(5000.0f, 0.0f, 0.0f), false));
        EXPECT_FLOAT_EQ(c.step, AIFlightGeometry::getCommandStep());
        // At speed 100 the aircraft moves 0.1 with the short step and 2 with the ordinary one.
        EXPECT_NEAR(c.step * 100.0f, node(plane).getPosition().distance(MOVE_START), 1e-3f);
    }
}

TEST_F(AICMoveToTest, theEffectsFollowTheBankTheGameSpeedAndSlowFlight)
{
    struct Case
    {
        const char* name;
        float bank;
        float gameSpeed;
        float speed;
        std::uint32_t flags;
        bool before;
        bool after;
    };
    // Where the command has to switch the effects, before is the opposite of after, so a command
    // that did nothing would fail. In the full-detail case both are false: the steep bank alone
    // would switch the effects on, and the flag has to hold them off. Slow flight turns them on
    // even at game speed 8, where a bank does not.
    const Case cases[] = {
        {"steep bank", 30.0f, 1.0f, 100.0f, 0, false, true},
        {"shallow bank", 10.0f, 1.0f, 100.0f, 0, true, false},
        {"fast game", 30.0f, 8.0f, 100.0f, 0, true, false},
        {"slow flight", 0.0f, 8.0f, 30.0f, 0, false, true},
        {"full detail", 30.0f, 1.0f, 100.0f, TLUnit::UF_FULL_DETAIL, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        planeHost.gameSpeed = c.gameSpeed;
        TLUnit& plane = steerable(c.name, MOVE_START, attitude(0.0f, c.bank), c.speed);
        plane.Flags |= c.flags;
        plane.PlaneData->setEffectsEnabled(c.before);
        // A point ahead on the side of the bank keeps the bank.
        const float side = c.bank > 20.0f ? 1.0f : 0.0f;
        run(plane, new AICMoveTo(MOVE_START + Ogre::Vector3(3000.0f, 0.0f, side * 3000.0f), false));
        EXPECT_EQ(c.after, plane.PlaneData->areEffectsCreated());
    }
}

TEST_F(AICMoveToTest, itsRemovalSwitchesTheEffectsOffUnlessTheUnitIsDead)
{
    for (const bool dead : {false, true})
    {
        SCOPED_TRACE(dead);
        TLUnit& plane = steerable(dead ? "dead" : "alive", MOVE_START);
        // The command is queued but not updated, so nothing except its removal by clear can switch
        // off the effects enabled next.
        commands(plane).addCommand(new AICMoveTo(MOVE_START, false));
        plane.PlaneData->setEffectsEnabled(true);
        plane.setDead(dead);
        commands(plane).clear();
        EXPECT_EQ(dead, plane.PlaneData->areEffectsCreated());
    }
}

TEST_F(AICMoveToTest, theTerrainCheckKeepsThePointTheFlyingHeightAboveTheGroundBelow2300)
{
    struct Case
    {
        const char* name;
        float target;
        float groundUnder;
        float groundAhead;
        bool drawAbove;
        float expected;
    };
    // The height wanted is the higher ground, counted as at least 0, plus a flying height of 300:
    // 400 + 300 = 700 under the point, 1000 + 300 = 1300 ahead. 2500 + 300 = 2800 is cut to 2300,
    // and ground at −1000 counts as 0 and gives 300. A point above that height stays, as 1500 does
    // over 100 + 300.
    const Case cases[] = {
        {"ground under the point", 100.0f, 400.0f, 0.0f, true, 700.0f},
        {"ground ahead of the nose", 100.0f, 0.0f, 1000.0f, true, 1300.0f},
        {"capped", 100.0f, 2500.0f, 0.0f, true, 2300.0f},
        {"high enough", 1500.0f, 100.0f, 100.0f, true, 1500.0f},
        {"over the sea", 100.0f, -1000.0f, -1000.0f, true, 300.0f},
        {"a draw of at most 0.7", 100.0f, 400.0f, 0.0f, false, 100.0f},
    };
    const Ogre::Vector3 point(3000.0f, 0.0f, 3000.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& plane = airUnit(c.name, MOVE_START);
        // Within 1 of the point the ground is groundUnder, everywhere else groundAhead, so the two
        // places that matter can have different heights.
        planeHost.ground = [&c, &point](float x, float z) {
            return std::fabs(x - point.x) < 1.0f && std::fabs(z - point.z) < 1.0f ? c.groundUnder : c.groundAhead;
        };
        // The check hangs on a random draw, which must be fixed before the command runs. Above 0.7
        // the point is lifted; at 0.7 or less it keeps its 100.
        c.drawAbove ? nextDrawAbove(0.7f) : nextDrawAtMost(0.7f);
        auto* move = new AICMoveTo(Ogre::Vector3(point.x, c.target, point.z), true);
        run(plane, move);
        EXPECT_FLOAT_EQ(c.expected, move->getTargetPos().y);
        // Neither lifting the point nor passing over a check turns the checking off for later
        // updates.
        EXPECT_TRUE(move->isCheckingHeight());
    }
    // The lambda refers to locals of this test, so the host lets go of it before they are gone.
    planeHost.ground = nullptr;
}

TEST_F(AICMoveToTest, aKamikazeNearItsTargetAimsIntoItOnceAndStopsMindingTheTerrain)
{
    struct Case
    {
        const char* name;
        bool kamikaze;
        float distance;
        bool aims;
    };
    // The 600 is measured over the ground. The aircraft is 500 above the ship, so at 500 across
    // the straight distance is already about 707, and the first case still aims.
    const Case cases[] = {
        {"within 600", true, 500.0f, true},
        {"beyond 600", true, 650.0f, false},
        {"no kamikaze", false, 500.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& ship = steerable(std::string("ship ") + c.name, Ogre::Vector3(c.distance, 0.0f, 0.0f));
        TLAirUnit& plane = airUnit(c.name, MOVE_START);
        plane.IsKamikadzeEnabled = c.kamikaze;
        plane.Target = &ship;
        // These three values settle where in the box the aim falls and give the q of 0.4 used
        // below. x is then moved by 25 × 0.6 × 0.4 = 6 and z by −25 × 0.9 × 0.4 = −9.
        plane.RandomNumber = 0.5f;
        plane.ProfessionalismPercent = 0.6f;
        plane.Mood = 1.0f;
        const Ogre::Vector3 given(c.distance, 0.0f, 0.0f);
        auto* move = new AICMoveTo(given, true);
        AICommandsQueue& queue = run(plane, move);
        if (!c.aims)
        {
            EXPECT_TRUE(move->isCheckingHeight());
            continue;
        }
        // Half the default box of 50, spread by q = 0.4: x by 0.6 q, z and y by −0.9 q.
        const Ogre::Vector3 aim = ship.getPosition() + Ogre::Vector3(6.0f, 1.0f, -9.0f);
        EXPECT_FALSE(move->isCheckingHeight());
        EXPECT_TRUE(move->getTargetPos().positionEquals(aim, 1e-3f)) << move->getTargetPos();
        // The ship is moved 50 aside after the aim was taken. An unchanged aim shows that it is a
        // stored point that does not follow the ship.
        node(ship).setPosition(ship.getPosition() + Ogre::Vector3(0.0f, 0.0f, 50.0f));
        queue.update();
        EXPECT_TRUE(move->getTargetPos().positionEquals(aim, 1e-3f));
    }
}

TEST_F(AICMoveToTest, inTheFinalDiveThePitchFollowsTheElevationOfThePoint)
{
    struct Case
    {
        const char* name;
        bool kamikaze;
        float distance;
        // Degrees the nose is wanted at.
        float wanted;
    };
    const float elevation = Ogre::Radian(std::atan2(-20.0f, 250.0f)).valueDegrees();
    // Outside the final dive the wanted pitch comes from the height difference alone, 35 degrees
    // for 300: −20 gives −2.33, at 250 as well as at 400. In the dive it is the true angle to the
    // point, atan(−20 / 250) = −4.57.
    const Case cases[] = {
        {"final dive", true, 250.0f, elevation},
        {"kamikaze not yet close", true, 400.0f, -20.0f * 35.0f / 300.0f},
        {"no kamikaze", false, 250.0f, -20.0f * 35.0f / 300.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& ship = steerable(std::string("ship ") + c.name, MOVE_START + Ogre::Vector3(c.distance, -20.0f, 0.0f));
        TLAirUnit& plane = airUnit(c.name, MOVE_START);
        plane.IsKamikadzeEnabled = c.kamikaze;
        plane.Target = &ship;
        // A perfect crew aims at the centre.
        plane.ProfessionalismPercent = 1.0f;
        plane.Mood = 1.0f;
        run(plane, new AICMoveTo(ship.getPosition(), c.kamikaze));
        // The nose starts level, so it is off by the whole wanted angle. The pitch velocity is a
        // tenth of the full rate per degree: −4.57 degrees give −0.457 of it.
        EXPECT_NEAR(c.wanted * pitchRateOf(plane) * 0.1f, plane.PlaneData->rigidBody.angularVelocity.z, 1e-5f);
    }
}

TEST_F(AICMoveToTest, theWayOutOfTheTurningCircleStaysInTheFlyingBand)
{
    struct Case
    {
        const char* name;
        float height;
        float pitchDegrees;
        float expectedHeight;
    };
    // Straight along the nose the way out would lie 3830 below or above.
    const Case cases[] = {
        {"diving low", 400.0f, -50.0f, 300.0f},
        {"climbing high", 2000.0f, 50.0f, 2300.0f},
        {"level", 500.0f, 0.0f, 500.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 start(0.0f, c.height, 0.0f);
        TLAirUnit& plane = airUnit(c.name, start, Ogre::Quaternion(Ogre::Degree(c.pitchDegrees), Ogre::Vector3::UNIT_Z));
        plane.FlyingHeightMin = 300.0f;
        run(plane, new AICMoveTo(start + Ogre::Vector3(0.0f, 0.0f, 60.0f), false));
        const TLPlaneUnitData::SteeringPoint& wayOut = plane.PlaneData->steeringPoint;
        ASSERT_TRUE(wayOut.active);
        EXPECT_NEAR(c.expectedHeight, wayOut.point.y, 1e-2f);
        // Only the height is moved: the way out still lies ahead.
        EXPECT_GT(wayOut.point.x, 3000.0f);
    }
}

TEST_F(AICMoveToTest, overLandItKeepsClearOfTheGroundWhateverPointItSteersAt)
{
    // An island across the way: a plateau 137 high from 1500 to 2500, its
    // shores rising from a sea 20 deep over 480 on either side.
    constexpr float PLATEAU_BEGIN = 1500.0f;
    constexpr float PLATEAU_END = 2500.0f;
    constexpr float PLATEAU = 137.0f;
    constexpr float SHORE = 480.0f;
    // The ramp runs from 0 to 1 and is scaled to the 157 between sea bed and plateau. At x = 1260,
    // half way up the shore, the ground is 0.5 × 157 − 20 = 58.5. The lambda needs no capture
    // because the constants are constexpr.
    planeHost.ground = [](float x, float) {
        const float inland = std::min(x - (PLATEAU_BEGIN - SHORE), (PLATEAU_END + SHORE) - x);
        return std::clamp(inland / SHORE, 0.0f, 1.0f) * (PLATEAU + 20.0f) - 20.0f;
    };
    struct Case
    {
        const char* name;
        bool checkingHeight;
        // A new move every step to a point that creeps on, as a run on a
        // moving ship makes them.
        bool renewed;
        float targetHeight;
    };
    // Both points lie lower than the plateau. The straight line from 160 down to 60 over 4500 is
    // at about 127 by x = 1500, already below the 137 of the land.
    const Case cases[] = {
        {"an approach that does not check the terrain", false, false, 60.0f},
        {"a run whose point is renewed every step", true, true, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& plane = airUnit(c.name, Ogre::Vector3(0.0f, 160.0f, 0.0f));
        plane.FlyingHeightMin = 200.0f;
        AICommandsQueue& queue = commands(plane);
        queue.addCommand(new AICMoveTo(Ogre::Vector3(4500.0f, c.targetHeight, 0.0f), c.checkingHeight));
        float lowestOverLand = 1000.0f;
        for (int step = 0; step < 4000 && plane.getPosition().x < 4000.0f; ++step)
        {
            if (c.renewed)
            {
                // Clearing first keeps a single move in the queue. The new command remembers
                // nothing of the one before, so the clearance has to come out right from a first
                // update.
                queue.clear();
                const float crept = 4500.0f + 0.1f * static_cast<float>(step);
                queue.addCommand(new AICMoveTo(Ogre::Vector3(crept, c.targetHeight, 0.0f), c.checkingHeight));
            }
            queue.update();
            const Ogre::Vector3 at = plane.getPosition();
            const float ground = planeHost.ground(at.x, at.z);
            // The sea and the foot of the shores, where the ground is not above 0, are left out,
            // since the aircraft may go low there.
            if (ground > 0.0f)
                lowestOverLand = std::min(lowestOverLand, at.y - ground);

        }
        // Reaching 4000 proves that the island was crossed, so lowestOverLand holds a measured
        // clearance and not its starting 1000.
        ASSERT_GE(plane.getPosition().x, 4000.0f);
        EXPECT_GT(lowestOverLand, 20.0f);
        // Past the land it comes down towards its point over the sea again.
        EXPECT_LT(plane.getPosition().y, PLATEAU);
    }
    planeHost.ground = nullptr;
}

TEST_F(AICMoveToTest, overOpenWaterThePointIsSteeredAtAsLowAsItLies)
{
    planeHost.ground = [](float, float) { return -20.0f; };
    TLAirUnit& plane = airUnit("skimmer", Ogre::Vector3(0.0f, 160.0f, 0.0f));
    plane.FlyingHeightMin = 200.0f;
    // The point at 25 is far below the FlyingHeightMin of 200. At about 2 an update the flight
    // covers some 4000 of the 6000, so the height is read before the point is reached.
    AICommandsQueue& queue = run(plane, new AICMoveTo(Ogre::Vector3(6000.0f, 25.0f, 0.0f), false));
    for (int step = 0; step < 2000; ++step)
        queue.update();
    // Down where the land's clearance would never have let it go.
    EXPECT_LT(plane.getPosition().y, 40.0f);
    planeHost.ground = nullptr;
}

TEST_F(AICMoveToTest, onlyAKamikazesFinalDiveGoesDownToItsPointOnLand)
{
    // Land 470 high everywhere: the aircraft flies 30 over it and its point
    // lies 10 over it, 250 ahead.
    planeHost.ground = [](float, float) { return 470.0f; };
    struct Case
    {
        const char* name;
        bool kamikaze;
        // The sign of the pitch velocity: down at the point or up clear of
        // the land.
        float pitchSign;
    };
    // Both cases share one geometry: nose level at 500, ground at 470, point at 480. The point is
    // below the aircraft in either case, so an upward pitch can come only from keeping clear of
    // the land.
    const Case cases[] = {{"final dive", true, -1.0f}, {"plain move", false, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& target = steerable(std::string("bunker ") + c.name, MOVE_START + Ogre::Vector3(250.0f, -20.0f, 0.0f));
        TLAirUnit& plane = airUnit(c.name, MOVE_START);
        plane.IsKamikadzeEnabled = c.kamikaze;
        plane.Target = &target;
        plane.ProfessionalismPercent = 1.0f;
        plane.Mood = 1.0f;
        run(plane, new AICMoveTo(target.getPosition(), false));
        EXPECT_EQ(c.pitchSign, std::copysign(1.0f, plane.PlaneData->rigidBody.angularVelocity.z));
    }
    planeHost.ground = nullptr;
}
