/*
 * The tests check how placeBaseDefences() swaps the placeholder units of a base for units that
 * stand for its building records. place() registers placeholders and remembers where they stood,
 * buildingsTree() writes the records as an attribute tree, and madeUnits() reads the outcome back.
 * The link between the two sides is GroundUnitsStrateg, which maps a unit's name to an origin such
 * as "AAGun.Flak_1". Placeholders that get no building are expected to be gone afterwards, while
 * ships stay.
 */
#include "UnitManagerTestSupport.h"

#include "AINode.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLPlayerAIData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace base_defences
{
// The level as the base's defences need it: units made the level's way
// under the unit root, and an AI record per player.
class DefencesHost : public ManagerTestHost
{
public:
    // A record comes into being when first asked for, so the pointer is never null, and a std::map
    // keeps it valid while records for other players are added.
    TLPlayerAIData* getPlayerAIData(int player) override { return &records[player]; }
    std::map<int, TLPlayerAIData> records;
};

// One building record to be written into the tree. Kind "AAGun" and name "Flak_1" give the origin
// "AAGun.Flak_1".
struct Building
{
    std::string kind;
    std::string name;
    std::string device;   // "-" leaves "Device" out
    float health;         // below -100 leaves "Health" out, below -1500 writes an integer
};

// A unit standing on the base before its defences are placed. Its template name decides which kind
// of building it can take: in the cases below a "pushka" takes an AAGun, a "PU_V" site an
// AAMissile and a bunker an Artillery.
struct Placeholder
{
    std::string name;
    std::string templateName;
    bool ground;
};

// What became of one building or placeholder.
struct Made
{
    std::string templateName;
    std::string origin;
    float maxHealth;
    std::string standsWhere;   // the placeholder whose place and turn it took
};

class TLUnitManagerBaseDefencesTest : public UnitManagerFixture
{
protected:
    // The test's own host is installed before make(), so the manager is built under it and not
    // under the base fixture's host.
    TLUnitManagerBaseDefencesTest()
    {
        defencesHost.gameParams = host.gameParams;
        TLUnitHost::install(&defencesHost);
        make();
        defencesHost.unitParent = unitRoot;
        storeTemplates();
    }
    // The manager must go while defencesHost is still installed, and the base's host must be back
    // before this body ends: defencesHost is a member here and dies before the base fixture does.
    ~TLUnitManagerBaseDefencesTest() override
    {
        defencesHost.records.clear();
        manager.reset();
        TLUnitHost::install(&host);
    }

    // A manager of no units, with the templates.
    void fresh()
    {
        defencesHost.records.clear();
        manager.reset();
        make();
        storeTemplates();
        // place() starts at x = 100 in each case, so a place remembered from the case before could
        // be matched by mistake.
        places.clear();
    }
    // Both spellings of the launchers are stored: a replacement chosen by its device takes the
    // lower-case one, while a site that keeps its own kind needs the name it came with.
    void storeTemplates()
    {
        for (const char* name : {"pushka_01", "pushka_02", "bunker_big", "PU_V1", "PU_V2", "pu_v1", "pu_v2",
                                 "PU_Rheintochter", "tank"})
            storeTemplate(name, "groundunit");
    }

    // Placeholders side by side along x, each turned by its index.
    void place(const std::vector<Placeholder>& placeholders)
    {
        // Each call starts over, so the first units of two calls share one spot.
        float x = 0.0f;
        for (const Placeholder& p : placeholders)
        {
            TLUnitRef built = unit(p.name);
            built->IsShip = true;
            built->IsGround = p.ground;
            built->TemplateName = p.templateName;
            built->PlayerID = 1;
            // x is raised inside the argument and the next line uses the new value: the first unit
            // stands at 100 turned by 10 degrees, the second at 200 turned by 20.
            built->setPosition(Ogre::Vector3(x += 100.0f, 5.0f, 40.0f));
            built->getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(x / 10.0f), Ogre::Vector3::UNIT_Y));
            manager->add(built);
            // Remembered now, because the placeholder itself may be gone when madeUnits() compares
            // places.
            places[p.name] = {built->getPosition(), built->getSceneNode()->getOrientation()};
        }
    }

    // Records are gathered by kind, since each kind is one object with a single "Buildings" child.
    // Within a kind they keep the order given, so a case can write M2 before M1 and show that the
    // manager goes by name.
    static ObjectAttributeRef buildingsTree(const std::vector<Building>& buildings)
    {
        std::string body;
        std::map<std::string, std::string> byKind;
        for (const Building& b : buildings)
        {
            std::string record = "<object name=\"" + b.name + "\">";
            if (b.device != "-")
                record += "<string name=\"Device\" value=\"" + b.device + "\"/>";
            // A health of -1000 meets neither condition and writes nothing; -2000 writes an
            // integer where a float belongs.
            if (b.health > -100.0f)
                record += "<float name=\"Health\" value=\"" + std::to_string(b.health) + "\"/>";
            else if (b.health < -1500.0f)
                record += "<integer name=\"Health\" value=\"5\"/>";
            byKind[b.kind] += record + "</object>";
        }
        for (const auto& [kind, records] : byKind)
            body += "<object name=\"" + kind + "\"><object name=\"Buildings\">" + records + "</object></object>";
        return ObjectAttributeRef(QMCC::parseText(treeText("Buildings", body)));
    }

    // Every unit now registered that stands in for a building, by origin.
    std::map<std::string, Made> madeUnits() const
    {
        // Keyed by origin, so two units made for one building would fall together here; the tests
        // that care also count GroundUnitsStrateg.
        std::map<std::string, Made> made;
        for (const auto& [name, origin] : manager->GroundUnitsStrateg)
        {
            const TLUnitRef unit = manager->getUnit(name);
            // An entry whose unit is not registered is passed over.
            if (!unit)
                continue;
            std::string where;
            // Position and turning must both agree within 0.001. If no placeholder fits, the name
            // stays empty and the comparison with the expected unit fails.
            for (const auto& [placeholder, place] : places)
                if (unit->getPosition().positionEquals(place.first, 1e-3f)
                    && unit->getOrientation().equals(place.second, Ogre::Radian(1e-3f)))
                    where = placeholder;
            made[origin] = {unit->TemplateName, origin, unit->getMaxHealth(), where};
        }
        return made;
    }

    // The names come in the order of getUnits(); the first test compares them with a sorted list,
    // so that order must be by name.
    std::vector<std::string> registeredNames() const
    {
        std::vector<std::string> names;
        for (const auto& [name, unit] : manager->getUnits())
            names.push_back(name);
        return names;
    }

    DefencesHost defencesHost;
    std::map<std::string, std::pair<Ogre::Vector3, Ogre::Quaternion>> places;
};

