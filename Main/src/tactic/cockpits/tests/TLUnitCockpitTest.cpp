// Turning a cockpit's view and turret within their limits, and firing
// through it.

#include "CockpitTestSupport.h"
#include "OgreExt/Math.h"
#include "TLUnitGunFlash.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

namespace
{
// This bound on the pitch holds even when the limits are told to be ignored: 2.0 comes back as
// PITCH_LIMIT, and -2.0 as its negative with noLimits set.
const float PITCH_LIMIT = TLUnitCockpit::PITCH_LIMIT;

// The fixture holds a pilot's seat with a camera and a gunner's turret linked to a gun. Both are
// built directly instead of through the manager's list, which lets each test set limits, rates and
// angles by hand.
class CockpitTurning : public CockpitFixture
{
protected:
    CockpitTurning()
    {
        // The camera hangs on a node of its own, so the turning of the view can be read from that
        // node.
        eye->attachObject(camera);
        seat.camera = camera;
        turret.hasTurret = true;
        // The rate is the largest turn of one update at normal game speed, so 0.05 makes the
        // expected steps easy to follow.
        turret.yawSet.rate = turret.pitchSet.rate = 0.05f;
        turret.yawSet.axis = Ogre::Vector3::UNIT_Y;
        turret.pitchSet.axis = Ogre::Vector3::UNIT_X;
        // The link to the gun gives the turret's commands the name they are addressed to.
        turret.substitutedUnit = &gun;
        // Orders to the gun are collected instead of run, so turning the turret leaves the gun
        // itself alone and the order can be inspected.
        cockpitHost.holdCommands = true;
    }
    const TLCockpitCommand& lastSent() const { return cockpitHost.sent.back(); }

