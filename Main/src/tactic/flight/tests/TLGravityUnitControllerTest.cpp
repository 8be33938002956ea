/*
 * Steps units under a gravity controller and compares speed, place and orientation after each step
 * with numbers worked out by hand. In the main fixture faller() makes a unit driven by the shared
 * controller, and stepTo() runs unit.update() and hands a lambda the step count with the speed
 * before and after, so a test can pin down the exact steps in which a rule holds. Those step
 * windows follow the unit's LifetimeFramesCount, which the updates advance. Bursts and landings
 * use two other scenes, whose hosts record the explosions; the island scene calls the controller
 * directly instead of going through unit.update().
 */
#include "TLGravityUnitController.h"

#include "FlightTestScene.h"
#include "IslandTestScene.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The step the expectations assume, in seconds. Its square is the 0.0004 used for the height of
// the falling stone.
constexpr float GRAVITY_DT = 0.02f;
// Held down while debug controls are on, this key cuts the step to a hundredth, from 0.02 to
// 0.0002.
constexpr int SLOW_MOTION_KEY = 156;

class TLGravityUnitControllerTest : public FlightFixture
{
protected:
    // Takes the speed before the position, the reverse of body(), because most callers vary the
    // speed and accept the default height of 1000.
    TLUnit& faller(const std::string& name, std::uint32_t flags, const Ogre::Vector3& speed = Ogre::Vector3::ZERO,
                   const Ogre::Vector3& position = Ogre::Vector3(0, 1000, 0))
    {
        return body(name, flags, position, speed, &gravity);
    }
    // Steps the unit to the lifetime count `count`, checking each step.
    template <class Check>
    static void stepTo(TLUnit& unit, int count, Check check)
    {
        // The loop relies on update() to advance the count, so a unit whose count stood still
        // would never leave it. A unit already at `count` is not stepped at all.
        while (unit.LifetimeFramesCount < count)
        {
            // Copied by value, since update() changes Speed in place.
            const Ogre::Vector3 before = unit.Speed;
            unit.update();
            // The count is read after the update, so the first step of a new unit is reported as
            // 1, not 0.
            check(unit.LifetimeFramesCount, before, unit.Speed);
        }
    }

    // Shared by all the units of a test, so what differs between them, such as the step count, is
    // read from the unit.
    TLGravityUnitController gravity;
};
}

// Speed grows by g·dt in a step and the unit then moves by the new speed, so after n steps it has
// fallen g·dt²·(1 + 2 + ... + n). For n = 2 that is 9.81 · 0.0004 · 3 = 0.011772, a height of
// 999.988228.
TEST_F(TLGravityUnitControllerTest, aBodyAtRestFallsByTheSumOfItsSteps)
{
    TLUnit& stone = faller("stone", 0);
    // Carries over between the checkpoints: the same stone goes on from 1 to 2 to 10 steps, so the
    // list has to ascend.
    int steps = 0;
    for (int n : {1, 2, 10, 50, 200})
    {
        SCOPED_TRACE(n);
        while (steps < n)
        {
            stone.update();
            ++steps;
        }
        const double expected = 1000.0 - 9.81 * 0.0004 * n * (n + 1) / 2.0;
        // The allowance is 0.01 per step, because each addition to a float near 1000 rounds the
        // height again.
        EXPECT_NEAR(expected, stone.getPosition().y, 1e-5 * n * 1000.0);
        EXPECT_NEAR(-9.81 * GRAVITY_DT * n, stone.Speed.y, 1e-6 * n);
        EXPECT_EQ(0.0f, stone.getPosition().x);
        EXPECT_EQ(0.0f, stone.getPosition().z);
    }
}

