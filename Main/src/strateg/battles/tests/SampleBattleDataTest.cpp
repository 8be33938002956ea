// Battles made of the shipped units as they stand: what each side brings
// comes from the campaign's own parameters, with nothing added by the test.

#include "SLBattleTestSupport.h"

#include "SLAmmoLoadout.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

namespace
{
const char* const SAMPLE_GUN = "SampleGun";

// A unit of the shipped jammer variant of the fighter.
std::int32_t jammer(SLBattleWorld& world, std::uint8_t player)
{
    // The second argument picks the variant node below the aircraft type. The new unit gets its
    // owner in a separate step, and the id is returned even if the lookup fails.
    const std::int32_t id =
        world.units->createUnit("Airplanes.SampleFighter", world.node("Airplanes.SampleFighter.Jammer"));
    if (const SharedRef<SLUnit> unit = world.get(id))
        unit->setOwner(player);
    return id;
}

// A fighter of the player with the shipped atomic bomb hung on its rack.
std::int32_t atomicBomber(SLBattleWorld& world, std::uint8_t player)
{
    const std::int32_t id = world.owned(player, "Airplanes.SampleFighter");
    SLAmmoLoadout* loadout = world.get(id)->getLoadout();
    // Without a loadout the fighter comes back unarmed, and the check of the bomb carriers in the
    // test then fails.
    if (!loadout)
        return id;
    SLAmmoAmounts rack;
    rack["sample_atom_bomb"] = 1.0f;
    // Two steps are needed: setRack says what the rack holds, and loadAmmo puts the one bomb on
    // it.
    loadout->setRack(0, &rack);
    loadout->loadAmmo("sample_atom_bomb", 1);
    return id;
}

// The longest range of the shipped cruiser's guns, as the engagements take it.
float cruiserRange(const SLBattleWorld& world)
{
    // The data gives the range in kilometres and the battle works in metres. A missing entry
    // becomes 0, which the assertion at the start of the first test catches.
    return getFloatAttribute(world.node(std::string("Rifles.") + SAMPLE_GUN), "Range", 0.0f) * 1000.0f;
}
}

TEST(SampleBattleData, twoSampleFormationsBringTheirGunsJammersAndBombs)
{
    SLBattleWorld world;
    ASSERT_GT(cruiserRange(world), 18000.0f) << "the cruiser's gun outranges the other sample guns";
    SLFormation& first = world.force(SLBattleWorld::FIRST, {CRUISER});
    const std::int32_t blinder = jammer(world, SLBattleWorld::FIRST);
    const std::int32_t bomber = atomicBomber(world, SLBattleWorld::FIRST);
    // Both aircraft join before the battle is built, because its constructor counts guns, jammers
    // and bomb carriers from the formations as they stand.
    first.addUnit(blinder, false);
    first.addUnit(bomber, false);
    SLFormation& second = world.force(SLBattleWorld::SECOND, {CRUISER, "Ships.SampleTanker"});

    SLBattle battle(1, first.getId(), second.getId());

    // A bow gun and a twin turret of the same gun.
    for (const SLFormation* side : {&first, &second})
        EXPECT_EQ(SLBattleWorld::gunCount(battle, *side->getUnitsId().begin(), SAMPLE_GUN), 3);
    // The last id is the tanker, the second type passed to force, and it has to bring no gun of
    // this kind.
    EXPECT_EQ(SLBattleWorld::gunCount(battle, *second.getUnitsId().rbegin(), SAMPLE_GUN), 0);
    EXPECT_EQ(SLBattleWorld::gunCount(battle, blinder, SAMPLE_GUN), 0);
    EXPECT_FLOAT_EQ(battle.shipCombat->openingRange.getRange(), cruiserRange(world));
    EXPECT_FLOAT_EQ(battle.buildingUnitCombat->openingRange.getRange(), cruiserRange(world));
    EXPECT_TRUE(world.get(blinder)->isJammer());
    EXPECT_EQ(battle.Jammers.at(SLBattleWorld::FIRST), 1);
    EXPECT_EQ(battle.Jammers.count(SLBattleWorld::SECOND), 0u);
    // One jammer among the three units of the first side gives 1/3, and 0.25 is added, about 0.583
    // in all.
    EXPECT_FLOAT_EQ(battle.getJammingChance(SLBattleWorld::FIRST), 1.0f / 3.0f + 0.25f);
    // Comparing the whole map also shows that neither the cruiser nor the jammer is taken for a
    // carrier.
    EXPECT_EQ(battle.nuclearBombCarriers, (std::map<std::int32_t, std::int32_t>{{bomber, 5}}));
    EXPECT_TRUE(battle.bioBombCarriers.empty());
}

