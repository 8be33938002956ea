/*
 * Checks what SLBattle::addUnit does to a unit and to the records of the battle: which units are
 * refused, what is reset and counted, how guns and ranges are noted, and how a random draw or a
 * loaded warhead decides the outcome. Each test builds an SLBattleWorld, edits its parameters
 * through setParam and the helpers on top of it, makes units with owned() and joins them to an
 * SLBattle. The parameter edits come before the unit is made. Where a draw decides, joinDrawing
 * looks ahead in the random stream, so the expected outcome is computed from the very number the
 * join uses.
 */
#include "SLBattleTestSupport.h"

#include "SLAmmoLoadout.h"
#include "SLEconomist.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLTechnology.h"

#include <OgreExt/Math.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
const char* const CRUISER_MOD = "Ships.SampleCruiser.Prototype";
const char* const FIGHTER_MOD = "Airplanes.SampleFighter.Prototype";

// Joins the unit to the battle and returns the synchronised draw its joining
// met: the draw is peeked at and the stream put back before the join.
float joinDrawing(SLBattle& battle, std::uint8_t side, const SharedRef<SLUnit>& unit)
{
    // Reading a draw moves the stream on, so the position is saved first and put back afterwards;
    // addUnit then meets the same number. The returned value is the deciding one only while that
    // decision takes the first draw of the join.
    const std::uint16_t position = OgreExt::Math::GetRandomPos();
    const float draw = OgreExt::Math::UnitRandom();
    OgreExt::Math::SetRandomPos(position);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // A refused join is reported and the draw is still returned.
    EXPECT_TRUE(battle.addUnit(side, unit));
    return draw;
}

// Sets a value of the shipped parameters as text ("Ships.SampleCruiser.Prototype.IsJammer").
void setParam(SLBattleWorld& world, const std::string& path, int type, const std::string& value)
{
    // The type serves a node that does not exist yet: it is made on the way and then reads its
    // value from the text, so callers pass numbers and flags as strings.
    world.host.params->getOrCreateByPath(AttributePath(path), type)->fromString(value);
}

// A slot of the modification at `modification` ("Ships.SampleCruiser.Prototype").
void addSlot(SLBattleWorld& world, const std::string& modification, const std::string& slot,
             const std::string& table, const std::string& device)
{
    // Slot "a" of the cruiser ends up at "Ships.SampleCruiser.Prototype.Slots.a". Table and device
    // are two separate values and nothing here checks that the device exists, which lets a case
    // name one that is not listed.
    const std::string path = modification + ".Slots." + slot;
    setParam(world, path + ".Table", ATTR_STRING, table);
    setParam(world, path + ".Device", ATTR_STRING, device);
}

// The shipped cruiser's own slots are taken off, so that only the slots a case
// adds are counted.
void clearShippedSlots(SLBattleWorld& world)
{
    // The whole node goes, and the first addSlot makes it again. Only the cruiser is touched;
    // other models keep the slots they have.
    world.node(CRUISER_MOD)->removeChild("Slots");
}

// The content is a table and a name joined by a dot, as in "Rifles.sample_gun". The amount counts
// barrels: one slot holding a turret of 3 adds 3 guns.
void addTurret(SLBattleWorld& world, const std::string& name, const std::string& content, int amount)
{
    setParam(world, "Turrets." + name + ".Content", ATTR_STRING, content);
    setParam(world, "Turrets." + name + ".Amount", ATTR_INTEGER, std::to_string(amount));
}

// Marks the technology ("U_Shnor") researched for the player, through a save
// of the player's tree: the shipped parameters research nothing at the start.
void research(SLBattleWorld& world, std::uint8_t player, const std::string& technology)
{
    SLTechnology& tree = world.ai->getPlayer(player)->getEconomist().getTechnology();
    const ObjectAttributeRef section = makeObjectAttribute("Player");
    // A failed ASSERT leaves only this helper and the calling test runs on, so a caller has to
    // check for itself that the technology arrived, as the snorkel test does with hasTechnology.
    ASSERT_TRUE(tree.save(section));
    const ObjectAttributeRef record = getAttributeByPath<ObjectAttribute>(
        section, AttributePath("Technology.TechType_0." + technology), true);
    // These values change the saved copy alone; the tree takes them over in the load that follows.
    writeChildValue<IntegerAttribute>(record, "Type", 1);
    writeChildValue<IntegerAttribute>(record, "Status", SLTechnology::STATUS_RESEARCHED);
    ASSERT_TRUE(tree.load(section));
}

}