// Sideways speed is multiplied by 0.995 in twenty successive steps, which leaves about 0.905 of
// it: 100 ends near 90.5. Debris, bombs and wrecks follow the same rule, hence one body for three
// sets of flags.
TEST_F(TLGravityUnitControllerTest, sidewaysSpeedIsDampedInTheStepsTenToTwentyNine)
{
    struct Case
    {
        const char* label;
        std::uint32_t flags;
    };
    for (const Case& c : {Case{"debris", 0}, Case{"bomb", TLUnit::UF_DROPPED_ROUND}, Case{"wreck", TLUnit::UF_IS_PLANE}})
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = faller(c.label, c.flags, Ogre::Vector3(100, 0, -50));
        std::vector<int> damped;
        stepTo(unit, 40, [&](int count, const Ogre::Vector3& before, const Ogre::Vector3& after) {
            // A change in x marks the step as damped, which needs a starting speed with x other
            // than zero.
            if (after.x != before.x)
            {
                damped.push_back(count);
                // Exact equality is meant: the step has to be this one float multiplication and
                // nothing more.
                EXPECT_EQ(before.x * 0.995f, after.x);
                EXPECT_EQ(before.z * 0.995f, after.z);
            }
        });
        // Twenty entries running from 10 to 29 leave no room for a gap. The assertion also guards
        // front() and back(), which are undefined on an empty vector.
        ASSERT_EQ(20u, damped.size());
        EXPECT_EQ(10, damped.front());
        EXPECT_EQ(29, damped.back());
    }
}

// Each step of the window adds a hundredth of MissVector to the speed, here (1, 0, -0.5). The
// window opens at step 30, right after the sideways damping ends at 29, so no part of the miss is
// damped away.
TEST_F(TLGravityUnitControllerTest, theMissIsAddedInHundredthsOverTheStepsThirtyTo129)
{
    // Starts at rest, so the damping of steps 10 to 29 multiplies zero and x first changes when
    // the miss sets in.
    TLUnit& bomb = faller("missing", TLUnit::UF_DROPPED_ROUND);
    bomb.MissVector = Ogre::Vector3(100, 0, -50);
    std::vector<int> grew;
    stepTo(bomb, 150, [&](int count, const Ogre::Vector3& before, const Ogre::Vector3& after) {
        if (after.x != before.x)
        {
            grew.push_back(count);
            EXPECT_FLOAT_EQ(1.0f, after.x - before.x);
            EXPECT_FLOAT_EQ(-0.5f, after.z - before.z);
        }
    });
    ASSERT_EQ(100u, grew.size());
    EXPECT_EQ(30, grew.front());
    EXPECT_EQ(129, grew.back());
    // A hundred steps of 1 and of -0.5 add up to the whole MissVector, which is now part of the
    // speed.
    EXPECT_FLOAT_EQ(100.0f, bomb.Speed.x);
    EXPECT_FLOAT_EQ(-50.0f, bomb.Speed.z);
}

// A power above a million swaps the pull of 9.81 for 4 and adds drag on the whole velocity in the
// steps 31 to 300. The limit is exclusive: exactly 1000000 still falls like a bomb of 300.
TEST_F(TLGravityUnitControllerTest, aBombOfMoreThanAMillionFallsSlowlyAndIsDraggedToStep300)
{
    struct Case
    {
        float power;
        float gravity;
        bool dragged;
    };
    for (const Case& c : {Case{2000000.0f, -4.0f, true}, Case{1000000.0f, -9.81f, false}, Case{300.0f, -9.81f, false}})
    {
        SCOPED_TRACE(c.power);
        TLUnit& bomb = faller("power" + std::to_string(static_cast<int>(c.power)), TLUnit::UF_DROPPED_ROUND,
                              Ogre::Vector3(80, 0, 0), Ogre::Vector3(0, 5000, 0));
        bomb.setTemplateParams(power(c.power));
        std::vector<int> dragged;
        stepTo(bomb, 320, [&](int count, const Ogre::Vector3& before, const Ogre::Vector3& after) {
            // The early sideways damping applies to bombs of any power here. Step 30 lies in
            // neither window, so sideways speed passes through it unchanged.
            const float drag = count >= 10 && count < 30 ? 0.995f : 1.0f;
            if (count > 30 && count <= 300 && c.dragged)
            {
                dragged.push_back(count);
                EXPECT_FLOAT_EQ(before.x * 0.995f, after.x);
                // Drag comes first and gravity is added undamped. Falling speed therefore tends
                // towards the value where both balance, 0.08 / 0.005 = 16.
                EXPECT_FLOAT_EQ(before.y * 0.995f + c.gravity * GRAVITY_DT, after.y);
            }
            else
            {
                EXPECT_FLOAT_EQ(before.x * drag, after.x);
                EXPECT_FLOAT_EQ(before.y + c.gravity * GRAVITY_DT, after.y);
            }
        });
        // Steps 31 to 300, both included, make 270.
        EXPECT_EQ(c.dragged ? 270u : 0u, dragged.size());
    }
}