    // The members are initialised in this order: both cockpits need the manager, which comes from
    // the plane. Camera and eye come last and are joined to the seat in the constructor's body.
    TLUnit& plane = registered(makeOwner("plane", "cockpit_plane", TLUnit::UF_IS_PLANE, Ogre::Vector3::ZERO));
    TLCannonUnit& gun = mountGun(plane, "Gun_Rear");
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    TLUnitCockpit seat{"", &manager, true};
    TLUnitCockpit turret{"", &manager, false};
    Ogre::Camera* camera = world.scene->createCamera("cockpit_eye");
    Ogre::SceneNode* eye = world.root()->createChildSceneNode();
};

TEST_F(CockpitTurning, TheViewTurnsWithinItsLimits)
{
    struct Case
    {
        const char* what;
        float right, left, up, down;
        float yaw, pitch;
        bool noLimits;
        float expectedYaw, expectedPitch;
    };
    // The yaw limits are counted from a quarter turn to the negative side, which is why this value
    // appears in the expected angles.
    const float h = Ogre::Math::HALF_PI;
    // A limit of 0 means none. With viewRight at 0.5 a yaw of -3.0 is brought up to 0.5 - 1.571 =
    // -1.071; with viewLeft at 0.5 a yaw of 1.0 is brought down to -0.5 - 1.571 = -2.071. A yaw of
    // 7.0 loses one turn and becomes about 0.717.
    const Case cases[] = {
        {"no limits at 0", 0, 0, 0, 0, -3.0f, 1.0f, false, -3.0f, 1.0f},
        {"pitch up stops short of straight", 0, 0, 0, 0, 0, 2.0f, false, 0, PITCH_LIMIT},
        {"pitch down too", 0, 0, 0, 0, 0, -2.0f, true, 0, -PITCH_LIMIT},
        {"a yaw past a turn", 0, 0, 0, 0, 7.0f, 0, false, 7.0f - Ogre::Math::TWO_PI, 0},
        {"right limit", 0.5f, 0, 0, 0, -3.0f, 0, false, 0.5f - h, 0},
        {"right limit ignored", 0.5f, 0, 0, 0, -3.0f, 0, true, -3.0f, 0},
        {"left limit", 0, 0.5f, 0, 0, 1.0f, 0, false, -0.5f - h, 0},
        {"up limit", 0, 0, 0.3f, 0.2f, 0, 1.0f, false, 0, 0.3f},
        {"down limit", 0, 0, 0.3f, 0.2f, 0, -1.0f, false, 0, -0.2f},
    };
    for (const Case& c : cases)
    {
        // The seat is shared by the cases, so all four limits are written each time, zeros
        // included.
        seat.viewRight = c.right;
        seat.viewLeft = c.left;
        seat.viewUp = c.up;
        seat.viewDown = c.down;
        seat.setViewAngles(c.yaw, c.pitch, c.noLimits);
        EXPECT_NEAR(c.expectedYaw, seat.viewYaw, 1e-5f) << c.what;
        EXPECT_NEAR(c.expectedPitch, seat.viewPitch, 1e-5f) << c.what;
    }
}

TEST_F(CockpitTurning, TheCameraLooksTheWayOfTheView)
{
    seat.setViewAngles(0.5f, 0.2f, true);
    // The order matters: the pitch is applied first, about the view's own side axis, and then the
    // yaw about the upright axis. The other way round, the horizon would tilt.
    const Ogre::Quaternion expected =
        Ogre::Quaternion(Ogre::Radian(0.5f), Ogre::Vector3::UNIT_Y) * Ogre::Quaternion(Ogre::Radian(0.2f), Ogre::Vector3::UNIT_X);
    EXPECT_TRUE(eye->_getDerivedOrientation().equals(expected, Ogre::Radian(1e-4f)));
    // Without a camera nothing turns.
    seat.camera = nullptr;
    // The turn of 1.0 is dropped altogether, so the yaw keeps the 0.5 set above.
    seat.rotateView(1.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(0.5f, seat.viewYaw);
}

TEST_F(CockpitTurning, AShakeMovesTheViewByTheChangeOfOffset)
{
    seat.setViewAngles(0.0f, 0.0f, true);
    // Each offset is absolute and replaces the one before. Going from 0.1 to 0.15 adds only 0.05,
    // so the yaw ends at 0.15 and not at 0.25, and the pitch returns to 0 with its offset.
    seat.setShakeOffset(0.1f, 0.05f);
    seat.setShakeOffset(0.15f, 0.0f);
    EXPECT_NEAR(0.15f, seat.viewYaw, 1e-6f);
    EXPECT_NEAR(0.0f, seat.viewPitch, 1e-6f);
}

TEST_F(CockpitTurning, TheAimingPointNeedsAnAimOffset)
{
    seat.eyeOffset = Ogre::Vector3(0, 1, 0);
    // No aim offset is set yet, so view point 1 falls back to the eye's offset.
    seat.setViewPoint(1);
    EXPECT_EQ(Ogre::Vector3(0, 1, 0), seat.getViewOffset());
    seat.aimOffset = Ogre::Vector3(0, 2, 0);
    // The view point is chosen again after the aim offset has been set, and now gives that offset.
    seat.setViewPoint(1);
    EXPECT_EQ(Ogre::Vector3(0, 2, 0), seat.getViewOffset());
}

TEST_F(CockpitTurning, ATurretReversesBeforeItTurnsBack)
{
    struct Step
    {
        float input;
        float current;
        float target;
        std::int8_t direction;
    };
    // The steps build on one another. The first input only sets the direction. The second turns by
    // the rate, 0.05, and leaves the target at -0.1. The third points the other way, so the target
    // drops back to the current -0.05 and only the direction changes.
    const Step steps[] = {{-0.1f, 0.0f, 0.0f, -1}, {-0.1f, -0.05f, -0.1f, -1}, {0.1f, -0.05f, -0.05f, 1}};
    for (const Step& s : steps)
    {
        // The input is a change of angle and not an angle to reach, as no SET flag is given.
        turret.updateCockpitOrientation(s.input, 0.0f, 0);
        EXPECT_NEAR(s.current, turret.yawSet.current, 1e-6f) << s.input;
        EXPECT_NEAR(s.target, turret.yawSet.target, 1e-6f) << s.input;
        EXPECT_EQ(s.direction, turret.yawSet.direction) << s.input;
    }
}

TEST_F(CockpitTurning, TheGameSpeedScalesTheLargestTurn)
{
    struct Case
    {
        // The largest turn is the rate times the speed: 0.05 at speed 2 gives 0.1. The input of
        // 0.3 is larger than any of these products, so the cap decides the result in each case.
        float speed;
        float rate;
        float expected;
    };
    // Two calls of -0.3: the first only sets the direction.
    for (const Case& c : {Case{1.0f, 0.05f, -0.05f}, Case{2.0f, 0.05f, -0.1f}, Case{1.0f, 0.01f, -0.01f}})
    {
        cockpitHost.speed = c.speed;
        // A new set clears the angle, target and direction of the case before; the rate has to be
        // set after it, since the reset wipes that too.
        turret.yawSet = TLCockpitMovableSet();
        turret.yawSet.rate = c.rate;
        turret.updateCockpitOrientation(-0.3f, 0.0f, 0);
        turret.updateCockpitOrientation(-0.3f, 0.0f, 0);
        EXPECT_NEAR(c.expected, turret.yawSet.current, 1e-6f) << c.speed << " " << c.rate;
    }
}

TEST_F(CockpitTurning, TheTurretStaysWithinItsLimitsUnlessTold)
{
    // The lower limit is stored as a distance below zero, so 0.25 stops the turret at -0.25.
    turret.yawSet.max = 0.5f;
    turret.yawSet.min = 0.25f;
    turret.pitchSet.max = 0.3f;
    turret.setCockpitOrientation(0.9f, 0.7f, 0);
    EXPECT_FLOAT_EQ(0.5f, turret.yawSet.current);
    // The target is limited along with the current angle; otherwise the turret would still be
    // heading past its limit.
    EXPECT_FLOAT_EQ(0.5f, turret.yawSet.target);
    EXPECT_FLOAT_EQ(0.3f, turret.pitchSet.current);
    turret.setCockpitOrientation(-0.9f, 0.0f, 0);
    EXPECT_FLOAT_EQ(-0.25f, turret.yawSet.current);
    // With NO_LIMITS the same angles as in the first call pass unchanged.
    turret.setCockpitOrientation(0.9f, 0.7f, TLUnitCockpit::NO_LIMITS);
    EXPECT_FLOAT_EQ(0.9f, turret.yawSet.current);
    EXPECT_FLOAT_EQ(0.7f, turret.pitchSet.current);
}

TEST_F(CockpitTurning, AGunTurnedHalfRoundShowsAndSendsItsTurn)
{
    // The turret gets a node of its own, so that the angle shown can be compared with the angle
    // sent.
    Ogre::SceneNode* yawNode = world.root()->createChildSceneNode();
    turret.yawSet.node = yawNode;
    turret.yawSet.max = 0.5f;
    struct Case
    {
        std::int32_t rotateZ;
        float yaw;
        float expectedYaw; // after the limits
    };
    const float pi = Ogre::Math::PI;
    // Only -1 moves the limits half round with the model.
    for (const Case& c : {Case{1, 0.3f, 0.3f}, Case{-1, 0.3f + pi, 0.3f + pi}, Case{1, 0.3f + pi, 0.5f}})
    {
        turret.rotateZ = c.rotateZ;
        // Clearing here makes the count below mean one order for each setting of the angles.
        cockpitHost.sent.clear();
        turret.setCockpitOrientation(c.yaw, 0.2f, 0);
        EXPECT_NEAR(c.expectedYaw, turret.yawSet.current, 1e-5f) << c.rotateZ << " " << c.yaw;
        // The picture stands half a turn beyond the gun's yaw in all three cases.
        const Ogre::Quaternion shown(Ogre::Radian(c.expectedYaw + pi), Ogre::Vector3::UNIT_Y);
        EXPECT_TRUE(yawNode->getOrientation().equals(shown, Ogre::Radian(1e-4f))) << c.rotateZ;
        ASSERT_EQ(1u, cockpitHost.sent.size());
        EXPECT_EQ(TLCockpitCommand::FORCED_SET_ORIENTATION, lastSent().kind);
        EXPECT_EQ(gun.getName(), lastSent().unitName);
        // The order carries the yaw after the limits but without the extra half turn of the
        // picture.
        EXPECT_NEAR(c.expectedYaw, lastSent().yaw, 1e-5f);
        // A gun turned half round gets its pitch with the sign reversed: 0.2 in the cockpit is
        // sent as -0.2.
        EXPECT_NEAR(-0.2f, lastSent().pitch, 1e-6f) << c.rotateZ;
    }
    // Without a half turn the pitch goes out with its sign unchanged.
    turret.rotateZ = 0;
    turret.setCockpitOrientation(0.2f, 0.2f, 0);
    EXPECT_NEAR(0.2f, lastSent().pitch, 1e-6f);
}

TEST_F(CockpitTurning, AFullTurnGunStartsANegativeYawATurnOn)
{
    // With this value a negative yaw is moved up by a whole turn, so -0.5 becomes about 5.783,
    // while 0.5 stays as it is.
    turret.rotateZ = -2;
    turret.setCockpitOrientation(-0.5f, 0.0f, 0);
    EXPECT_NEAR(Ogre::Math::TWO_PI - 0.5f, turret.yawSet.current, 1e-5f);
    turret.setCockpitOrientation(0.5f, 0.0f, 0);
    EXPECT_NEAR(0.5f, turret.yawSet.current, 1e-5f);
}

TEST_F(CockpitTurning, AShakeMovesOnlyThePictureAndSendsNothing)
{
    turret.setCockpitOrientation(0.2f, 0.1f, 0);
    // Setting the angles sent an order of its own, which must be cleared to show that the shake
    // sends none.
    cockpitHost.sent.clear();
    turret.shakeTurret(-0.1f, 0.0f);
    turret.shakeTurret(-0.1f, 0.0f);
    EXPECT_FLOAT_EQ(0.2f, turret.yawSet.current);
    // The shaken value starts from the real yaw and moves by one step of the rate, 0.2 - 0.05 =
    // 0.15, while the yaw itself stays at 0.2.
    EXPECT_NEAR(0.15f, turret.yawSet.shakeValue, 1e-6f);
    EXPECT_TRUE(cockpitHost.sent.empty());
    // A cockpit without a turret turns nothing.
    turret.hasTurret = false;
    // Even an order to set the angles outright is ignored, so the yaw stays at 0.2.
    turret.updateCockpitOrientation(1.0f, 1.0f, TLUnitCockpit::SET);
    EXPECT_FLOAT_EQ(0.2f, turret.yawSet.current);
}

// A unit that shows what it is told to fire.
class FiringUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    // The base class is not called, so nothing is really shot; the list shows how often the unit
    // was told to fire or stop, and in what order.
    void fire(std::int32_t value, std::int32_t wantsToFire) override
    {
        (void)value;
        fired.push_back(wantsToFire);
    }
    std::vector<std::int32_t> fired;
};

class CockpitFiring : public CockpitFixture
{
protected:
    // The cast back is valid because the unit was made as a FiringUnit; only the reference handed
    // on has the base type.
    FiringUnit& plane = static_cast<FiringUnit&>(registered(makeOwner<FiringUnit>("plane", "cockpit_plane", TLUnit::UF_IS_PLANE)));
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);

