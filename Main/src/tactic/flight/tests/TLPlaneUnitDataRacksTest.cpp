/*
 * Builds weapon racks on test aircraft from rack files made in code, and checks what is hung,
 * where it hangs, what it weighs and what ammunition it gives. A test describes an aircraft type,
 * fills the ports of its rack file, attaches an aircraft and calls createWeaponRack; the results
 * are read from the plane data, the unit's ammunition and its scene parts. Ammunition records sit
 * in the game parameters, so they must be written before the build. The later tests break a piece
 * off, build a rack twice and rearm an aircraft from cargo holds.
 */
#include "TLPlaneUnitData.h"

#include "CargoHold.h"
#include "RackTestSupport.h"
#include "SLLevelHost.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLUnitAmmo.h"
#include "TLUnitSceneComponent.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Aircraft of templates made in code with a hull part, rack files in the
// template store, two kinds of bomb and their models.
class TLPlaneUnitDataRacksTest : public PlaneFixture
{
protected:
    // The rack host takes over the game parameters and the unit root of the plane host before it
    // is installed, so both serve the same battle. The meshes and ammunition made here are the
    // ones the tests' ports name.
    TLPlaneUnitDataRacksTest()
    {
        rackHost.gameParams = planeHost.gameParams;
        rackHost.parent = unitRoot;
        TLUnitHost::install(&rackHost);
        for (const char* mesh : {"rk_body.mesh", "rk_pylon.mesh", "rk_bomb.mesh"})
            UnitTestScene::makeMesh(mesh);
        model("rk_bomb_model");
        ammo("rk_bomb", "rk_bomb_model", 0.25, 0.4);
        ammo("rk_rocket", "rk_bomb_model", 0.05, 0.1);
        // The rotation is static and would otherwise carry over from the test that ran before.
        TLPlaneUnitData::restartRackRotation();
    }
    // The rack host is a member and is destroyed before the base class, so the base's own host is
    // put back first. Otherwise the base would be torn down with a dangling host installed.
    ~TLPlaneUnitDataRacksTest() override { TLUnitHost::install(&planeHost); }