TEST(SampleBattleData, theSampleBasesDefendersBringTheirGunsAndJammers)
{
    SLBattleWorld world;
    SLBase& base = world.base("SampleBase", SLBattleWorld::SECOND);
    SLFormation& stationed = world.force(SLBattleWorld::SECOND, {CRUISER});
    const std::int32_t blinder = jammer(world, SLBattleWorld::SECOND);
    stationed.addUnit(blinder, false);
    // The defenders reach the battle only through the base, so the formation has to be stationed
    // there before setBase is called.
    base.addFormation(stationed.getId(), false);
    SLFormation& attacker = world.force(SLBattleWorld::FIRST, {"Ships.SampleTanker"});

    SLBattle battle(2);
    battle.setBase(attacker.getId(), base.getId());

    EXPECT_EQ(SLBattleWorld::gunCount(battle, *stationed.getUnitsId().begin(), SAMPLE_GUN), 3);
    // The attacking tanker has no such gun, so this range must come from the cruiser stationed in
    // the base.
    EXPECT_FLOAT_EQ(battle.buildingUnitCombat->openingRange.getRange(), cruiserRange(world));
    EXPECT_EQ(battle.Jammers.at(SLBattleWorld::SECOND), 1);
    EXPECT_FLOAT_EQ(battle.getJammingChance(SLBattleWorld::SECOND), 1.0f / 2.0f + 0.25f);
    // The defenders' jammer is one of two units, which gives 0.5 + 0.25 = 0.75. The attacker has
    // none and gets 0, so the 0.25 is not granted without a jammer.
    EXPECT_FLOAT_EQ(battle.getJammingChance(SLBattleWorld::FIRST), 0.0f);
}

TEST(SampleBattleData, everyShippedBuildingKindAndShipTypeHasItsNuclearChance)
{
    SLBattleWorld world;
    for (const char* group : {"Buildings", "Ships"})
    {
        const ObjectAttributeRef kinds = world.node(group);
        ASSERT_TRUE(kinds);
        for (auto kind = kinds->childrenBegin(); kind != kinds->childrenEnd(); ++kind)
        {
            SCOPED_TRACE(std::string(group) + "." + kind->first);
            const ObjectAttributeRef node(kind->second);
            ASSERT_TRUE(node && node->getChild("Nuc_Dest_Prob"));
            // The default of -1 lies outside the allowed 0 to 1000, so an entry that exists but
            // yields no number fails the next check instead of passing as 0.
            const std::int32_t chance = getIntAttribute(node, "Nuc_Dest_Prob", -1);
            EXPECT_GE(chance, 0);
            EXPECT_LE(chance, 1000);
        }
    }
}

TEST(SampleBattleData, theShippedBiologicalBombMakesABiologicalCarrier)
{
    SLBattleWorld world;
    const std::int32_t id = world.owned(SLBattleWorld::FIRST, "Airplanes.SampleFighter");
    SLAmmoLoadout* loadout = world.get(id)->getLoadout();
    // Stops the test here, since the loadout is dereferenced just below.
    ASSERT_TRUE(loadout);
    SLAmmoAmounts rack;
    rack["sample_bio_bomb"] = 1.0f;
    loadout->setRack(0, &rack);
    loadout->loadAmmo("sample_bio_bomb", 1);
    SLFormation& first = world.force(SLBattleWorld::FIRST, {CRUISER});
    first.addUnit(id, false);
    SLFormation& second = world.force(SLBattleWorld::SECOND, {CRUISER});

    SLBattle battle(1, first.getId(), second.getId());

    // A biological bomb must be listed here alone. The empty nuclear map below shows that the two
    // kinds are kept apart.
    EXPECT_EQ(battle.bioBombCarriers, (std::map<std::int32_t, std::int32_t>{{id, 5}}));
    EXPECT_TRUE(battle.nuclearBombCarriers.empty());
}