// The bomb's X axis is laid along its new velocity, then the bomb is turned about that axis. The
// sign of RandomNumber picks the direction and its size does not matter: 0.7 gives 15 degrees and
// -0.2 gives -15.
TEST_F(TLGravityUnitControllerTest, aBombPointsAlongItsPathAndSpinsByItsRandomSign)
{
    struct Case
    {
        const char* label;
        std::uint32_t flags;
        float randomNumber;
        float power;
        float spinDegrees;
    };
    const Case cases[] = {
        {"spins one way", TLUnit::UF_DROPPED_ROUND, 0.7f, 300.0f, 15.0f},
        {"spins the other way", TLUnit::UF_DROPPED_ROUND, -0.2f, 300.0f, -15.0f},
        {"a missile follows its step", TLUnit::UF_DROPPED_ROUND | TLUnit::UF_NO_SURFACE_EXPLOSION, 0.7f, 300.0f, 0},
        {"a parachute bomb does not spin", TLUnit::UF_DROPPED_ROUND, 0.7f, 2000000.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& bomb = faller(c.label, c.flags, Ogre::Vector3(60, 10, 30));
        bomb.RandomNumber = c.randomNumber;
        bomb.setTemplateParams(power(c.power));
        // Presetting the count makes the update the bomb's third step, well before the damping of
        // step 10, so gravity alone alters the speed.
        bomb.LifetimeFramesCount = 2;
        bomb.update();
        // Read after the update, as the nose follows the speed that already includes this step's
        // gravity: y falls from 10 to about 9.80, or to 9.92 for the slow-falling bomb.
        const Ogre::Vector3 path = bomb.Speed.normalisedCopy();
        EXPECT_TRUE(xAxis(bomb).positionEquals(path, 1e-5f));
        // The turn onto the path alone, and how far the bomb turned from it
        // about its own long axis.
        const Ogre::Vector3 unspun = Ogre::Vector3::UNIT_X.getRotationTo(path) * Ogre::Vector3::UNIT_Y;
        // Both vectors stand at right angles to the path, so their cross product lies along it,
        // and the dot product with the path yields a signed sine. The cosine alone could not tell
        // 15 degrees from -15.
        const float sine = unspun.crossProduct(yAxis(bomb)).dotProduct(path);
        const float cosine = unspun.dotProduct(yAxis(bomb));
        EXPECT_NEAR(c.spinDegrees, Ogre::Math::ATan2(sine, cosine).valueDegrees(), 1e-3f);
    }
}

// A turn from +X to -X has no single axis, since every axis at right angles to X would do. The
// rule checked here is that the bomb then takes the identity orientation.
TEST_F(TLGravityUnitControllerTest, aBombFallingExactlyBackwardsKeepsTheIdentityTurn)
{
    TLUnit& bomb = faller("backwards", TLUnit::UF_DROPPED_ROUND, Ogre::Vector3(-70, 0, 0));
    // A power of this size keeps the bomb from spinning, which would otherwise add a turn of its
    // own.
    bomb.setTemplateParams(power(2000000.0f));
    // Step 400 lies past the damping, the miss and the long drag, so none of them alters the
    // speed.
    bomb.LifetimeFramesCount = 400;
    // Starts the node away from identity, so the final check proves that the orientation was set
    // and not just left alone.
    bomb.getSceneNode()->yaw(Ogre::Degree(40));
    // Without time the velocity stays exactly on -X.
    bomb.setUpdateInterval(0.0f);
    bomb.update();
    // Guards the premise: with any y or z in the speed the turn would be well defined and the
    // check below would mean nothing.
    ASSERT_EQ(Ogre::Vector3(-70, 0, 0), bomb.Speed);
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, bomb.getOrientation());
}