    // A model template: its first part is what a piece shows.
    void model(const std::string& name)
    {
        const ObjectAttributeRef node = storeTemplate(name);
        setTreeText(node, "Components.Body.Type", "mesh");
        setTreeText(node, "Components.Body.Mesh", "rk_bomb.mesh");
    }
    // Writes an ammunition record into the game parameters. The weight is given in tonnes and
    // comes out of the build in kilograms: 0.25 becomes 250. An empty model name leaves the model
    // entry out, which one of the fault cases needs.
    void ammo(const std::string& type, const std::string& modelName, double tonnes, double epr)
    {
        const ObjectAttributeRef record =
            getChildObject(getChildObject(planeHost.gameParams, "Ammos", true), type, true);
        if (!modelName.empty())
            setTreeText(record, "Mesh_or_QMU", modelName);
        setTreeNumber(record, "Weight", tonnes);
        setTreeNumber(record, "EPR", epr);
    }
    // The aircraft's template with a hull part; its rack file is `rackFile`,
    // or the default when empty.
    ObjectAttributeRef planeType(const std::string& type, const std::string& rackFile = std::string())
    {
        airframe(type, 2.0);
        const ObjectAttributeRef node = planeTemplate(type, {});
        setTreeText(node, "Components.Hull_Safe.Type", "mesh");
        setTreeText(node, "Components.Hull_Safe.Mesh", "rk_body.mesh");
        // These moments are the starting sum to which the load test adds those of the hung pieces.
        setTreeVector(node, "UnitData.InertiaMoments", Ogre::Vector3(2, 4, 3));
        if (!rackFile.empty())
            setTreeText(node, "Racks.StructureFile", rackFile);
        return node;
    }
    // Stores a rack file under the name and returns its list of ports, for holderPort and
    // weaponPort to fill.
    ObjectAttributeRef rackFile(const std::string& name) { return getChildObject(storeTemplate(name), "Ports", true); }
    // Adds a holder, such as a pylon, which hangs on the part named by the carrier and to which
    // weapon ports refer by name. With an empty carrier the entry is left out, to make a holder
    // that hangs on nothing.
    static void holderPort(const ObjectAttributeRef& ports, const std::string& name, const Ogre::Vector3& place,
                           const std::string& carrier = "Hull_Safe")
    {
        const ObjectAttributeRef port = getChildObject(ports, name, true);
        setTreeText(port, "Type", "Port");
        setTreeText(port, "ConcreteType", "DPort");
        setTreeText(port, "PortType", "rk_pylon");
        if (!carrier.empty())
            setTreeText(port, "PortHolder", carrier);
        setTreeVector(port, "Transform.Translate", place);
    }
    // One weapon port as the tests write it, by position in braces, so the order of the fields
    // matters. Left at the defaults, it hangs a single piece at the aircraft's origin in emitter
    // 0.
    struct Weapon
    {
        const char* name;
        const char* variant;
        const char* holder;
        const char* type;
        std::int32_t emitter = 0;
        Ogre::Vector3 first = Ogre::Vector3::ZERO;
        Ogre::Vector3 counts = Ogre::Vector3::UNIT_SCALE;
        Ogre::Vector3 steps = Ogre::Vector3::ZERO;
    };
    // The holder is either a holder port's name or the hull part itself; in the second case the
    // pieces hang straight on the hull.
    static void weaponPort(const ObjectAttributeRef& ports, const Weapon& weapon)
    {
        const ObjectAttributeRef port = getChildObject(ports, weapon.name, true);
        setTreeText(port, "ConcreteType", "BPort");
        setTreeText(port, "Variant", weapon.variant);
        setTreeText(port, "PortHolder", weapon.holder);
        setTreeText(port, "AmmoType", weapon.type);
        setTreeInteger(port, "AmmoEmitter", weapon.emitter);
        setTreeVector(port, "Transform.Translate", weapon.first);
        setTreeNumber(port, "NumbX", weapon.counts.x);
        setTreeNumber(port, "NumbY", weapon.counts.y);
        setTreeNumber(port, "NumbZ", weapon.counts.z);
        setTreeNumber(port, "StepX", weapon.steps.x);
        setTreeNumber(port, "StepY", weapon.steps.y);
        setTreeNumber(port, "StepZ", weapon.steps.z);
    }
    // An aircraft of the type with its flight data.
    TLPlaneUnitData& plane(const std::string& type, const std::string& name)
    {
        TLUnit& unit = aircraft(type, name);
        EXPECT_TRUE(arcade.attachUnit(&unit));
        return *unit.getPlaneData();
    }
    // False covers a hidden part, a part the unit does not have and a part that is no scene
    // component, so a false result alone does not tell these apart.
    static bool isShown(const TLUnit& unit, const std::string& part)
    {
        const auto* scene = dynamic_cast<const TLUnitSceneComponent*>(unit.getComponent(part));
        return scene != nullptr && scene->mVisible;
    }
    // Lists the places by ammunition type, then by emitter group, then in hanging order. A group
    // that names a piece missing from the pieces makes at() throw, so the two must agree.
    static std::vector<Ogre::Vector3> piecePositions(const TLPlaneUnitData& data)
    {
        std::vector<Ogre::Vector3> positions;
        for (const auto& groups : data.portGroups)
            for (const auto& group : groups.second)
                for (const std::string& name : group)
                    positions.push_back(data.pieces.at(name).position);
        return positions;
    }

    RackTestHost rackHost;
    TLPlaneArcadeDynamicModel arcade;
    RecordingLogSink log;
};
}