    // With an owner flag of 1 the command fires as the crew of the named unit, depending on its
    // active cockpit. With 0 the named unit is itself the gun. A fire value of 0 means stop.
    static TLCockpitCommand fireCommand(const std::string& name, std::uint32_t ownerFlag, std::uint8_t fire)
    {
        TLCockpitCommand command;
        command.kind = TLCockpitCommand::FIRE_FROM_COCKPIT;
        command.unitName = name;
        command.ownerFlag = ownerFlag;
        command.fire = fire;
        return command;
    }
};

TEST_F(CockpitFiring, ThePilotAloneFiresTheUnitsForwardWeapons)
{
    struct Case
    {
        const char* cockpit;
        bool primaryWeapon;
        bool fires;
    };
    TLUnit& weapon = makeOwner("weapon", "cockpit_plane", 0);
    weapon.SlotName = "Weapon";
    plane.addSubUnit(&weapon);
    // Two conditions have to meet: the pilot's seat is active and some subunit is a primary
    // weapon. Each of the later rows breaks one of them.
    const Case cases[] = {{"MainSeat", true, true},
                          {"MainSeat", false, false},
                          {"GunTop", true, false},
                          {"Bay", true, false}};
    for (const Case& c : cases)
    {
        manager.setCurrentCockpit(-1);
        manager.destroyCockpits();
        const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
        addEntry(cockpits, c.cockpit);
        ASSERT_TRUE(manager.createCockpits(cockpits));
        ASSERT_TRUE(manager.setCurrentCockpit(0));
        // The flags are replaced as a whole, so the primary mark of one case does not last into
        // the next.
        weapon.Flags = c.primaryWeapon ? static_cast<std::uint32_t>(TLUnit::UF_PRIMARY_WEAPON) : 0u;
        // The list is cleared after the switch of cockpits, so only what the command below causes
        // is counted.
        plane.fired.clear();
        // The command reports success even where the cockpit may not fire; the recorded calls tell
        // the difference.
        EXPECT_TRUE(fireCommand(plane.getName(), 1, 1).run());
        EXPECT_EQ(c.fires ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{}, plane.fired) << c.cockpit;
    }
}

