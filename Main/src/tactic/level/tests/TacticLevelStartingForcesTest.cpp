// The starting forces of a handed-over battle in the staged sample battle:
// waiting in the battle placer while the local player deploys, created at
// once otherwise.

#include "StagedPlacerFixture.h"

#include "TLAirstripUnit.h"
#include "TLCannonUnit.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"

#include "OgreExt/Exception.h"
#include "TreeValues.h"

#include <OgreException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Serves both as the kind of unit in the records and as the key under which the placer counts the
// units waiting.
const char* const STARTING_CRUISER = "Ships.SampleCruiser.Prototype";

class TacticLevelStartingForcesTest : public StagedPlacerFixture
{
protected:
    // A negative formation leaves the FormationId out altogether instead of writing -1, which is
    // how the scout and the unformed cruiser are made.
    static ObjectAttributeRef unitUnder(const ObjectAttributeRef& parent, const std::string& name, int formation)
    {
        const ObjectAttributeRef made = startingRecord(name, STARTING_CRUISER);
        if (formation >= 0)
            createChildAttribute(made, ATTR_INTEGER, "FormationId")->fromString(std::to_string(formation));
        parent->addChild(made);
        return made;
    }
    // Player 0's fleet of two cruisers, player 1's scout, and one unformed
    // cruiser of the base's player 1.
    static ObjectAttributeRef battleTree()
    {
        const ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
        const ObjectAttributeRef common = getChildObject(tree, "CommonInfo", true);
        writeChildValue<StringAttribute>(common, "MyPlayer", "Player_0");
        // Names the owner of the unformed units, whose branch carries no player. Player 1
        // therefore ends up with two units, the scout and the free cruiser, as many as player 0
        // has in the fleet.
        writeChildValue<StringAttribute>(common, "BasePlayer", "Player_1");
        // The staged battle keeps the map it has: a map loaded twice would
        // meet its static objects again.
        writeChildValue<StringAttribute>(common, "Map", "no_such_map");
        const ObjectAttributeRef fleet =
            getChildObject(getChildObject(getChildObject(tree, "Formations", true), "Player_0", true), "Formation_1",
                           true);
        writeChildValue<StringAttribute>(fleet, "Name", "Fleet_usa");
        const ObjectAttributeRef fleetUnits = getChildObject(fleet, "Units", true);
        unitUnder(fleetUnits, "Unit_StartA", 1);
        unitUnder(fleetUnits, "Unit_StartB", 1);
        unitUnder(getChildObject(getChildObject(tree, "Scouts", true), "Player_1", true), "Unit_StartScout", -1);
        unitUnder(getChildObject(tree, "UnformedUnits", true), "Unit_StartFree", -1);
        return tree;
    }
    // Units the placer holds back for this player, which do not exist in the battle yet.
    std::size_t filed(int player) const { return placer->mDelayedUnitsByPlayer[static_cast<std::size_t>(player)].size(); }
};
}

TEST_F(TacticLevelStartingForcesTest, aDeployingPlayersForcesWaitInThePlacer)
{
    // Has to be set before the load, which decides by it whether the forces wait or are created.
    game.level->setDeployModeFlag(0, true);
    game.level->loadHandedOverBattle(battleTree());
    // A static flag, so a load that left it on would affect units created later.
    EXPECT_FALSE(TLAISupervisor::registerUnitsInPlacer);
    for (const char* name : {"Unit_StartA", "Unit_StartB", "Unit_StartScout", "Unit_StartFree"})
        EXPECT_EQ(nullptr, unit(name)) << name;
    EXPECT_EQ(2u, filed(0));
    EXPECT_EQ(2u, filed(1));
    // The placer's count by kind must agree with the number filed: two cruisers for each player.
    EXPECT_EQ(2, placer->getUnitsQuantity(0, STARTING_CRUISER));
    EXPECT_EQ(2, placer->getUnitsQuantity(1, STARTING_CRUISER));
    // The fleet is known under the FormationId of its records, 1.
    EXPECT_EQ(1u, placer->mFormationsInfo.count(1));
    for (const auto& entry : placer->mDelayedUnitsByPlayer[0])
    {
        // The template's class ranks it for the deployment.
        EXPECT_EQ(CLASS_CRUISER, entry.second->mUnitClass);
        // Asserted rather than expected, because the next line goes through the pointer.
        ASSERT_NE(nullptr, entry.second->mAINode);
        EXPECT_TRUE(entry.second->mAINode->isHeld());
    }
    game.level->setDeployModeFlag(0, false);
}

