/*
 * Drives guns and barrels through single calls of update(), updateGunAI(), fireBarrels() and
 * canAttackUnit(), then reads their fields back to see what the call changed. The fixture's
 * helpers build the units, and a test sets ranges, crew values or targets by hand between building
 * a gun and calling it. Reload counters, the target pointer and the fired flag serve as evidence
 * of what a gun did. Chance comes from one random table shared by all guns, so its seed and its
 * position are part of the state a test controls, and an extra draw shifts the results after it.
 */
#include "CannonTestSupport.h"
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"
#include "TLUnit.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t GU_SEED = 4242;

class TLCannonUnitUpdateTest : public CannonFixture
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test here starts from the
    // same table position whatever ran before it. Tests that need other draws rebuild the table
    // themselves.
    TLCannonUnitUpdateTest() { OgreExt::Math::buildRandTable(GU_SEED); }

    // A gun at the origin's height whose parameters count as loaded, so a
    // test's settings stay as it made them.
    TLCannonUnit& makeReadyGun(const std::string& templateName, bool barrel = false)
    {
        TLCannonUnit& gun = makeGun(templateName, barrel, nullptr, Ogre::Vector3(0, 0, 0));
        gun.mNeedInitParams = false;
        // A slot that lets the gun traverse all round.
        ObjectAttributeRef slot = makeObjectAttribute("Slot");
        // The slot has to hold its limits before loadPortLimits() is called, since that call takes
        // the slot as its source. Values written to the slot afterwards would need another load.
        writeChildValue<FloatAttribute>(slot, "PortMinValueY", -179.0);
        writeChildValue<FloatAttribute>(slot, "PortMaxValueY", 179.0);
        writeChildValue<BooleanAttribute>(slot, "CanRotate", true);
        gun.loadPortLimits(slot);
        return gun;
    }
    // An aircraft of another player at `position` that guns may engage.
    TLUnit& makeAircraft(const Ogre::Vector3& position, std::int32_t player = 2)
    {
        TLUnit& plane = makeOwner("plane", "gu_plane", TLUnit::UF_IS_PLANE, position);
        plane.PlayerID = player;
        // Together with the plane flag and the foreign player number, this and a health above zero
        // make up a target that canAttackUnit() accepts in the tests below once its distance fits.
        plane.IsIntersectionUnit = true;
        plane.setMaxHealth(100.0f);
        plane.setHealth(100.0f);
        return plane;
    }
};
}