TEST_F(CockpitFiring, OwnerFireWithoutACockpitOrUnitIsLoggedOrIgnored)
{
    RecordingLogSink log;
    // The unit is found, so the command returns true although there is no cockpit to fire from;
    // the log is the only sign.
    EXPECT_TRUE(fireCommand(plane.getName(), 1, 1).run());
    EXPECT_EQ(1, log.countContaining("No current cockpit"));
    // An unknown name gives false with either owner flag.
    EXPECT_FALSE(fireCommand("nobody", 1, 1).run());
    EXPECT_FALSE(fireCommand("nobody", 0, 1).run());
    EXPECT_FALSE(fireCommand("", 0, 0).run());
    EXPECT_TRUE(plane.fired.empty());
}

TEST_F(CockpitFiring, AGunWithoutBarrelsIsStillStopped)
{
    TLCannonUnit& gun = mountGun(plane, "Gun_Rear");
    ASSERT_FALSE(gun.gunCheck());
    // The gun counts the steps it did not fire: each stop is one.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(fireCommand(gun.getName(), 0, 0).run());
    // The check was false before the stops, so its change shows that the stops reached the gun. If
    // the command passed over a gun without barrels, it would still be false.
    EXPECT_TRUE(gun.gunCheck());
}

TEST_F(CockpitFiring, OnlyAGunFiresAsTheCockpitsGun)
{
    RecordingLogSink log;
    // The plane is not a gun, so the order to fire is logged and goes no further, yet the command
    // still returns true.
    EXPECT_TRUE(fireCommand(plane.getName(), 0, 1).run());
    EXPECT_EQ(1, log.countContaining("isCannonUnit ()"));
    EXPECT_TRUE(plane.fired.empty());
    // Stopping stops any unit.
    EXPECT_TRUE(fireCommand(plane.getName(), 0, 0).run());
    // Comparing the whole list shows that the stop came through once and that the refused order
    // left nothing behind.
    EXPECT_EQ(std::vector<std::int32_t>{0}, plane.fired);
}