TEST_F(TacticLevelStartingForcesTest, withoutADeployingPlayerTheForcesAreCreatedAtOnce)
{
    game.level->setDeployModeFlag(0, false);
    game.level->loadHandedOverBattle(battleTree());
    for (const char* name : {"Unit_StartA", "Unit_StartB", "Unit_StartScout", "Unit_StartFree"})
        EXPECT_NE(nullptr, unit(name)) << name;
    // Each player comes from another place in the tree: the fleet's from its Player_0 branch, the
    // scout's from Player_1, the free cruiser's from BasePlayer.
    EXPECT_EQ(0, unit("Unit_StartA")->getPlayerId());
    EXPECT_EQ(1, unit("Unit_StartScout")->getPlayerId());
    EXPECT_EQ(1, unit("Unit_StartFree")->getPlayerId());
    EXPECT_EQ(0u, filed(0));
    EXPECT_EQ(0u, filed(1));
}

TEST_F(TacticLevelStartingForcesTest, aRecordWithoutModificationEndsTheLoadWithItsError)
{
    game.level->setDeployModeFlag(0, true);
    const ObjectAttributeRef tree = battleTree();
    // A bare record, without even the kind of unit, added after the valid Unit_StartFree.
    getChildObject(getChildObject(tree, "UnformedUnits", false), "Unit_Empty", true);
    std::string error;
    {
        // Limited to the block around the load, so the quiet mode ends before the checks.
        const OgreExt::ScopedSilentMode quiet;
        try
        {
            game.level->loadHandedOverBattle(tree);
        }
        catch (const Ogre::Exception& thrown)
        {
            error = thrown.getDescription();
        }
    }
    // Compared whole, blanks at both ends included. If nothing were thrown the string would still
    // be empty and this would fail.
    EXPECT_EQ(" Modification is empty ", error);
    // The load switches the flag back even when an exception ends it.
    EXPECT_FALSE(TLAISupervisor::registerUnitsInPlacer);
    EXPECT_EQ(nullptr, unit("Unit_StartFree"));
    game.level->setDeployModeFlag(0, false);
}

TEST_F(TacticLevelStartingForcesTest, aUnitCreatedWhileSomeoneDeploysTakesItsPlaceInThePlacer)
{
    // In both cases the unit is created at once, unlike the forces of a handed-over battle; what
    // changes is whether the placer also has an entry for it.
    const struct
    {
        bool deploying;
        std::size_t placed;
    } cases[] = {{false, 0u}, {true, 1u}};
    // Each case gets its own formation and unit name, 40 and then 41, so the second cannot find
    // what the first one left.
    int formation = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.deploying);
        game.level->setDeployModeFlag(0, c.deploying);
        const std::string name = "Unit_Created" + std::to_string(formation);
        const ObjectAttributeRef record = startingRecord(name, STARTING_CRUISER);
        createChildAttribute(record, ATTR_INTEGER, "FormationId")->fromString(std::to_string(formation));
        EXPECT_TRUE(TLAISupervisor::loadUnitInfo(record, 0, newNode(0)));
        ASSERT_NE(nullptr, unit(name));
        EXPECT_EQ(c.placed, placer->mUnits.count(formation));
        if (c.placed != 0)
        {
            // The entry must lead to the very unit in the battle, not to a second one of the same
            // record.
            EXPECT_EQ(unit(name), placer->mUnits.find(formation)->second->mUnit);
        }
        ++formation;
    }
    game.level->setDeployModeFlag(0, false);
}