// Comparing two maps of Made needs this operator, and it must live in the namespace of Made to be
// found. Health is compared exactly, as the value should pass through unchanged.
bool operator==(const Made& a, const Made& b)
{
    return a.templateName == b.templateName && a.origin == b.origin && a.maxHealth == b.maxHealth
           && a.standsWhere == b.standsWhere;
}

// Lets a failed comparison print the units in readable form.
std::ostream& operator<<(std::ostream& out, const Made& made)
{
    return out << "{" << made.templateName << ", " << made.origin << ", " << made.maxHealth << ", at "
               << made.standsWhere << "}";
}
} // namespace base_defences

using namespace base_defences;

TEST_F(TLUnitManagerBaseDefencesTest, placeholdersBecomeTheBuildingsUnitsOrLeave)
{
    struct Case
    {
        const char* what;
        std::vector<Placeholder> placeholders;
        std::vector<Building> buildings;
        std::map<std::string, Made> made;
        std::vector<std::string> staying;   // placeholders and other units left in place
    };
    // Placeholders and records pair up in name order, whatever order they were given in. In the
    // launcher case site_a takes M1 and becomes a pu_v2 by M1's device, site_b takes M2 and
    // becomes a pu_v1, and site_c finds the list used up and leaves.
    const std::vector<Case> cases = {
        {"two guns, one building: the first in name order is replaced, the second leaves",
         {{"gun_b", "pushka_01", true}, {"gun_a", "pushka_01", true}},
         {{"AAGun", "Flak_1", "AA.Flak_88", 150.0f}},
         {{"AAGun.Flak_1", {"pushka_01", "AAGun.Flak_1", 150.0f, "gun_a"}}},
         {}},
        {"a rocket turret makes the heavy launcher",
         {{"gun", "pushka_02", true}},
         {{"AAGun", "R", "X.PU_Rheintochter_Turret", 90.0f}},
         {{"AAGun.R", {"PU_Rheintochter", "AAGun.R", 90.0f, "gun"}}},
         {}},
        {"a launcher's device chooses its kind; the missile list is used up in name order",
         {{"site_a", "PU_V1", true}, {"site_b", "pu_v2", true}, {"site_c", "PU_V2", true}},
         {{"AAMissile", "M2", "Y.PU_V1_Rifle", 60.0f}, {"AAMissile", "M1", "Y.PU_V2_Turret", 70.0f}},
         {{"AAMissile.M1", {"pu_v2", "AAMissile.M1", 70.0f, "site_a"}},
          {"AAMissile.M2", {"pu_v1", "AAMissile.M2", 60.0f, "site_b"}}},
         {}},
        {"a missile site whose device names no launcher keeps its own kind",
         {{"site", "PU_V2", true}},
         {{"AAMissile", "M", "Y.Radar", 80.0f}},
         {{"AAMissile.M", {"PU_V2", "AAMissile.M", 80.0f, "site"}}},
         {}},
        {"a bunker keeps its own template for the artillery; a gun finds no AA building",
         {{"bunker", "bunker_big", true}, {"gun", "pushka_01", true}},
         {{"Artillery", "Art", "Big.Gun.Mk2", 300.0f}, {"AAMissile", "M", "Y.PU_V1_Turret", 10.0f}},
         {{"Artillery.Art", {"bunker_big", "Artillery.Art", 300.0f, "bunker"}}},
         {}},
        {"a tank leaves; ships stay",
         {{"tank", "tank", true}, {"ship", "pushka_01", false}},
         {{"AAGun", "G", "A.B", 1.0f}},
         {},
         {"ship"}},
        {"a device of one part makes the building unusable, and a missing device too",
         {{"gun", "pushka_01", true}, {"site", "PU_V1", true}},
         {{"AAGun", "G", "Flak_88", 100.0f}, {"AAMissile", "M", "-", 100.0f}},
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fresh();
        place(c.placeholders);
        manager->placeBaseDefences(buildingsTree(c.buildings));
        EXPECT_EQ(c.made, madeUnits());
        EXPECT_EQ(c.made.size(), manager->GroundUnitsStrateg.size()) << "one unit per building taken";
        // The names of the made units are not known beforehand, so they are taken from
        // GroundUnitsStrateg and added to those that stay. A placeholder left over by mistake then
        // shows up as a surplus name.
        std::vector<std::string> expected = c.staying;
        for (const auto& [name, unit] : manager->getUnits())
            if (manager->GroundUnitsStrateg.count(name) != 0)
                expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, registeredNames());
    }
}

