/*
 * Checks a unit's basic life: what it takes from its type data when made, which hold and ammo
 * template it gets, and how its state passes through a save or a battle. The units come from
 * SLUnitTestWorld, whose manager owns them, while the save tests load into a separate SLUnit built
 * by hand. Saving writes a child named after the unit's id, and loading looks for that name, so a
 * copy has to be built with the id of the original. Battle data takes a similar path through
 * writeBattleInfo() and readBattleInfo(), but back into the same unit.
 */
#include "AttributePath.h"
#include "CargoHold.h"
#include "QMCC.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLHelpers.h"
#include "SLUnit.h"
#include "SLUnitTestSupport.h"
#include "TrackedObject.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

namespace
{
// The pointer is not checked, so the id must be one that create() of this same world has returned.
SLUnit& unitOf(SLUnitTestWorld& world, std::int32_t id)
{
    return *world.manager->getUnit(id);
}
}

TEST(SLUnit, ConstructionReadsTheTypeData)
{
    SLUnitTestWorld world;
    SLUnit& cruiser = unitOf(world, world.create("Ships.Cruiser"));
    // The getters give converted speeds: 55.56 and 64.82 are 30 and 35 times 1.852, the kilometres
    // in a nautical mile. The conversion is done in floating point, hence the tolerance.
    EXPECT_NEAR(cruiser.getSpeed(), 55.56f, 0.001f);
    EXPECT_NEAR(cruiser.getMaxSpeed(), 64.82f, 0.001f);
    EXPECT_FALSE(cruiser.isAirplane());
    EXPECT_EQ(cruiser.getTypeClass(), "Warship");
    EXPECT_FLOAT_EQ(cruiser.getMaxHealth(), 10000.0f);
    EXPECT_FLOAT_EQ(cruiser.getHealth(), 10000.0f);
    EXPECT_FLOAT_EQ(cruiser.getMaxAAVitality(), 2000.0f);
    EXPECT_EQ(cruiser.getRadarRange(), 12);
    EXPECT_NEAR(cruiser.getFuelConsumption(), 0.1f, 1e-5f);
    EXPECT_EQ(cruiser.getCrewSize(), 800);
    EXPECT_EQ(cruiser.getMinCrew(), 400);
    EXPECT_EQ(cruiser.getTypeGroupName(), "Ships");
    EXPECT_FALSE(cruiser.isJammer());

    SLUnit& tanker = unitOf(world, world.create("Ships.Tanker"));
    EXPECT_FLOAT_EQ(tanker.getMaxHealth(), 5000.0f);
    EXPECT_TRUE(tanker.isTanker());
    SLUnit& sub = unitOf(world, world.create("Ships.Sub"));
    EXPECT_EQ(sub.getTypeClass(), "Submarine");
}

// A new airplane starts with a hundredth of its tank, 4 of 400, and with a full one in debug mode.
TEST(SLUnit, NewAirplaneFuelDependsOnDebugMode)
{
    struct Case
    {
        bool debug;
        float fuel;
    };
    for (const Case& c : {Case{false, 4.0f}, Case{true, 400.0f}})
    {
        SLUnitTestWorld world;
        // The flag must be set before the unit is made, because the starting fuel is decided at
        // that moment.
        world.host.debug = c.debug;
        SLUnit& fighter = unitOf(world, world.create("Airplanes.Fighter"));
        EXPECT_TRUE(fighter.isAirplane());
        EXPECT_EQ(fighter.getTypeGroupName(), "Airplanes");
        EXPECT_FLOAT_EQ(fighter.getMaxFuel(), 400.0f);
        EXPECT_FLOAT_EQ(fighter.getFuel(), c.fuel) << "debug " << c.debug;
        EXPECT_FLOAT_EQ(fighter.getFuelConsumption(), 0.2f);
        EXPECT_TRUE(fighter.isJammer());
    }
}