TEST_F(TacticLevelStartingForcesTest, aLandPlaneIsMadeAtOnceOnItsPlayersLessLoadedAirfield)
{
    // Changed in the level's parameters before any fighter is loaded, so all four planes of this
    // test are land planes.
    const std::string planePath = "Airplanes.SampleFighter.Prototype";
    // The sample fighter flies from land in this battle.
    writeChildValue<StringAttribute>(getChildObject(getChildObject(game.level->getGameParams(), "Airplanes", false),
                                                    "SampleFighter", false),
                                     "Basing", "Land");
    std::vector<TLAirstripUnit*> land;
    std::vector<TLAirstripUnit*> water;
    // Makes sure that player 0 has no land airfield yet, so the two made below are the only ones
    // to choose between.
    BattlePlacer::collectFreeAirstrips(land, water);
    ASSERT_EQ(nullptr, BattlePlacer::findLeastLoadedAirstrip(land, 0)) << "the sample battle has a field of its own";

    TLUnitManager& units = *game.level->getUnitManager();
    std::vector<TLAirstripUnit*> fields;
    for (const char* name : {"BusyField", "QuietField"})
    {
        auto* field = dynamic_cast<TLAirstripUnit*>(
            units.instantiate(game.level->getUnitRoot(), "Airstrip", name, true, "Airstrips").get());
        ASSERT_NE(nullptr, field) << name;
        // Owner and type are set by hand, since both decide whether a field is a candidate for
        // this player's land planes.
        field->PlayerID = 0;
        field->AirStripType = TLAirstripUnit::AS_LAND;
        fields.push_back(field);
    }
    // The number is the index of the field: two planes go to BusyField and one to QuietField, so
    // the next plane belongs on QuietField.
    for (const auto& [name, field] : {std::make_pair("Early1", 0), std::make_pair("Early2", 0),
                                      std::make_pair("Early3", 1)})
    {
        TLAISupervisor::loadUnitInfo(startingRecord(name, planePath), 0, newNode(0));
        ASSERT_NE(nullptr, unit(name)) << name;
        fields[static_cast<std::size_t>(field)]->addAirplane(unit(name));
    }

    const ObjectAttributeRef tree = makeObjectAttribute("Player_0");
    const ObjectAttributeRef record = startingRecord("Unit_FromLand", planePath);
    createChildAttribute(record, ATTR_INTEGER, "PlayerId")->fromString("0");
    tree->addChild(record);
    // Nobody was set to deploy here, and the plane must come out of the tree as a finished unit
    // with a field assigned.
    placer->parsePlayerStartingTree(tree, 0);

    TLUnit* plane = unit("Unit_FromLand");
    ASSERT_NE(nullptr, plane);
    EXPECT_EQ("QuietField", placer->getPlaneOwner("Unit_FromLand"));
    std::vector<TLUnit*> parked;
    fields[1]->collectParkedPlanes(parked, true, false);
    // Early3 and the new plane.
    EXPECT_EQ(2u, parked.size());
    EXPECT_NE(parked.end(), std::find(parked.begin(), parked.end(), plane));
    // The plane was created and not filed for later as well.
    EXPECT_EQ(0u, filed(0));
}

TEST_F(TacticLevelStartingForcesTest, aShipWhoseGunsWaitReadsItsParametersAgainAndIsUpgradedOnce)
{
    game.level->addTechnology(0, "ArmUP_1");
    game.level->addTechnology(0, "RDX");
    const ObjectAttributeRef record = startingRecord("Unit_Gunned", STARTING_CRUISER);
    ASSERT_TRUE(TLAISupervisor::loadUnitInfo(record, 0, newNode(0)));
    auto* ship = dynamic_cast<TLShip*>(unit("Unit_Gunned"));
    ASSERT_NE(nullptr, ship);
    std::vector<TLUnit*> subUnits;
    ship->collectSubUnits(subUnits);
    // Guns that have not read their parameters yet; it is their waiting that makes the
    // registration read the ship's parameters again.
    std::vector<TLCannonUnit*> guns;
    for (TLUnit* sub : subUnits)
        if (auto* gun = dynamic_cast<TLCannonUnit*>(sub); gun != nullptr && gun->mNeedInitParams)
            guns.push_back(gun);
    // With a single gun an upgrade made once per gun would look the same as one made once per
    // ship. With two it would give 2.25 * 2.25, about 5.06 times the explosive.
    ASSERT_GE(guns.size(), 2u) << "the cruiser's guns load theirs at their first step";

    // Taken before the registration as the base for the factor. It must be above zero, or the
    // product would match with no upgrade at all.
    const float explosive = ship->getAmmo()->WeightExplosive;
    ASSERT_GT(explosive, 0.0f);
    // A value the cruiser's entry does not have. Reading again replaces it by 150 and the upgrade
    // makes that 165; an upgrade without the reading would stay near 1.
    ship->SideArmor = 1.0f;
    placer->registerUnit(ship, record);
    // Read again from the cruiser's entry ("HullArmorSide" 150) and upgraded.
    EXPECT_FLOAT_EQ(150.0f * 1.1f, ship->SideArmor);
    EXPECT_FLOAT_EQ(explosive * 2.25f, ship->getAmmo()->WeightExplosive) << "once, not once per gun";

    // Once its guns have theirs, a registration reads nothing again.
    for (TLCannonUnit* gun : guns)
        gun->mNeedInitParams = false;
    // The same marker again, and this time it must survive: the second registration neither reads
    // the armor anew nor upgrades it further.
    ship->SideArmor = 1.0f;
    placer->registerUnit(ship, record);
    EXPECT_EQ(1.0f, ship->SideArmor);
}
