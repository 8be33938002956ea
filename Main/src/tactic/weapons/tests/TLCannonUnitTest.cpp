/*
 * Checks how guns and turrets get their parameters, take their traverse limits from a mounting
 * slot, and lay on a target. Parameters come from the entries under "Rifles", "Turrets" and
 * "Ammos", with template and built-in values as fallbacks; a turret copies its first barrel.
 * Laying runs through aimAt, which moves yaw and elevation by fixed steps per call and sets
 * mNowOrientedOnTarget. Angles inside the gun are radians, while slots are given in degrees. The
 * later cases cover random draws, repeatable runs, creation through the manager and the sample
 * data.
 */
#include "CannonTestSupport.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLCannonUnit.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const float PI = Ogre::Math::PI;

class TLCannonUnitTest : public CannonFixture
{
protected:
    // A mounting slot with the traverse limits and rest yaw in degrees.
    static ObjectAttributeRef makeSlot(double minY, double maxY, double restYaw, bool canRotate = true)
    {
        ObjectAttributeRef slot = makeObjectAttribute("Slot");
        writeChildValue<FloatAttribute>(slot, "PortMinValueY", minY);
        writeChildValue<FloatAttribute>(slot, "PortMaxValueY", maxY);
        writeChildValue<BooleanAttribute>(slot, "CanRotate", canRotate);
        // Passing true creates the nested nodes on the way, as the slot has just been made and has
        // no children of that name.
        const ObjectAttributeRef rotate = getChildObject(getChildObject(slot, "Transform", true), "Rotate", true);
        writeChildValue<FloatAttribute>(rotate, "Y", restYaw);
        return slot;
    }
    // A standing ship at the origin's height with a turret of one barrel
    // laid by 10 degrees a second in a -150..150 slot.
    TLCannonUnit& makeTurretOnShip(const std::string& prefix)
    {
        // The prefix goes into the unit and parameter names, so each caller gets entries of its
        // own.
        TLUnit& ship = makeOwner(prefix + "_ship", prefix + "_ship", TLUnit::UF_SHIP);
        writeChildValue<IntegerAttribute>(paramsEntry("Turrets", prefix + "_turret"), "RotationRate", 10);
        writeChildValue<IntegerAttribute>(paramsEntry("Turrets", prefix + "_turret"), "ElevationRate", 8);
        TLCannonUnit& turret = makeGun(prefix + "_turret", false);
        ship.addSubUnit(&turret);
        // Hung on the turret's scene node, so the barrel turns with the turret in yaw and needs
        // only its elevation set.
        TLCannonUnit& barrel = makeGun(prefix + "_gun", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
        turret.addSubUnit(&barrel);
        // Comes after addSubUnit because the turret copies values from its first barrel; without
        // one it would keep its defaults.
        turret.loadClassParams();
        turret.loadPortLimits(makeSlot(-150, 150, 0));
        return turret;
    }
};
}

