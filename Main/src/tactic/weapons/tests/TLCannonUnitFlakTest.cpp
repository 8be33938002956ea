/*
 * Checks the flak fire of a dual-purpose barrel: which aircraft are within reach, where a shell is
 * aimed and bursts, and how much damage hits, time-fused misses and proximity bursts deal. Some
 * tests throw a round through letsCannonThrowThisBomb, others pass a shot filled by hand to the
 * static computeFlakDamage. Chance comes from a seeded table: a test either rewinds it and repeats
 * the draws in the same order, or looks up a place whose draws give the case it wants. The number
 * and order of draws are therefore part of what is checked.
 */
#include "CannonTestSupport.h"
#include "CombatRules.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLCannonUnit.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
constexpr std::uint32_t FLAK_ROUND_FLAGS = TLUnit::UF_DROPPED_ROUND;
const Ogre::Vector3 FLAK_GUN_PLACE(0, 20, 0);

class TLCannonUnitFlakTest : public CannonFixture
{
protected:
    // The side modifications are static and would outlive the test that set them.
    ~TLCannonUnitFlakTest() override { TLAISupervisor::clearSideModifications(); }

    // A dual-purpose barrel at FLAK_GUN_PLACE firing "<ammo>" shells at 790.
    TLCannonUnit& makeFlakGun(const std::string& name, const std::string& ammo)
    {
        TLCannonUnit& gun = makeGun(name, true, nullptr, FLAK_GUN_PLACE);
        gun.mCanFireToAirAndThrowBomb = true;
        gun.mStartSpeed = 790.0f;
        gun.mFinalSpeed = 600.0f;
        gun.mCaliber = 127.0f;
        gun.mDispersion = 0.01f;
        gun.mAmmoFromBase = ammo;
        return gun;
    }
    void defineTimeFusedShell(const std::string& ammo)
    {
        // The gun finds its time-fused shell under its ammo name with "_Fr" added; without such an
        // entry it deals a fixed damage.
        const ObjectAttributeRef shell = paramsEntry("Ammos", ammo + "_Fr");
        // The entry's weights are a thousandth of those in a FlakShot: 0.025 here is the 25 kg of
        // plainShot, and 0.003 its 3 kg.
        writeChildValue<FloatAttribute>(shell, "Weight", 0.025);
        writeChildValue<FloatAttribute>(shell, "WeightExplosive", 0.003);
    }
    // An aircraft of 30 m² flying along +X at 100.
    TLUnit& makeAircraft(const Ogre::Vector3& at)
    {
        if (TLUnitManager::getTemplateInfo("fk_plane") == nullptr)
            defineTemplate("fk_plane", "");
        TLUnit& plane = makeOwner("plane", "fk_plane", TLUnit::UF_IS_PLANE, at);
        plane.EPR = 30.0f;
        plane.Speed = Ogre::Vector3(100, 0, 0);
        return plane;
    }
    TLUnit& makeRound(const std::string& name)
    {
        if (TLUnitManager::getTemplateInfo(name) == nullptr)
            defineProjectile(name);
        TLUnit& round = makeOwner(name, name, FLAK_ROUND_FLAGS, FLAK_GUN_PLACE);
        round.setController(controllers->getController("Gravity").get());
        round.setUpdateInterval(0.03f);
        return round;
    }
    // The first place of the table of `seed` from which the draws meet `test`.
    static int findDraws(std::uint32_t seed, int count, const std::function<bool(const float*)>& test)
    {
        // Slides a window of `count` draws along the table. At place p the window holds draws p to
        // p + count - 1, so skipping p draws makes window[0] the next one. Gives -1 when 60000
        // places hold no match.
        OgreExt::Math::buildRandTable(seed);
        // The window's size limits `count` to 4, and `test` may look at the first `count` entries
        // only.
        float window[4] = {0, 0, 0, 0};
        for (int i = 0; i < count; ++i)
            window[i] = OgreExt::Math::UnitRandom();
        for (int place = 0; place < 60000; ++place)
        {
            if (test(window))
                return place;
            for (int i = 0; i + 1 < count; ++i)
                window[i] = window[i + 1];
            window[count - 1] = OgreExt::Math::UnitRandom();
        }
        return -1;
    }
    // Rebuilds the table and throws away `place` draws, so that the next draw is the first one
    // findDraws showed its test. The seed must be the one given to findDraws.
    static void seekDraws(std::uint32_t seed, int place)
    {
        OgreExt::Math::buildRandTable(seed);
        for (int i = 0; i < place; ++i)
            OgreExt::Math::UnitRandom();
    }
    // The shot of the 25 kg shell with 3 kg of explosive at 790 against an
    // aircraft of 30 m², 2000 away.
    static TLCannonUnit::FlakShot plainShot()
    {
        // Fields not set here, such as the bearing and range accuracy, keep the struct's defaults
        // until a test overrides them.
        TLCannonUnit::FlakShot shot;
        shot.distance = 2000.0f;
        shot.shellWeight = 25.0f;
        shot.explosiveWeight = 3.0f;
        shot.targetArea = 30.0f;
        shot.dispersion = 0.01f;
        shot.startSpeed = 790.0f;
        shot.calibre = 127.0f;
        return shot;
    }
};