// A refusal must leave no half-done work: the counters, lists, gun records and the unit's fighting
// flag all have to look as they did before the call.
TEST(SLBattleAddUnit, remoteUnitsAndUnitsOfABattleAreRefusedAndCountedNowhere)
{
    struct Case
    {
        const char* name;
        std::function<void(SLUnit&)> prepare;
    };
    const std::vector<Case> cases = {
        {"remote", [](SLUnit& unit) { unit.setRemote(true); }},
        {"in a battle", [](SLUnit& unit) { unit.setBattleId(9); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        const SharedRef<SLUnit> unit = world.get(world.owned(SLBattleWorld::FIRST, "Ships.SampleCruiser"));
        c.prepare(*unit);
        SLBattle battle(0);
        // The battle has id 0 and the second case's unit already carries id 9, so it is membership
        // of another battle that is refused here.
        EXPECT_FALSE(battle.addUnit(SLBattleWorld::FIRST, unit));
        EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::FIRST), 0);
        EXPECT_EQ(battle.ShipsCount, 0);
        EXPECT_TRUE(battle.AllUnits.empty());
        // at() throws for a missing key, so this also needs the list of the side to exist, though
        // empty, in a battle nobody has joined.
        EXPECT_TRUE(battle.AggressiveUnits.at(SLBattleWorld::FIRST).empty());
        EXPECT_EQ(battle.UnitsGuns->childCount(), 0u);
        // Holds for the second case too: setting a battle id alone does not make a unit count as
        // fighting.
        EXPECT_FALSE(unit->isInFighting());
    }
}

TEST(SLBattleAddUnit, aJoiningUnitIsStampedListedAndCounted)
{
    SLBattleWorld world;
    // The update count is the clock a joining unit is stamped with; 77 must come back as its
    // battle zero time.
    world.ai->setUpdateCount(77);
    const SharedRef<SLUnit> ship = world.get(world.owned(SLBattleWorld::SECOND, "Ships.SampleCruiser"));
    const SharedRef<SLUnit> plane = world.get(world.owned(SLBattleWorld::SECOND, "Airplanes.SampleFighter"));
    // Leftovers of an earlier fight. Without them the checks for 0 and false below would pass even
    // if the join reset nothing.
    ship->setLastTorpedoShootingTime(12);
    ship->setBattleGoingOutFlag(true);
    SLBattle battle(4);
    ASSERT_TRUE(battle.addUnit(SLBattleWorld::SECOND, ship));
    ASSERT_TRUE(battle.addUnit(SLBattleWorld::SECOND, plane));
    EXPECT_EQ(ship->getBattleId(), 4);
    EXPECT_TRUE(ship->isInFighting());
    EXPECT_EQ(ship->getLastTorpedoShootingTime(), 0);
    EXPECT_EQ(ship->getBattleZeroTime(), 77);
    EXPECT_FALSE(ship->getBattleGoingOutFlag());
    EXPECT_EQ(world.unitsCount(battle, SLBattleWorld::SECOND), 2);
    EXPECT_EQ(battle.getPlayerAirplanesCount(SLBattleWorld::SECOND), 1);
    EXPECT_EQ(battle.getPlayerAirplanesCount(SLBattleWorld::FIRST), 0);
    EXPECT_EQ(battle.ShipsCount, 1);
    EXPECT_EQ(battle.AirplanesCount, 1);
    // The men of a side are pooled over all its units, ship and airplane alike, so the total is
    // the sum of both crews.
    EXPECT_EQ(battle.TotalMen.at(SLBattleWorld::SECOND)->getTotal(),
              ship->getMen().getTotal() + plane->getMen().getTotal());
    // Both lists are kept by side and then by unit type number. The ship is looked up among the
    // aggressive units and the airplane among the targets, each alone under its type.
    const auto& aggressive = battle.AggressiveUnits.at(SLBattleWorld::SECOND);
    EXPECT_EQ(aggressive.at(ship->getUnitTypeNumber()).size(), 1u);
    EXPECT_EQ(battle.TargetUnits.at(SLBattleWorld::SECOND).at(plane->getUnitTypeNumber()).size(), 1u);
    EXPECT_EQ(battle.AllUnits.size(), 2u);
}

