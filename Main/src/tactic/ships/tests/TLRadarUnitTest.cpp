/*
 * Checks the turning parts of ships: turntables that follow a command, aerials and propellers that
 * turn by themselves, and searchlights. Each test makes a template record, mounts a part on a ship
 * with it, notes the starting orientation, calls the part's update a counted number of times and
 * compares the turn since then. Turns are in radians when measured but in degrees when commanded.
 * The last tests write a part to a node and load it into a second one, to see that a turn under
 * way survives and that missing or wrong values leave the mount at rest.
 */
#include "ShipTestSupport.h"
#include "TLProjectorUnit.h"
#include "TLRadarUnit.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>

namespace
{
constexpr float HALF_PI = 1.5707963f;

// Turning parts mounted on a ship as the battle builds them, each with a
// template record of its own.
class TLRadarUnitTest : public ShipFixture
{
protected:
    // A record whose part turns only when told.
    TLUnitTemplateInfo& record(bool turnsAlways, float speed = 0.02f, bool propeller = false)
    {
        TLUnitTemplateInfo& made = records.emplace_back();
        made.RadarCanRotate = turnsAlways;
        made.RadarRotateSpeed = speed;
        made.RadarVint = propeller;
        return made;
    }
    // The part type defaults to the radar unit; the searchlight test names its own. The parameter
    // `info` hides the fixture's member of the same name, so the caller's record is the one used.
    template <class Part = TLRadarUnit>
    Part& mount(TLShip& ship, const std::string& name, const TLUnitTemplateInfo& info)
    {
        auto* part = new Part(name, makeObjectAttribute("TestRadar"), ship.getSceneNode());
        const TLUnitRef ref(part);
        part->Flags |= TLUnit::UF_UPDATEABLE;
        part->setTemplateParams(&info);
        manager->add(ref);
        ship.addSubUnit(part);
        return *part;
    }
    TLShip& ship(const std::string& name) { return addShip(name, Ogre::Vector3(0, 0, 0)); }
    // The turn about the vertical axis since `start`, signed.
    static float turnSince(const TLUnit& part, const Ogre::Quaternion& start)
    {
        // Multiplying by the inverse of the start leaves only the rotation made since. The yaw
        // comes back within half a turn either way, so a test must not let a part turn further
        // than that between the two readings.
        return (start.Inverse() * part.getSceneNode()->getOrientation()).getYaw().valueRadians();
    }
    static void steps(TLUnit& part, int count)
    {
        for (int i = 0; i < count; ++i)
            part.update();
    }

    // mount() hands the address of a record to the part, so records must not move. Adding at the
    // end of a deque leaves the earlier elements where they are, which a growing vector would not.
    std::deque<TLUnitTemplateInfo> records;
};
}

TEST_F(TLRadarUnitTest, aCommandedTurnTakesExactlyItsStepsAndThenStops)
{
    TLRadarUnit& mountPart = mount(ship("carrier"), "turntable", record(false));
    const Ogre::Quaternion start = mountPart.getSceneNode()->getOrientation();
    mountPart.setRotation(50, 90.0f);
    // Ninety degrees over 50 steps is 1.8 degrees a step, so 49 steps must give 88.2 degrees.
    // Stopping one step short shows that the turn is spread evenly and not finished early.
    steps(mountPart, 49);
    EXPECT_NEAR(HALF_PI * 49.0f / 50.0f, turnSince(mountPart, start), 1e-4f);
    steps(mountPart, 1);
    EXPECT_NEAR(HALF_PI, turnSince(mountPart, start), 1e-4f);
    // The counter reads 0 straight after the last turning step. A further step takes it to -1, the
    // value at rest, without moving the mount.
    EXPECT_EQ(0, mountPart.RotateTime);
    steps(mountPart, 5);
    EXPECT_NEAR(HALF_PI, turnSince(mountPart, start), 1e-4f);
    EXPECT_EQ(-1, mountPart.RotateTime);
}

TEST_F(TLRadarUnitTest, aTurnTooSmallOrWithoutStepsClearsTheTurnUnderWay)
{
    struct Case
    {
        const char* label;
        std::int32_t steps;
        float degrees;
    };
    // A NaN fails every ordered comparison, so a test for "angle too small" written as a plain
    // less-than would let it through. The last case guards against that.
    const Case cases[] = {
        {"too small", 10, 0.0005f},
        {"too small backwards", 10, -0.0005f},
        {"no steps", 0, 45.0f},
        {"negative steps", -3, 45.0f},
        {"no number", 10, std::numeric_limits<float>::quiet_NaN()},
    };
    TLShip& carrier = ship("carrier");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLRadarUnit& mountPart = mount(carrier, std::string("mount ") + c.label, record(false));
        mountPart.setRotation(50, 90.0f);
        // Ten steps turn the mount by 18 degrees, so a turn is really under way when the second
        // command arrives.
        steps(mountPart, 10);
        mountPart.setRotation(c.steps, c.degrees);
        EXPECT_EQ(0.0f, mountPart.DAngle);
        EXPECT_EQ(0.0f, mountPart.AngleRotate);
        // Taken after the second command: the mount has to stay where it was stopped, not swing
        // back to its first position.
        const Ogre::Quaternion held = mountPart.getSceneNode()->getOrientation();
        steps(mountPart, 20);
        EXPECT_EQ(0.0f, turnSince(mountPart, held));
    }
}