// Explosive and impact of one hit of the shot behind `armour`.
float directHit(const TLCannonUnit::FlakShot& shot, float armour)
{
    // The speed counts in whole units. For plainShot without armour this gives 4.6 × 3 + 5e-7 × 25
    // × 790² = 13.8 + 7.8 = 21.6; armour of 30 halves it, and at 60 nothing is left.
    const double speed = std::trunc(shot.startSpeed);
    return static_cast<float>((4.6 * shot.explosiveWeight + 5e-7 * shot.shellWeight * speed * speed)
                              * (1.0 - armour / 60.0));
}
}

TEST_F(TLCannonUnitFlakTest, anAircraftTooNearOrTooFarIsNeitherAimedNorBurst)
{
    defineTimeFusedShell("fr_shell");
    // One distance on either side of the reach.
    for (float distance : {250.0f, 6500.0f})
    {
        SCOPED_TRACE(distance);
        TLCannonUnit& gun = makeFlakGun("fr_gun", "fr_shell");
        gun.Target = &makeAircraft(FLAK_GUN_PLACE + Ogre::Vector3(distance, 0, 0));
        TLUnit& round = makeRound("fr_round");
        // An odd speed as a marker: aiming the round would overwrite it.
        round.Speed = Ogre::Vector3(1, 2, 3);
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
        EXPECT_EQ(0, drawsSince(start));
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), round.Speed);
        EXPECT_TRUE(round.GlobalVisible);
        EXPECT_EQ(-100.0f, round.LastBombDistanceToExplo);
        EXPECT_EQ(0, round.LifetimeFramesCount);
    }
}

TEST_F(TLCannonUnitFlakTest, aBurstWithinReachIsHiddenAimedAheadAndBurstsAtItsDistance)
{
    defineTimeFusedShell("fb_shell");
    TLCannonUnit& gun = makeFlakGun("fb_gun", "fb_shell");
    // The offset of 1600 and 1200 makes the distance exactly 2000.
    TLUnit& plane = makeAircraft(FLAK_GUN_PLACE + Ogre::Vector3(1600, 1200, 0));
    gun.Target = &plane;
    const std::uint32_t seed = 14;
    OgreExt::Math::buildRandTable(seed);
    const std::uint16_t origin = OgreExt::Math::GetRandomPos();
    // The round carries twice the gun's damage. It is computed first because the throw also draws
    // its damage before the aim, and the draws below must follow in the throw's order.
    const float damage = 2.0f * gun.computeFlakDamage();
    const int damageDraws = drawsSince(origin);
    // 2000 away at 790: the aircraft flies 100 × 2000 / 790 meanwhile.
    const float travel = 100.0f * 2000.0f / 790.0f;
    // The travel is about 253, so the lead lies between 127 and 380 along the aircraft's course.
    const float lead = OgreExt::Math::RangeRandom(0.5f * travel, 1.5f * travel);
    const float rise = OgreExt::Math::RangeRandom(-100.0f, 400.0f);
    const Ogre::Vector3 aim = plane.getPosition() + Ogre::Vector3(lead, rise, 0);
    const float reach = aim.distance(FLAK_GUN_PLACE);
    // The burst distance is drawn around the distance to the point aimed at, not to the aircraft:
    // a reach of 2000 gives 1400 to 2600.
    const float burst = OgreExt::Math::RangeRandom(0.7f * reach, 1.3f * reach);

    TLUnit& round = makeRound("fb_round");
    // Back to the start of the same table, after the round is made, so that the throw meets
    // exactly the draws taken above.
    OgreExt::Math::buildRandTable(seed);
    gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
    // The damage's draws, the lead, the height and the burst distance, then
    // the error-free throw's five.
    EXPECT_EQ(damageDraws + 3 + 5, drawsSince(origin));
    EXPECT_FALSE(round.GlobalVisible);
    EXPECT_EQ("Flack", round.BombRangeExplosionSFX);
    EXPECT_EQ(-1.0f, round.BombRangeExplosionRadius);
    EXPECT_FLOAT_EQ(damage, round.BombRangeExplosionDamage);
    EXPECT_NEAR(burst, round.LastBombDistanceToExplo, 1e-3f * burst);
    const Ogre::Vector3 path = (aim - FLAK_GUN_PLACE).normalisedCopy();
    // Compares the bearing alone; the elevation is left out.
    EXPECT_NEAR(std::atan2(path.z, path.x), std::atan2(round.Speed.z, round.Speed.x), 1e-4f);

    // Adds up the path step by step, since the burst depends on the distance flown. The limit of
    // 1000 steps ends the loop if the round never bursts.
    float flown = 0.0f;
    for (int step = 0; step < 1000 && !round.isDead(); ++step)
    {
        const Ogre::Vector3 before = round.getPosition();
        round.update();
        flown += round.getPosition().distance(before);
    }
    EXPECT_TRUE(round.isDead());
    EXPECT_NE(0u, round.Flags & TLUnit::UF_REMOVE);
    // The round can burst only at a step, so the path may be off by one step's flight, 790 × 0.03
    // = 23.7.
    EXPECT_NEAR(burst, flown, 790.0f * 0.03f);
}