TEST_F(CockpitFiring, FireIsSentAndFlashesOnlyWhenTheGunIsReady)
{
    TLCannonUnit& gun = mountGun(plane, "Gun_Rear");
    cockpitHost.holdCommands = true;
    TLUnitCockpit gunner("", &manager, false);
    // The cockpit is built outside the manager's list, so its gun and its flash are attached by
    // hand.
    gunner.substitutedUnit = &gun;
    gunner.gunFlashes.push_back(
        std::make_unique<TLUnitGunFlash>(gun.getSceneNode(), Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY, 1.0f, false));
    struct Case
    {
        std::int32_t reload;
        bool flashes;
    };
    // The flash shows at 0 and still at -100 but no longer at -101, and not while the gun has 50
    // left to reload. The cases thus fix the lower edge exactly.
    for (const Case& c : {Case{50, false}, Case{0, true}, Case{-100, true}, Case{-101, false}})
    {
        // The flash of the case before is put out and its time run down; otherwise the flash at
        // -100 would still be burning when -101 is checked.
        gunner.gunFlashes.front()->flash(false);
        gunner.gunFlashes.front()->update(1.0f);
        gun.ReloadCounter = c.reload;
        cockpitHost.sent.clear();
        // The order to fire is sent in every case, ready or not; the reload counter decides only
        // about the flash.
        EXPECT_TRUE(gunner.setFire(true));
        ASSERT_EQ(1u, cockpitHost.sent.size());
        EXPECT_EQ(gun.getName(), cockpitHost.sent.front().unitName);
        EXPECT_EQ(0u, cockpitHost.sent.front().ownerFlag);
        EXPECT_EQ(1, cockpitHost.sent.front().fire);
        EXPECT_EQ(c.flashes, gunner.gunFlashes.front()->getTimeLeft() > 0.0f) << c.reload;
    }
}