// The rates given to setRotation() are degrees per second in the order roll, pitch, yaw, about Z,
// X and Y. One step of 10, -20 and 30 turns the unit by 0.2, -0.4 and 0.6 degrees.
TEST_F(TLGravityUnitControllerTest, turnRatesRollPitchAndYawButAShipOnlyRolls)
{
    struct Case
    {
        const char* label;
        std::uint32_t flags;
        Ogre::Quaternion expected;
    };
    const Ogre::Quaternion roll(Ogre::Degree(10 * GRAVITY_DT), Ogre::Vector3::UNIT_Z);
    const Ogre::Quaternion pitch(Ogre::Degree(-20 * GRAVITY_DT), Ogre::Vector3::UNIT_X);
    const Ogre::Quaternion yaw(Ogre::Degree(30 * GRAVITY_DT), Ogre::Vector3::UNIT_Y);
    // Quaternion products depend on their order: the wreck rolls first, then pitches about its
    // rolled X axis, then yaws. For a ship the pitch and yaw rates have no effect.
    const Case cases[] = {
        {"wreck", TLUnit::UF_IS_PLANE, roll * pitch * yaw},
        {"ship", TLUnit::UF_SHIP, roll},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& wreck = faller(c.label, c.flags);
        wreck.setRotation(10, -20, 30);
        wreck.update();
        EXPECT_TRUE(wreck.getOrientation().equals(c.expected, Ogre::Radian(1e-5f)));
    }
}