// Whether there is a hold, and of what kind, depends on the type: the tanker has a liquid one even
// at capacity 0, the submarine a dry one, and this cruiser none, so getCargoHold() may be null and
// callers have to test it.
TEST(SLUnit, CargoHoldFollowsTheUnitType)
{
    struct Case
    {
        const char* model;
        bool hasHold;
        std::int32_t kind;
        float capacity;
    };
    SLUnitTestWorld world;
    for (const Case& c : {Case{"Ships.Tanker", true, CargoHold::LIQUID, 0.0f}, Case{"Ships.Sub", true, CargoHold::DRY, 50.0f},
                          Case{"Ships.Cruiser", false, 0, 0.0f}})
    {
        SLUnit& unit = unitOf(world, world.create(c.model));
        // The assertion comes first because the lines below dereference the hold; a unit that
        // lacks an expected one ends the test here instead of crashing it.
        ASSERT_EQ(unit.getCargoHold() != nullptr, c.hasHold) << c.model;
        if (!c.hasHold)
            continue;
        EXPECT_EQ(unit.getCargoHold()->getType(), c.kind) << c.model;
        EXPECT_FLOAT_EQ(unit.getCargoHold()->getCapacityLimit(), c.capacity) << c.model;
    }
}

TEST(SLUnit, AmmoTemplateFromLoadingTemplateRiflesAndGunAmmo)
{
    SLUnitTestWorld world;
    // Whole maps are compared, so an unexpected extra entry fails the test just as a wrong count
    // does.
    const SLUnit::AmmoTemplate cruiser = unitOf(world, world.create("Ships.Cruiser")).getAmmoTemplate();
    // 20 from the loading template and 150 × 2 from the two known rifles.
    EXPECT_EQ(cruiser, (SLUnit::AmmoTemplate{{"Bomb", 4.0f}, {"Shell", 320.0f}}));
    const SLUnit::AmmoTemplate fighter = unitOf(world, world.create("Airplanes.Fighter")).getAmmoTemplate();
    EXPECT_EQ(fighter, (SLUnit::AmmoTemplate{{"Ammo", 120.0f}}));
}

// Fuel, name, men and cargo are changed first, so that the tree holds more than defaults.
// Comparing the text of both saves also covers saved values that have no check of their own here.
TEST(SLUnit, SaveLoadSaveGivesEqualTrees)
{
    SLUnitTestWorld world;
    const std::int32_t id = world.create("Ships.Sub", 7);
    SLUnit& unit = unitOf(world, id);
    unit.setFuel(33.5f);
    unit.setUserName(utf8ToUtf16("Grey Ghost"));
    unit.getMen().addMen(0, 2, 12, 0.5f);
    unit.getCargoHold()->add("Ammos", "Shell", 7.0);
    const ObjectAttributeRef first = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(unit.save(first));
    ASSERT_TRUE(first->getChild("Unit_7"));

    // Built directly from the parameters with id 7, since load() searches the tree for "Unit_7".
    SLUnit copy(7, world.model("Ships.Sub.Prototype"), world.model("Ships.Sub"));
    ASSERT_TRUE(copy.load(first));
    EXPECT_FLOAT_EQ(copy.getFuel(), 33.5f);
    EXPECT_EQ(copy.getMen().getMen(0, 2), 12);
    const ObjectAttributeRef second = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(copy.save(second));
    EXPECT_EQ(QMCC::saveTreeToText(first), QMCC::saveTreeToText(second));
}