TEST_F(TLCannonUnitTest, aBarrelReadsItsRifle)
{
    struct Case
    {
        const char* label;
        double rof;     // < -1000: no key
        double range;   // < 0: no key
        double dispersion;
        float reload;
        float rate;
        float fireRange;
        float dispersionAfter;
    };
    // The reload is 60 * 33 / ROF cut to a whole number: 1980 / 120 = 16.5 becomes 16. A missing
    // ROF counts as 1 and gives 1980, while a ROF of 0 is ignored and leaves the template's 77 and
    // the built-in rate of 100. Range counts in units of 250, so 6 is 1500 and 2 is 500; without
    // it the template's 1234 stays. Dispersion is divided by 1000.
    const Case cases[] = {
        {"120 a minute", 120, 6, 10, 16.0f, 120.0f, 1500.0f, 0.01f},
        {"no range", 120, -1, 5, 16.0f, 120.0f, 1234.0f, 0.005f},
        {"no rate", -2000, 2, 10, 60.0f * 33.0f, 1.0f, 500.0f, 0.01f},
        {"rate 0", 0, 2, 10, 77.0f, 100.0f, 500.0f, 0.01f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh name per case is needed because loading writes the new reload time back into the
        // shared template, which would otherwise carry over into the next case.
        const std::string name = "cr_gun" + std::to_string(index++);
        TLUnitTemplateInfo& info = defineTemplate(name, "cannon");
        info.FireRange = 1234.0f;
        info.TimeToReloadBomb = 77;
        const ObjectAttributeRef rifle = paramsEntry("Rifles", name);
        // Values below the thresholds stand for a key that is absent, which is a different case
        // from a key holding 0.
        if (c.rof > -1000.0)
            writeChildValue<FloatAttribute>(rifle, "ROF", c.rof);
        if (c.range >= 0.0)
            writeChildValue<IntegerAttribute>(rifle, "Range", static_cast<std::int32_t>(c.range));
        writeChildValue<FloatAttribute>(rifle, "Dispersion", c.dispersion);
        TLCannonUnit& gun = makeGun(name, true);
        gun.loadClassParams();
        EXPECT_FALSE(gun.mNeedInitParams);
        EXPECT_FLOAT_EQ(c.reload, gun.mTimeToReloadBombMax);
        // The template itself must now hold the computed reload instead of the 77 it was given.
        EXPECT_EQ(static_cast<std::int32_t>(c.reload), TLUnitManager::getTemplateInfo(name)->TimeToReloadBomb);
        EXPECT_FLOAT_EQ(c.rate, gun.mRateOfFire);
        EXPECT_NEAR(c.fireRange, gun.mFireRange, 0.01f);
        EXPECT_FLOAT_EQ(c.dispersionAfter, gun.mDispersion);
    }
}

TEST_F(TLCannonUnitTest, aBarrelWithoutRifleKeepsItsBuiltAndTemplateValues)
{
    TLUnitTemplateInfo& info = defineTemplate("cr_norifle", "cannon");
    info.FireRange = 900.0f;
    info.TimeToReloadBomb = 55;
    TLCannonUnit& gun = makeGun("cr_norifle", true);
    // Checked before loadClassParams, so the weight and the flags here are those the gun is built
    // with.
    EXPECT_FLOAT_EQ(0.1f, gun.getAmmo()->AmmoWeight);
    EXPECT_EQ(0u, gun.Flags & (TLUnit::UF_SELECTABLE | TLUnit::UF_IS_PLANE));
    gun.loadClassParams();
    EXPECT_FALSE(gun.mNeedInitParams);
    // Calibre, rate and both speeds are built-in values; only the fire range and the reload time
    // come from the template when there is no rifle entry.
    EXPECT_FLOAT_EQ(127.0f, gun.mCaliber);
    EXPECT_FLOAT_EQ(100.0f, gun.mRateOfFire);
    EXPECT_FLOAT_EQ(900.0f, gun.mFireRange);
    EXPECT_FLOAT_EQ(55.0f, gun.mTimeToReloadBombMax);
    EXPECT_FLOAT_EQ(800.0f, gun.mStartSpeed);
    EXPECT_FLOAT_EQ(700.0f, gun.mFinalSpeed);
}

TEST_F(TLCannonUnitTest, aTurretWithoutBarrelsOrRatesKeepsItsSteps)
{
    TLUnitTemplateInfo& info = defineTemplate("cr_bare", "cannon");
    info.FireRange = 700.0f;
    TLCannonUnit& turret = makeGun("cr_bare", false);
    turret.loadClassParams();
    // With neither a barrel to copy nor a "Turrets" entry, both steps stay at their built-in 0.01
    // radians, and only the fire range comes from the template.
    EXPECT_FLOAT_EQ(0.01f, turret.mYChangeSpeed);
    EXPECT_FLOAT_EQ(0.01f, turret.mMyYChangeSpeed);
    EXPECT_FLOAT_EQ(800.0f, turret.mBombThrowSpeed);
    EXPECT_FLOAT_EQ(700.0f, turret.mFireRange);
}

TEST_F(TLCannonUnitTest, aTurretCopiesItsFirstBarrelAndTakesItsRates)
{
    struct Case
    {
        std::int32_t rate;
        float step;
    };
    // A rate is in degrees a second and is spread over 33 steps: 10 * pi / 180 / 33 = 0.0052888
    // radians a step. A rate of 0 does not stop the turret but gives a step of 0.05.
    const Case cases[] = {{10, 0.0052888f}, {0, 0.05f}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const std::string suffix = std::to_string(index++);
        // The rifle entry is found by the barrel's template name and the rates by the turret's, so
        // the two need matching but separate names.
        const ObjectAttributeRef rifle = paramsEntry("Rifles", "ct_gun" + suffix);
        writeChildValue<IntegerAttribute>(rifle, "Caliber", 152);
        writeChildValue<IntegerAttribute>(rifle, "StartSpeed", 600);
        writeChildValue<StringAttribute>(rifle, "Ammo", "sh_a;sh_b");
        const ObjectAttributeRef rates = paramsEntry("Turrets", "ct_turret" + suffix);
        writeChildValue<IntegerAttribute>(rates, "RotationRate", c.rate);
        writeChildValue<IntegerAttribute>(rates, "ElevationRate", c.rate);
        TLCannonUnit& turret = makeGun("ct_turret" + suffix, false);
        TLCannonUnit& barrel = makeGun("ct_gun" + suffix, true);
        turret.addSubUnit(&barrel);
        turret.loadClassParams();
        // Only the turret was told to load; it makes its barrel read the rifle first, as it has
        // nothing to copy before that.
        EXPECT_FALSE(barrel.mNeedInitParams);
        EXPECT_FLOAT_EQ(152.0f, turret.mCaliber);
        EXPECT_FLOAT_EQ(600.0f, turret.mBombThrowSpeed);
        // The turret keeps the shell list as the raw text, while the split at the semicolon
        // happens on the barrel alone.
        EXPECT_EQ("sh_a;sh_b", turret.mAmmoFromBase);
        EXPECT_TRUE(turret.mAmmos.empty());
        EXPECT_EQ((std::vector<std::string>{"sh_a", "sh_b"}), barrel.mAmmos);
        EXPECT_NEAR(c.step, turret.mMyYChangeSpeed, 1e-6f);
        EXPECT_NEAR(c.step, turret.mYChangeSpeed, 1e-6f);
        // The allowed miss follows the traverse step: 5 * 0.0052888 is about 0.026 radians, and
        // 0.25 for the step of 0.05.
        EXPECT_FLOAT_EQ(5.0f * turret.mMyYChangeSpeed, turret.mMissAngle);
    }
}

TEST_F(TLCannonUnitTest, theRifleShellGivesTheWeightsOrTheAmmunitionWeightStays)
{
    const ObjectAttributeRef shell = paramsEntry("Ammos", "cs_shell_AP");
    // Shell weights are stored a thousand times smaller than the gun uses them: 0.06 becomes 60
    // and 0.003 becomes 3.
    writeChildValue<FloatAttribute>(shell, "Weight", 0.06);
    writeChildValue<FloatAttribute>(shell, "WeightExplosive", 0.003);
    struct Case
    {
        const char* shellName;  // null: no shell key
        float weight;
        float explosive;
    };
    // A shell name without an entry under "Ammos" must end like no name at all, with the rifle's
    // own AmmoWeight of 2.
    const Case cases[] = {{"cs_shell_AP", 60.0f, 3.0f}, {nullptr, 2.0f, 1.0f}, {"cs_unknown", 2.0f, 1.0f}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        const std::string name = "cs_gun" + std::to_string(index++);
        const ObjectAttributeRef rifle = paramsEntry("Rifles", name);
        writeChildValue<FloatAttribute>(rifle, "AmmoWeight", 2.0);
        if (c.shellName != nullptr)
            writeChildValue<StringAttribute>(rifle, "ArmPiercing", c.shellName);
        TLCannonUnit& gun = makeGun(name, true);
        gun.loadClassParams();
        EXPECT_FLOAT_EQ(c.weight, gun.getAmmo()->OneWeight);
        EXPECT_FLOAT_EQ(c.explosive, gun.getAmmo()->WeightExplosive);
    }
}

TEST_F(TLCannonUnitTest, rateOfFireUpgradesOnlySmallCalibresAndOnlyTheBestOne)
{
    struct Case
    {
        float caliber;
        std::vector<std::string> technologies;
        float factor;
    };
    // The limit of 40 is inclusive, so 40.5 gets nothing. Factors do not add up or multiply:
    // ROF_UP_3 together with ROF_UP_1 gives 1.3, and the order in which they are listed does not
    // matter.
    const Case cases[] = {
        {40.0f, {"ROF_UP_1", "ROF_UP_2"}, 1.2f},
        {40.5f, {"ROF_UP_1", "ROF_UP_2"}, 1.0f},
        {25.0f, {"ROF_UP_3", "ROF_UP_1"}, 1.3f},
        {25.0f, {"ROF_UP_1"}, 1.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caliber);
        // The set belongs to the fixture and outlives a case; without clearing it the last case
        // would still own ROF_UP_3 and expect too little.
        weapons.technologies.clear();
        for (const std::string& name : c.technologies)
            weapons.technologies.insert({1, name});
        TLCannonUnit& gun = makeGun("cu_gun", true);
        gun.mCaliber = c.caliber;
        gun.mRateOfFire = 100.0f;
        gun.applyUpgrades();
        EXPECT_FLOAT_EQ(100.0f * c.factor, gun.mRateOfFire);
    }
}

TEST_F(TLCannonUnitTest, theSlotGivesTheRestAndTheTraverseSector)
{
    // minY, maxY and restYaw are degrees as a slot holds them; rest, yawMin and yawMax are the
    // radians the gun must derive.
    struct Case
    {
        const char* label;
        double minY, maxY, restYaw;
        bool canRotate;
        float rest, yawMin, yawMax;
        bool inverted, alwaysCanFire;
    };
    const float limit = 150.0f * PI / 180.0f;
    // Limits are added to the rest yaw and wrapped. With rest 90 the upper end 240 becomes -120
    // and the lower end is -60; as they now stand in reverse, the pair bounds the forbidden part
    // and the sector is marked inverted. A full circle is an inverted sector with a forbidden part
    // of no width. Equal limits give -1000..1000, which no angle reaches, and a rest of 270 is
    // kept as -90.
    const Case cases[] = {
        {"ordinary", -150, 150, 0, true, 0.0f, -limit, limit, false, false},
        {"past the seam", -150, 150, 90, true, PI / 2, PI / 2 + limit - 2 * PI, PI / 2 - limit, true, false},
        {"fixed", 0, 0, 0, false, 0.0f, 0.0f, 0.0f, false, true},
        {"equal limits", 30, 30, 0, true, 0.0f, -1000.0f, 1000.0f, false, false},
        {"full circle", -180, 180, 0, true, 0.0f, 0.0f, 0.0f, true, false},
        {"rest above pi", -10, 10, 270, true, -PI / 2, -PI / 2 - 10 * PI / 180, -PI / 2 + 10 * PI / 180, false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeGun("cp_turret", false);
        gun.loadPortLimits(makeSlot(c.minY, c.maxY, c.restYaw, c.canRotate));
        EXPECT_NEAR(c.rest, gun.mRestYaw, 1e-5f);
        EXPECT_NEAR(c.yawMin, gun.mYawMin, 1e-4f);
        EXPECT_NEAR(c.yawMax, gun.mYawMax, 1e-4f);
        EXPECT_EQ(c.inverted, gun.mYawSectorInverted);
        EXPECT_EQ(c.alwaysCanFire, gun.mAlwaysCanFire);
        // The first orientation pass runs unless the fixed gun stops early.
        EXPECT_EQ(!c.alwaysCanFire, gun.mMyPreviousYAngle == gun.mMyYAngle);
    }
}

TEST_F(TLCannonUnitTest, aBarrelOnATurretKeepsItsYawAndTakesTheTurretsElevationOffsets)
{
    TLCannonUnit& turret = makeGun("cb_turret", false);
    turret.Flags |= TLUnit::UF_ZROTATABLE;
    ObjectAttributeRef turretSlot = makeSlot(-90, 90, 0);
    writeChildValue<FloatAttribute>(turretSlot, "PortMinValueZ", -5.0);
    writeChildValue<FloatAttribute>(turretSlot, "PortMaxValueZ", 40.0);
    // The turret's limits must be loaded before the barrel's, because the barrel's call below
    // takes its elevation range from them.
    turret.loadPortLimits(turretSlot);
    TLCannonUnit& barrel = makeGun("cb_gun", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
    turret.addSubUnit(&barrel);
    ObjectAttributeRef barrelSlot = makeSlot(-10, 10, 45);
    writeChildValue<FloatAttribute>(barrelSlot, "PortMaxValueZ", 10.0);
    barrel.loadPortLimits(barrelSlot);
    // The barrel's own rest of 45 degrees is not used, since yaw is the turret's business; its own
    // upper elevation of 10 also gives way to the turret's 40.
    EXPECT_FLOAT_EQ(0.0f, barrel.mRestYaw);
    EXPECT_NEAR(-5.0f * PI / 180.0f, barrel.mElevationMin, 1e-5f);
    EXPECT_NEAR(40.0f * PI / 180.0f, barrel.mElevationMax, 1e-5f);
}

TEST_F(TLCannonUnitTest, wrapAngleTwoPiCorrectsOnce)
{
    // The inputs lie less than one turn outside the range. The third is just below a full turn and
    // must snap to 0 instead of staying near 6.283, and 7.0 becomes about 0.717.
    const std::pair<float, float> cases[] = {
        {-0.1f, 2 * PI - 0.1f}, {2 * PI, 0.0f}, {2 * PI - 0.00005f, 0.0f}, {7.0f, 7.0f - 2 * PI}, {1.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.second, TLCannonUnit::wrapAngleTwoPi(c.first), 1e-5f) << c.first;
}

TEST_F(TLCannonUnitTest, ballisticElevationNeedsDistanceBeyondTheThrowSpeed)
{
    // The angle is asin(9.81 * distance / speed squared) with a speed of 200: 9.81 * 3000 / 40000
    // = 0.73575. A distance of 100 is below the speed and gives 0. At 5000 the quotient is about
    // 1.23, which has no arc sine, so the result is 0 as well.
    const std::pair<float, float> cases[] = {
        {100.0f, 0.0f}, {3000.0f, std::asin(0.73575f)}, {5000.0f, 0.0f},
    };
    TLCannonUnit& gun = makeGun("cg_gun", false);
    gun.mBombThrowSpeed = 200.0f;
    for (const auto& c : cases)
        EXPECT_NEAR(c.second, gun.getBallisticElevation(Ogre::Vector3(c.first, 0, 0)), 1e-4f) << c.first;
    // The same point as a plain number, so the expected value does not depend on the asin call in
    // the table.
    EXPECT_NEAR(0.8268f, gun.getBallisticElevation(Ogre::Vector3(3000, 0, 0)), 1e-4f);
}

TEST_F(TLCannonUnitTest, anInvertedSectorClampsToTheNearerLimitAndTiesToTheMaximum)
{
    // In an inverted sector 1..2 is the forbidden part: 1.4 goes back to 1, the exact middle 1.5
    // goes to the maximum 2, and 2.5 and 0.5 lie outside it and stay.
    const std::pair<float, float> cases[] = {{1.4f, 1.0f}, {1.5f, 2.0f}, {2.5f, 2.5f}, {0.5f, 0.5f}};
    TLCannonUnit& gun = makeGun("ci_gun", false);
    gun.mYawSectorInverted = true;
    gun.mYawMin = 1.0f;
    gun.mYawMax = 2.0f;
    for (const auto& c : cases)
    {
        gun.mMyYAngle = c.first;
        gun.clampTurretAngles();
        EXPECT_FLOAT_EQ(c.second, gun.mMyYAngle) << c.first;
    }
}

TEST_F(TLCannonUnitTest, stepTurretYawGoesTheShortWayUnlessItCrossesTheDeadZone)
{
    struct Case
    {
        const char* label;
        float yawMin, yawMax;
        float yaw, desired, after;
    };
    const float step = 0.05f;
    // Across the seam the yaw is wrapped after the step: 3.12 + 0.05 = 3.17 becomes about -3.113.
    // A whole step is taken even though the gap is only about 0.043. In the wide sector the short
    // way from 2.5 to -2.5 leads over pi and through the part beyond 2.618, so the turret goes
    // down to 2.45 and takes the long way round.
    const Case cases[] = {
        {"free, up", -1000, 1000, 0.0f, 1.0f, step},
        {"free, down", -1000, 1000, 0.0f, -1.0f, -step},
        {"free, across the seam", -1000, 1000, 3.12f, -3.12f, 3.17f - 2 * PI},
        {"free, far across", -1000, 1000, -3.12f, 3.12f, -3.17f + 2 * PI},
        {"wide sector turns back", -2.618f, 2.618f, 2.5f, -2.5f, 2.5f - step},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit& gun = makeGun("cs_turret", false);
        gun.mYawMin = c.yawMin;
        gun.mYawMax = c.yawMax;
        gun.mMyYChangeSpeed = step;
        gun.mMyYAngle = c.yaw;
        EXPECT_TRUE(gun.stepTurretYaw(c.desired));
        EXPECT_NEAR(c.after, gun.mMyYAngle, 1e-5f);
    }
}

TEST_F(TLCannonUnitTest, aLargeElevationErrorStopsCountingAsLaidButStillSteps)
{
    struct Case
    {
        float error;
        bool laid;
    };
    const Case cases[] = {{0.3f, false}, {0.2f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // The target is 100 away and 100 * tan(0.4) above the gun, so the elevation wanted is 0.4
        // radians and the gun starts short of it by exactly the error of the case.
        TLUnit& target = makeOwner("ce_target", "ce_target", 0, Ogre::Vector3(100, 100 + 100 * std::tan(0.4f), 0));
        target.BoundingRadius = 30.0f;
        TLCannonUnit& gun = makeGun("ce_gun", false);
        gun.mYChangeSpeed = 0.05f;
        gun.mWeaponYAngle = 0.4f - c.error;
        gun.Target = &target;
        gun.aimAt(Ogre::Vector3::ZERO);
        EXPECT_EQ(c.laid, gun.mNowOrientedOnTarget);
        // The step is the same in both cases: an error of 0.3 starts at 0.1 and ends at 0.15, one
        // of 0.2 goes from 0.2 to 0.25. Only the laid flag differs.
        EXPECT_NEAR(0.4f - c.error + 0.05f, gun.mWeaponYAngle, 1e-5f);
    }
}

TEST_F(TLCannonUnitTest, aFixedGunNeverMovesAndAcceptsAnyBearing)
{
    // Behind the gun and to one side, a bearing that a gun unable to turn could not reach; canAim
    // still has to accept it.
    TLUnit& target = makeOwner("cf_target", "cf_target", 0, Ogre::Vector3(-300, 100, 40));
    TLCannonUnit& gun = makeGun("cf_gun", false);
    gun.loadPortLimits(makeSlot(0, 0, 0, false));
    gun.Target = &target;
    float error = -1.0f;
    EXPECT_TRUE(gun.canAim(&target, error, Ogre::Vector3::ZERO));
    for (int i = 0; i < 10; ++i)
        gun.aimAt(Ogre::Vector3::ZERO);
    EXPECT_FLOAT_EQ(0.0f, gun.mMyYAngle);
    EXPECT_FLOAT_EQ(0.0f, gun.mWeaponYAngle);
}

TEST_F(TLCannonUnitTest, isAimedAtWithoutOrientationNeedsNoTarget)
{
    TLCannonUnit& gun = makeGun("cn_gun", false);
    // No Target is set in this test, so the first answer is false; mNoOrientation must decide
    // before the target is looked at.
    EXPECT_FALSE(gun.isAimedAt(Ogre::Vector3::ZERO));
    gun.mNoOrientation = true;
    EXPECT_TRUE(gun.isAimedAt(Ogre::Vector3::ZERO));
}

TEST_F(TLCannonUnitTest, aPrimaryWeaponIsLaidWhenItsRayMeetsTheTarget)
{
    // The ray runs along the gun's +x axis from a height of 100. The first target is only 5 off
    // that line, the second is behind the gun and the third is square to it.
    const std::pair<Ogre::Vector3, bool> cases[] = {
        {Ogre::Vector3(500, 100, 5), true}, {Ogre::Vector3(-500, 100, 0), false}, {Ogre::Vector3(0, 100, 500), false}};
    for (const auto& c : cases)
    {
        TLUnit& target = makeOwner("cw_target", "cw_target", 0, c.first);
        TLCannonUnit& gun = makeGun("cw_gun", false);
        gun.Flags |= TLUnit::UF_PRIMARY_WEAPON;
        gun.Target = &target;
        gun.mMyYAngle = 0.3f;
        gun.aimAt(Ogre::Vector3::ZERO);
        EXPECT_EQ(c.second, gun.mNowOrientedOnTarget) << c.first;
        // Such a weapon is judged by its ray alone: aimAt leaves the yaw where it was, even with
        // the target off to the side.
        EXPECT_FLOAT_EQ(0.3f, gun.mMyYAngle);
    }
}

TEST_F(TLCannonUnitTest, aTurretLaysWithinItsSectorInTheFewestSteps)
{
    TLCannonUnit& turret = makeTurretOnShip("cl1");
    TLUnit& target = makeOwner("cl1_target", "cl1_target", 0, Ogre::Vector3(0, 100, 800));
    turret.Target = &target;
    float error = 0.0f;
    ASSERT_TRUE(turret.canAim(&target, error, Ogre::Vector3::ZERO));
    // The target lies 90 degrees from rest. At 10 / 33 degrees a step that takes 297 steps, and
    // one more is allowed for the call that finds the turret laid.
    const int allowed = static_cast<int>(std::ceil(PI / 2 / turret.mMyYChangeSpeed)) + 1;
    int steps = 0;
    while (!turret.mNowOrientedOnTarget && steps < allowed + 5)
    {
        turret.aimAt(Ogre::Vector3::ZERO);
        ++steps;
        // Tested after every step, since a turret that swung through its dead sector could still
        // end up at a valid angle.
        ASSERT_GE(turret.mMyYAngle, turret.mYawMin);
        ASSERT_LE(turret.mMyYAngle, turret.mYawMax);
    }
    EXPECT_LE(steps, allowed);
    EXPECT_TRUE(turret.mNowOrientedOnTarget);
    const Ogre::Quaternion expected(Ogre::Radian(turret.mMyYAngle), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(expected.equals(turret.getSceneNode()->getOrientation(), Ogre::Radian(1e-5f)));
    // Traverse goes to the turret's node about Y, elevation to the barrel's node about Z, which is
    // why the raised angle is looked for on the barrel.
    turret.setTurretAngles(turret.mMyYAngle, 0.2f);
    const Ogre::Quaternion raised(Ogre::Radian(0.2f), Ogre::Vector3::UNIT_Z);
    EXPECT_TRUE(raised.equals(turret.getGunBarrels().front()->getSceneNode()->getOrientation(), Ogre::Radian(1e-5f)));
}

TEST_F(TLCannonUnitTest, aGunOnATurnedScaledCarrierLaysFromItsPlaceInTheWorld)
{
    // The carrier faces -z after its quarter turn and doubles what it
    // carries: the gun stands at (1000, 0, -20) in the world.
    Ogre::SceneNode* carrier = unitRoot->createChildSceneNode(
        Ogre::Vector3(1000, 0, 0), Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    carrier->setScale(2, 2, 2);
    TLCannonUnit& gun = makeGun("cc_gun", true, carrier, Ogre::Vector3(10, 0, 0));
    // Equal limits leave the gun free to turn, so the bearing 135 degrees from its rest can be
    // reached.
    gun.loadPortLimits(makeSlot(0, 0, 0));
    gun.mMyYChangeSpeed = 0.05f;
    // Half way between +x and +z of the gun, three eighths of a turn away;
    // from the gun's place in its carrier's frame it would lie 30 degrees off.
    TLUnit& target = makeOwner("cc_target", "cc_target", 0, Ogre::Vector3(1400, 0, 380));
    gun.Target = &target;
    // 135 degrees is about 2.36 radians, or some 48 steps of 0.05; the bound of 200 only ends the
    // loop if the gun is never laid.
    for (int step = 0; step < 200 && !gun.mNowOrientedOnTarget; ++step)
        gun.aimAt(Ogre::Vector3::ZERO);
    EXPECT_TRUE(gun.mNowOrientedOnTarget);
    const Ogre::Vector3 axis = gun.getSceneNode()->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    // The target is 400 off in both x and z from the gun's world position, hence pi / 4. The
    // tolerance is a little more than one step of 0.05.
    EXPECT_NEAR(PI / 4, std::atan2(axis.x, axis.z), 0.06f) << axis;
    EXPECT_TRUE(gun.getPosition().positionEquals(Ogre::Vector3(1000, 0, -20), 1e-3f)) << gun.getPosition();
}

TEST_F(TLCannonUnitTest, aTargetInTheDeadSectorHoldsTheTurretAtTheNearerLimitThenItReturnsToRest)
{
    TLCannonUnit& turret = makeTurretOnShip("cl2");
    // Its bearing is about -169 degrees, outside the sector of -150..150 and nearer to the lower
    // end, so the turret must wait at mYawMin.
    TLUnit& target = makeOwner("cl2_target", "cl2_target", 0, Ogre::Vector3(-500, 100, 100));
    turret.Target = &target;
    float error = 0.0f;
    EXPECT_FALSE(turret.canAim(&target, error, Ogre::Vector3::ZERO));
    // Plenty of calls: from rest to the limit is 150 degrees, about 495 steps. The same number
    // serves for the way back.
    for (int i = 0; i < 1000; ++i)
        turret.aimAt(Ogre::Vector3::ZERO);
    EXPECT_FLOAT_EQ(turret.mYawMin, turret.mMyYAngle);
    EXPECT_FALSE(turret.mNowOrientedOnTarget);
    turret.Target = nullptr;
    for (int i = 0; i < 1000; ++i)
        turret.aimAt(Ogre::Vector3::ZERO);
    // Without a target the turret turns back by whole steps, so it may stop anywhere less than one
    // step from rest.
    EXPECT_LT(std::fabs(turret.mMyYAngle - turret.mRestYaw), turret.mMyYChangeSpeed);
}

TEST_F(TLCannonUnitTest, getMaxCaliberTakesTheLargestLivingGunBelow500)
{
    TLUnit& cruiser = makeOwner("cm_cruiser", "cm_cruiser", TLUnit::UF_SHIP);
    TLCannonUnit& turret = makeGun("cm_turret", false);
    TLCannonUnit& barrel = makeGun("cm_gun", true);
    barrel.mCaliber = 152.0f;
    turret.mCaliber = 152.0f;
    turret.addSubUnit(&barrel);
    TLCannonUnit& aa = makeGun("cm_aa", false);
    aa.mCaliber = 25.0f;
    TLCannonUnit& dead = makeGun("cm_dead", false);
    // Larger than the living guns and still below 500, so only being dead keeps it from being the
    // answer.
    dead.mCaliber = 203.0f;
    dead.setDead(true);
    TLCannonUnit& launcher = makeGun("cm_launcher", false);
    // Above the limit of 500, so it is passed over although it is alive and the largest of them
    // all.
    launcher.mCaliber = 533.0f;
    for (TLUnit* unit : std::vector<TLUnit*>{&turret, &aa, &dead, &launcher})
        cruiser.addSubUnit(unit);
    EXPECT_FLOAT_EQ(152.0f, cruiser.getMaxCaliber());
    EXPECT_FLOAT_EQ(152.0f, turret.getMaxCaliber());
    // Only guns mounted on the unit count, not the unit's own calibre: this one has 25 but carries
    // nothing, so it reports 0.
    EXPECT_FLOAT_EQ(0.0f, aa.getMaxCaliber());
}

TEST_F(TLCannonUnitTest, aDepthChargeThrowerDrawsOnceWithATargetAndTwiceWithout)
{
    TLUnit& target = makeOwner("cd_target", "cd_target", 0, Ogre::Vector3(200, 0, 0));
    TLCannonUnit& thrower = makeGun("cd_gun", false);
    TLCannonUnit& plain = makeGun("cd_plain", false);
    thrower.mCanThrowDeepBomb = true;
    struct Case
    {
        TLCannonUnit* gun;
        TLUnit* target;
        int draws;
    };
    // The thrower draws once more when it has no target, and a gun without mCanThrowDeepBomb must
    // not touch the table at all.
    const Case cases[] = {{&thrower, &target, 1}, {&thrower, nullptr, 2}, {&plain, &target, 0}, {&plain, nullptr, 0}};
    for (const Case& c : cases)
    {
        c.gun->Target = c.target;
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        // The orientation itself is ignored; what counts is how far the call moves the shared
        // random table, because an extra draw would shift the numbers for whatever draws next.
        c.gun->getDerivedOrientation();
        EXPECT_EQ(c.draws, drawsSince(before));
    }
}

namespace
{
// End state of one run. The table position is part of it because two runs can show equal angles
// and still have drawn a different number of random values.
struct LayingRecord
{
    std::vector<float> yaws;
    std::vector<float> elevations;
    std::vector<bool> laid;
    std::uint16_t tablePosition = 0;
};
}

TEST_F(TLCannonUnitTest, twoRunsOfLayingGunsEndAlike)
{
    const auto run = [this](int runIndex) {
        // Both runs start from the same seed, otherwise their table positions and draws could not
        // be compared.
        OgreExt::Math::buildRandTable(1234);
        std::vector<TLCannonUnit*> guns;
        std::vector<TLUnit*> targets;
        for (int i = 0; i < 100; ++i)
        {
            // The run index keeps the targets of the two runs apart, as both sets are made within
            // the same fixture.
            const std::string name = "cr" + std::to_string(runIndex) + "_" + std::to_string(i);
            TLUnit& target = makeOwner(name + "_t", "cdet_target", 0,
                                       Ogre::Vector3(400.0f * std::cos(i * 0.7f), 120.0f, 400.0f * std::sin(i * 0.7f)));
            TLCannonUnit& gun = makeGun("cdet_gun", false, nullptr, Ogre::Vector3(i * 3.0f, 100, 0));
            // Every third gun gets a sector of 120 degrees to each side and the rest a full
            // circle. The rest yaws are spread by 37 degrees, so limits on both sides of the seam
            // occur, for example gun 3 with rest 111 and an upper end of 231.
            gun.loadPortLimits(makeSlot(i % 3 == 0 ? -120 : -180, i % 3 == 0 ? 120 : 180, (i * 37) % 360));
            gun.mMyYChangeSpeed = 0.02f;
            gun.mYChangeSpeed = 0.01f;
            // Every tenth gun draws random numbers when its orientation is asked for, which is
            // what makes the table position move.
            gun.mCanThrowDeepBomb = i % 10 == 0;
            gun.Target = &target;
            guns.push_back(&gun);
            targets.push_back(&target);
        }
        for (int step = 0; step < 1000; ++step)
            for (std::size_t i = 0; i < guns.size(); ++i)
            {
                // Each target moves just before its own gun aims. This order is part of what is
                // repeated, since the draws of all guns come from one table.
                targets[i]->setPosition(targets[i]->getPosition() + Ogre::Vector3(1.5f, 0.0f, -1.0f));
                guns[i]->aimAt(Ogre::Vector3::ZERO);
                guns[i]->getDerivedOrientation();
            }
        LayingRecord record;
        for (TLCannonUnit* gun : guns)
        {
            record.yaws.push_back(gun->mMyYAngle);
            record.elevations.push_back(gun->mWeaponYAngle);
            record.laid.push_back(gun->mNowOrientedOnTarget);
        }
        record.tablePosition = OgreExt::Math::GetRandomPos();
        return record;
    };
    const LayingRecord first = run(0);
    const LayingRecord second = run(1);
    // Compared without tolerance: equal input has to give exactly equal floats, not merely close
    // ones.
    EXPECT_EQ(first.yaws, second.yaws);
    EXPECT_EQ(first.elevations, second.elevations);
    EXPECT_EQ(first.laid, second.laid);
    EXPECT_EQ(first.tablePosition, second.tablePosition);
    // Some guns get laid, so the runs compare more than idle guns.
    EXPECT_NE(0, std::count(first.laid.begin(), first.laid.end(), true));
}

TEST_F(TLCannonUnitTest, theCannonKindBuildsAGunOutsideTheActiveListWithoutItsParameters)
{
    storeTemplate("ck_gun", "cannon");
    const TLUnitRef unit = manager->instantiate(unitRoot, "ck_gun", "ck_gun_1", true);
    ASSERT_TRUE(unit);
    auto* gun = dynamic_cast<TLCannonUnit*>(unit.get());
    ASSERT_NE(nullptr, gun);
    // Creation leaves the parameters unread; the flag tells the first update to read them.
    EXPECT_TRUE(gun->mNeedInitParams);
    // A gun made through the manager must not be in the active list, even though the other ways to
    // reach it work as usual.
    const std::vector<TLUnit*>& active = manager->getActiveUnits();
    EXPECT_EQ(active.end(), std::find(active.begin(), active.end(), unit.get()));
}

TEST_F(TLCannonUnitTest, theShippedTurretAndGunTakeTheirSampleParameters)
{
    // Replaces the fixture's parameter tree with the one from the data directory, so the numbers
    // below depend on that file and change with it.
    weapons.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    ASSERT_TRUE(weapons.gameParams);
    TLCannonUnit& turret = makeGun("sample_turret", false);
    TLCannonUnit& barrel = makeGun("sample_gun", true, turret.getSceneNode(), Ogre::Vector3::ZERO);
    turret.addSubUnit(&barrel);
    turret.loadClassParams();
    // The turret was loaded, but reload, calibre, range and shell weights are copied from its
    // barrel, as in aTurretCopiesItsFirstBarrelAndTakesItsRates.
    EXPECT_FLOAT_EQ(16.0f, turret.mTimeToReloadBombMax);
    EXPECT_FLOAT_EQ(152.0f, turret.mCaliber);
    EXPECT_FLOAT_EQ(4500.0f, turret.mFireRange);
    EXPECT_FLOAT_EQ(0.01f, turret.mDispersion);
    EXPECT_FLOAT_EQ(600.0f, turret.mFinalSpeed);
    EXPECT_FLOAT_EQ(60.0f, turret.getAmmo()->OneWeight);
    EXPECT_FLOAT_EQ(3.0f, turret.getAmmo()->WeightExplosive);
    // The step that belongs to a rotation rate of 10 degrees a second: 10 * pi / 180 / 33.
    EXPECT_NEAR(0.00529f, turret.mMyYChangeSpeed, 1e-5f);
    TLCannonUnit& aa = makeGun("sample_aa", true);
    aa.loadClassParams();
    EXPECT_FLOAT_EQ(25.0f, aa.mCaliber);
    EXPECT_FLOAT_EQ(0.0f, aa.mTimeToReloadBombMax);
    EXPECT_FLOAT_EQ(2000.0f, aa.mFireRange);
}

TEST_F(TLCannonUnitTest, aMountWithoutBarrelsElevatesItselfWhileATurretsBarrelLeavesThatToItsTurret)
{
    struct Case
    {
        const char* label;
        bool onTurret;
        float rise;
    };
    const Case cases[] = {{"a mount that is its own barrel", false, std::sin(0.3f)},
                          {"a barrel of a turret", true, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLCannonUnit* turret = c.onTurret ? &makeGun("el_turret", false) : nullptr;
        TLCannonUnit& gun = makeGun(c.onTurret ? "el_barrel" : "el_mount", true,
                                    turret != nullptr ? turret->getSceneNode() : nullptr, Ogre::Vector3::ZERO);
        // Attached before the limits and angles are set, because being part of a turret is what
        // decides whether the gun raises its own node.
        if (turret != nullptr)
            turret->addSubUnit(&gun);
        gun.loadPortLimits(makeSlot(0, 0, 0));
        // Both guns get the same angles. The mount's line rises by sin(0.3), about 0.296, while
        // the barrel's stays level because its turret was given no elevation.
        gun.setTurretAngles(0.5f, 0.3f);
        // The line the gun fires along and lays by.
        const Ogre::Vector3 line = gun.getSceneNode()->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
        EXPECT_NEAR(c.rise, line.y, 1e-4f);
        // A positive yaw turns +x towards -z, hence the minus sign before z.
        EXPECT_NEAR(0.5f, std::atan2(-line.z, line.x), 1e-4f) << "the traverse holds either way";
    }
}