// In the first case two single slots give 1 + 1 and the turret gives 3, so 5 guns. The airplane's
// gun is counted as well, but the opening range stays 0 because only ships offer theirs.
TEST(SLBattleAddUnit, gunsAreCountedPerTypeAndShipsOfferTheirLongestRange)
{
    struct Case
    {
        const char* name;
        const char* model;
        std::function<void(SLBattleWorld&)> slots;
        std::int32_t guns;
        float openingRange;
    };
    const std::vector<Case> cases = {
        {"two gun slots and a turret of three", "Ships.SampleCruiser",
         [](SLBattleWorld& w) {
             addTurret(w, "triple", "Rifles.sample_gun", 3);
             addSlot(w, CRUISER_MOD, "a", "Rifles", "sample_gun");
             addSlot(w, CRUISER_MOD, "b", "Rifles", "sample_gun");
             addSlot(w, CRUISER_MOD, "c", "Turrets", "triple");
         },
         5, 18000.0f},
        {"a turret of torpedoes", "Ships.SampleCruiser",
         [](SLBattleWorld& w) {
             addTurret(w, "tubes", "Ammos.Torpedo", 3);
             addSlot(w, CRUISER_MOD, "a", "Turrets", "tubes");
         },
         0, 0.0f},
        {"a turret that is not listed", "Ships.SampleCruiser",
         [](SLBattleWorld& w) { addSlot(w, CRUISER_MOD, "a", "Turrets", "nowhere"); }, 0, 0.0f},
        {"a gun that is not listed", "Ships.SampleCruiser",
         [](SLBattleWorld& w) { addSlot(w, CRUISER_MOD, "a", "Rifles", "nowhere"); }, 0, 0.0f},
        {"another table", "Ships.SampleCruiser",
         [](SLBattleWorld& w) { addSlot(w, CRUISER_MOD, "a", "Probes", "sample_gun"); }, 0, 0.0f},
        {"an airplane's gun", "Airplanes.SampleFighter",
         [](SLBattleWorld& w) { addSlot(w, FIGHTER_MOD, "a", "Rifles", "sample_gun"); }, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        clearShippedSlots(world);
        c.slots(world);
        const SharedRef<SLUnit> unit = world.get(world.owned(SLBattleWorld::FIRST, c.model));
        SLBattle battle(0);
        ASSERT_TRUE(battle.addUnit(SLBattleWorld::FIRST, unit));
        EXPECT_EQ(SLBattleWorld::gunCount(battle, unit->getId(), "sample_gun"), c.guns);
        // gunCount returns -1 for a unit without an entry, so 0 proves more than absence: every
        // joined unit has an entry, and an unlisted gun is never written into it.
        EXPECT_EQ(SLBattleWorld::gunCount(battle, unit->getId(), "nowhere"), 0);
        // The ship combat and the building combat each hold an opening range of their own, and a
        // joining ship has to raise both.
        EXPECT_FLOAT_EQ(battle.shipCombat->openingRange.getRange(), c.openingRange);
        EXPECT_FLOAT_EQ(battle.buildingUnitCombat->openingRange.getRange(), c.openingRange);
    }
}

// The campaign makes its warships from the players' modification tables,
// whose gun mounts are turrets: each must count its barrels when the ship
// joins a battle, or the ship fights with no guns at all.
TEST(SLBattleAddUnit, theCampaignsWarshipsCountTheBarrelsOfTheirTurrets)
{
    struct Case
    {
        const char* model;
        std::int32_t barrels;
    };
    for (const Case& c : {Case{"Ships.SampleCruiser", 4}, Case{"Ships.SampleDestroyer", 2}})
    {
        SCOPED_TRACE(c.model);
        SLBattleWorld world;
        // The prototype comes from the player's modification table and is handed to createUnit,
        // unlike owned(), which goes by the model name alone.
        const ObjectAttributeRef table = world.ai->getPlayer(SLBattleWorld::FIRST)->getEconomist().getModifications();
        const ObjectAttributeRef prototype = getAttributeByPath<ObjectAttribute>(
            table, AttributePath(std::string(c.model) + ".Prototype"), false);
        ASSERT_TRUE(prototype);
        const std::int32_t id = world.units->createUnit(c.model, prototype);
        // The id is checked before use because get(id) is dereferenced in the next statement.
        ASSERT_GE(id, 0);
        world.get(id)->setOwner(SLBattleWorld::FIRST);
        SLBattle battle(0);
        ASSERT_TRUE(battle.addUnit(SLBattleWorld::FIRST, world.get(id)));
        EXPECT_EQ(SLBattleWorld::gunCount(battle, id, "sample_gun"), c.barrels);
        EXPECT_FLOAT_EQ(battle.shipCombat->openingRange.getRange(), 18000.0f);
    }
}

// The range goes 8000, then 18000 when the destroyer joins, and the second cruiser with its 8000
// does not pull it back. After fix() even 30000 changes nothing, so ships arriving later cannot
// reopen the distance.
TEST(SLBattleAddUnit, theOpeningRangeIsTheLongestUntilAShipEngagementFixesIt)
{
    SLBattleWorld world;
    clearShippedSlots(world);
    addSlot(world, CRUISER_MOD, "a", "Rifles", "sample_dp");
    addSlot(world, "Ships.SampleDestroyer.Prototype", "a", "Rifles", "sample_gun");
    SLBattle battle(0);
    ASSERT_TRUE(battle.addUnit(0, world.get(world.owned(0, "Ships.SampleCruiser"))));
    EXPECT_FLOAT_EQ(battle.shipCombat->openingRange.getRange(), 8000.0f);
    ASSERT_TRUE(battle.addUnit(1, world.get(world.owned(1, "Ships.SampleDestroyer"))));
    EXPECT_FLOAT_EQ(battle.shipCombat->openingRange.getRange(), 18000.0f);
    ASSERT_TRUE(battle.addUnit(0, world.get(world.owned(0, "Ships.SampleCruiser"))));
    EXPECT_FLOAT_EQ(battle.shipCombat->openingRange.getRange(), 18000.0f);
    battle.shipCombat->openingRange.fix();
    battle.shipCombat->noteGunRange(30000.0f);
    EXPECT_FLOAT_EQ(battle.shipCombat->openingRange.getRange(), 18000.0f);
}

TEST(SLBattleAddUnit, aSubmarineIsSurfacedAtABaseAndSubmergedAtSeaBelowThreeQuarters)
{
    SLBattleWorld world;
    SLBase& base = world.base("SampleBase", SLBattleWorld::SECOND);
    SLFormation& attacker = world.force(SLBattleWorld::FIRST, {"Ships.SampleCruiser"});
    SLBattle atBase(0);
    // Naming the attacking formation and the base turns this into a battle at a base, which has to
    // be done before the submarine joins.
    atBase.setBase(attacker.getId(), base.getId());
    const SharedRef<SLUnit> docked = world.get(world.owned(SLBattleWorld::SECOND, "Ships.SampleSubmarine"));
    docked->setUnderWater(true);
    // At a base nothing is left to chance, so the stream must not move. A needless draw would
    // shift every later draw from the same stream.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    ASSERT_TRUE(atBase.addUnit(SLBattleWorld::SECOND, docked));
    EXPECT_FALSE(docked->isUnderWater());
    EXPECT_EQ(OgreExt::Math::GetRandomPos(), before);

    SLBattle atSea(1);
    // Notes that both outcomes came up. Were all 40 draws on one side of 0.75, the comparison in
    // the loop would prove only half the rule.
    bool seen[2] = {false, false};
    for (int i = 0; i < 40; ++i)
    {
        const SharedRef<SLUnit> sub = world.get(world.owned(SLBattleWorld::FIRST, "Ships.SampleSubmarine"));
        const std::uint16_t position = OgreExt::Math::GetRandomPos();
        const float draw = joinDrawing(atSea, SLBattleWorld::FIRST, sub);
        EXPECT_EQ(sub->isUnderWater(), draw < 0.75f) << draw;
        // joinDrawing puts the stream back, so the join alone accounts for the step of one. The
        // cast lets the position wrap from 65535 to 0 as the 16-bit counter does.
        EXPECT_EQ(OgreExt::Math::GetRandomPos(), std::uint16_t(position + 1));
        seen[sub->isUnderWater() ? 1 : 0] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// The snorkel lowers the chance from 0.75 to 0.5. A draw of 0.6 therefore leaves a submarine
// surfaced on the side that has it and submerged on the side that has not.
TEST(SLBattleAddUnit, aSnorkelOfItsSideHalvesASubmarinesChanceToStartSubmerged)
{
    struct Case
    {
        const char* name;
        std::uint8_t side;
        float chance;
    };
    // Only the first player has the snorkel; the side a unit fights for decides.
    const std::vector<Case> cases = {
        {"the side with the snorkel", SLBattleWorld::FIRST, 0.5f},
        {"the side without", SLBattleWorld::SECOND, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        research(world, SLBattleWorld::FIRST, "U_Shnor");
        // The tree's record is named "U_Shnor" while the player is asked for "Shnor", without the
        // prefix. The second check makes sure the other side did not gain it too.
        ASSERT_TRUE(world.ai->getPlayer(SLBattleWorld::FIRST)->hasTechnology("Shnor"));
        ASSERT_FALSE(world.ai->getPlayer(SLBattleWorld::SECOND)->hasTechnology("Shnor"));
        SLBattle atSea(0);
        bool betweenTheChances = false;
        for (int i = 0; i < 60; ++i)
        {
            const SharedRef<SLUnit> sub = world.get(world.owned(c.side, "Ships.SampleSubmarine"));
            const float draw = joinDrawing(atSea, c.side, sub);
            EXPECT_EQ(sub->isUnderWater(), draw < c.chance) << draw;
            betweenTheChances = betweenTheChances || (draw >= 0.5f && draw < 0.75f);
        }
        // Draws between the two chances tell them apart.
        EXPECT_TRUE(betweenTheChances);
    }
}

// std::map keeps its keys sorted, so the prefixes a_ and b_ fix which warhead comes first. The
// first entry with a count above 0 decides and the search ends there: a plane is listed as one
// kind of carrier, not both.
TEST(SLBattleAddUnit, theFirstLoadedWarheadMakesTheCarrier)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::int32_t> loaded;
        std::int32_t bio;
        std::int32_t nuclear;
    };
    const std::vector<Case> cases = {
        {"biological before atomic", {{"a_bio", 1}, {"b_atom", 1}}, 1, 0},
        {"atomic before biological", {{"a_atom", 1}, {"b_bio", 1}}, 0, 1},
        {"an empty biological entry", {{"a_bio", 0}, {"b_atom", 1}}, 0, 1},
        {"plain bombs", {{"sample_bomb", 1}}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        for (const char* name : {"a_bio", "b_bio"})
            setParam(world, std::string("Ammos.") + name + ".WarHeadTyp", ATTR_STRING, "Biolog");
        for (const char* name : {"a_atom", "b_atom"})
            setParam(world, std::string("Ammos.") + name + ".WarHeadTyp", ATTR_STRING, "Atom");
        const SharedRef<SLUnit> plane = world.get(world.owned(SLBattleWorld::FIRST, "Airplanes.SampleFighter"));
        ASSERT_TRUE(plane->getLoadout());
        // The rack names each ammunition with a share of 1 before anything is loaded, including
        // the entry whose loaded count is 0.
        SLAmmoAmounts rack;
        for (const auto& entry : c.loaded)
            rack[entry.first] = 1.0f;
        plane->getLoadout()->setRack(0, &rack);
        for (const auto& entry : c.loaded)
            plane->getLoadout()->loadAmmo(entry.first, entry.second);
        SLBattle battle(0);
        // A carrier from before the join, with a value unlike that of a new one. It must still be
        // there with its 2 at the end, so the join may add to the map but not rebuild it.
        battle.bioBombCarriers[99] = 2;
        ASSERT_TRUE(battle.addUnit(SLBattleWorld::FIRST, plane));
        EXPECT_EQ(battle.bioBombCarriers.count(plane->getId()), std::size_t(c.bio));
        EXPECT_EQ(battle.nuclearBombCarriers.count(plane->getId()), std::size_t(c.nuclear));
        for (const auto* carriers : {&battle.bioBombCarriers, &battle.nuclearBombCarriers})
        {
            const auto found = carriers->find(plane->getId());
            // A newly listed carrier starts with the value 5; a plane missing from the map passes
            // as well, since the counts above have settled that.
            EXPECT_TRUE(found == carriers->end() || found->second == 5);
        }
        EXPECT_EQ(battle.bioBombCarriers.at(99), 2);
    }
}

TEST(SLBattleAddUnit, twoJammersGiveTheirPlayerTwoAndAJammingChance)
{
    SLBattleWorld world;
    setParam(world, std::string(FIGHTER_MOD) + ".IsJammer", ATTR_BOOLEAN, "true");
    SLBattle battle(0);
    for (const char* model : {"Airplanes.SampleFighter", "Airplanes.SampleFighter", "Ships.SampleCruiser",
                              "Ships.SampleCruiser", "Ships.SampleCruiser"})
        ASSERT_TRUE(battle.addUnit(SLBattleWorld::FIRST, world.get(world.owned(SLBattleWorld::FIRST, model))));
    EXPECT_EQ(battle.Jammers.at(SLBattleWorld::FIRST), 2);
    // The chance is the share of jammers among the side's units plus 0.25: 2 of 5 give 0.4,
    // together 0.65. A side without jammers gets 0 and not the bare 0.25.
    EXPECT_FLOAT_EQ(battle.getJammingChance(SLBattleWorld::FIRST), 2.0f / 5.0f + 0.25f);
    EXPECT_FLOAT_EQ(battle.getJammingChance(SLBattleWorld::SECOND), 0.0f);
    // The side has no entry at all, so code that reads Jammers must allow for a missing key.
    EXPECT_EQ(battle.Jammers.count(SLBattleWorld::SECOND), 0u);
}