TEST_F(TLCannonUnitFlakTest, theFireControlComesFromTheCarriersModification)
{
    const ObjectAttributeRef director = paramsEntry("AimSystems", "fc_director");
    // The entry's bearing accuracy is a thousand times the value the gun reports, 20 for 0.02,
    // while the range accuracy is taken as it stands.
    writeChildValue<FloatAttribute>(director, "BearingAccuracy", 20.0);
    writeChildValue<FloatAttribute>(director, "RangeAccuracy", 150.0);
    struct Case
    {
        const char* label;
        const char* system;  // null: no key
        float bearing;
        float range;
        int warnings;
    };
    // Without a key the defaults 0.04 and 200 apply silently; a name with no entry gives the same
    // defaults and one warning that quotes it.
    const Case cases[] = {
        {"no fire control", nullptr, 0.04f, 200.0f, 0},
        {"a director", "fc_director", 0.02f, 150.0f, 0},
        {"an unknown director", "fc_unknown", 0.04f, 200.0f, 1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case has its own ship type, such as "fc1_ship", because the modifications are
        // looked up by the carrier's template name.
        const std::string prefix = "fc" + std::to_string(index++) + "_";
        ObjectAttributeRef tree = makeObjectAttribute("Modifications");
        const ObjectAttributeRef kind = getChildObject(getChildObject(tree, "Ships", true), prefix + "ship", true);
        const ObjectAttributeRef entry = getChildObject(kind, "Prototype", true);
        if (c.system != nullptr)
            writeChildValue<StringAttribute>(entry, "AAGunControl", c.system);
        TLAISupervisor::setSideModifications(1, tree);
        TLUnit& ship = makeOwner(prefix + "ship", prefix + "ship", TLUnit::UF_SHIP);
        TLCannonUnit& gun = makeFlakGun(prefix + "gun", "fc_shell");
        // The gun reaches the modification through its carrier, so it must be attached before the
        // fire control is asked for.
        ship.addSubUnit(&gun);
        float bearing = 0.0f;
        float range = 0.0f;
        gun.getFlakFireControl(bearing, range);
        EXPECT_FLOAT_EQ(c.bearing, bearing);
        EXPECT_FLOAT_EQ(c.range, range);
        // With no key the search is for a quoted dash, which must not appear in the log either.
        EXPECT_EQ(c.warnings, world.log.countContaining("'" + std::string(c.system ? c.system : "-") + "'"));
    }
}

TEST_F(TLCannonUnitFlakTest, aShellWithoutATimeFusedEntryDealsTheFixedDamage)
{
    // The ammunition group exists but holds another shell, so it is the lookup of this shell that
    // fails. The empty ammo name must end the same way.
    defineTimeFusedShell("nf_other");
    for (const char* ammo : {"nf_shell", ""})
    {
        SCOPED_TRACE(ammo);
        TLCannonUnit& gun = makeFlakGun("nf_gun", ammo);
        gun.Target = &makeAircraft(FLAK_GUN_PLACE + Ogre::Vector3(2000, 0, 0));
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        EXPECT_FLOAT_EQ(0.3f, gun.computeFlakDamage());
        EXPECT_EQ(0, drawsSince(start));
        TLUnit& round = makeRound("nf_round");
        const std::uint16_t throwStart = OgreExt::Math::GetRandomPos();
        gun.letsCannonThrowThisBomb(&round, Ogre::Vector3::ZERO);
        // Twice the fixed 0.3, as with a computed damage.
        EXPECT_FLOAT_EQ(0.6f, round.BombRangeExplosionDamage);
        // Lead, height and burst distance, then the throw's five; the fixed damage draws nothing.
        EXPECT_EQ(3 + 5, drawsSince(throwStart));
    }
}

TEST_F(TLCannonUnitFlakTest, aDirectHitIsWeakenedByArmourTheShellCannotPierce)
{
    TLCannonUnit::FlakShot shot = plainShot();
    // No miss and no spread: every shell hits.
    shot.bearingAccuracy = 0.0f;
    shot.dispersion = 0.0f;
    // Slow enough that half its penetration is armour an aircraft may carry.
    shot.startSpeed = 400.0f;
    // The armour values below are derived from the penetration, so the border at half of it is met
    // whatever the formula yields.
    const float pierced = armourPenetration(shot.startSpeed, shot.calibre, shot.shellWeight);
    // directHit scales by 1 - armour / 60, so armour of 60 or more would leave no damage to
    // compare.
    ASSERT_LT(0.5f * pierced + 1.0f, 60.0f);
    struct Case
    {
        const char* label;
        float armour;
        float share;
    };
    // Exactly half the penetration still counts as pierced; one unit more leaves 0.3 of the
    // damage, on top of the reduction in directHit.
    const Case cases[] = {
        {"no armour", 0.0f, 1.0f},
        {"half the penetration", 0.5f * pierced, 1.0f},
        {"more than half", 0.5f * pierced + 1.0f, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        shot.targetArmour = c.armour;
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        EXPECT_NEAR(c.share * directHit(shot, c.armour), TLCannonUnit::computeFlakDamage(shot), 1e-4f);
        // The bearing error and the hit are drawn even when the accuracy is 0; a hit needs no
        // third draw for the fuse.
        EXPECT_EQ(2, drawsSince(start));
    }
}

TEST_F(TLCannonUnitFlakTest, aTimeFusedNearMissSpraysFragmentsByAreaAndWeight)
{
    const TLCannonUnit::FlakShot shot = plainShot();
    // The spread is a third of the dispersion at the target's distance, here about 6.7.
    const float spread = 2000.0f * 0.01f / 3.0f;
    // A miss whose fuse error is all but 0.
    const int place = findDraws(3, 3, [&](const float* draws) {
        // The first draw is the bearing error, turned into a distance off the target; the second
        // misses when it is not below the hit probability; the third is the fuse error. This must
        // match the order in computeFlakDamage, or the place found is no miss.
        const float miss = draws[0] * shot.bearingAccuracy * shot.distance;
        return draws[1] >= hitProbability(miss, spread, shot.targetArea) && draws[2] < 0.004f;
    });
    ASSERT_GE(place, 0);
    seekDraws(3, place);
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    // The fragments deal about 4.6, against 21.6 for a direct hit of the same shell.
    const float damage = TLCannonUnit::computeFlakDamage(shot);
    EXPECT_EQ(3, drawsSince(start));
    // trunc(30 × 25 × 200 / (4π) / 9) fragments of 10 g at 835.
    EXPECT_NEAR(1326.0f * 5e-7f * 0.01f * 835.0f * 835.0f, damage, 1e-3f);
}

TEST_F(TLCannonUnitFlakTest, aProximityFuseBurstsAsAHitCloseInAndCountsNoMoreFragmentsThanAnIntegerHolds)
{
    // Exact bearing and range: the fuse's closeness is 1, and the count's
    // denominator is 5π s / A − 1 with s = 1000 × 0.3 / 3.
    TLCannonUnit::FlakShot shot = plainShot();
    shot.proximityFuse = true;
    shot.bearingAccuracy = 0.0f;
    shot.rangeAccuracy = 0.0f;
    shot.distance = 1000.0f;
    shot.dispersion = 0.3f;
    // A spread of 100 puts the edge at 5π × 100, about 1570.8. A larger area makes the denominator
    // negative and the burst counts as a hit; an area just below the edge makes it tiny and the
    // fragment count huge.
    const double spread = shot.distance * shot.dispersion / 3.0;
    const double edgeArea = 5.0 * Ogre::Math::PI * spread;
    float aboveEdge = static_cast<float>(edgeArea);
    // Rounding to float may land on or above the edge, so this steps down to a value strictly
    // below it and keeps the denominator positive.
    while (static_cast<double>(aboveEdge) >= edgeArea)
        aboveEdge = std::nextafter(aboveEdge, 0.0f);
    // The damage when the fragment count is held at the largest 32-bit integer.
    const float most = armouredCombatDamage(0.0f, std::numeric_limits<std::int32_t>::max(), 0.0f, 0.01f, 835);
    struct Case
    {
        const char* label;
        float area;
        float damage;
    };
    // At 1.02 times the edge area the denominator is 1 / 1.02 - 1, about -0.02.
    const Case cases[] = {
        {"inside the cone", static_cast<float>(edgeArea * 1.02), directHit(shot, 0.0f)},
        {"just outside the cone", aboveEdge, most},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        shot.targetArea = c.area;
        const float chance = hitProbability(0.0f, static_cast<float>(spread), c.area);
        // With the chance below 0.05, a second draw of 0.05 or more is a miss for both areas.
        ASSERT_LT(chance, 0.05f);
        // A miss: the second draw decides.
        seekDraws(6, findDraws(6, 2, [](const float* draws) { return draws[1] >= 0.05f; }));
        const std::uint16_t start = OgreExt::Math::GetRandomPos();
        const float damage = TLCannonUnit::computeFlakDamage(shot);
        // Inside the cone the full hit damage comes from the fuse, not from the hit draw, so three
        // draws are made there too.
        EXPECT_EQ(3, drawsSince(start));
        EXPECT_GT(damage, 0.0f);
        // The tolerance is relative because the two expected damages are of very different size.
        EXPECT_NEAR(c.damage, damage, 1e-4f * c.damage);
    }
}

TEST_F(TLCannonUnitFlakTest, theSampleCruisersDirectorLaysItsDualPurposeGunsTimeFusedShells)
{
    // Replaces the parameters written by hand with the sample data, which the values expected
    // below come from.
    weapons.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    const AttributeRef modifications = QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml");
    ASSERT_TRUE(weapons.gameParams);
    ASSERT_TRUE(modifications && modifications->typeCode() == ATTR_OBJECT);
    TLAISupervisor::setSideModifications(1, ObjectAttributeRef(modifications));
    TLUnit& cruiser = makeOwner("cruiser", "SampleCruiser", TLUnit::UF_SHIP);
    TLCannonUnit& gun = makeGun("sample_dp", true, nullptr, FLAK_GUN_PLACE);
    // Attached before loading, so that the director can be found through the cruiser's
    // modification.
    cruiser.addSubUnit(&gun);
    gun.loadClassParams();
    EXPECT_FLOAT_EQ(127.0f, gun.mCaliber);
    EXPECT_FLOAT_EQ(2000.0f, gun.mFireRange);
    EXPECT_EQ("sample_dp_shell", gun.mAmmoFromBase);
    float bearing = 0.0f;
    float range = 0.0f;
    gun.getFlakFireControl(bearing, range);
    EXPECT_FLOAT_EQ(0.02f, bearing);
    EXPECT_FLOAT_EQ(150.0f, range);
    gun.Target = &makeAircraft(FLAK_GUN_PLACE + Ogre::Vector3(3000, 0, 0));
    // A hit takes two draws and a miss three, while the fixed damage takes none, so two or more
    // prove that the shell's entry was found whichever way the shot goes.
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    gun.computeFlakDamage();
    // The time-fused shell is listed: its damage is drawn, not the fixed one.
    EXPECT_LE(2, drawsSince(start));
}