TEST(SLUnit, LoadFillsMissingValuesAndKeepsAnEmptyTemplate)
{
    SLUnitTestWorld world;
    SLUnit& unit = unitOf(world, world.create("Ships.Cruiser", 7));
    const ObjectAttributeRef saved = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(unit.save(saved));
    const ObjectAttributeRef node = getChildObject(saved, "Unit_7", false);
    node->removeChild("Fuel");
    writeChildValue<StringAttribute>(node, "AmmoTemplate", "");

    SLUnit copy(7, world.model("Ships.Cruiser.Prototype"), world.model("Ships.Cruiser"));
    // A value unlike both the saved and the expected one: if load() skipped the missing Fuel, the
    // copy would keep 99 instead of falling to 0.
    copy.setFuel(99.0f);
    ASSERT_TRUE(copy.load(saved));
    EXPECT_FLOAT_EQ(copy.getFuel(), 0.0f);
    EXPECT_EQ(copy.getAmmoTemplate(), unit.getAmmoTemplate());

    // Names and counts alternate between semicolons. "Lone" has no count after it and is dropped,
    // and the pair that is read replaces the former template entirely.
    writeChildValue<StringAttribute>(node, "AmmoTemplate", "Bomb;2;Lone;");
    ASSERT_TRUE(copy.load(saved));
    EXPECT_EQ(copy.getAmmoTemplate(), (SLUnit::AmmoTemplate{{"Bomb", 2.0f}}));
    // A tree without a child for this unit makes load() return false.
    EXPECT_FALSE(copy.load(makeObjectAttribute("Other")));
}

// In battle data the template holds weights, not pieces: 2 shells become 1600, or 800 apiece,
// while "Ammo" stays at 120. The bomb with a count of 0 is left out, which is why only two
// children are expected.
TEST(SLUnit, BattleInfoNamesTheModificationAndWeighsTheAmmo)
{
    SLUnitTestWorld world;
    SLUnit& unit = unitOf(world, world.create("Ships.Cruiser", 3));
    unit.getAmmoTemplate() = {{"Shell", 2.0f}, {"Ammo", 120.0f}, {"Bomb", 0.0f}};
    const ObjectAttributeRef info = unit.writeBattleInfo();
    EXPECT_EQ(info->getName(), "Unit_3");
    EXPECT_EQ(getStringAttribute(info, "Modification", ""), "Ships.Cruiser.Prototype");
    EXPECT_TRUE(info->getChild("Persons"));
    EXPECT_TRUE(info->getChild("Men"));
    const ObjectAttributeRef ammo = getChildObject(info, "AmmoTemplate", false);
    ASSERT_TRUE(ammo);
    EXPECT_EQ(ammo->childCount(), 2u);
    EXPECT_FLOAT_EQ(getFloatAttribute(ammo, "Shell", 0.0f), 1600.0f);
    EXPECT_FLOAT_EQ(getFloatAttribute(ammo, "Ammo", 0.0f), 120.0f);
}

// Health is taken from the result in both passes, but the saved hold is read only when the
// "Persons" node is present.
TEST(SLUnit, BattleResultReadsTheHoldOnlyWithPersons)
{
    SLUnitTestWorld world;
    SLUnit& unit = unitOf(world, world.create("Ships.Sub", 2));
    for (const bool withPersons : {false, true})
    {
        // Both passes use the same unit, so the hold is emptied first; otherwise cargo from an
        // earlier pass could pass for cargo read in this one.
        unit.getCargoHold()->clear();
        const ObjectAttributeRef result = unit.writeBattleInfo();
        writeChildValue<FloatAttribute>(result, "Health", 10.0);
        // The cargo is written by a separate hold, so the unit's own is still empty when the
        // result is read and 5 shells can only have come from there.
        CargoHold full(CargoHold::DRY, 50.0f);
        full.add("Ammos", "Shell", 5.0);
        full.save(result, "CargoStore");
        if (!withPersons)
            result->removeChild("Persons");
        unit.readBattleInfo(result);
        EXPECT_FLOAT_EQ(unit.getHealth(), 10.0f);
        EXPECT_FLOAT_EQ(unit.getCargoHold()->getAmount("Ammos", "Shell"), withPersons ? 5.0f : 0.0f)
            << "persons " << withPersons;
    }
}

