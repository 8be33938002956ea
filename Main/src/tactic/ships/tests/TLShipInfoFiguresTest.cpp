// The figures the information panel reads of a ship: its reach, guns and
// radars, its crew, and how ready its torpedo tubes are.

#include "SLMen.h"
#include "ShipDamageTestSupport.h"
#include "TLCannonUnit.h"
#include "TLRadarUnit.h"
#include "TLUnitAmmo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Builds ships whose mounts have their figures set field by field, so an expected total can be
// worked out from the numbers in the test. Nothing is updated or fired: the tests set fields and
// then ask the ship.
class TLShipInfoFiguresTest : public ShipDamageFixture
{
protected:
    TLShipInfoFiguresTest()
    {
        // The reach a ship reports when it has no gun of its own to measure.
        info.FireRange = 3500.0f;
        // Each label is its own key in angle brackets, so the expected text shows which key was
        // looked up and in what place.
        for (const char* key : {"IDS_SeamenShort", "IDS_PilotsShort", "IDS_EngineersShort", "IDS_SoldiersShort"})
            damage.strategicTexts[key] = u"<" + utf8ToUtf16(key) + u">";
    }
    TLRadarUnit& mountRadar(TLShip& ship, const std::string& name, float range)
    {
        auto* radar = new TLRadarUnit(name, makeObjectAttribute("InfoRadar"), ship.getSceneNode());
        const TLUnitRef ref(radar);
        radar->setTemplateParams(&gunInfo);
        radar->EnemyVisibleRange = range;
        manager->add(ref);
        ship.addSubUnit(radar);
        return *radar;
    }
    // A tube whose reload is 100 steps, `remaining` of them still to run.
    TLCannonUnit& mountTube(TLShip& ship, const std::string& name, std::int32_t remaining)
    {
        TLCannonUnit& tube = mountGun(ship, name, 533.0f);
        tube.mCanThrowTorpedo = true;
        // With 100 as the full reload, 50 steps remaining make a tube half ready.
        tube.mTimeToReloadBombMax = 100.0f;
        tube.TimeToReloadTorpedo = remaining;
        tube.mFireRange = 4000.0f;
        tube.mMaxFireDist = -1.0f;
        return tube;
    }
};
}

TEST_F(TLShipInfoFiguresTest, theCrewTextListsSeamenThenEngineersAndNothingWithoutACrew)
{
    TLShip& ship = addShip("crewed", Ogre::Vector3::ZERO);
    EXPECT_TRUE(ship.getCrewCountText().empty());
    ship.Men = std::make_unique<SLMen>();
    // The first argument picks the kind of crew and the third is the head count: 0 with 5 gives
    // five seamen, 3 with 2 gives two engineers. Kinds with nobody aboard are left out of the
    // text.
    ship.Men->addMen(0, 1, 5, 0.5f);
    ship.Men->addMen(3, 2, 2, 0.5f);
    EXPECT_EQ(u"<IDS_SeamenShort>:5, <IDS_EngineersShort>:2. ", ship.getCrewCountText());
    // Soldiers are added before pilots, so the order of the text cannot come from the order of
    // adding.
    ship.Men->addMen(2, 0, 4, 0.5f);
    ship.Men->addMen(1, 0, 1, 0.5f);
    EXPECT_EQ(u"<IDS_SeamenShort>:5, <IDS_PilotsShort>:1. <IDS_EngineersShort>:2. <IDS_SoldiersShort>:4. ",
              ship.getCrewCountText())
        << "engineers come before soldiers";
}

TEST_F(TLShipInfoFiguresTest, reachGunsAndRadarsCountTheLivingDirectMountsOnly)
{
    TLShip& radarsOnly = addShip("radars_only", Ogre::Vector3::ZERO);
    mountRadar(radarsOnly, "ro_radar", 8000.0f);
    float air = 0.0f;
    EXPECT_FLOAT_EQ(3500.0f, radarsOnly.getMaxFireRange(air)) << "the template's range";
    // -1 means that no gun reaches the air, which keeps it apart from a range of zero.
    EXPECT_FLOAT_EQ(-1.0f, air);
    EXPECT_FLOAT_EQ(0.0f, radarsOnly.countGuns());

    TLShip& ship = addShip("armed", Ogre::Vector3(500, 0, 0));
    TLCannonUnit& main = mountGun(ship, "a_main", 203.0f);
    main.mFireRange = 9000.0f;
    main.mCanFireToAir = false;
    TLCannonUnit& flak = mountGun(ship, "a_flak", 40.0f);
    flak.mFireRange = 2500.0f;
    // With -1 here the gun's reach into the air comes out as its mFireRange, 2500.
    flak.mMaxFireDist = -1.0f;
    TLCannonUnit& dead = mountGun(ship, "a_dead", 356.0f);
    // Larger than the other ranges, so it would surface in the maximum if a dead gun were counted.
    dead.mFireRange = 20000.0f;
    dead.setDead(true);
    // A barrel of the main gun counts with its turret, not on its own.
    TLCannonUnit& barrel = mountGun(ship, "a_barrel", 203.0f);
    // Takes the barrel off the ship again before the main gun gets it. This removes whatever was
    // mounted last, so nothing may be mounted in between.
    ship.SubUnits.pop_back();
    main.addSubUnit(&barrel);
    mountRadar(ship, "a_radar", 6000.0f);
    mountRadar(ship, "a_radar_far", 12000.0f).setDead(true);
    mountRadar(ship, "a_radar_near", 3000.0f);
    EXPECT_FLOAT_EQ(9000.0f, ship.getMaxFireRange(air));
    EXPECT_FLOAT_EQ(2500.0f, air);
    // Main gun and flak make two; the dead gun and the barrel under the turret are left out.
    EXPECT_FLOAT_EQ(2.0f, ship.countGuns());
    float radarRange = -5.0f;
    // The living radars reach 6000 and 3000, so the count is 2 and the range the larger of them;
    // the dead one's 12000 stays out.
    EXPECT_EQ(2, ship.countRadars(radarRange));
    EXPECT_FLOAT_EQ(6000.0f, radarRange);
    EXPECT_EQ(0, radarsOnly.countRadars(radarRange) - 1);
    EXPECT_FLOAT_EQ(8000.0f, radarRange);
    TLShip& bare = addShip("bare", Ogre::Vector3(900, 0, 0));
    EXPECT_EQ(0, bare.countRadars(radarRange));
    // The range is reset even when no radar is found, otherwise the 8000 of the call before would
    // remain.
    EXPECT_FLOAT_EQ(0.0f, radarRange);
}

