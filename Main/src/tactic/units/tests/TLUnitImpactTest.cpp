/*
 * Checks what a dropped round does when it strikes: which explosion and volume
 * chooseExplosionSound() picks, and what bombMakeExploByWaterOrLand() and a dive through the
 * surface by setPosition() leave behind. round() makes a live unit and sets its power and
 * ammunition weights, from which the choice is made. The death host supplies the config and the
 * ground height and records explosions and biological hits, so tests that loop over cases clear or
 * reset what they count.
 */
#include "DeathTestSupport.h"
#include "QMCC.h"
#include "TLUnitAmmo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// The shipped configuration's attenuations: "MissileBig" and "Nuclear" 1.5,
// "GroundMed" and "WaterMed" 0.9, "WaterSplash" 0.4.
class TLUnitImpactTest : public DeathFixture
{
protected:
    TLUnitImpactTest() { deathHost.config = ObjectAttributeRef(QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml")); }

    // A released round of `power` whose ammunition has the weights given.
    TLUnit& round(const std::string& name, float power, float weight, float explosive,
                  std::uint32_t flags = TLUnit::UF_DROPPED_ROUND)
    {
        // Flags passed by a caller replace the default, so a caller that still wants a dropped
        // round has to name UF_DROPPED_ROUND itself.
        TLUnit& made = living(name, 1, flags | TLUnit::UF_UPDATEABLE);
        params(made).ExploPower = power;
        made.getAmmo()->OneWeight = weight;
        made.getAmmo()->WeightExplosive = explosive;
        return made;
    }
};
}

TEST_F(TLUnitImpactTest, theExplosionFollowsThePlaceThePowerAndTheEnergy)
{
    struct Case
    {
        const char* label;
        const char* place;
        float power;
        float weight;
        float explosive;
        std::uint32_t flags;
        const char* inWater;
        const char* name;
        float volume;
    };
    // Explosive counts 4.6 per unit of weight, so this much gives an energy of 20. Motion adds
    // half the weight times the speed squared, in millions: 240 at speed 1000 gives 120.
    const float energy20 = 20.0f / 4.6f;
    // A power of 1000000 still goes by energy; one more is nuclear. Energies of 20 and 120 belong
    // to the smaller class, and 0.01 of explosive on top of 120 (0.046) makes it big. The big
    // missile's attenuation of 1.5 is cut to 1, while the nuclear one is kept. Flags are 0
    // throughout, so the place alone makes a case a missile.
    const Case cases[] = {
        {"power at the bound", "ground", 1000000.0f, 0, energy20, 0, "", "GroundSmallExpl", 0.8f},
        {"nuclear", "ground", 1000001.0f, 0, 0, 0, "", "NuclearBomb", 1.5f},
        {"energy 20", "ground", 10, 0, energy20, 0, "", "GroundSmallExpl", 0.8f},
        {"energy 120", "ground", 10, 240.0f, 0, 0, "", "GroundMedExpl", 0.9f},
        {"above 120", "ground", 10, 240.0f, 0.01f, 0, "", "GroundBigExpl", 1.0f},
        {"small missile", "missile", 10, 0, 9.0f, 0, "", "MissileSmallExpl", 0.8f},
        {"medium missile", "missile", 10, 0, 99.0f, 0, "", "MissileMedExpl", 0.9f},
        {"big missile capped", "missile", 10, 0, 100.0f, 0, "", "MissileBigExpl", 1.0f},
        {"splash", "water", 10, 0, 1.0f, 0, "WaterSplash", "WaterSplash", 0.4f},
        {"unknown place", "air", 10, 0, 1.0f, 0, "", "before", 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = round(c.label, c.power, c.weight, c.explosive, c.flags);
        const_cast<TLUnitTemplateInfo*>(unit.getTemplateParams())->ExploInWater = c.inWater;
        unit.Speed = Ogre::Vector3(c.weight > 0 ? 1000.0f : 0.0f, 0, 0);
        // Start values that no known place gives, so an output left alone can be told apart. An
        // unknown place keeps the name but still sets the volume to 1.
        std::string name = "before";
        float volume = 7.0f;
        unit.chooseExplosionSound(c.place, name, volume);
        EXPECT_EQ(c.name, name);
        EXPECT_FLOAT_EQ(c.volume, volume);
    }
}

TEST_F(TLUnitImpactTest, waterExplosionsComeInThreeVariantsAndAnAircraftsAreMedium)
{
    struct Case
    {
        const char* label;
        std::uint32_t flags;
        float explosive;
        const char* prefix;
        float volume;
    };
    // The aircraft carries as much explosive as the big shell, so its medium explosion comes from
    // the flag and not from the energy.
    const Case cases[] = {
        {"aircraft", TLUnit::UF_IS_PLANE, 200.0f, "WaterMedExplo_", 0.9f},
        {"big shell", 0, 200.0f, "WaterBigExplo_", 1.0f},
        {"small shell", 0, 1.0f, "WaterSmallExplo_", 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = round(c.label, 10, 0, c.explosive, c.flags);
        const_cast<TLUnitTemplateInfo*>(unit.getTemplateParams())->ExploInWater = "WaterBig";
        std::set<std::string> seen;
        // Sixty draws make it very unlikely that one of three evenly drawn variants is missed.
        // Comparing whole sets also rules out a fourth name.
        for (int i = 0; i < 60; ++i)
        {
            std::string name;
            float volume = 0.0f;
            unit.chooseExplosionSound("water", name, volume);
            EXPECT_FLOAT_EQ(c.volume, volume);
            seen.insert(name);
        }
        const std::string prefix = c.prefix;
        EXPECT_EQ((std::set<std::string>{prefix + "1", prefix + "2", prefix + "3"}), seen);
    }
}

TEST_F(TLUnitImpactTest, withoutAttenuationsANuclearBlastKeepsTheCallersVolume)
{
    deathHost.config = makeObjectAttribute("Config");
    TLUnit& bomb = round("bomb", 2000000.0f, 0, 0);
    std::string name;
    // The odd volume of 3 shows who wrote it: the nuclear blast leaves it alone, whereas the
    // shell's explosion below replaces it with 1. The nuclear name is also chosen over water.
    float volume = 3.0f;
    bomb.chooseExplosionSound("water", name, volume);
    EXPECT_EQ("NuclearBomb", name);
    EXPECT_EQ(3.0f, volume);
    TLUnit& shell = round("shell", 10, 0, 1.0f);
    shell.chooseExplosionSound("ground", name, volume);
    EXPECT_EQ("GroundSmallExpl", name);
    EXPECT_EQ(1.0f, volume);
}

TEST_F(TLUnitImpactTest, landExplodesOnceWaterEveryTimeAndTheProjectileDiesCrashed)
{
    deathHost.ground = [](float, float) { return 12.0f; };
    TLUnit& bomb = round("bomb", 10, 0, 1.0f);
    bomb.mUnitWhoThrowBombPlayerId = 3;
    bomb.setPosition(Ogre::Vector3(5, 30, 7));
    EXPECT_TRUE(bomb.bombMakeExploByWaterOrLand(true));
    EXPECT_TRUE(bomb.isDead());
    EXPECT_TRUE(bomb.UnitIsCrashed);
    EXPECT_TRUE(bomb.UnitAlreadyShowGroundExplo);
    EXPECT_EQ(1, world.log.countContaining("TLUnit::bombMakeExploByWaterOrLand"));
    // The second strike on land adds no explosion, because the bomb has already shown one. The one
    // recorded lies at 12.5, half a unit above the ground and not at the bomb's own height of 30,
    // and is credited to the thrower, player 3.
    bomb.bombMakeExploByWaterOrLand(true);
    ASSERT_EQ(1u, deathHost.explosions.size());
    EXPECT_EQ("GroundSmallExpl", deathHost.explosions[0].templateName);
    EXPECT_EQ(Ogre::Vector3(5, 12.5f, 7), deathHost.explosions[0].where);
    EXPECT_EQ("bomb", deathHost.explosions[0].unitName);
    EXPECT_EQ(3, deathHost.explosions[0].player);
    deathHost.ground = [](float, float) { return -600.0f; };
    // Water is not held back by the earlier land explosion, nor by the bomb being dead. The splash
    // lies at height 0, whatever the depth of the ground.
    EXPECT_FALSE(bomb.bombMakeExploByWaterOrLand(false));
    ASSERT_EQ(2u, deathHost.explosions.size());
    EXPECT_EQ("WaterSplash", deathHost.explosions[1].templateName);
    EXPECT_EQ(Ogre::Vector3(5, 0, 7), deathHost.explosions[1].where);
    EXPECT_EQ(0, deathHost.biologicalHits);
}

TEST_F(TLUnitImpactTest, aBiologicalWarheadOnLandCountsOnce)
{
    struct Case
    {
        const char* label;
        bool land;
        std::int32_t hits;
    };
    for (const Case& c : {Case{"water", false, 0}, Case{"land", true, 1}})
    {
        SCOPED_TRACE(c.label);
        deathHost.biologicalHits = 0;
        TLUnit& bomb = round(c.label, 10, 0, 1.0f, TLUnit::UF_DROPPED_ROUND | TLUnit::UF_BIOLOGICAL_WARHEAD);
        EXPECT_EQ(c.land, bomb.bombMakeExploByWaterOrLand(c.land));
        EXPECT_EQ(c.hits, deathHost.biologicalHits);
    }
}

TEST_F(TLUnitImpactTest, aBombDivingIntoTheSeaExplodesOnceAndSinks)
{
    struct Case
    {
        const char* label;
        bool torpedo;
        bool deep;
        std::uint32_t flags;
        bool explodes;
    };
    const Case cases[] = {
        {"bomb", false, false, 0, true},
        {"torpedo", true, false, 0, false},
        {"depth charge", false, true, 0, false},
        {"missile", false, false, TLUnit::UF_MISSILE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        deathHost.explosions.clear();
        TLUnit& body = round(c.label, 10, 0, 1.0f, TLUnit::UF_DROPPED_ROUND | c.flags);
        TLUnitTemplateInfo& info = params(body);
        info.IsTorpedo = c.torpedo;
        info.IsDeepBomb = c.deep;
        // Two moves are needed: the first puts the body above the surface, and the second, from 3
        // to -2, crosses it. The crossing inside setPosition() sets off the explosion, at 0.2
        // above the water, and the body stays where it was put with 250 frames left to sink.
        body.setPosition(Ogre::Vector3(40, 3, 50));
        body.setPosition(Ogre::Vector3(41, -2, 50));
        EXPECT_EQ(Ogre::Vector3(41, -2, 50), body.getPosition());
        EXPECT_EQ(c.explodes, body.UnitIsCrashed);
        EXPECT_EQ(c.explodes ? 250 : 0, body.FramesToDestroy);
        ASSERT_EQ(c.explodes ? 1u : 0u, deathHost.explosions.size());
        if (c.explodes)
        {
            EXPECT_EQ(-2.0f, body.NewH);
            EXPECT_EQ(Ogre::Vector3(41, 0.2f, 50), deathHost.explosions[0].where);
            EXPECT_EQ(1, deathHost.explosions[0].player);
        }
        // Up through the surface and down again: a second crossing must not add an explosion.
        body.setPosition(Ogre::Vector3(41, 1, 50));
        body.setPosition(Ogre::Vector3(41, -1, 50));
        EXPECT_EQ(c.explodes ? 1u : 0u, deathHost.explosions.size());
    }
}