TEST_F(TLUnitManagerBaseDefencesTest, aUnitStandingForABuildingAlreadyStaysAndKeepsItsBuilding)
{
    place({{"gun", "pushka_01", true}, {"tank", "tank", true}});
    // The link has to be there before the defences are placed: it alone keeps the tank, which
    // would leave otherwise.
    manager->GroundUnitsStrateg["tank"] = "AAGun.Old";
    manager->placeBaseDefences(buildingsTree({{"AAGun", "New", "A.Flak", 50.0f}}));

    ASSERT_TRUE(manager->getUnit("tank"));
    EXPECT_EQ("AAGun.Old", manager->GroundUnitsStrateg["tank"]);
    EXPECT_EQ("pushka_01", madeUnits().at("AAGun.New").templateName);
    // The replacement is registered under another name, so the placeholder's own name is free.
    EXPECT_FALSE(manager->getUnit("gun"));
}

TEST_F(TLUnitManagerBaseDefencesTest, aReplacementTheBuilderCannotMakeTakesThePlaceholderAlong)
{
    // Taken out after the fixture stored it, so the device still chooses this template but no unit
    // can be built from it.
    manager->getTemplateStore()->removeChild("PU_Rheintochter");
    place({{"gun", "pushka_02", true}});
    manager->placeBaseDefences(buildingsTree({{"AAGun", "R", "X.PU_Rheintochter_Turret", 90.0f}}));

    // Neither a link to the building nor the placeholder may remain when building fails.
    EXPECT_TRUE(manager->GroundUnitsStrateg.empty());
    EXPECT_TRUE(registeredNames().empty());
    EXPECT_EQ(1, world.log.countContaining("'AAGun.R'"));
}

TEST_F(TLUnitManagerBaseDefencesTest, aBuildingWithoutHealthKeepsTheTemplatesHealthWithAWarning)
{
    // A unit built from the same template gives the health to expect, so the test does not depend
    // on a number written here.
    const TLUnit* reference = TLAISupervisor::createDefaultUnitModification(
        "reference", "pushka_01", 1, appendNewAINode(defencesHost.records[1].aiRoots), Ogre::Vector3::ZERO, false,
        "", "");
    ASSERT_NE(nullptr, reference);
    const float templateHealth = reference->getMaxHealth();
    // The link keeps the reference from being cleared away, as with the tank above. Its origin
    // matches no building asked for below.
    manager->GroundUnitsStrateg["reference"] = "kept apart";
    place({{"gun", "pushka_01", true}});

    place({{"gun2", "pushka_01", true}});

    manager->placeBaseDefences(buildingsTree(
        {{"AAGun", "NoHealth", "A.Flak", -1000.0f}, {"AAGun", "WrongHealth", "A.Flak", -2000.0f}}));

    for (const char* building : {"NoHealth", "WrongHealth"})
    {
        const Made made = madeUnits().at(std::string("AAGun.") + building);
        EXPECT_EQ(templateHealth, made.maxHealth) << building;
        // Equal healths would also pass if both were zero.
        EXPECT_GT(made.maxHealth, 0.0f) << building;
        EXPECT_EQ(1, world.log.countContaining(std::string("'AAGun.") + building + "' has no health")) << building;
    }
}