TEST_F(TLShipInfoFiguresTest, torpedoReadinessCountsBarrelsReloadsAndTheTorpedoesLeft)
{
    TLShip& ship = addShip("torpedo_boat", Ogre::Vector3::ZERO);
    // The store is looked up by this name, so it has to match the key used in availableBombs
    // below.
    gunInfo.BombUnitName = "sample_torpedo";
    // A twin mount: reloaded, its two barrels launch and hold the store.
    TLCannonUnit& twin = mountTube(ship, "twin", 0);
    for (const char* name : {"twin_a", "twin_b"})
    {
        TLCannonUnit& barrel = mountTube(ship, name, 0);
        ship.SubUnits.pop_back();
        twin.addSubUnit(&barrel);
        barrel.getAmmo()->availableBombs["sample_torpedo"] = 3;
    }
    // A single tube half way through its reload.
    TLCannonUnit& single = mountTube(ship, "single", 50);
    single.getAmmo()->availableBombs["sample_torpedo"] = 7;
    single.mFireRange = 6500.0f;
    // A gun that launches nothing and a dead tube count for nothing.
    mountGun(ship, "deck", 127.0f);
    mountTube(ship, "sunk", 0).setDead(true);

    std::int32_t ready = -1;
    float progress = -1.0f;
    float range = -1.0f;
    // Two barrels of the twin and the single tube make three; the twin's mount is not counted on
    // top of its barrels.
    EXPECT_EQ(3, ship.getTorpedoReadiness(ready, progress, range));
    EXPECT_EQ(2, ready);
    // Averaged over mounts, not barrels: the twin gives 1 and the single 0.5, so 1.5 / 2 = 0.75.
    // Over three barrels it would be about 0.83.
    EXPECT_FLOAT_EQ(0.75f, progress);
    EXPECT_FLOAT_EQ(6500.0f, range);
    // The result is the 3 of the first barrel, not 3 + 3 + 7.
    EXPECT_EQ(3, ship.countTorpedoesInStore()) << "the type is counted once, from its first holder";

    // Fewer torpedoes than reloaded barrels: the torpedoes decide.
    for (TLUnit* barrel : twin.SubUnits)
        barrel->getAmmo()->availableBombs["sample_torpedo"] = 1;
    // Two barrels are reloaded but the store now reads 1, so one is ready. The single tube's 7
    // does not raise it, as the first holder decides.
    ship.getTorpedoReadiness(ready, progress, range);
    EXPECT_EQ(1, ready);

    TLShip& none = addShip("no_tubes", Ogre::Vector3(800, 0, 0));
    EXPECT_EQ(0, none.getTorpedoReadiness(ready, progress, range));
    // The outputs still hold the figures of the boat before, so the call must write zeros even
    // without a tube.
    EXPECT_EQ(0, ready);
    EXPECT_FLOAT_EQ(0.0f, progress);
}

TEST_F(TLShipInfoFiguresTest, aShipAttacksWhileALivingGunIsLaidOnALivingUnit)
{
    TLShip& ship = addShip("layer", Ogre::Vector3::ZERO);
    TLCannonUnit& gun = mountGun(ship, "l_gun", 127.0f);
    TLShip& enemy = addShip("l_enemy", Ogre::Vector3(900, 0, 0));
    EXPECT_FALSE(ship.isAttackingTarget());
    gun.Target = &enemy;
    EXPECT_TRUE(ship.isAttackingTarget());
    enemy.setDead(true);
    EXPECT_FALSE(ship.isAttackingTarget());
    // The enemy is revived first, so the last answer can only come from the death of the gun.
    enemy.setDead(false);
    gun.setDead(true);
    EXPECT_FALSE(ship.isAttackingTarget());
}