TEST_F(CockpitFiring, TurningAGunByCommandNeedsItsName)
{
    TLCannonUnit& gun = mountGun(plane, "Gun_Rear");
    // Known angles are set first, so that an order without a name can be seen to leave them alone.
    gun.setTurretAngles(0.1f, 0.05f);
    TLCockpitCommand turn;
    turn.kind = TLCockpitCommand::FORCED_SET_ORIENTATION;
    turn.yaw = 1.0f;
    turn.pitch = 0.5f;
    EXPECT_FALSE(turn.run());
    float yaw = 0.0f;
    float pitch = 0.0f;
    gun.getTurretAngles(yaw, pitch);
    EXPECT_FLOAT_EQ(0.1f, yaw);
    EXPECT_FLOAT_EQ(0.05f, pitch);
    turn.unitName = gun.getName();
    // The result is false here too, although the gun does turn. Callers cannot tell from it
    // whether the order worked, so the angles are checked instead.
    EXPECT_FALSE(turn.run());
    gun.getTurretAngles(yaw, pitch);
    EXPECT_FLOAT_EQ(1.0f, yaw);
    EXPECT_FLOAT_EQ(0.5f, pitch);
}

TEST_F(CockpitFiring, SettingTheActiveCockpitGoesThroughACommand)
{
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    for (const char* name : {"A", "B", "C"})
        addEntry(cockpits, name);
    ASSERT_TRUE(manager.createCockpits(cockpits));
    cockpitHost.holdCommands = true;
    // This index is refused before any command is made, so nothing is sent.
    EXPECT_FALSE(manager.setActiveCockpit(TLUnitCockpitManager::NO_COCKPIT));
    EXPECT_TRUE(cockpitHost.sent.empty());
    // An index outside the list is still sent, because it is judged only when the command runs.
    EXPECT_TRUE(manager.setActiveCockpit(7));
    ASSERT_EQ(1u, cockpitHost.sent.size());
    EXPECT_EQ(plane.getName(), cockpitHost.sent.front().unitName);
    EXPECT_EQ(7, cockpitHost.sent.front().index);
    // Held by the level, nothing changed yet; run, the index is outside.
    EXPECT_EQ(-1, manager.getCurrentIndex());
    cockpitHost.holdCommands = false;
    EXPECT_TRUE(manager.setActiveCockpit(1));
    EXPECT_EQ(1, manager.getCurrentIndex());
    // The first command in the list is still the held one for index 7. Run now, it finds no such
    // cockpit and clears the active one, which was 1.
    EXPECT_TRUE(cockpitHost.sent.front().run());
    EXPECT_EQ(-1, manager.getCurrentIndex());
}
}