// For its first nineteen steps a bomb gains 0.25 of speed per step along the belly direction of
// the aircraft that dropped it. The push needs a dropped round, a dropper that is a plane, and
// that plane still being in the manager.
TEST_F(TLGravityUnitControllerTest, aBombLeavesItsAircraftAlongTheAircraftsDownAxisForNineteenSteps)
{
    struct Case
    {
        const char* label;
        std::uint32_t dropperFlags;
        std::uint32_t bodyFlags;
        bool dropperGone;
        bool pushed;
    };
    const Case cases[] = {
        {"bomb of an aircraft", TLUnit::UF_IS_PLANE, TLUnit::UF_DROPPED_ROUND, false, true},
        {"bomb of a ship", TLUnit::UF_SHIP, TLUnit::UF_DROPPED_ROUND, false, false},
        {"bomb of an aircraft gone", TLUnit::UF_IS_PLANE, TLUnit::UF_DROPPED_ROUND, true, false},
        {"wreck part of an aircraft", TLUnit::UF_IS_PLANE, 0, false, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Gives each case its own names, so a dropper removed in one case cannot be confused with
        // that of another.
        const std::string suffix = std::to_string(index++);
        TLUnit& dropper = body("dropper" + suffix, c.dropperFlags, Ogre::Vector3(0, 900, 0));
        // Nose down and banked: its belly faces a slanted way.
        dropper.getSceneNode()->pitch(Ogre::Degree(60));
        dropper.getSceneNode()->roll(Ogre::Degree(30));
        // Kept as a value, so the direction is at hand even after the dropper has been removed.
        const Ogre::Vector3 down = dropper.getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y;
        TLUnit& bomb = faller("dropped" + suffix, c.bodyFlags);
        bomb.setUnitWhoThrowBomb(&dropper);
        if (c.dropperGone)
            manager->remove(dropper.getNameRef());
        int pushes = 0;
        stepTo(bomb, 30, [&](int count, const Ogre::Vector3& before, const Ogre::Vector3& after) {
            const float drag = count >= 10 && count < 30 ? 0.995f : 1.0f;
            // What the step would give without a dropper. The remainder is the push, which is
            // added after the damping and so is not reduced in its own step.
            const Ogre::Vector3 falling(before.x * drag, before.y - 9.81f * GRAVITY_DT, before.z * drag);
            const Ogre::Vector3 pushed = after - falling;
            // Separates float noise from a push of 0.25.
            if (pushed.length() > 1e-4f)
            {
                ++pushes;
                EXPECT_LT(count, 20);
                EXPECT_TRUE(pushed.positionEquals(down * 0.25f, 1e-4f)) << pushed;
            }
        });
        EXPECT_EQ(c.pushed ? 19 : 0, pushes);
    }
}

// The ground lies 0.01 below the start. The first step ends at about 999.996, still above it, and
// the second at about 999.988, below it, so the controller must survive one update and be gone
// after the next.
TEST_F(TLGravityUnitControllerTest, debrisBelowTheGroundLosesItsControllerAndStaysThere)
{
    host.ground = [](float, float) { return 999.99f; };
    struct Case
    {
        const char* templateName;
        bool stops;
    };
    for (const Case& c : {Case{"debris_unit", true}, Case{"bomb_GP200", false}})
    {
        SCOPED_TRACE(c.templateName);
        TLUnit& debris = faller(std::string("falling_") + c.templateName, 0);
        // The flags are the same in both cases; the template name decides whether the unit stops
        // at the ground.
        debris.TemplateName = c.templateName;
        debris.update();
        EXPECT_EQ(&gravity, debris.getController());
        debris.update();
        ASSERT_LT(debris.getPosition().y, 999.99f);
        EXPECT_EQ(c.stops ? nullptr : &gravity, debris.getController());
        const Ogre::Vector3 resting = debris.getPosition();
        debris.update();
        // Without a controller the third update leaves the unit where it is, while the other one
        // keeps falling.
        EXPECT_EQ(c.stops, resting == debris.getPosition());
    }
}

// Both the debug switch and the key are needed. Together they give a speed of -0.001962 after one
// step, in place of -0.1962.
TEST_F(TLGravityUnitControllerTest, theDebugSlowMotionKeyShortensTheStep)
{
    struct Case
    {
        bool debug;
        bool key;
        float step;
    };
    for (const Case& c : {Case{true, true, 0.0002f}, Case{true, false, GRAVITY_DT}, Case{false, true, GRAVITY_DT}})
    {
        SCOPED_TRACE(testing::Message() << c.debug << c.key);
        host.debugControls = c.debug;
        host.keysDown = c.key ? std::vector<int>{SLOW_MOTION_KEY} : std::vector<int>{};
        TLUnit& stone = faller("slow" + std::to_string(c.debug) + std::to_string(c.key), 0);
        stone.update();
        EXPECT_FLOAT_EQ(-9.81f * c.step, stone.Speed.y);
    }
}

namespace
{
class TLGravityUnitControllerBurstTest : public DeathFixture
{
};

class TLGravityUnitControllerIslandTest : public IslandTestScene
{
protected:
    // The controller's own step, without the unit's picture, which shows a
    // hidden unit again when the camera sees it.
    static void fall(TLUnit& unit)
    {
        // Brings the height over land up to date before the controller runs, as unit.update() is
        // bypassed here.
        unit.updateHeightOverLand();
        // Lowered before each step, so that a crash noted in an earlier step does not carry into
        // this one.
        unit.UnitIsCrashed = false;
        unit.getController()->update(&unit, unit.UpdateInterval);
    }
};
}

// LastBombDistanceToExplo counts down from the range by the way actually flown. The shell bursts
// in the first step that takes it past zero, so it overshoots by less than one step: 100 · 0.02 =
// 2.
TEST_F(TLGravityUnitControllerBurstTest, aShellBurstsInTheStepItsPathPassesTheDistance)
{
    TLUnit& shell = living("shell", 2, TLUnit::UF_UPDATEABLE | TLUnit::UF_DROPPED_ROUND);
    shell.setPosition(Ogre::Vector3(0, 1000, 0));
    shell.Speed = Ogre::Vector3(100, 0, 0);
    shell.setController(gravity);
    shell.setRangeExplosion(50.0f, "Flack", 40.0f, 90.0f);
    float travelled = 0.0f;
    // The limit ends the loop if no burst comes; at about 2 per step the range of 50 is used up in
    // fewer than thirty steps.
    for (int steps = 0; steps < 100 && !shell.isDead(); ++steps)
    {
        const Ogre::Vector3 before = shell.getPosition();
        const bool stays = shell.update();
        travelled += (shell.getPosition() - before).length();
        // The burst marks the shell for removal in its own step.
        EXPECT_EQ(!shell.isDead(), stays);
        if (shell.isDead())
            break;
        EXPECT_TRUE(deathHost.explosions.empty());
        EXPECT_NEAR(50.0f - travelled, shell.LastBombDistanceToExplo, 1e-3f);
    }
    ASSERT_TRUE(shell.isDead());
    EXPECT_GT(travelled, 50.0f);
    EXPECT_LT(travelled, 50.0f + 100.0f * 0.02f + 1e-3f);
    // A fixed value after the burst, not the small negative remainder that the subtraction would
    // leave.
    EXPECT_EQ(-100.0f, shell.LastBombDistanceToExplo);
    EXPECT_NE(0u, shell.Flags & TLUnit::UF_REMOVE);
    EXPECT_EQ(1, world.log.countContaining("TLGravityUnitController::update"));
    // The number of flashes varies between 2 and 5. The first sits on the shell without delay, the
    // others are scattered around it and may come up to a second later.
    ASSERT_GE(deathHost.explosions.size(), 2u);
    ASSERT_LE(deathHost.explosions.size(), 5u);
    EXPECT_EQ(shell.getPosition(), deathHost.explosions[0].where);
    EXPECT_EQ(0.0f, deathHost.explosions[0].delay);
    for (const DeathTestHost::Explosion& flash : deathHost.explosions)
    {
        EXPECT_EQ("Flack", flash.templateName);
        const Ogre::Vector3 offset = flash.where - shell.getPosition();
        EXPECT_LE(std::fabs(offset.x), 60.0f);
        EXPECT_LE(std::fabs(offset.y), 30.0f);
        EXPECT_LE(std::fabs(offset.z), 60.0f);
        EXPECT_LE(flash.delay, 1.0f);
    }
    EXPECT_FALSE(shell.update());
}

// The burst step moves the shared random table on by exactly two places, however many flashes it
// makes, so the scatter of the flashes must not draw from that table.
TEST_F(TLGravityUnitControllerBurstTest, onlyTheWrecksSpinDrawsFromTheSynchronisedTable)
{
    TLUnit& shell = living("shell", 2, TLUnit::UF_UPDATEABLE | TLUnit::UF_DROPPED_ROUND);
    shell.setPosition(Ogre::Vector3(0, 1000, 0));
    shell.setController(gravity);
    // Even from rest the first step falls about 0.0039, which is more than 0.001, so a single
    // update is enough for the burst.
    shell.setRangeExplosion(0.001f, "Flack", 40.0f, 90.0f);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    shell.update();
    ASSERT_TRUE(shell.isDead());
    // The cast wraps the sum just as the 16-bit position does: 65534 + 2 becomes 0.
    EXPECT_EQ(std::uint16_t(before + 2), OgreExt::Math::GetRandomPos());
}

TEST_F(TLGravityUnitControllerIslandTest, aBombMeetingTheIslandExplodesDiesAndIsHiddenOnce)
{
    TLUnit& bomb = body("bomb", TLUnit::UF_DROPPED_ROUND, 30.0f, gravity);
    bomb.Speed = Ogre::Vector3(0, -20, 0);
    for (int steps = 0; steps < 500 && host.explosions.empty(); ++steps)
        fall(bomb);
    ASSERT_EQ(1u, host.explosions.size());
    EXPECT_TRUE(bomb.isDead());
    EXPECT_FALSE(bomb.IsVisible);
    EXPECT_EQ("GroundSmallExpl", host.explosions[0].templateName);
    EXPECT_NEAR(plateau() + 0.5f, host.explosions[0].where.y, 0.5f);
    // A bomb meets the land as soon as its bounding sphere dips into it.
    EXPECT_LT(bomb.getPosition().y, plateau() + bomb.BoundingRadius);
    // fall() lowers UnitIsCrashed each time, so a flag left raised cannot be what holds back a
    // second explosion.
    for (int steps = 0; steps < 50; ++steps)
        fall(bomb);
    EXPECT_EQ(1u, host.explosions.size());
}
