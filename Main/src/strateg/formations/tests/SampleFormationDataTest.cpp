/*
 * Checks the shipped parameters, configuration and string tables against what the formation code
 * expects of them. Files are read whole and fed into a test world, and the tests then either look
 * up nodes directly or build formations from the data and ask them for their derived values.
 * Lookups mostly pass a default outside the accepted range, so that a missing entry fails just as
 * a wrong one does. Worlds are built anew within each test, and often for each case, so no state
 * passes from one to the next.
 */
#include "SLFormation.h"
#include "ConfigValues.h"
#include "HuntingAction.h"
#include "SLFormationSampleWorld.h"
#include "SLFormationTestSupport.h"
#include "SLFuelManager.h"
#include "SLHelpers.h"
#include "SLStrategist.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Returns the whole file as one string. A file that cannot be opened yields an empty string rather
// than an error, so a wrong path shows up later, as failed lookups in the test that uses the text.
std::string readSampleFile(const std::string& path)
{
    // The path is appended as it is, so it has to begin with a slash. Binary mode keeps the bytes
    // and line ends unchanged on each platform.
    std::ifstream in(std::string(QM_DATA_DIR) + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readSampleParams()
{
    return readSampleFile("/arch0000/params/GameParams.xml");
}

// The shipped game parameters and configuration.
struct SampleFormationWorld : SLFormationTestWorld
{
    // The parameters go to the base constructor, so the parameter tree is there before the
    // configuration is put in place.
    SampleFormationWorld() : SLFormationTestWorld(readSampleParams())
    {
        // Sets the configuration that host.getConfigValue reads in the tests below. The path is
        // joined by the preprocessor, so QM_CONFIG_DIR has to be a string literal.
        host.config = ObjectAttributeRef(QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml"));
    }
};
}

// Type names are made by adding the player's name, so both sides must offer the same set of types
// with the same derived values.
TEST(SampleFormationData, eachPlayerHasItsFormationTypes)
{
    for (const std::string player : {"usa", "japan"})
    {
        SCOPED_TRACE(player);
        SampleFormationWorld world;
        SLFormation& fleet = world.formation("Fleet_" + player);
        // Both divisions hang under the fleet, one with the cruiser and one with the tanker, so
        // the fleet's values asserted below come from its children and not from ships of its own.
        SLFormation& division = world.child(fleet, {world.unit("Ships.SampleCruiser")}, "Division_" + player);
        SLFormation& tankers = world.child(fleet, {world.unit("Ships.SampleTanker")}, "Tanker_Division_" + player);
        SLFormation& squadron = world.formation("Fighter_Squadron_" + player);
        // Derived values such as the kind and the visual range are read only after this refresh.
        fleet.updateParams();
        squadron.updateParams();

        // The default of -1 keeps a missing level apart from the level 0 that the squadron is
        // expected to have.
        EXPECT_EQ(2, getIntAttribute(fleet.getTypeNode(), "HierarchyLevel", -1));
        EXPECT_EQ(1, getIntAttribute(division.getTypeNode(), "HierarchyLevel", -1));
        EXPECT_EQ(0, getIntAttribute(squadron.getTypeNode(), "HierarchyLevel", -1));
        // The level the formation reports must agree with the HierarchyLevel its type node holds.
        EXPECT_EQ(2, fleet.getLevel());
        EXPECT_TRUE(tankers.isTransporter());
        EXPECT_FALSE(division.isTransporter());
        EXPECT_EQ(FK_AIR, squadron.getKind());
        // The sample cruiser carries an air group: its division is a carrier group.
        EXPECT_EQ(FK_CARRIER_GROUP, fleet.getKind());
        // The passenger places of the fleet's ships (the cruiser has nine).
        EXPECT_EQ(29, fleet.getPassengerCapacity());
        EXPECT_FLOAT_EQ(40.0f, fleet.getVisualRange());
        EXPECT_FLOAT_EQ(60.0f, squadron.getVisualRange());
        EXPECT_FALSE(fleet.isAirAttackEnable());
    }
}

// The cruiser names its air group by a string, which nothing in the XML ties to an existing
// formation type. The test follows that name to its node.
TEST(SampleFormationData, theCruisersAirGroupTypeExists)
{
    SampleFormationWorld world;
    const SharedRef<SLUnit> cruiser = world.get(world.unit("Ships.SampleCruiser"));
    const std::string airGroup = getStringAttribute(cruiser->getTypeNode(), "Airgroup", "");
    EXPECT_TRUE(world.node("Formations." + airGroup));
    EXPECT_EQ(2, getIntAttribute(cruiser->getTypeNode(), "AirplanesCount", 0));
    EXPECT_TRUE(world.node("Formations.TransUnitFormation"));
}

// Creates formations through the players' armed forces, so the contents come from the shipped data
// and not from units added by the test.
TEST(SampleFormationData, eachPlayerCreatesItsFormationsWithTheirContents)
{
    struct Case
    {
        std::uint8_t player;
        const char* prototype;
        const char* unitType;
        std::int32_t units;
    };
    // Player 0 is paired with a usa type and player 1 with a japan type. The unit type is compared
    // by name, and each formation must hold three units.
    const Case cases[] = {{0, "Division_usa", "Submarine", 3}, {1, "Fighter_Squadron_japan", "Fighter", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prototype);
        SLFormationSampleWorld world;
        SLFormation* formation = world.ai->getPlayer(c.player)->getArmedForces().createFormation(c.prototype, 0, 0);
        // A null result stops the test here, before the pointer is used.
        ASSERT_NE(nullptr, formation);
        EXPECT_EQ(c.player, formation->getPlayerId());
        // The exact size is required before the loop, since a loop over an empty list would pass
        // without checking a unit.
        ASSERT_EQ(std::size_t(c.units), formation->getAllUnits().size());
        for (std::int32_t id : formation->getAllUnits())
        {
            // Units store their type as a number, so it is turned back into a name for the
            // comparison.
            EXPECT_EQ(c.unitType, world.units->getTypeName(world.get(id)->getUnitTypeNumber()));
            EXPECT_EQ(c.player, world.get(id)->getPlayerId());
        }
    }
}

// Runs the creation through the script function, then looks at the result from the C++ side.
TEST(SampleFormationData, aFormationMadeByAScriptGoesToSeaManned)
{
    SLFormationSampleWorld world;
    ScriptContext& lua = *world.scripts.getCurrentContext();
    // A result of 0 means that the script ran without error.
    ASSERT_EQ(0, lua.doString("made = sl_create_formation ('usa', 'Division_usa', 0, 0)"));
    ASSERT_TRUE(lua.getGlobal("made").isTable());
    // The formation is fetched from player 0's armed forces and not from the script's table, which
    // also shows that the name 'usa' led to that player.
    const SLFormation* formation = world.ai->getPlayer(0)->getArmedForces().getFormations().getTargetsAs<SLFormation>()[0];
    FormationCrewSummary crews;
    formation->getCrewSummary(crews);
    // A minimum of 0 would let the next comparison hold even for empty ships, so it is ruled out
    // first.
    ASSERT_GT(crews.shipMinCrew, 0);
    EXPECT_GE(crews.shipCrewPresent, crews.shipMinCrew);
}

// Walks the whole contents table and resolves the names in it, which are plain strings that a
// typing error could break unnoticed.
TEST(SampleFormationData, everyContentsLineNamesAPrototypeOrAUnitType)
{
    SampleFormationWorld world;
    const ObjectAttributeRef contents = world.node("FormationsContents");
    ASSERT_TRUE(contents);
    for (auto entry = contents->childrenBegin(); entry != contents->childrenEnd(); ++entry)
    {
        SCOPED_TRACE(entry->first);
        EXPECT_TRUE(world.node("Formations." + entry->first));
        const ObjectAttributeRef lines(entry->second);
        for (auto line = lines->childrenBegin(); line != lines->childrenEnd(); ++line)
        {
            const ObjectAttributeRef node(line->second);
            // ChildTable decides where a line's name is looked up: with "Formations" it is a
            // nested formation type, otherwise a unit type. A line Fighter without that table is
            // sought as UnitsType.Fighter.
            const bool child = getStringAttribute(node, "ChildTable", "") == "Formations";
            EXPECT_TRUE(world.node((child ? "Formations." : "UnitsType.") + line->first)) << line->first;
            // A missing Count reads as 0 and fails, like a written 0.
            EXPECT_GE(getIntAttribute(node, "Count", 0), 1) << line->first;
        }
    }
    // Each unit type stands somewhere the basing table names.
    const ObjectAttributeRef types = world.node("UnitsType");
    for (auto type = types->childrenBegin(); type != types->childrenEnd(); ++type)
    {
        // Basing counts from 1 up to the number of entries in the Basing table. With three entries
        // 1 to 3 pass and 4 fails; a missing value reads as 0 and fails too.
        const std::int32_t basing = getIntAttribute(ObjectAttributeRef(type->second), "Basing", 0);
        EXPECT_GE(basing, 1) << type->first;
        EXPECT_LE(basing, static_cast<std::int32_t>(world.node("Basing")->childCount())) << type->first;
    }
}

// The table is keyed by numbers, not names: a row for the attacker's Num and in it an attribute
// for the target's. Types 0 and 1 alone would need four entries: 0.0, 0.1, 1.0 and 1.1.
TEST(SampleFormationData, everyPairOfUnitTypesHasAHitChance)
{
    SampleFormationWorld world;
    const ObjectAttributeRef types = world.node("UnitsType");
    const ObjectAttributeRef table = world.node("DamageProbability");
    ASSERT_TRUE(types);
    ASSERT_TRUE(table);
    std::vector<std::string> numbers;
    for (auto it = types->childrenBegin(); it != types->childrenEnd(); ++it)
        numbers.push_back(std::to_string(getIntAttribute(getChildObject(types, it->first, false), "Num", -1)));
    // With no numbers the loops below would check nothing and pass.
    ASSERT_FALSE(numbers.empty());
    for (const std::string& attacker : numbers)
        for (const std::string& target : numbers)
        {
            SCOPED_TRACE(attacker + "." + target);
            // A pair without an entry reads as -1 and fails the lower bound, while a written
            // chance of 0 is accepted.
            const float chance = getFloatAttribute(getChildObject(table, attacker, false), target, -1.0f);
            EXPECT_GE(chance, 0.0f);
            EXPECT_LE(chance, 1.0f);
        }
}

// Three trainings, four kinds and three columns give 36 lookups, with rows named like
// Theory_Seamen. A cost of 0 passes, but a missing one reads as -1 and fails.
TEST(SampleFormationData, everyTrainingOfEveryKindHasItsCosts)
{
    SampleFormationWorld world;
    const ObjectAttributeRef table = world.node("TrainingExpenses");
    ASSERT_TRUE(table);
    for (const char* training : {"Theory", "Shooting", "Hard"})
        for (const char* kind : {"Seamen", "Pilots", "Soldiers", "Engineers"})
            for (const char* column : {"Money", "Oil", "Ammo"})
            {
                SCOPED_TRACE(std::string(training) + "_" + kind + "." + column);
                EXPECT_GE(getFloatAttribute(getChildObject(table, std::string(training) + "_" + kind, false), column,
                                            -1.0f),
                          0.0f);
            }
}

TEST(SampleFormationData, aSampleBaseHasAShootingRangeOfAKnownKind)
{
    SampleFormationWorld world;
    EXPECT_TRUE(world.node("Buildings.ShootingRange"));
    const ObjectAttributeRef bases = world.node("Bases");
    ASSERT_TRUE(bases);
    std::int32_t ranges = 0;
    // Each base adds at most one, whatever its number is, and a base without the attribute adds
    // nothing. The sum is thus the number of bases with a range.
    for (auto it = bases->childrenBegin(); it != bases->childrenEnd(); ++it)
        ranges += getIntAttribute(getChildObject(bases, it->first, false), "ShootingRange", 0) > 0 ? 1 : 0;
    EXPECT_EQ(1, ranges);
}

// Covers three division types for both players, six in all.
TEST(SampleFormationData, eachPlayerHasTransporterDivisionsOfTheCarriersTheyAreNamedFor)
{
    struct Case
    {
        const char* type;
        std::int32_t transports;
        std::int32_t tankers;
    };
    const Case cases[] = {{"Transport_Ship_Division", 3, 0}, {"Tanker_Ship_Division", 0, 3}, {"Transport_Division", 2, 2}};
    for (const std::string player : {"usa", "japan"})
        for (const Case& c : cases)
        {
            const std::string name = std::string(c.type) + "_" + player;
            SCOPED_TRACE(name);
            SampleFormationWorld world;
            const ObjectAttributeRef typeNode = world.node("Formations." + name);
            ASSERT_TRUE(typeNode);
            // The formation is empty, so being a transporter has to follow from its type and not
            // from the ships in it.
            EXPECT_TRUE(world.formations->createEmptyFormation(typeNode)->isTransporter());
            std::map<std::string, std::int32_t> counts;
            // The contents are added into the map by unit type name, so the map is new for each
            // case.
            addFormationTemplateContents(name, 1, counts);
            // Indexing a missing key yields 0, so an expected count of 0 holds when the division
            // has no such ship at all.
            EXPECT_EQ(c.transports, counts["Transport"]);
            EXPECT_EQ(c.tankers, counts["Tanker"]);
        }
}

TEST(SampleFormationData, theSampleTankerDivisionCarriesOilAndTheSampleUnitsHaveRadios)
{
    SampleFormationWorld world;
    SLFormation& tankers = world.formation("Tanker_Division_usa");
    const std::int32_t tanker = world.unit("Ships.SampleTanker");
    tankers.addUnit(tanker, false);
    tankers.updateParams();
    // A tanker is loaded with oil as ships are supplied.
    world.get(tanker)->refill(true, false, true);
    // The tanker is filled before this call, whose result is the amount of oil the division can
    // supply.
    EXPECT_FLOAT_EQ(5000.0f, tankers.getFuelManager().updateSupplies());

    SLFormation& division = world.formation("Division_usa");
    division.addUnit(world.unit("Ships.SampleCruiser"), false);
    division.updateParams();
    SLFormation& squadron = world.formation("Fighter_Squadron_usa");
    squadron.addUnit(world.unit("Airplanes.SampleFighter"), false);
    squadron.updateParams();
    float powerHF = 0.0f;
    float powerVHF = 0.0f;
    // The two powers come back through the reference arguments, in the order HF, VHF.
    division.getRadioPowers(powerHF, powerVHF);
    EXPECT_FLOAT_EQ(400.0f, powerHF);
    EXPECT_FLOAT_EQ(60.0f, powerVHF);
    // The variables still hold the division's 400 and 60. The expected 0 for HF therefore also
    // shows that the call writes a zero and does not leave the old value.
    squadron.getRadioPowers(powerHF, powerVHF);
    EXPECT_FLOAT_EQ(0.0f, powerHF);
    EXPECT_FLOAT_EQ(20.0f, powerVHF);
    EXPECT_DOUBLE_EQ(1.0, getFloatValue(world.host.getConfigValue("StrategLevel.Misc.KRadioRange"), 0.0));
}

// The answer of checkJoin is a text: "Ok" or the name of the reason for refusal.
TEST(SampleFormationData, theSampleCarrierTakesItsSquadronButNotFlyingBoats)
{
    SampleFormationWorld world;
    // Makes a formation of a single unit and refreshes it, so that its kind is known before
    // joining is asked about.
    const auto formationOf = [&world](const char* type, const char* model) -> SLFormation& {
        SLFormation& made = world.formation(type);
        made.addUnit(world.unit(model), false);
        made.updateParams();
        return made;
    };
    // Both candidates below hold one airplane each, so their number cannot explain the different
    // answers.
    SLFormation& carrierGroup = formationOf("Division_usa", "Ships.SampleCarrier");
    SLFormation& squadron = formationOf("Carrier_Fighter_Squadron_usa", "Airplanes.SampleFighter");
    SLFormation& flyingBoats = formationOf("ShipWater_Squadron_usa", "Airplanes.SampleFlyingBoat");

    EXPECT_EQ(FK_CARRIER_GROUP, carrierGroup.getKind());
    EXPECT_EQ("Ok", carrierGroup.checkJoin(&squadron));
    EXPECT_EQ("LandToCarrier", carrierGroup.checkJoin(&flyingBoats));
    EXPECT_FLOAT_EQ(20000.0f, static_cast<float>(getFloatValue(
                                  world.host.getConfigValue("StrategLevel.SLUsaBaseCreateMoney"), 0.0)));
    EXPECT_FLOAT_EQ(20000.0f, static_cast<float>(getFloatValue(
                                  world.host.getConfigValue("StrategLevel.SLJapanBaseCreateMoney"), 0.0)));
}

// Needs no shipped parameters, so the plain test world is enough; just the two string tables are
// real files.
TEST(SampleFormationData, theShippedTablesHoldTheFoundingAndTrainingTexts)
{
    SLFormationTestWorld world;
    // The texts are registered under their resource names first, because the StringTable objects
    // below are opened by those names.
    world.env.provider.resources["StrategLevel.st"] = readSampleFile("/arch0000/gui/StrategLevel.st");
    world.env.provider.resources["StrategLevel_Spec.st"] = readSampleFile("/arch0000/gui/StrategLevel_Spec.st");
    const StringTable names("res://StrategLevel.st", false);
    const StringTable templates("res://StrategLevel_Spec.st", false);
    // An empty text counts as a missing key here. The same three keys serve as order names in the
    // training tests.
    for (const char* key : {"IDS_TheoryTraining", "IDS_ShootingTraining", "IDS_HardTraining"})
        EXPECT_FALSE(names.get(key).empty()) << key;
    // The zone's name goes into the founding's refusal.
    EXPECT_NE(StringW::npos, templates.get("IDS_MSG_OnCannotBuildBaseByMoney").find(u"%name%"));
}

// Compares the value twice, once as read from the configuration and once as the hunting action
// reports it, so a changed path or a fallback in the action would show as a difference from 0.4.
TEST(SampleFormationData, theShippedConfigurationSetsTheHuntersChance)
{
    SampleFormationWorld world;
    const AttributeRef chance = world.host.getConfigValue("StrategLevel.Strategist.HunterAttackProb");
    ASSERT_TRUE(chance);
    EXPECT_FLOAT_EQ(0.4f, static_cast<float>(getFloatValue(chance, -1.0)));
    EXPECT_FLOAT_EQ(0.4f, HuntingAction(&world.formation()).getAttackProbability());
}