// The inactive flag stops update() before it loads parameters, counts reloads, enters the gun
// logic or draws from the table. It works the same whether it sits on the gun or on the unit the
// gun is attached to, and update() still returns true.
TEST_F(TLCannonUnitUpdateTest, aGunOutOfTheFightOrOnACarrierOutOfItDoesNothing)
{
    struct Case
    {
        const char* label;
        bool gunInactive;
        bool carrierInactive;
    };
    const Case cases[] = {{"the gun", true, false}, {"its carrier", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& carrier = makeOwner("carrier", "gu_carrier", TLUnit::UF_SHIP);
        TLCannonUnit& gun = makeGun("gu_idle_gun", false);
        carrier.addSubUnit(&gun);
        gun.TimeToReloadBomb = 5;
        if (c.gunInactive)
            gun.setFlags(TLUnit::UF_INACTIVE);
        if (c.carrierInactive)
            carrier.setFlags(TLUnit::UF_INACTIVE);
        // Taken after the set-up, so draws made while building the units are not counted against
        // update().
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        EXPECT_TRUE(gun.update());
        EXPECT_TRUE(gun.mNeedInitParams) << "parameters are not loaded";
        EXPECT_EQ(5, gun.TimeToReloadBomb) << "reloads do not run";
        EXPECT_EQ(0, gun.mUpdateEntryCount);
        EXPECT_EQ(0, drawsSince(before));
    }
}

// A barrel attached to a turret leaves aiming and firing to that turret. Its own update() takes
// one from each reload: 5 becomes 4 and 1 becomes 0, and a further call leaves the 0 alone instead
// of going negative.
TEST_F(TLCannonUnitUpdateTest, aTurretsBarrelWithoutDropUnitOnlyCountsItsReloadsDown)
{
    TLUnit& ship = makeOwner("ship", "gu_ship", TLUnit::UF_SHIP);
    TLCannonUnit& turret = makeGun("gu_turret", false);
    ship.addSubUnit(&turret);
    TLCannonUnit& barrel = makeGun("gu_barrel", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
    turret.addSubUnit(&barrel);
    barrel.mNeedInitParams = false;
    barrel.TimeToReloadBomb = 5;
    barrel.TimeToReloadTorpedo = 1;
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    barrel.update();
    EXPECT_EQ(4, barrel.TimeToReloadBomb);
    EXPECT_EQ(0, barrel.TimeToReloadTorpedo);
    EXPECT_EQ(0, barrel.mUpdateEntryCount) << "no gun logic of its own";
    EXPECT_FALSE(barrel.mMissAngleIsCorrect);
    EXPECT_EQ(0, drawsSince(before));
    barrel.update();
    EXPECT_EQ(0, barrel.TimeToReloadTorpedo) << "a reload stops at 0";
    // The counter rising from 0 to 1 on the turret gives the barrel's 0 above its meaning: the
    // counter does move when the gun logic is entered.
    turret.mNeedInitParams = false;
    turret.update();
    EXPECT_EQ(1, turret.mUpdateEntryCount) << "the turret runs the logic";
}

TEST_F(TLCannonUnitUpdateTest, theFirstUpdateLoadsTheParametersOnlyOnce)
{
    TLUnitTemplateInfo& info = defineTemplate("gu_load_gun", "cannon");
    info.FireRange = 1234.0f;
    TLCannonUnit& gun = makeGun("gu_load_gun", false);
    // 1.0 is a marker that differs from the template's 1234. If it is gone after update(), the
    // template was read; if it survives, as it must on the second call, nothing was loaded.
    gun.mFireRange = 1.0f;
    gun.update();
    EXPECT_FALSE(gun.mNeedInitParams);
    EXPECT_FLOAT_EQ(1234.0f, gun.mFireRange) << "read from the template";
    gun.mFireRange = 1.0f;
    gun.update();
    EXPECT_FLOAT_EQ(1.0f, gun.mFireRange) << "not read again";
}

TEST_F(TLCannonUnitUpdateTest, aHalfGoodCrewGetsTheMissAngleOfItsKind)
{
    struct Case
    {
        const char* label;
        bool bombThrower;
        bool primary;
        float missAngle;
    };
    const Case cases[] = {
        {"gun", false, false, 0.2f},
        {"bomb thrower", true, false, 0.05f},
        {"primary weapon", false, true, 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeReadyGun("gu_miss_gun");
        gun.mCanThrowBomb = c.bombThrower;
        if (c.primary)
            gun.setFlags(TLUnit::UF_PRIMARY_WEAPON);
        // The crew values go in before update(), because that call works out the miss angle from
        // them and marks it as correct.
        gun.ProfessionalismPercent = 0.5f;
        gun.Mood = 1.0f;
        gun.update();
        EXPECT_TRUE(gun.mMissAngleIsCorrect);
        EXPECT_NEAR(c.missAngle, gun.mMissAngle, 1e-6f);
    }
}

TEST_F(TLCannonUnitUpdateTest, aDepthChargeThrowerReloadsByTheDrawnTimeOrThirtyTimesIt)
{
    int longReloads = 0;
    int shortReloads = 0;
    for (std::uint32_t seed = 1; seed <= 80; ++seed)
    {
        // A new seed per pass makes the 80 throws separate samples. Since the seeds are fixed, the
        // counts at the end come out the same on each run, although they depend on chance.
        OgreExt::Math::buildRandTable(seed);
        TLCannonUnit& gun = makeReadyGun("gu_dc_gun");
        gun.mCanThrowDeepBomb = true;
        gun.mCanFireToAir = false;
        gun.mTimeToReloadBombMax = 100.0f;
        // Forced, because this gun has no target and would otherwise not throw.
        gun.fireBarrels(true, false);
        const std::int32_t reload = gun.TimeToReloadBomb;
        if (reload >= 105 && reload <= 110)
            ++shortReloads;
        else
        {
            // A long reload is a whole drawn time multiplied by 30, so it divides by 30 without a
            // remainder. A drawn 107, for example, becomes 3210, between the bounds of 3150 and
            // 3300.
            EXPECT_EQ(0, reload % 30) << reload;
            EXPECT_GE(reload, 105 * 30);
            EXPECT_LE(reload, 110 * 30);
            ++longReloads;
        }
    }
    EXPECT_GT(shortReloads, longReloads) << "the long reload has one chance in ten";
    EXPECT_GT(longReloads, 0);
}

// Forcing bypasses the target check altogether, so a gun without any target still throws. A reload
// counter above zero is the sign that it did.
TEST_F(TLCannonUnitUpdateTest, aDepthChargeThrowerNeedsATargetWithin250UnlessForced)
{
    struct Case
    {
        const char* label;
        float targetDistance;  // < 0: no target
        bool force;
        bool fires;
    };
    const Case cases[] = {
        {"near", 200.0f, false, true},
        {"far", 300.0f, false, false},
        {"no target", -1.0f, false, false},
        {"forced", -1.0f, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeReadyGun("gu_dc_reach");
        gun.mCanThrowDeepBomb = true;
        gun.mCanFireToAir = false;
        if (c.targetDistance >= 0.0f)
            gun.setTargetUnit(&makeOwner("sub", "gu_sub", 0, Ogre::Vector3(c.targetDistance, -50.0f, 0.0f)));
        gun.fireBarrels(c.force, false);
        EXPECT_EQ(c.fires, gun.TimeToReloadBomb > 0);
    }
}

TEST_F(TLCannonUnitUpdateTest, aDeckGunRefusesShipsAndWeighsAircraftByNearnessAndTurn)
{
    TLCannonUnit& gun = makeReadyGun("gu_deck_gun");
    gun.mFireRange = 1500.0f;
    gun.mFireRangeMin = 20.0f;
    // At 500 the ship is well inside the range of 20 to 1500, so distance cannot be the reason for
    // its refusal.
    TLUnit& ship = makeOwner("ship", "gu_target_ship", TLUnit::UF_SHIP, Ogre::Vector3(500, 0, 0));
    ship.IsShip = true;
    float weight = 0.0f;
    EXPECT_FALSE(gun.canAttackUnit(&ship, weight, true));
    struct Case
    {
        const char* label;
        Ogre::Vector3 position;
        bool accepted;
    };
    const Case cases[] = {
        {"ahead in range", Ogre::Vector3(0, 100, 500), true},
        {"aside in range", Ogre::Vector3(400, 100, 300), true},
        {"out of range", Ogre::Vector3(0, 100, 1600), false},
        {"too near", Ogre::Vector3(0, 100, 10), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& plane = makeAircraft(c.position);
        weight = 0.0f;
        EXPECT_EQ(c.accepted, gun.canAttackUnit(&plane, weight, true));
        if (!c.accepted)
            continue;
        // The share is taken from the turn as it stands after canAim(). A turn of half pi would
        // give a share of 0.5, and at a distance of 500 a weight of 0.25 / 500 = 0.0005. Less
        // turning and a shorter distance both raise the weight.
        float turn = Ogre::Math::PI - 0.1f;
        ASSERT_TRUE(gun.canAim(&plane, turn, Ogre::Vector3::ZERO));
        // Only x and z count here, so the plane at (400, 100, 300) is 500 away and its height
        // plays no part.
        const float distance = Ogre::Vector2(c.position.x, c.position.z).length();
        const float share = 1.0f - turn / Ogre::Math::PI;
        EXPECT_NEAR(share * share / distance, weight, 1e-7f);
    }
}

TEST_F(TLCannonUnitUpdateTest, aPlayersTorpedoTubeEngagesWithinItsDistanceTypesShare)
{
    struct Case
    {
        const char* label;
        std::int32_t distanceType;
        float distance;
        bool kept;
    };
    // The range is 1000, so the distances read directly as shares. Type 3 has its limit between
    // 0.4 and 0.6, type 2 between 0.6 and 0.8, and type 1 still keeps a target at 0.9. A higher
    // type number thus means holding fire until the target is closer.
    const Case cases[] = {
        {"type 3 at 0.4", 3, 400.0f, true},
        {"type 3 at 0.6", 3, 600.0f, false},
        {"type 2 at 0.6", 2, 600.0f, true},
        {"type 2 at 0.8", 2, 800.0f, false},
        {"type 1 at 0.9", 1, 900.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        weapons.mySide = 1;
        TLCannonUnit& tube = makeReadyGun("gu_tube");
        tube.mCanThrowTorpedo = true;
        tube.mCanFireToAir = false;
        tube.mFireRange = 1000.0f;
        tube.mFireRangeMin = 20.0f;
        tube.DistanceType = c.distanceType;
        TLUnit& ship = makeOwner("ship", "gu_tube_ship", TLUnit::UF_SHIP, Ogre::Vector3(0, 0, c.distance));
        ship.IsShip = true;
        ship.IsIntersectionUnit = true;
        ship.PlayerID = 2;
        tube.setTargetUnit(&ship);
        tube.FoolKoef = 1.0f;
        tube.updateGunAI();
        EXPECT_EQ(c.kept, tube.Target == &ship);
    }
}

TEST_F(TLCannonUnitUpdateTest, aTargetBeyondTheRangeOrTooNearIsDropped)
{
    struct Case
    {
        const char* label;
        Ogre::Vector3 position;
        bool kept;
    };
    const Case cases[] = {
        {"within", Ogre::Vector3(0, 300, 800), true},
        {"beyond, counted in three dimensions", Ogre::Vector3(0, 1200, 900), false},
        {"too near", Ogre::Vector3(0, 5, 10), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeReadyGun("gu_range_gun");
        gun.mFireRange = 1400.0f;
        gun.mFireRangeMin = 50.0f;
        TLUnit& plane = makeAircraft(c.position);
        gun.setTargetUnit(&plane);
        gun.updateGunAI();
        EXPECT_EQ(c.kept, gun.Target == &plane);
    }
}

TEST_F(TLCannonUnitUpdateTest, aPrimaryWeaponFartherThan350FromItsTargetDoesNotFire)
{
    struct Case
    {
        const char* label;
        float distance;
        bool fires;
    };
    const Case cases[] = {{"near", 300.0f, true}, {"far", 400.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& carrier = makeOwner("carrier", "gu_pw_carrier", 0);
        TLCannonUnit& gun = makeGun("gu_pw_gun", false, nullptr, Ogre::Vector3(0, 100, 0));
        gun.mNeedInitParams = false;
        carrier.addSubUnit(&gun);
        gun.setFlags(TLUnit::UF_PRIMARY_WEAPON);
        TLUnit& plane = makeAircraft(Ogre::Vector3(c.distance, 100, 0));
        // The gun is given no target of its own. updateGunAI() takes over the carrier's, and does
        // so in the far case too: beyond 350 the weapon keeps its target and merely holds fire.
        carrier.Target = &plane;
        // Set by hand so that aiming does not hold back the shot and the two cases differ in
        // distance alone.
        gun.mNowOrientedOnTarget = true;
        gun.updateGunAI();
        EXPECT_EQ(&plane, gun.Target);
        EXPECT_EQ(c.fires, gun.mWasFireOnThisCadr);
    }
}

TEST_F(TLCannonUnitUpdateTest, aBombThrowerTurretThrowsItsFirstBarrelAtOnceAndQueuesTheSecond)
{
    TLUnitTemplateInfo& barrelInfo = defineTemplate("gu_bt_barrel", "cannon");
    barrelInfo.BombThrowSpeed = 400.0f;
    barrelInfo.TimeToReloadBomb = 50;
    TLCannonUnit& turret = makeReadyGun("gu_bt_turret");
    turret.mCanThrowBomb = true;
    turret.mCanFireToAir = false;
    TLCannonUnit& first = makeGun("gu_bt_barrel", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
    TLCannonUnit& second = makeGun("gu_bt_barrel", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
    turret.addSubUnit(&first);
    turret.addSubUnit(&second);
    // One call starts three things: the first barrel throws, the second joins the waiting list,
    // and the turret's own reload begins. The later calls find that list and deal with the waiting
    // barrel.
    turret.fireBarrels(false, false);
    EXPECT_GT(first.TimeToReloadBomb, 0) << "thrown at once";
    EXPECT_EQ(0, second.TimeToReloadBomb);
    ASSERT_EQ(1u, turret.mAwaitingFireCannons.size());
    EXPECT_EQ(&second, turret.mAwaitingFireCannons.front());
    EXPECT_GT(turret.TimeToReloadBomb, 0);
    int passes = 0;
    // The cap of 1000 passes keeps the test from hanging if the waiting barrel never throws.
    while (!turret.mAwaitingFireCannons.empty() && passes < 1000)
    {
        // One draw decides each pass: the waiting barrel throws below 0.1.
        OgreExt::Math::buildRandTable(GU_SEED + static_cast<std::uint32_t>(passes));
        const std::uint16_t at = OgreExt::Math::GetRandomPos();
        const float chance = OgreExt::Math::UnitRandom();
        // Building the table again from the same seed winds it back, so fireBarrels() meets the
        // very value just read into chance. The position check confirms that both start from the
        // same place.
        OgreExt::Math::buildRandTable(GU_SEED + static_cast<std::uint32_t>(passes));
        ASSERT_EQ(at, OgreExt::Math::GetRandomPos());
        turret.fireBarrels(false, false);
        EXPECT_EQ(chance < 0.1f, turret.mAwaitingFireCannons.empty());
        EXPECT_EQ(chance < 0.1f, second.TimeToReloadBomb > 0);
        ++passes;
    }
    // At least one pass must have left the barrel waiting, or the refusal at 0.1 and above would
    // not have been exercised.
    EXPECT_GT(passes, 1);
}

TEST_F(TLCannonUnitUpdateTest, aGunFiresEachBarrelAndScattersItsAngles)
{
    TLCannonUnit& turret = makeReadyGun("gu_fb_turret");
    TLCannonUnit& first = makeGun("gu_fb_barrel", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
    TLCannonUnit& second = makeGun("gu_fb_barrel", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
    turret.addSubUnit(&first);
    turret.addSubUnit(&second);
    TLUnit& plane = makeAircraft(Ogre::Vector3(0, 100, 600));
    turret.setTargetUnit(&plane);
    // 7 is a marker: firing sets the counter back to 0, so a barrel that was skipped would still
    // show it.
    first.mCountCiclesWithoutFire = 7;
    second.mCountCiclesWithoutFire = 7;
    const float elevation = turret.mWeaponYAngle;
    const float yaw = turret.mMyYAngle;
    turret.fireBarrels(false, false);
    EXPECT_TRUE(turret.mWasFireOnThisCadr);
    for (const TLCannonUnit* barrel : {&first, &second})
    {
        EXPECT_EQ(0, barrel->mCountCiclesWithoutFire) << "fired";
        EXPECT_EQ(nullptr, barrel->Target) << "released after firing";
    }
    EXPECT_LE(std::fabs(turret.mWeaponYAngle - elevation), 0.05f);
    EXPECT_LE(std::fabs(turret.mMyYAngle - yaw), 0.05f);
    // The scatter moves both angles by at most 0.05 but must not leave them untouched. The
    // fixture's fixed seed keeps these inequalities from failing by chance.
    EXPECT_NE(elevation, turret.mWeaponYAngle);
    EXPECT_NE(yaw, turret.mMyYAngle);
}

TEST_F(TLCannonUnitUpdateTest, twoRunsOfTheSameGunsGiveTheSameAnglesAndTablePosition)
{
    auto run = [this](std::uint32_t seed) {
        OgreExt::Math::buildRandTable(seed);
        TLCannonUnit& gun = makeReadyGun("gu_det_gun");
        gun.mFireRange = 1400.0f;
        TLUnit& plane = makeAircraft(Ogre::Vector3(200, 0, 700));
        gun.setTargetUnit(&plane);
        for (int step = 0; step < 200; ++step)
            gun.update();
        // The table position is the most sensitive of the four values: one draw more or less in
        // 200 updates changes it, even if the angles happen to agree. A 16-bit position fits a
        // float exactly.
        return std::vector<float>{gun.mWeaponYAngle, gun.mMyYAngle, static_cast<float>(gun.TimeLastFire),
                                  static_cast<float>(OgreExt::Math::GetRandomPos())};
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

// The target search asks the unit grid only within the gun's reach, so
// nothing beyond it may pass the gun's own test.
TEST_F(TLCannonUnitUpdateTest, noAircraftBeyondTheSearchReachPassesTheGunsTest)
{
    struct Case
    {
        const char* label;
        float fireRange;
        float dropReach;
        float reach;
    };
    const Case cases[] = {
        {"its fire range", 1500.0f, -0.5f, 1500.0f},
        {"a drop unit's reach", 1500.0f, 2500.0f, 2500.0f},
        {"a range that is no number bounds nothing", std::numeric_limits<float>::quiet_NaN(), -0.5f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeReadyGun("gu_deck_gun");
        gun.mFireRange = c.fireRange;
        gun.mFireRangeMin = 20.0f;
        gun.mMaxFireDist = c.dropReach;
        const float reach = gun.targetSearchReach();
        EXPECT_EQ(c.reach, reach);
        // A negative reach means the search has no bound, so there is no edge to place aircraft
        // around.
        if (reach < 0.0f)
            continue;
        float weight = 0.0f;
        EXPECT_FALSE(gun.canAttackUnit(&makeAircraft(Ogre::Vector3(0, 300, reach + 1.0f)), weight, true));
        // The offset of 10 to the side puts this plane at about 1500.03 for a reach of 1500, just
        // outside although x alone equals the reach. The next one, at 1499, is accepted even
        // though its height of 300 makes the straight line longer than 1500, so the edge is
        // horizontal.
        EXPECT_FALSE(gun.canAttackUnit(&makeAircraft(Ogre::Vector3(reach, 300, 10.0f)), weight, true));
        EXPECT_TRUE(gun.canAttackUnit(&makeAircraft(Ogre::Vector3(0, 300, reach - 1.0f)), weight, true));
    }
}