TEST_F(TLUnitManagerBaseDefencesTest, topLevelAirfieldsLeaveABaseWithoutAnAirport)
{
    struct Case
    {
        const char* what;
        std::vector<Building> buildings;
        bool stays;
    };
    // An airport counts even without a device, unlike a gun or missile building, but a device of
    // one part still makes it unusable.
    for (const Case& c : std::vector<Case>{{"no airport", {{"AAGun", "G", "A.B", 1.0f}}, false},
                                           {"an airport without device", {{"Airport", "Field", "-", 500.0f}}, true},
                                           {"an airport with a device", {{"Airport", "Field", "X.Tower", 500.0f}}, true},
                                           {"an airport's device of one part", {{"Airport", "Field", "Tower", 1.0f}},
                                            false}})
    {
        SCOPED_TRACE(c.what);
        fresh();
        // This airfield has no parent, which is what makes it top-level; the deck below has the
        // same flags and differs by its Parent.
        TLUnitRef field = unit("field", TLUnit::UF_UPDATEABLE | TLUnit::UF_AIRSTRIP);
        manager->add(field);
        TLUnitRef ship = unit("ship");
        ship->IsShip = true;
        manager->add(ship);
        TLUnitRef deck = unit("ship_deck", TLUnit::UF_UPDATEABLE | TLUnit::UF_AIRSTRIP);
        deck->Parent = ship.get();
        manager->add(deck);

        manager->placeBaseDefences(buildingsTree(c.buildings));

        EXPECT_EQ(c.stays, static_cast<bool>(manager->getUnit("field")));
        EXPECT_TRUE(manager->getUnit("ship_deck")) << "an airfield on a ship stays";
        // Parent was set from a plain pointer, so the link is undone before the units are taken
        // down.
        deck->Parent = nullptr;
    }
}

// Only M3 is usable. AAGun is a string and Artillery's list an integer, so gun and bunker leave;
// M0 is no object, M1's device is an integer and M2's has one part. The site therefore goes to M3
// and becomes a pu_v1 with health 40.
TEST_F(TLUnitManagerBaseDefencesTest, wronglyTypedBuildingRecordsGiveNoBuildingAndLeaveTheRestAlone)
{
    place({{"bunker", "bunker_big", true}, {"gun", "pushka_01", true}, {"site", "PU_V1", true}});
    // The engine's split passes over empty parts: "..PU_V2_Turret.." has one.
    const ObjectAttributeRef tree(QMCC::parseText(treeText(
        "Buildings", "<string name=\"AAGun\" value=\"AA.PU_Rheintochter_Turret\"/>"
                     "<object name=\"Artillery\"><integer name=\"Buildings\" value=\"3\"/></object>"
                     "<object name=\"AAMissile\"><object name=\"Buildings\">"
                     "<float name=\"M0\" value=\"1\"/>"
                     "<object name=\"M1\"><integer name=\"Device\" value=\"7\"/></object>"
                     "<object name=\"M2\"><string name=\"Device\" value=\"..PU_V2_Turret..\"/></object>"
                     "<object name=\"M3\"><string name=\"Device\" value=\"X.PU_V1_Turret\"/>"
                     "<float name=\"Health\" value=\"40\"/></object>"
                     "</object></object>")));
    // A null tree would be taken as a base without records, so a parsing failure must stop the
    // test here.
    ASSERT_TRUE(tree);

    manager->placeBaseDefences(tree);

    EXPECT_EQ((std::map<std::string, Made>{{"AAMissile.M3", {"pu_v1", "AAMissile.M3", 40.0f, "site"}}}),
              madeUnits());
    EXPECT_EQ(1u, registeredNames().size());
    // A lower bound, as the exact number of complaints about wrong types is not part of the rule.
    EXPECT_GE(world.log.countContaining("getChildAttribute"), 2);

    fresh();
    place({{"gun", "pushka_01", true}});
    manager->placeBaseDefences(ObjectAttributeRef());
    EXPECT_TRUE(registeredNames().empty()) << "a base without records keeps no placeholder";
}