TEST(SLUnit, PersonsAboardSurviveSaveAndLoadByName)
{
    SLUnitTestWorld world;
    SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(
        "<root><object name=\"Persons\"><object name=\"Halsey\"/><object name=\"Nimitz\"/>"
        "<object name=\"Spruance\"/></object></root>")));
    SLUnit& unit = unitOf(world, world.create("Ships.Cruiser", 7));
    unit.getPersons().link(persons.getPerson("Nimitz"));
    unit.getPersons().link(persons.getPerson("Halsey"));
    const ObjectAttributeRef saved = makeObjectAttribute("UnitManager");
    ASSERT_TRUE(unit.save(saved));
    const ObjectAttributeRef node = getChildObject(saved, "Unit_7", false);
    // People are saved as names, each closed by a slash. The order is not that of linking, as the
    // second one linked comes first.
    EXPECT_EQ(getStringAttribute(node, "Persons", ""), "Halsey/Nimitz/");

    // A name the person manager doesn't know is passed over without failing the load.
    writeChildValue<StringAttribute>(node, "Persons", "Gone/Nimitz/");
    SLUnit copy(7, world.model("Ships.Cruiser.Prototype"), world.model("Ships.Cruiser"));
    // Someone is put aboard before loading to show that load() replaces the list instead of adding
    // to it: one person is left, not two.
    copy.getPersons().link(persons.getPerson("Spruance"));
    ASSERT_TRUE(copy.load(saved));
    ASSERT_EQ(copy.getPersons().size(), 1u);
    EXPECT_TRUE(copy.getPersons().contains(persons.getPerson("Nimitz")));
}

TEST(SLUnit, BattleInfoCarriesThePersonsAboard)
{
    SLUnitTestWorld world;
    SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(
        "<root><object name=\"Persons\"><object name=\"Nimitz\"/></object></root>")));
    SLUnit& unit = unitOf(world, world.create("Ships.Cruiser", 7));
    SLPerson* nimitz = persons.getPerson("Nimitz");
    unit.getPersons().link(nimitz);
    nimitz->setRank(3);
    const ObjectAttributeRef info = unit.writeBattleInfo();
    EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(info, AttributePath("Persons.Nimitz"), false));
    // The rank is changed after the info was written, so getting 3 back proves that reading it
    // restores the person's own data through the shared pointer.
    nimitz->setRank(0);
    unit.readBattleInfo(info);
    EXPECT_EQ(nimitz->getRank(), 3);
}

// A model the table by type leaves out is made from the table that holds it,
// with the omission logged; one in no table keeps the airplane default.
TEST(SLUnit, AModelMissingFromTheTableByTypeIsMadeFromItsOwnTableAndLogged)
{
    struct Case
    {
        const char* model;
        bool airplane;
        const char* logged;
    };
    const Case cases[] = {
        {"Ships.Raider", false, "made from its table 'Ships'"},
        {"Airplanes.Scout", true, "made from its table 'Airplanes'"},
        {"Ships.Cruiser", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        SLUnitTestWorld world;
        const std::string model = c.model;
        // The entry is added before the unit is made, since a unit reads its type data on
        // construction. "UnitsByType" is left alone, which is the gap under test; the cruiser,
        // already listed there, is the row that must log nothing.
        const ObjectAttributeRef node(world.host.params->getOrCreateByPath(AttributePath(model), ATTR_OBJECT));
        // Type 0 is written for the scout as well, and it must still come out as an airplane, so
        // the table that holds the model decides and not this number.
        writeChildValue<IntegerAttribute>(node, "Type", 0);
        writeChildValue<FloatAttribute>(node, "Fuel", 900.0f);
        getChildObject(node, "Prototype", true);
        SLUnit& unit = unitOf(world, world.create(model));
        EXPECT_EQ(c.airplane, unit.isAirplane());
        if (!c.airplane)
        {
            EXPECT_FLOAT_EQ(900.0f, unit.getMaxFuel());
        }
        // The cruiser's row has no text to look for, and the check keeps a null pointer from
        // reaching contains().
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(world.env.log.contains(c.logged));
        }
        EXPECT_EQ(c.logged != nullptr, world.env.log.contains("is missing from \"UnitsByType\""));
    }
}