TEST_F(TLRadarUnitTest, anAerialThatTurnsAlwaysKeepsItsSpeedAndIgnoresCommands)
{
    TLRadarUnit& aerial = mount(ship("picket"), "aerial", record(true, 0.02f));
    const Ogre::Quaternion start = aerial.getSceneNode()->getOrientation();
    aerial.setRotation(50, 90.0f);
    // The command must leave no trace: RotateTime still has its resting value, and ten steps at
    // 0.02 give the 0.2 radians of the aerial's own speed.
    EXPECT_EQ(-1, aerial.RotateTime);
    steps(aerial, 10);
    EXPECT_NEAR(0.2f, turnSince(aerial, start), 1e-5f);
    EXPECT_EQ(-1, aerial.RotateTime);
}

TEST_F(TLRadarUnitTest, aPropellerTurnsWithItsShipsSpeedAndBackwardsSlowerAstern)
{
    constexpr float D = 0.1f;
    struct Case
    {
        const char* label;
        bool moving;
        bool astern;
        float speedRatio;
        float turnPerStep;
    };
    // A ship that is not moving holds its propeller still even with speed left, unless it goes
    // astern: the last case turns although IsNotMoving is set. Astern the rate is three tenths, so
    // at half speed five steps give 5 * -0.3 * 0.1 * 0.5 = -0.075.
    const Case cases[] = {
        {"at rest", false, false, 0.0f, 0.0f},
        {"stopped but still rolling", false, false, 0.5f, 0.0f},
        {"full ahead", true, false, 1.0f, D},
        {"half ahead", true, false, 0.5f, 0.5f * D},
        {"full astern", true, true, 1.0f, -0.3f * D},
        {"half astern", false, true, 0.5f, -0.3f * D * 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLShip& hull = ship(std::string("hull ") + c.label);
        hull.MaxSpeed = 0.3f;
        hull.CurSpeed = 0.3f * c.speedRatio;
        hull.IsNotMoving = !c.moving;
        hull.IsMoveBack = c.astern;
        TLRadarUnit& screw = mount(hull, std::string("screw ") + c.label, record(true, D, true));
        const Ogre::Quaternion start = screw.getSceneNode()->getOrientation();
        steps(screw, 5);
        EXPECT_NEAR(5.0f * c.turnPerStep, turnSince(screw, start), 1e-5f);
    }
}

TEST_F(TLRadarUnitTest, aLivingRadarGivesItsShipTheLongSightAndADeadOneDoesNothing)
{
    TLShip& picket = ship("picket");
    picket.EnemyVisibilityRange = 3000.0f;
    TLRadarUnit& radar = mount(picket, "radar", record(true, 0.02f));
    // This value is not what the ship receives; the expected sight is the class constant
    // ENEMY_SIGHT.
    radar.EnemyVisibleRange = 2000.0f;
    radar.IsDead = true;
    const Ogre::Quaternion start = radar.getSceneNode()->getOrientation();
    // The reload counter runs down in a dead radar too: 3 becomes 1 after two steps, and 0 after
    // the one step it makes alive.
    radar.TimeToReloadBomb = 3;
    steps(radar, 2);
    EXPECT_EQ(3000.0f, picket.EnemyVisibilityRange);
    EXPECT_EQ(0.0f, turnSince(radar, start));
    EXPECT_EQ(1, radar.TimeToReloadBomb);
    radar.IsDead = false;
    steps(radar, 1);
    EXPECT_EQ(TLRadarUnit::ENEMY_SIGHT, picket.EnemyVisibilityRange);
    EXPECT_NEAR(0.02f, turnSince(radar, start), 1e-6f);
    EXPECT_EQ(0, radar.TimeToReloadBomb);
    // Set in every step: whatever lowered it meanwhile is overruled.
    picket.EnemyVisibilityRange = 100.0f;
    steps(radar, 1);
    EXPECT_EQ(TLRadarUnit::ENEMY_SIGHT, picket.EnemyVisibilityRange);
}

TEST_F(TLRadarUnitTest, aTurntableTurnsOutToItsPortsLimitAndBackToItsStart)
{
    struct Case
    {
        const char* label;
        bool withLimit;
        float expectedMax;
    };
    const Case cases[] = {{"port of 90", true, 90.0f}, {"port without a limit", false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLRadarUnit& table = mount(ship(std::string("carrier ") + c.label), "table", record(false));
        // A leftover value that loading must replace, also when the port has no limit: then the
        // maximum becomes 0 and the turn out and back does not move the table.
        table.MaxAngleY = 33.0f;
        ObjectAttributeRef port = makeObjectAttribute("Catapult");
        if (c.withLimit)
            writeChildValue<FloatAttribute>(port, "PortMaxValueY", 90.0);
        table.loadPortLimits(port);
        EXPECT_EQ(c.expectedMax, table.MaxAngleY);
        const Ogre::Quaternion start = table.getSceneNode()->getOrientation();
        table.rotateToMax(50);
        steps(table, 50);
        EXPECT_NEAR(Ogre::Math::DegreesToRadians(c.expectedMax), turnSince(table, start), 1e-4f);
        table.rotateBack(50);
        // Ten steps more than the way back needs, so a table that ran past its start would be
        // noticed.
        steps(table, 60);
        EXPECT_TRUE(start.equals(table.getSceneNode()->getOrientation(), Ogre::Radian(1e-4f)));
    }
}

TEST_F(TLRadarUnitTest, aSearchlightSweepsADegreeAStepOnlyWhenItsTemplateLetsItTurn)
{
    TLShip& cruiser = ship("cruiser");
    for (bool turns : {true, false})
    {
        SCOPED_TRACE(turns);
        // The record's default speed of 0.02 would give 0.2 after ten steps. The expected
        // 0.17444445 is ten times 3.14 / 180, so the light uses a step of its own; with a more
        // exact pi the sum would be 0.17453, outside the tolerance.
        auto& light = mount<TLProjectorUnit>(cruiser, turns ? "sweeping" : "fixed", record(turns));
        const Ogre::Quaternion start = light.getSceneNode()->getOrientation();
        steps(light, 10);
        EXPECT_NEAR(turns ? 0.17444445f : 0.0f, turnSince(light, start), 1e-5f);
    }
}

TEST_F(TLRadarUnitTest, aMountSavedHalfwayFinishesItsTurnInTheSameStepAsTheUnsavedOne)
{
    TLShip& carrier = ship("carrier");
    const TLUnitTemplateInfo& info = record(false);
    TLRadarUnit& unsaved = mount(carrier, "unsaved", info);
    unsaved.MaxAngleY = 90.0f;
    unsaved.EnemyVisibleRange = 7000.0f;
    unsaved.rotateToMax(50);
    steps(unsaved, 25);
    // Written after 25 of 50 steps, so that the remaining time, the step angle and the limit all
    // have values that differ from those of a fresh mount.
    const ObjectAttributeRef node = writtenUnitNode(unsaved);
    TLRadarUnit& loaded = mount(carrier, "loaded", info);
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(unsaved.RotateTime, loaded.RotateTime);
    EXPECT_EQ(unsaved.AngleRotate, loaded.AngleRotate);
    EXPECT_EQ(unsaved.DAngle, loaded.DAngle);
    EXPECT_EQ(90.0f, loaded.MaxAngleY);
    EXPECT_EQ(7000.0f, loaded.EnemyVisibleRange);
    const auto stepsToRest = [](TLRadarUnit& part) {
        int count = 0;
        // The limit of 1000 ends the loop for a part that never comes to rest; the count then
        // fails the comparison below instead of hanging the test.
        while (part.RotateTime != -1 && count < 1000)
        {
            part.update();
            ++count;
        }
        return count;
    };
    const int expected = stepsToRest(unsaved);
    // The 25 steps left of the turn, and one more that takes the counter from 0 to -1.
    EXPECT_EQ(26, expected);
    EXPECT_EQ(expected, stepsToRest(loaded));
    EXPECT_TRUE(unsaved.getSceneNode()->getOrientation().equals(loaded.getSceneNode()->getOrientation(),
                                                                 Ogre::Radian(1e-5f)));
}

TEST_F(TLRadarUnitTest, aNodeWithoutTheKeysOrWithWrongTypesLoadsAMountAtRest)
{
    TLShip& carrier = ship("carrier");
    TLRadarUnit& source = mount(carrier, "source", record(false));
    ObjectAttributeRef node = writtenUnitNode(source);
    for (const char* key : {"RotateTime", "AngleRotate", "DAngle", "MaxAngleY"})
        node->removeChild(key);
    // The key was removed above and returns as text, so a value of the wrong type has to be
    // treated like a missing one.
    writeChildValue<StringAttribute>(node, "DAngle", "fast");
    TLRadarUnit& loaded = mount(carrier, "loaded", record(false));
    // Set to something other than zero, to show that loading resets the fields and does not merely
    // leave them alone.
    loaded.RotateTime = 7;
    loaded.DAngle = 0.5f;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(0, loaded.RotateTime);
    EXPECT_EQ(0.0f, loaded.DAngle);
    EXPECT_EQ(0.0f, loaded.MaxAngleY);
    const Ogre::Quaternion start = loaded.getSceneNode()->getOrientation();
    steps(loaded, 5);
    EXPECT_EQ(0.0f, turnSince(loaded, start));
    // An empty reference is refused with false; a node that merely lacks keys still loads.
    EXPECT_FALSE(loaded.load(ObjectAttributeRef()));
}