TEST_F(TLPlaneUnitDataRacksTest, theStructureFileIsNamedByTheTemplateOrElseByTheTypeName)
{
    struct Case
    {
        const char* type;
        const char* rackEntry;
        const char* storedFile;
        bool built;
    };
    // An empty entry falls back to the type name with "_rack" added. RkMissed thus looks for
    // RkMissed_rack, finds nothing, and the build must fail without leaving pieces.
    const Case cases[] = {
        {"RkDefault", "", "RkDefault_rack", true},
        {"RkNamed", "rk_named_racks", "rk_named_racks", true},
        // The default name misses a file stored under another name.
        {"RkMissed", "", "rk_other_racks", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        planeType(c.type, c.rackEntry);
        const ObjectAttributeRef ports = rackFile(c.storedFile);
        holderPort(ports, "Pylon", Ogre::Vector3(0, -1, 0));
        weaponPort(ports, {"Bomb", "1", "Pylon", "rk_bomb"});
        TLPlaneUnitData& data = plane(c.type, std::string(c.type) + "_1");
        EXPECT_EQ(c.built, data.createWeaponRack(1, ObjectAttributeRef()));
        EXPECT_EQ(c.built ? 1u : 0u, data.pieces.size());
    }
}

// Asking for variant 0 moves a static counter on and builds the variant it reaches, so aircraft
// built one after another get different racks.
TEST_F(TLPlaneUnitDataRacksTest, variantZeroTakesTheNextOfTheRotationWhichAnEmptyVariantRestarts)
{
    planeType("RkRotor");
    const ObjectAttributeRef ports = rackFile("RkRotor_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0, -1, 0));
    weaponPort(ports, {"One", "1", "Pylon", "rk_bomb"});
    weaponPort(ports, {"Two", "2", "Pylon", "rk_rocket"});
    struct Expected
    {
        std::int32_t variant;
        std::size_t pieces;
        std::int32_t rotationAfter;
    };
    // The third aircraft reaches variant 3, for which no port exists: it gets no pieces and the
    // counter goes back to 0, so the fourth starts again with variant 1. The build counts as
    // successful even with nothing hung.
    const Expected expected[] = {{1, 1, 1}, {2, 1, 2}, {3, 0, 0}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        TLPlaneUnitData& data = plane("RkRotor", "RkRotor_" + std::to_string(i));
        EXPECT_TRUE(data.createWeaponRack(0, ObjectAttributeRef()));
        EXPECT_EQ(expected[i].variant, data.rackVariant);
        EXPECT_EQ(expected[i].pieces, data.pieces.size());
        EXPECT_EQ(expected[i].rotationAfter, TLPlaneUnitData::getRackRotation());
        // An aircraft without pieces must also have no ammunition kind selected.
        if (expected[i].pieces == 0)
        {
            EXPECT_EQ(0, data.owner->getAmmo()->getAmmoCount(std::string()));
            EXPECT_EQ(TLUnitAmmo::AK_NONE, data.owner->getAmmo()->CurrentAmmoType);
        }
    }
}

// Hangs 2 × 1 × 3 pieces and checks their order and places, first in the aircraft's own frame and
// then in the world. The aircraft is moved and turned before the build, so a mix-up of the two
// frames would show.
TEST_F(TLPlaneUnitDataRacksTest, aPortHangsItsPiecesXThenYThenZAtItsStepsInTheAircraftsFrame)
{
    planeType("RkGrid");
    const ObjectAttributeRef ports = rackFile("RkGrid_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0.5f, -1, 0));
    // The first piece's place is measured from the aircraft, not from the pylon: the pylon's
    // offset of 0.5 along X does not appear in the expected places.
    weaponPort(ports, {"Grid", "1", "Pylon", "rk_bomb", 0, Ogre::Vector3(0, -1.2f, 0), Ogre::Vector3(2, 1, 3),
                       Ogre::Vector3(1, 0, 0.5f)});
    TLPlaneUnitData& data = plane("RkGrid", "RkGrid_1");
    TLUnit& unit = *data.owner;
    unit.setPosition(Ogre::Vector3(100, 500, -40));
    const Ogre::Quaternion heading(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    unit.getSceneNode()->setOrientation(heading);
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    // Z runs fastest and X slowest, so a piece's index is 3 × x + z. Index 4 is x = 1, z = 1,
    // which gives (1, -1.2, 0.5).
    const std::vector<Ogre::Vector3> expected = {{0, -1.2f, 0}, {0, -1.2f, 0.5f}, {0, -1.2f, 1},
                                                 {1, -1.2f, 0}, {1, -1.2f, 0.5f}, {1, -1.2f, 1}};
    EXPECT_EQ(expected, piecePositions(data));
    // The aircraft turns back after the build, and each piece sits at its
    // place in the aircraft's frame.
    EXPECT_TRUE(unit.getSceneNode()->getOrientation().equals(heading, Ogre::Radian(1e-3f)));
    const std::vector<std::string>& group = data.portGroups.at("rk_bomb").at(0);
    for (std::size_t i = 0; i < group.size(); ++i)
    {
        // The derived position includes the aircraft's place and heading. The piece at (1, -1.2,
        // 0) turned by 30 degrees lies at (0.866, -1.2, -0.5), so in the world at about (100.866,
        // 498.8, -40.5).
        const Ogre::Vector3 world = unit.getComponent(group[i])->getSceneNode()->_getDerivedPosition();
        EXPECT_TRUE(world.positionEquals(Ogre::Vector3(100, 500, -40) + heading * expected[i], 1e-4f)) << i << world;
    }
    EXPECT_EQ(6, unit.getAmmo()->getAmmoCount("rk_bomb"));
}

// A battle loaded from a save hangs its racks with the aircraft elsewhere
// than the saved battle did; a bomb leaves from its piece's node, so the
// pieces' nodes must come out the same to the last bit wherever the rack is
// hung.
TEST_F(TLPlaneUnitDataRacksTest, thePiecesNodesAreTheSameWhereverTheAircraftIsWhenTheRackIsHung)
{
    planeType("RkFar");
    const ObjectAttributeRef ports = rackFile("RkFar_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0.3f, -1.1f, 0.7f));
    weaponPort(ports, {"Bombs", "1", "Pylon", "rk_bomb", 0, Ogre::Vector3(0.1f, -0.35f, 2.3f),
                       Ogre::Vector3(2, 1, 1), Ogre::Vector3(0.45f, 0, 0)});
    // Far from the origin floats are coarse: near 23456 neighbouring values are about 0.002 apart,
    // near 40007 about 0.004. Piece places worked out through world coordinates would pick up that
    // rounding.
    const Ogre::Vector3 places[] = {Ogre::Vector3::ZERO, Ogre::Vector3(12345.6f, 789.1f, -23456.7f),
                                    Ogre::Vector3(-3001.7f, 95.3f, 40007.9f)};
    std::vector<std::vector<Ogre::Vector3>> hung;
    for (const Ogre::Vector3& place : places)
    {
        TLPlaneUnitData& data = plane("RkFar", "RkFar_" + std::to_string(hung.size()));
        data.owner->setPosition(place);
        ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
        std::vector<Ogre::Vector3> nodes;
        for (const std::string& name : data.portGroups.at("rk_bomb").at(0))
            nodes.push_back(data.owner->getComponent(name)->getSceneNode()->getPosition());
        hung.push_back(nodes);
    }
    // Without this check, empty lists would compare equal below and prove nothing.
    ASSERT_EQ(2u, hung[0].size());
    // Compared exactly and not within a tolerance, because the nodes have to agree bit for bit.
    for (std::size_t i = 1; i < hung.size(); ++i)
        EXPECT_EQ(hung[0], hung[i]) << places[i];
}

// A bomb broken off its rack falls on a wreck of its own; the wreck saved
// and loaded onto one built from its template carries the bomb again, by
// its name, where it was and as damaged, though no part of the aircraft's
// template describes it.
TEST_F(TLPlaneUnitDataRacksTest, aWreckCarryingABrokenOffRackPieceLoadsItAgainAndSavesItAlike)
{
    // The wreck is a unit of this template, so it has to be in the store before the piece breaks
    // off.
    storeTemplate("debris_unit");
    planeType("RkBreak");
    const ObjectAttributeRef ports = rackFile("RkBreak_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0.3f, -1.1f, 0.7f));
    weaponPort(ports, {"Bombs", "1", "Pylon", "rk_bomb", 0, Ogre::Vector3(0.1f, -0.35f, 2.3f)});
    TLPlaneUnitData& data = plane("RkBreak", "RkBreak_1");
    data.owner->setPosition(Ogre::Vector3(100, 800, 50));
    data.owner->Speed = Ogre::Vector3(200, 0, 0);
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    const std::string bomb = data.portGroups.at("rk_bomb").at(0).at(0);
    TLUnitComponent* piece = data.owner->getComponent(bomb);
    ASSERT_NE(nullptr, piece);
    // An unusual health value, set before the break, so that the loaded piece can be told from a
    // newly made one.
    piece->mHealth = -5.0;
    piece->destroy(false);
    TLUnit* wreck = nullptr;
    // The wreck is found by its template. The search runs before the second unit of that template
    // is made, so that one cannot be picked by mistake.
    for (const auto& [name, unit] : manager->getUnits())
        if (unit->TemplateName == "debris_unit")
            wreck = unit.get();
    ASSERT_NE(nullptr, wreck);
    // The same object moves over to the wreck, not a copy, so the pointer stays good for the
    // comparisons below.
    ASSERT_EQ(piece, wreck->getComponent(bomb));
    const ObjectAttributeRef node = writtenUnitNode(*wreck);

    const TLUnitRef loaded = manager->instantiate(unitRoot, "debris_unit", "rk_loaded_wreck", true);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->load(node));
    const auto* carried = dynamic_cast<const TLUnitSceneComponent*>(loaded->getComponent(bomb));
    ASSERT_NE(nullptr, carried) << testing::PrintToString(log.lines);
    EXPECT_EQ(piece->mHealth, carried->mHealth);
    const auto* fallen = dynamic_cast<const TLUnitSceneComponent*>(piece);
    ASSERT_NE(nullptr, fallen);
    // Derived values are compared, since the piece must be in the same place in the world whatever
    // its parent node is. Both are exact.
    EXPECT_EQ(fallen->mSceneNode->_getDerivedPosition(), carried->mSceneNode->_getDerivedPosition());
    EXPECT_EQ(fallen->mSceneNode->_getDerivedOrientation(), carried->mSceneNode->_getDerivedOrientation());
    // The bomb is the loaded wreck's only part: loading must not add it twice.
    EXPECT_EQ(1u, loaded->Components.size());
    // Saved again, the loaded wreck names the bomb as the first did.
    const auto carriedRecord = [](const ObjectAttributeRef& saved) {
        return QMCC::saveTreeToText(getChildObject(saved, "CarriedPart", false));
    };
    EXPECT_EQ(carriedRecord(node), carriedRecord(writtenUnitNode(*loaded)));
}

// The groups of a type are indexed by emitter number. Emitters 0 and 2 therefore give three
// groups, with an empty one at 1 that users of the groups have to expect. A type that is not hung
// has none.
TEST_F(TLPlaneUnitDataRacksTest, emitterGroupsCountUpToTheHighestEmitterOfTheType)
{
    planeType("RkEmitters");
    const ObjectAttributeRef ports = rackFile("RkEmitters_rack");
    holderPort(ports, "Left", Ogre::Vector3(0, -1, -2));
    holderPort(ports, "Right", Ogre::Vector3(0, -1, 2));
    weaponPort(ports, {"A", "1", "Left", "rk_bomb", 0});
    weaponPort(ports, {"B", "1", "Right", "rk_bomb", 2});
    TLPlaneUnitData& data = plane("RkEmitters", "RkEmitters_1");
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    EXPECT_EQ(3, data.getAmmoPortCount("rk_bomb"));
    EXPECT_TRUE(data.portGroups.at("rk_bomb").at(1).empty());
    EXPECT_EQ(0, data.getAmmoPortCount("rk_rocket"));
}

TEST_F(TLPlaneUnitDataRacksTest, aFaultOfTheRackDataStopsTheBuildWithItsNameInTheLogAndTheDebugLines)
{
    ammo("rk_nomodel", "", 0.1, 0.0);
    ammo("rk_nofile", "rk_absent_model", 0.1, 0.0);
    struct Case
    {
        const char* type;
        Weapon weapon;
        const char* logged;
        const char* name;
        const char* shortText;
    };
    // Each case breaks another link of the chain: the holder port, the holder's carrier, the
    // ammunition record, the record's model entry and the model's file. The name in the log and on
    // the debug line is that of the missing link, not of the weapon port.
    const Case cases[] = {
        {"RkNoHolderPort", {"W", "1", "Pylon_X", "rk_bomb"}, "Pylon_X port doesn't defined", "Pylon_X",
         "doesn't defined"},
        {"RkNoCarrier", {"W", "1", "Bare", "rk_bomb"}, "Holder for Bare doesn't defined", "Bare", "holder empty!"},
        {"RkNoAmmo", {"W", "1", "Pylon", "rk_unknown"}, "rk_unknown ammo type doesn't defined in DataBase",
         "rk_unknown", "doesn't defined"},
        {"RkNoModel", {"W", "1", "Pylon", "rk_nomodel"}, "rk_nomodel QMU file doesn't defined in DataBase",
         "rk_nomodel", "QMU !!"},
        {"RkNoFile", {"W", "1", "Pylon", "rk_nofile"}, "Error reading rk_absent_model", "rk_absent_model",
         "reading error !"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        planeType(c.type);
        const ObjectAttributeRef ports = rackFile(std::string(c.type) + "_rack");
        holderPort(ports, "Pylon", Ogre::Vector3(0, -1, 0));
        // This holder without a carrier is in every case's file, but is reported only in the case
        // whose weapon port hangs on it.
        holderPort(ports, "Bare", Ogre::Vector3(0, -1, 1), std::string());
        weaponPort(ports, c.weapon);
        TLPlaneUnitData& data = plane(c.type, std::string(c.type) + "_1");
        // The debug lines are cleared so that a case cannot pass on the text of the one before.
        // The log is not, and needs no clearing, as each case looks for a text of its own.
        rackHost.debugTexts.clear();
        EXPECT_FALSE(data.createWeaponRack(1, ObjectAttributeRef()));
        EXPECT_EQ(1, log.countContaining(c.logged));
        EXPECT_EQ(c.name, rackHost.debugTexts["TL/Debug/CMx"]);
        EXPECT_EQ(c.shortText, rackHost.debugTexts["TL/Debug/CMx_"]);
        // A failed build must not leave part of its load behind.
        EXPECT_TRUE(data.pieces.empty());
    }
}

// Both tanks are hung as pieces and raise the fuel, but they are neither counted as ammunition nor
// selected as the current kind.
TEST_F(TLPlaneUnitDataRacksTest, aDropTankIsHungInFullAndGivesItsFuelWithoutBecomingAmmunition)
{
    ammo("rk_tank_Fuel", "rk_bomb_model", 0.3, 0.6);
    setTreeNumber(planeHost.gameParams, "Ammos.rk_tank_Fuel.WeightExplosive", 250.0);
    const ObjectAttributeRef node = planeType("RkTanker");
    const ObjectAttributeRef ports = rackFile("RkTanker_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0, -1, 0));
    weaponPort(ports, {"Tanks", "1", "Pylon", "rk_tank_Fuel", 0, Ogre::Vector3::ZERO, Ogre::Vector3(2, 1, 1),
                       Ogre::Vector3(0, 0, 1)});
    // The unit is made by hand, not by the usual helper, because its class counts the updates of
    // the maximum fuel. It is added to the kept units so that it lives on beyond this reference.
    TLUnitRef made(new FuelCountingUnit("RkTanker_1", node, unitRoot));
    kept.push_back(made);
    auto& unit = static_cast<FuelCountingUnit&>(*made);
    // The default name of the rack file comes from this type name, so it must be set before the
    // build.
    unit.TemplateName = "RkTanker";
    ASSERT_TRUE(arcade.attachUnit(&unit));
    TLPlaneUnitData& data = *unit.getPlaneData();
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    EXPECT_EQ(2u, data.pieces.size());
    EXPECT_FLOAT_EQ(250.0f, data.extraFuel);
    EXPECT_EQ(2, unit.maxFuelUpdates);
    EXPECT_EQ(0, unit.getAmmo()->getAmmoCount("rk_tank_Fuel"));
    EXPECT_EQ(TLUnitAmmo::AK_NONE, unit.getAmmo()->CurrentAmmoType);
}

TEST_F(TLPlaneUnitDataRacksTest, theLoadBecomesTheUnitsAmmunitionAndWeighsOnTheAircraft)
{
    planeType("RkLoaded");
    const ObjectAttributeRef ports = rackFile("RkLoaded_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0, -1, 0));
    // Two bombs at z = -2 and z = 2, as the step of 4 starts from -2.
    weaponPort(ports, {"Bombs", "1", "Pylon", "rk_bomb", 0, Ogre::Vector3(0, -1, -2), Ogre::Vector3(1, 1, 2),
                       Ogre::Vector3(0, 0, 4)});
    // Straight on the hull: no drag of their own.
    weaponPort(ports, {"Rockets", "1", "Hull_Safe", "rk_rocket", 0, Ogre::Vector3(1, 0, 0), Ogre::Vector3(3, 1, 1),
                       Ogre::Vector3(1, 0, 0)});
    TLPlaneUnitData& data = plane("RkLoaded", "RkLoaded_1");
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    TLUnitAmmo& ammunition = *data.owner->getAmmo();
    EXPECT_EQ(2, ammunition.getAmmoCount("rk_bomb"));
    EXPECT_EQ(3, ammunition.getAmmoCount("rk_rocket"));
    EXPECT_EQ(5, ammunition.MaximumAvailableBombsCount);
    // The current bomb is the type from the pylon port, with the rockets available as well.
    EXPECT_EQ("rk_bomb", ammunition.CurrentAvailableBomb);
    EXPECT_EQ(std::set<std::string>{"rk_rocket"}, data.hullTypes);
    EXPECT_EQ(3u, data.hullPieces.size());
    EXPECT_TRUE(data.hullHolder);
    EXPECT_FLOAT_EQ(250.0f, data.pieceWeights.at("rk_bomb"));
    EXPECT_FLOAT_EQ(50.0f, data.pieceWeights.at("rk_rocket"));
    // 2 × 250 + 3 × 50 = 650.
    EXPECT_FLOAT_EQ(2 * 250.0f + 3 * 50.0f, data.staticValues.ammoMass);
    // Only the bombs on the pylon count here, 2 × 0.4 = 0.8; the rockets on the hull add nothing.
    EXPECT_FLOAT_EQ(2 * 0.4f, data.staticValues.weaponsEpr);
    // No aerodynamic parts: the template's moments (2, 4, 3) take the
    // pieces' own, bombs at (0, -1, ±2), rockets at (1..3, 0, 0).
    const float own = 0.083333336f;
    // A bomb lies 1 + 4 = 5 from the X axis in squared distance, 4 from Y and 1 from Z. The
    // rockets lie on the X axis, so they add 1 + 4 + 9 = 14 to Y and Z only. The sums come to
    // about (2556, 2758, 1257).
    const Ogre::Vector3 expected(2 + 2 * 250 * (5 + own) + 3 * 50 * own, 4 + 2 * 250 * (4 + own) + 50 * (14 + 3 * own),
                                 3 + 2 * 250 * (1 + own) + 50 * (14 + 3 * own));
    EXPECT_TRUE(data.staticValues.inertiaMoments.positionEquals(expected, 1e-2f)) << data.staticValues.inertiaMoments;
    // Weighing again takes the template's moments again, not the last sum.
    data.updateMassProperties(true);
    EXPECT_TRUE(data.staticValues.inertiaMoments.positionEquals(expected, 1e-2f)) << data.staticValues.inertiaMoments;
}

// Rearming builds the rack anew on the same aircraft. The new load has to replace the old one in
// the plane data, on screen and in the ammunition count.
TEST_F(TLPlaneUnitDataRacksTest, aSecondBuildHidesTheFirstBuildsHoldersAndPieces)
{
    planeType("RkTwice");
    const ObjectAttributeRef ports = rackFile("RkTwice_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0, -1, 0));
    weaponPort(ports, {"Bomb", "1", "Pylon", "rk_bomb"});
    weaponPort(ports, {"Hull", "1", "Hull_Safe", "rk_rocket"});
    TLPlaneUnitData& data = plane("RkTwice", "RkTwice_1");
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    // The names are copied before the second build, because that build replaces the contents of
    // these containers.
    const std::string firstHolder = *data.rackComponents.begin();
    std::vector<std::string> firstPieces;
    for (const auto& entry : data.pieces)
        firstPieces.push_back(entry.first);
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    // There is one holder although there are two weapon ports, since the rockets hang on the hull
    // itself.
    ASSERT_EQ(1u, data.rackComponents.size());
    const std::string secondHolder = *data.rackComponents.begin();
    EXPECT_NE(firstHolder, secondHolder);
    EXPECT_FALSE(isShown(*data.owner, firstHolder));
    EXPECT_TRUE(isShown(*data.owner, secondHolder));
    for (const std::string& piece : firstPieces)
    {
        EXPECT_FALSE(isShown(*data.owner, piece)) << piece;
        EXPECT_EQ(0u, data.pieces.count(piece)) << piece;
    }
    EXPECT_EQ(2u, data.pieces.size());
    // One and not two: the count is set by the new rack, not added to that of the first.
    EXPECT_EQ(1, data.owner->getAmmo()->getAmmoCount("rk_bomb"));
}

namespace
{
// A battle a running campaign handed over.
class CampaignRackHost : public RackTestHost
{
public:
    bool isCampaignBattle() const override { return true; }
};

// The holds weigh their pieces by the battle's game parameters.
class HoldParamsHost : public SLLevelHost
{
public:
    ObjectAttributeRef getGameParams() const override { return params; }
    ObjectAttributeRef params;
};
}

// Rearming brings the hold up to a full rack from the given store, then hangs what the hold can
// cover. The hold's contents are not used up by loading.
TEST_F(TLPlaneUnitDataRacksTest, aCampaignAircraftIsRearmedFromItsHoldToppedUpFromAStore)
{
    // Bombs are kept as pieces, rockets by 50 of the generic "Ammo" each.
    ammo("rk_rocket", "rk_bomb_model", 50.0, 0.1);
    const ObjectAttributeRef ammos = getChildObject(planeHost.gameParams, "Ammos", false);
    // This entry makes the hold count bombs as pieces; the rockets have none and are covered by
    // the weight of generic ammunition.
    setTreeText(getChildObject(ammos, "rk_bomb", false), "Production", "true");
    setTreeNumber(getChildObject(ammos, "Ammo", true), "Weight", 1.0);
    planeType("RkCampaign");
    const ObjectAttributeRef ports = rackFile("RkCampaign_rack");
    holderPort(ports, "Pylon", Ogre::Vector3(0, -1, 0));
    weaponPort(ports, {"Bombs", "1", "Pylon", "rk_bomb", 0, Ogre::Vector3(0, -1, -2), Ogre::Vector3(1, 1, 4),
                       Ogre::Vector3(0, 0, 1)});
    weaponPort(ports, {"Rockets", "1", "Hull_Safe", "rk_rocket", 0, Ogre::Vector3(1, 0, 0), Ogre::Vector3(8, 1, 1),
                       Ogre::Vector3(1, 0, 0)});
    TLPlaneUnitData& data = plane("RkCampaign", "RkCampaign_1");
    // The full rack of 4 bombs and 8 rockets is hung while the ordinary host is still installed,
    // so no hold limits it.
    ASSERT_TRUE(data.createWeaponRack(1, ObjectAttributeRef()));
    HoldParamsHost params;
    params.params = planeHost.gameParams;
    // From here on, two hosts local to this test are installed. Checks up to their removal use
    // EXPECT, since a failed ASSERT would leave the test with both still in place.
    SLLevelHost::install(&params);
    CampaignRackHost campaign;
    campaign.gameParams = planeHost.gameParams;
    campaign.parent = unitRoot;
    TLUnitHost::install(&campaign);

    TLUnitAmmo& ammunition = *data.owner->getAmmo();
    // The hold starts with 1 of the 4 bombs and with 400 of generic ammunition, enough for 8
    // rockets at 50 each. Only bombs are missing. It is not deleted here, and the pointer is used
    // again after it is handed over.
    auto* hold = new CargoHold(CargoHold::DRY, -1.0f);
    hold->addCount("Ammos", "rk_bomb", 1);
    hold->add("Ammos", "Ammo", 400.0);
    ammunition.setCargoStore(hold);
    CargoHold base(CargoHold::DRY, -1.0f);
    base.addCount("Ammos", "rk_bomb", 10);
    ammunition.rearmFromCargo(&base);
    EXPECT_EQ(4, ammunition.getAmmoCount("rk_bomb"));
    EXPECT_EQ(8, ammunition.getAmmoCount("rk_rocket"));
    EXPECT_EQ(7, base.getCount("Ammos", "rk_bomb")) << "3 taken to fill the rack";
    // The three bombs from the store stay in the hold after the rack is loaded, so 1 + 3 = 4.
    EXPECT_EQ(4, hold->getCount("Ammos", "rk_bomb"));
    EXPECT_FLOAT_EQ(400.0f, hold->getAmount("Ammos", "Ammo"));

    // From the hold itself nothing is taken: it loads what it holds.
    hold->takeCount("Ammos", "rk_bomb", 3);
    hold->take("Ammos", "Ammo", 260.0);
    // The hold is now both the store and the aircraft's own, so topping up has no other source and
    // must not change the amounts.
    ammunition.rearmFromCargo(hold);
    EXPECT_EQ(1, ammunition.getAmmoCount("rk_bomb"));
    EXPECT_EQ(2, ammunition.getAmmoCount("rk_rocket")) << "140 of weight 50 a piece";
    EXPECT_EQ(3u, data.pieces.size()) << "only the loaded pieces hang";
    EXPECT_EQ(1, hold->getCount("Ammos", "rk_bomb"));
    EXPECT_FLOAT_EQ(140.0f, hold->getAmount("Ammos", "Ammo"));

    // Both hosts are locals and end with the test, while the fixture is torn down later, so they
    // must not stay installed.
    TLUnitHost::install(&rackHost);
    SLLevelHost::install(nullptr);
    // Outside a campaign the rack stays as it is.
    ammunition.rearmFromCargo(&base);
    // The store still has 7 bombs and the rack has room for 4, yet the count stays at 1.
    EXPECT_EQ(1, ammunition.getAmmoCount("rk_bomb"));
}