namespace
{
TEST_F(CockpitTurning, TheGunnerAimsAheadOfAMovingTargetWithHisGun)
{
    // The plane stands at the origin, so the target is exactly 1000 away and flies across the line
    // of sight.
    TLUnit& target = makeOwner("target", "cockpit_plane", TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 0, 1000));
    target.Speed = Ogre::Vector3(100, 0, 0);
    // No gun cockpit and no weapon of the flight data: nothing to aim with.
    EXPECT_EQ(Ogre::Vector3::ZERO, plane.getShootPoint(target));
    // The shot's speed is given to the gun before its cockpit is made active; the aim is worked
    // out from this gun.
    gun.bindProperties([] {
        ObjectAttributeRef keys = makeObjectAttribute("gun");
        keys->createChild(ATTR_FLOAT, "StartSpeed")->fromString("500");
        return keys;
    }(), true);
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    addEntry(cockpits, "GunTopRear", {{"ExactType", "TopRear"}, {"SubstitutedPort", "Gun_Rear"}});
    ASSERT_TRUE(manager.createCockpits(cockpits));
    ASSERT_TRUE(manager.setCurrentCockpit(0));
    // 1000 away at 500 a second: two seconds of the target's flight ahead.
    EXPECT_TRUE(plane.getShootPoint(target).positionEquals(Ogre::Vector3(200, 0, 1000), 1e-3f));
}
}

namespace
{
TEST_F(CockpitTurning, GunsScatterLessWhileTheirCarrierIsSteeredFromACockpit)
{
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    addEntry(cockpits, "MainSeat");
    ASSERT_TRUE(manager.createCockpits(cockpits));
    // The same draws with and without the pilot in his seat.
    const auto scatter = [&](std::int32_t cockpit) {
        // An index of -1 leaves the seat empty, and 0 puts the pilot in it.
        manager.setCurrentCockpit(cockpit);
        // The angles start at zero, so whatever is read after firing is the scatter alone.
        gun.setTurretAngles(0.0f, 0.0f);
        // The random numbers are set back to the same place before each run, so the two results
        // differ only by the cockpit's effect.
        OgreExt::Math::SetRandomPos(100);
        gun.fireBarrels(true, true);
        float yaw = 0.0f;
        float pitch = 0.0f;
        gun.getTurretAngles(yaw, pitch);
        return std::make_pair(yaw, pitch);
    };
    const auto [yawOwn, pitchOwn] = scatter(-1);
    const auto [yawSeat, pitchSeat] = scatter(0);
    // With a scatter of zero the comparison with a tenth of it would pass without proving
    // anything.
    ASSERT_NE(0.0f, yawOwn);
    EXPECT_LE(std::abs(yawOwn), 0.05f);
    // From the cockpit the same draws give a tenth of the scatter, in yaw and in pitch.
    EXPECT_NEAR(yawOwn / 10.0f, yawSeat, 1e-6f);
    EXPECT_NEAR(pitchOwn / 10.0f, pitchSeat, 1e-6f);
}
}
