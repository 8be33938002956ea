/*
 * Checks how a side's starting records become the placer's stock and how created units then get
 * their slots. A tree is read first for formation parents and plane owners; records are then filed
 * by player and modification, and units made from such records take numbered places in a formation
 * template. Most tests prepare the host's parameters or the provider's files, call one step and
 * look straight into the placer's tables. The starting-forces tests enter through the AI
 * supervisor instead, and two plain tests hold the sample data files to the form these steps read.
 */
#include "PlacerTestSupport.h"

#include "AINode.h"
#include "ConfigValues.h"
#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"
#include "TLUnit.h"
#include "QMCC.h"
#include "TLUnitManager.h"
#include "ValueReaders.h"

#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Adds an installed unit host and a ready placer to the shared fixture, with helpers for
// parameters, units and slot templates.
class BattlePlacerRegistrationTest : public ::testing::Test, public PlacerFixture
{
protected:
    BattlePlacerRegistrationTest()
    {
        // The host is installed for the whole process, not for one object, so it is set before the
        // placer is made and taken back in the destructor. That body runs before the base
        // fixture's members go, so the pointer does not outlive the host it names.
        TLUnitHost::install(&host.units);
        make();
    }
    ~BattlePlacerRegistrationTest() override { TLUnitHost::install(nullptr); }

    // Writes a game parameter by its dotted path. For "UnitsType.Fleet.Num" the objects UnitsType
    // and Fleet are made where they are missing, and Num becomes the value inside Fleet.
    void param(const std::string& path, int type, const std::string& value)
    {
        ObjectAttributeRef at = host.units.gameParams;
        const Ogre::StringVector parts = Ogre::StringUtil::split(path, ".");
        // Stops one short of the end, as the last part names the value and not a further object.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            at = getChildObject(at, parts[i], true);
        setChild(at, type, parts.back(), value);
    }
    // The caller must keep the returned reference for as long as the placer is used: its lists of
    // planes and undeployed units hold plain pointers. The flags are added to those the
    // constructor set.
    SharedRef<TLUnit> unit(const std::string& name, const std::string& templateName, std::uint32_t flags,
                           int player)
    {
        SharedRef<TLUnit> made(new TLUnit(name, makeObjectAttribute("plain"), world.root()));
        made->TemplateName = templateName;
        made->Flags |= flags;
        made->PlayerID = player;
        return made;
    }
    // A slot template "1.Unit<n>.Translate" with X = 100 n for n = 1..count.
    static std::string slotTemplate(const std::string& name, const std::string& group, int count)
    {
        // Only X is written for a slot, which is enough to tell from a unit's relative position
        // which slot it was given.
        std::string xml = "<root><object name=\"" + name + "\"><object name=\"" + group + "\">";
        for (int n = 1; n <= count; ++n)
            xml += "<object name=\"Unit" + std::to_string(n) + "\"><object name=\"Translate\"><float name=\"X\" value=\"" +
                   std::to_string(100 * n) + "\"/></object></object>";
        return xml + "</object></object></root>";
    }
};

// An empty argument leaves its child out of the record instead of writing an empty string. A
// record without "ParentFormation" is what the placer takes for a root formation.
ObjectAttributeRef formation(const std::string& name, const std::string& parent, const std::string& templateName)
{
    const ObjectAttributeRef record = makeObjectAttribute(name);
    if (!parent.empty())
        setChild(record, ATTR_STRING, "ParentFormation", parent);
    if (!templateName.empty())
        setChild(record, ATTR_STRING, "Name", templateName);
    return record;
}

// Negative numbers leave their child out, so -1 means a record that says nothing of a formation,
// an air group or a player. The tests for missing data depend on this difference from a written
// value.
ObjectAttributeRef record(const std::string& name, const std::string& modification, int formationId, int airgroup,
                          int player)
{
    const ObjectAttributeRef made(unitRecord(name, modification));
    if (formationId >= 0)
        setChild(made, ATTR_INTEGER, "FormationId", std::to_string(formationId));
    if (airgroup >= 0)
        setChild(made, ATTR_INTEGER, "AirgroupId", std::to_string(airgroup));
    if (player >= 0)
        setChild(made, ATTR_INTEGER, "PlayerId", std::to_string(player));
    return made;
}

// The description of the engine exception the call throws; empty for none.
std::string thrown(const std::function<void()>& call)
{
    // The guard lasts to the end of the function, so it covers the call and the handler, and it
    // ends as well when an exception of another kind passes through.
    const OgreExt::ScopedSilentMode quiet;
    try
    {
        call();
    }
    catch (const Ogre::Exception& error)
    {
        return error.getDescription();
    }
    return std::string();
}
}

TEST_F(BattlePlacerRegistrationTest, idsAreTheNumberAfterTheFirstUnderscore)
{
    // Three results have to stay apart: -1 when there is no underscore, 0 when no number follows
    // it, and the number itself, which ends at the next character that is no digit, so
    // "Formation_7_3" gives 7.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", -1}, {"Formation", -1}, {"Formation_12", 12}, {"Formation_x", 0}, {"Formation_7_3", 7}};
    for (const auto& [name, id] : cases)
        EXPECT_EQ(id, BattlePlacer::parseIdFromName(name)) << name;
}

TEST_F(BattlePlacerRegistrationTest, formationAncestryAndItsFaults)
{
    // 7 -> 4 -> 1 -> root; 8 is its own parent; 10 -> 11 -> 10.
    placer->mFormationParents = {{7, 4}, {4, 1}, {1, -1}, {8, 8}, {10, 11}, {11, 10}};
    struct Case
    {
        std::int32_t formation;
        std::int32_t parent;
        bool result;
        const char* error;
    };
    // The order of the tests matters. An id of -1 on either side answers false, and equal ids
    // answer true, before the table is looked at: 3 and 5 are not in it and still raise no error.
    // Otherwise the walk goes upwards only, so 7 finds 1 by way of 4, while 4 does not find 7. A
    // walk that meets a missing entry, a formation that is its own parent or a loop throws, as it
    // could not end with an answer.
    const Case cases[] = {
        {-1, 3, false, ""},
        {3, -1, false, ""},
        {5, 5, true, ""},
        {7, 1, true, ""},
        {7, 4, true, ""},
        {7, 9, false, ""},
        {4, 7, false, ""},
        {12, 1, false, "Have not parent info for formation: 12"},
        {8, 1, false, "Have self as parent for formation: 8"},
        {10, 3, false, "Have cycle in parents of formation: 10"},
    };
    for (const Case& c : cases)
    {
        bool result = false;
        const std::string error = thrown([&] { result = placer->isFormationHaveParent(c.formation, c.parent); });
        EXPECT_EQ(c.error, error) << c.formation << " " << c.parent;
        // After a throw the result still has its initial false, which says nothing, so it is
        // compared only for the cases without an error.
        if (error.empty())
        {
            EXPECT_EQ(c.result, result) << c.formation << " " << c.parent;
        }
    }
}

TEST_F(BattlePlacerRegistrationTest, aFormationsParentIsRecordedOnce)
{
    // Reading the same record again is harmless as long as it names the same parent; a different
    // one is refused, and the message gives both.
    placer->parseFormationStartingTree(formation("Formation_5", "Formation_2", ""));
    placer->parseFormationStartingTree(formation("Formation_5", "Formation_2", ""));
    EXPECT_EQ(2, placer->mFormationParents[5]);
    EXPECT_EQ(" Already registered formation parent for: 5 old parent is 2 new parent is 3",
              thrown([&] { placer->parseFormationStartingTree(formation("Formation_5", "Formation_3", "")); }));
    // A root is recorded with -1 and not left out, because the ancestry walk treats a formation
    // without an entry as an error.
    placer->parseFormationStartingTree(formation("Formation_6", "", ""));
    EXPECT_EQ(-1, placer->mFormationParents[6]);
}

// Formation 3 is the carrier's air group; formation 4 lies inside it.
TEST_F(BattlePlacerRegistrationTest, carrierPlanesBelongToTheShipWhoseAirGroupHoldsThem)
{
    const ObjectAttributeRef tree = makeObjectAttribute("Player_0");
    // The nesting follows the form of the real trees: a formation keeps its sub-formations under
    // "Formations" and its records under "Units".
    const ObjectAttributeRef group = getChildObject(tree, "Formation_3", true);
    const ObjectAttributeRef inner = getChildObject(getChildObject(group, "Formations", true), "Formation_4", true);
    // The parent is read from this name and not from the place in the tree, so it has to be
    // written although formation 4 already lies inside formation 3.
    setChild(inner, ATTR_STRING, "ParentFormation", "Formation_3");
    const ObjectAttributeRef units = getChildObject(inner, "Units", true);
    // The plane names formation 4 and the carrier air group 3. They match only through the
    // ancestry, as 4 has 3 for its parent.
    units->addChild(record("Unit_Fighter1", "Airplanes.SampleFighter.Default", 4, -1, 0));
    tree->addChild(record("Unit_Carrier", "Ships.SampleCarrier.Default", -1, 3, 0));
    // A ship without an air group takes no part in the search for owners.
    tree->addChild(record("Unit_Cruiser", "Ships.SampleCruiser.Default", -1, -1, 0));

    placer->parsePlayerStartingTree(tree, 0);

    EXPECT_EQ("Unit_Carrier", placer->getPlaneOwner("Unit_Fighter1"));
    EXPECT_EQ(3, placer->mFormationParents[4]);
    // Both work lists are empty again after the parse, so one player's planes are not offered to
    // the ships of the next.
    EXPECT_TRUE(placer->mStartingPlanes.empty());
    EXPECT_TRUE(placer->mStartingAirgroupShips.empty());
    // Its record waits with the carrier, not by itself.
    placer->registerUnit(AttributeRef(units->getChild("Unit_Fighter1")), 0, nullptr);
    EXPECT_TRUE(placer->mDelayedUnitsByPlayer[0].empty());
    EXPECT_EQ(0, placer->getUnitsQuantity(0, "Airplanes.SampleFighter.Default"));

    // A second ship claiming the same air group is a malformed tree.
    placer->mPlaneOwners.clear();
    tree->addChild(record("Unit_Carrier2", "Ships.SampleCarrier.Default", -1, 3, 0));
    EXPECT_EQ("Already have owner for plane: Unit_Fighter1 old owner is Unit_Carrier new owner is Unit_Carrier2",
              thrown([&] { placer->parsePlayerStartingTree(tree, 0); }));
}

TEST_F(BattlePlacerRegistrationTest, malformedPlaneAndUnitRecordsAreRefused)
{
    const ObjectAttributeRef noPlayer = makeObjectAttribute("Player_0");
    // The player number passed to the parse does not stand in for the one missing in the record.
    noPlayer->addChild(record("Unit_P", "Airplanes.SampleFighter.Default", -1, -1, -1));
    EXPECT_EQ(" Unknown player id for plane: Unit_P", thrown([&] { placer->parsePlayerStartingTree(noPlayer, 0); }));

    const ObjectAttributeRef empty = makeObjectAttribute("Player_0");
    empty->addChild(record("Unit_E", "", -1, -1, 0));
    EXPECT_EQ(" Modification is empty ", thrown([&] { placer->parsePlayerStartingTree(empty, 0); }));

    const ObjectAttributeRef dots = makeObjectAttribute("Player_0");
    // The text is not empty but has no names between its dots, so it gets past the check for an
    // empty modification and fails the one for its parts.
    dots->addChild(record("Unit_D", "...", -1, -1, 0));
    EXPECT_EQ(" Modification is wrong: ...", thrown([&] { placer->parsePlayerStartingTree(dots, 0); }));

    // The kind alone is not enough, as a plane's basing is looked up under the name of its type,
    // as in "Airplanes.LandPlane.Basing".
    EXPECT_EQ(" Modification is wrong: Airplanes",
              thrown([&] { getPlaneBasing(record("Unit_B", "Airplanes", -1, -1, 0)); }));
}

TEST_F(BattlePlacerRegistrationTest, aPlaneRecordMetTwiceIsCollectedOnce)
{
    std::list<AttributeRef> planes;
    std::list<AttributeRef> ships;
    const ObjectAttributeRef plane = record("Unit_P", "Airplanes.SampleFighter.Default", -1, -1, 0);
    placer->parseUnitStartingTree(plane, planes, ships);
    placer->parseUnitStartingTree(plane, planes, ships);
    // The ship list is for ships with an air group. This cruiser has none, so it is passed over.
    placer->parseUnitStartingTree(record("Unit_S", "Ships.SampleCruiser.Default", -1, -1, 0), planes, ships);
    EXPECT_EQ(1u, planes.size());
    EXPECT_TRUE(ships.empty());
}

TEST_F(BattlePlacerRegistrationTest, aRootFormationTriesItsNameThenItsShortNameThenADivision)
{
    provider.resources["Fleet_usa.xml"] = slotTemplate("Fleet_usa", "1", 2);
    // Forgets earlier requests, so that the list compared below holds those of this load alone, in
    // their order.
    provider.asked.clear();
    // The file for the full name is missing, so the last part is cut off and "Fleet_usa" is tried,
    // which the provider has.
    placer->loadFormationTemplates(0, formation("Formation_1", "", "Fleet_usa_3"));
    ASSERT_TRUE(placer->mCurrentRootFormation);
    EXPECT_EQ("Fleet_usa", placer->mCurrentRootFormation->getName());
    const std::vector<std::string> fleetTries = {"Fleet_usa_3.xml", "Fleet_usa.xml"};
    EXPECT_EQ(fleetTries, provider.asked);

    // A sub-formation keeps its root's template.
    placer->loadFormationTemplates(0, formation("Formation_2", "Formation_1", "Nothing_here"));
    EXPECT_EQ("Fleet_usa", placer->mCurrentRootFormation->getName());
    // The sub-formation is still recorded with its parent, although it loads no template of its
    // own.
    EXPECT_EQ(1, placer->mFormationsInfo.at(2)->mParentID);

    provider.asked.clear();
    // Each of the three numbers has a file, so the load succeeds whichever one is drawn.
    for (int k = 1; k <= 3; ++k)
        provider.resources["MiscShip_Division_" + std::to_string(k) + ".xml"] =
            slotTemplate("MiscShip_Division_" + std::to_string(k), "1", 1);
    const std::uint16_t drawnBefore = OgreExt::Math::GetRandomPos();
    placer->loadFormationTemplates(0, formation("Formation_3", "", "Nothing_here"));
    // Falling back to a division moves the random position on by one. The cast makes the expected
    // value wrap from 65535 to 0, as the 16-bit position itself does.
    EXPECT_EQ(static_cast<std::uint16_t>(drawnBefore + 1), OgreExt::Math::GetRandomPos());
    // "Nothing_here" has only two parts and yields no shorter name, so the division is already the
    // second request.
    ASSERT_EQ(2u, provider.asked.size());
    EXPECT_EQ("Nothing_here.xml", provider.asked[0]);
    // The number at the end depends on the draw, so only the beginning of the name is compared.
    EXPECT_EQ(0u, provider.asked[1].rfind("MiscShip_Division_", 0)) << provider.asked[1];
    ASSERT_TRUE(placer->mCurrentRootFormation);
}

TEST_F(BattlePlacerRegistrationTest, formationsKnowTheirTypeAndAnotherPlayerRestartsTheSlots)
{
    param("UnitsType.Fleet.Num", ATTR_INTEGER, "6");
    placer->loadFormationTemplates(0, formation("Formation_1", "", "Fleet_usa_3"));
    placer->loadFormationTemplates(0, formation("Formation_2", "", "Other_usa_3"));
    placer->loadFormationTemplates(0, formation("Formation_4", "", "Fleet"));
    // The type comes from the part before the first underscore: "Fleet" has the number 6 in the
    // parameters, and "Other" has none and gives "-1". A name without an underscore leaves the
    // type empty, even when the parameters know it, as with formation 4.
    EXPECT_EQ("6", placer->mFormationsInfo.at(1)->mFormationType);
    EXPECT_EQ("-1", placer->mFormationsInfo.at(2)->mFormationType);
    EXPECT_EQ("", placer->mFormationsInfo.at(4)->mFormationType);
    // A number is needed; nothing is recorded without one.
    placer->loadFormationTemplates(0, formation("Formation", "", "Fleet"));
    // The record's own name has a number but its parent's has not, and that is enough to leave the
    // formation out.
    placer->loadFormationTemplates(0, formation("Formation_9", "Parent", "Fleet"));
    EXPECT_EQ(0u, placer->mFormationsInfo.count(9));

    placer->mCurrentFormationsCount["Attack1"]["1"] = 3;
    // The loads before were for player 0. A change of player clears the slot counts, so each side
    // starts with the first slots, while a further formation of the same player below keeps them.
    placer->loadFormationTemplates(1, formation("Formation_5", "", "Fleet"));
    EXPECT_TRUE(placer->mCurrentFormationsCount.empty());
    placer->mCurrentFormationsCount["Attack1"]["1"] = 3;
    placer->loadFormationTemplates(1, formation("Formation_6", "", "Fleet"));
    EXPECT_EQ(3, placer->mCurrentFormationsCount["Attack1"]["1"]);
    placer->loadFormationTemplates(0, formation("Formation_7", "", "Fleet"));
}

TEST_F(BattlePlacerRegistrationTest, deferredRecordsAreFiledCountedAndHoldTheirNode)
{
    // The list owns the node and must outlive the placer's use of it, since the filed record keeps
    // a plain pointer.
    AINodeList roots;
    AINode* node = appendNewAINode(roots);
    placer->registerUnit(record("Unit_1", "Ships.SampleCruiser.Prototype", -1, -1, -1), 0, node);
    EXPECT_EQ(1, placer->getUnitsQuantity(0, "Ships.SampleCruiser.Prototype"));
    // Records are filed under their full modification, the same key that the stock count uses.
    ASSERT_EQ(1u, placer->mDelayedUnitsByPlayer[0].count("Ships.SampleCruiser.Prototype"));
    const DelayedUnitInfo& filed = *placer->mDelayedUnitsByPlayer[0].begin()->second;
    EXPECT_EQ(node, filed.mAINode);
    EXPECT_EQ(1u, placer->mInitialUnits[0].size());
    // Filing a record under a node holds that node while its unit is not yet there.
    EXPECT_TRUE(node->isHeld());

    // The first hundred of each kind wait for the initial deployment.
    for (int i = 2; i <= 101; ++i)
    {
        placer->registerUnit(record("Unit_S" + std::to_string(i), "Ships.SampleCruiser.Prototype", -1, -1, -1), 0,
                             nullptr);
        placer->registerUnit(record("Unit_P" + std::to_string(i), "Airplanes.SampleFighter.Default", -1, -1, 0), 0,
                             nullptr);
    }
    EXPECT_EQ(101, placer->getUnitsQuantity(0, "Ships.SampleCruiser.Prototype"));
    EXPECT_EQ(100, placer->getUnitsQuantity(0, "Airplanes.SampleFighter.Default"));
    // The limit applies to this list alone: 100 ships and 100 planes wait in it, while the last
    // ship is still filed, in the stock and in the ship count. The table therefore has 101 + 100 =
    // 201 records.
    EXPECT_EQ(200u, placer->mInitialUnits[0].size());
    EXPECT_EQ(101, placer->mInitialUnitsCount[0].ships);
    EXPECT_EQ(201u, placer->mDelayedUnitsByPlayer[0].size());

    // A player outside the tables registers nothing.
    placer->registerUnit(record("Unit_X", "Ships.SampleCruiser.Prototype", -1, -1, -1), 9, nullptr);
    // count() is used because reading with [] would itself create the entry for player 9.
    EXPECT_EQ(0u, placer->mInitialUnits.count(9));
}

TEST_F(BattlePlacerRegistrationTest, aCarrierTakesTheFiledPlanesOfItsAirGroupOutOfTheStock)
{
    // Set by hand, since no tree is parsed here. Each plane's formation needs an entry, or the
    // search for its ancestors throws. Formation 4 lies in air group 3; formation 6 is a root
    // outside it.
    placer->mFormationParents = {{4, 3}, {3, -1}, {6, -1}};
    placer->registerUnit(record("Unit_F1", "Airplanes.SampleFighter.Default", 4, -1, 0), 0, nullptr);
    placer->registerUnit(record("Unit_F2", "Airplanes.SampleFighter.Default", 6, -1, 0), 0, nullptr);
    placer->registerUnit(record("Unit_C", "Ships.SampleCarrier.Default", -1, 3, -1), 0, nullptr);
    // One filed after its carrier is in the air group at once.
    placer->registerUnit(record("Unit_F3", "Airplanes.SampleFighter.Default", 4, -1, 0), 0, nullptr);

    std::map<std::string, bool> inGroup;
    for (const auto& entry : placer->mDelayedUnitsByPlayer[0])
        inGroup[entry.second->getUnitName()] = entry.second->mIsInAirgroup;
    // Joining an air group sets a mark on the record and does not remove it from the player's
    // table: all four are still there. F2 stays unmarked because its formation has no tie to air
    // group 3.
    const std::map<std::string, bool> expected = {
        {"Unit_C", false}, {"Unit_F1", true}, {"Unit_F2", false}, {"Unit_F3", true}};
    EXPECT_EQ(expected, inGroup);
    EXPECT_EQ(2, placer->getUnitsQuantity(0, "Airplanes.SampleFighter.Default"));
    // The carrier's air group is remembered by its id, which is how a plane filed later, such as
    // F3, can be recognised as part of it.
    EXPECT_EQ(std::list<std::int32_t>{3}, placer->mAirgroups);
    // Planes of the air group do not wait for the initial deployment.
    EXPECT_EQ(3u, placer->mInitialUnits[0].size());
}

TEST_F(BattlePlacerRegistrationTest, createdUnitsTakeTheirSlotsGroupByGroup)
{
    // The type decides the slot group. The checks below show types 1 and 2 counted in group 1, and
    // type 25 in group 0.
    param("Ships.SampleCruiser.Type", ATTR_INTEGER, "1");
    param("Ships.SampleCarrier.Type", ATTR_INTEGER, "6");
    param("Ships.Escort.Type", ATTR_INTEGER, "2");
    param("Ships.Tug.Type", ATTR_INTEGER, "25");
    // The list holds its templates as children.
    std::string list = slotTemplate("Big", "1", 3);
    // Puts one more object between the root and the template by replacing the opening and the
    // closing root tag; 6 and 7 are the lengths of those tags. The closing one is searched from
    // the end.
    list.replace(list.find("<root>"), 6, "<root><object name=\"FormationsTemplates\">");
    list.replace(list.rfind("</root>"), 7, "</object></root>");
    provider.resources["FormationsTemplates.xml"] = list;
    // Slots are counted by zone, so the player needs an active zone before his units are
    // registered.
    placer->mActiveZoneNames[0] = "Attack1";
    const AttributeRef cruiserRecord = record("Unit_1", "Ships.SampleCruiser.Default", 2, -1, -1);
    std::vector<SharedRef<TLUnit>> units;
    for (int i = 0; i < 3; ++i)
    {
        // The vector keeps the units alive for the rest of the test, as the placer stores plain
        // pointers to them.
        units.push_back(unit("Cruiser" + std::to_string(i), "SampleCruiser", TLUnit::UF_SHIP, 0));
        placer->registerUnit(units.back().get(), cruiserRecord);
    }
    ASSERT_EQ(3u, placer->mUnits.count(2));
    std::vector<std::int32_t> slots;
    std::vector<float> xs;
    // Entries with an equal key keep the order in which they were put in, so the slots can be
    // compared with the order of registration.
    for (auto it = placer->mUnits.lower_bound(2); it != placer->mUnits.upper_bound(2); ++it)
    {
        EXPECT_EQ("Attack1", it->second->mUnitZone);
        EXPECT_EQ(1, it->second->mUnitType);
        slots.push_back(it->second->mUnitNumInFormation);
        xs.push_back(it->second->mRelativePosition.x);
    }
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), slots);
    EXPECT_EQ((std::vector<float>{100.0f, 200.0f, 300.0f}), xs);

    // Type 2 shares group 1: a fourth slot no template has.
    units.push_back(unit("Escort", "Escort", TLUnit::UF_SHIP, 0));
    placer->registerUnit(units.back().get(), record("Unit_2", "Ships.Escort.Default", 5, -1, -1));
    // The count goes on across formations: this record belongs to formation 5, yet it follows the
    // three cruisers of formation 2, because zone and group are the same. The template ends at
    // Unit3, so the ship goes to the undeployed list.
    EXPECT_EQ(4, placer->mCurrentFormationsCount["Attack1"]["1"]);
    EXPECT_EQ(std::list<TLUnit*>{units.back().get()}, placer->mUndeployedUnits);

    units.push_back(unit("Tug", "Tug", TLUnit::UF_SHIP, 0));
    placer->registerUnit(units.back().get(), record("Unit_3", "Ships.Tug.Default", 5, -1, -1));
    EXPECT_EQ(1, placer->mCurrentFormationsCount["Attack1"]["0"]);

    // A player outside 0..7 is logged and registered without a zone.
    units.push_back(unit("Stray", "SampleCruiser", TLUnit::UF_SHIP, 9));
    placer->registerUnit(units.back().get(), record("Unit_4", "Ships.SampleCruiser.Default", 7, -1, -1));
    EXPECT_EQ("", placer->mUnits.find(7)->second->mUnitZone);

    // A plane without a type takes no slot and waits with the planes.
    units.push_back(unit("Plane", "NoSuchPlane", TLUnit::UF_IS_PLANE, 0));
    // A plane is entered under its formation like a ship, but it waits in a list of its own and
    // not among the undeployed units.
    placer->registerUnit(units.back().get(), record("Unit_5", "Airplanes.NoSuchPlane.Default", 8, -1, 0));
    EXPECT_EQ(std::list<TLUnit*>{units.back().get()}, placer->mPlanes);
    EXPECT_EQ(1u, placer->mUnits.count(8));

    // A plane its carrier brings is not the placer's to place.
    placer->addPlaneOwner(record("Owned", "Airplanes.SampleFighter.Default", 8, -1, 0), "Unit_C");
    units.push_back(unit("Owned", "NoSuchPlane", TLUnit::UF_IS_PLANE, 0));
    placer->registerUnit(units.back().get(), record("Owned", "Airplanes.NoSuchPlane.Default", 8, -1, 0));
    // Still the one plane from before: the owned one was not added. A null unit, registered next,
    // is ignored in the same way and leaves formation 2 at three.
    EXPECT_EQ(1u, placer->mUnits.count(8));
    placer->registerUnit(nullptr, cruiserRecord);
    EXPECT_EQ(3u, placer->mUnits.count(2));
}

namespace
{
// The supervisor's readers reach the placer through a unit manager.
class StartingForcesTest : public BattlePlacerRegistrationTest
{
protected:
    // The base constructor has already installed the host and made the placer, so both exist when
    // the manager is built and given the placer.
    StartingForcesTest() : units(makeObjectAttribute("UnitManager"), world.scene, world.root())
    {
        units.setBattlePlacer(placer.get());
    }
    // The switch is static and would stay on for the tests that follow. The manager, a member of
    // this class, is destroyed after this body but before the base destructor takes the host away.
    ~StartingForcesTest() override { TLAISupervisor::registerUnitsInPlacer = false; }

    // Formation 1 holds two cruisers and formation 2, which holds a destroyer.
    static ObjectAttributeRef formations()
    {
        const ObjectAttributeRef section = makeObjectAttribute("Player_0");
        const ObjectAttributeRef fleet = getChildObject(section, "Formation_1", true);
        setChild(fleet, ATTR_STRING, "Name", "Fleet_usa");
        const ObjectAttributeRef fleetUnits = getChildObject(fleet, "Units", true);
        fleetUnits->addChild(record("Unit_A", "Ships.SampleCruiser.Default", 1, -1, -1));
        fleetUnits->addChild(record("Unit_B", "Ships.SampleCruiser.Default", 1, -1, -1));
        const ObjectAttributeRef inner = getChildObject(getChildObject(fleet, "Formations", true), "Formation_2", true);
        // The sub-formation names its parent as in real data; the expected parent table of the
        // first test below comes from this entry.
        setChild(inner, ATTR_STRING, "ParentFormation", "Formation_1");
        getChildObject(inner, "Units", true)->addChild(record("Unit_C", "Ships.SampleDestroyer.Default", 2, -1, -1));
        return section;
    }
    std::size_t filed(int player) const { return placer->mDelayedUnitsByPlayer[static_cast<std::size_t>(player)].size(); }

    TLUnitManager units;
};
}

TEST_F(StartingForcesTest, whileTheLocalPlayerDeploysEveryRecordWaitsInThePlacerUnderItsNode)
{
    // The filing tests set two switches before the parse: the host reports a deploying player, and
    // the supervisor is told to register with the placer.
    host.units.deploying = true;
    host.units.baseOwner = 1;
    TLAISupervisor::registerUnitsInPlacer = true;

    EXPECT_TRUE(TLAISupervisor::parseStartingForces(formations(), 0));
    // One call files the records of the whole section, the two cruisers and the destroyer of the
    // nested formation alike.
    EXPECT_EQ(3u, filed(0));
    EXPECT_EQ(2, placer->getUnitsQuantity(0, "Ships.SampleCruiser.Default"));
    EXPECT_EQ(1, placer->getUnitsQuantity(0, "Ships.SampleDestroyer.Default"));
    // Formation 1 is entered as a root with -1 and formation 2 under 1, so the ancestry walk later
    // finds an entry for both.
    EXPECT_EQ((std::map<std::int32_t, std::int32_t>{{1, -1}, {2, 1}}), placer->mFormationParents);
    EXPECT_EQ(2u, placer->mFormationsInfo.size());
    // The formation's units under its root node, the sub-formation's under
    // one further child, which the sub-formation names; all held.
    ASSERT_EQ(1u, host.units.players[0].aiRoots.size());
    AINode* root = host.units.players[0].aiRoots.front().get();
    EXPECT_EQ("Formation_1", root->getName());
    EXPECT_TRUE(root->isHeld());
    ASSERT_EQ(1u, root->getChildren().size());
    EXPECT_EQ("Formation_2", root->getChildren().front()->getName());
    EXPECT_TRUE(root->getChildren().front()->isHeld());

    // Records may also stand directly in a player's section, outside a formation; they are filed
    // all the same.
    const ObjectAttributeRef scouts = makeObjectAttribute("Player_1");
    scouts->addChild(record("Unit_S", "Ships.SampleDestroyer.Default", -1, -1, -1));
    EXPECT_TRUE(TLAISupervisor::parseStartingForces(scouts, 1));
    const ObjectAttributeRef unformed = makeObjectAttribute("UnformedUnits");
    unformed->addChild(record("Unit_U", "Ships.SampleCruiser.Default", -1, -1, -1));
    // The player passed is 2, but this section goes to the owner of the base, set to 1 above. With
    // the scout this makes two records for player 1.
    EXPECT_TRUE(TLAISupervisor::parseStartingForces(unformed, 2));
    // The base's player owns the unformed units.
    EXPECT_EQ(2u, filed(1));

    const ObjectAttributeRef misnamed = makeObjectAttribute("Side_1");
    misnamed->addChild(record("Unit_M", "Ships.SampleCruiser.Default", -1, -1, -1));
    // The section's name must be of a known form. A wrong one gives false whichever player is
    // passed, and nothing is filed.
    EXPECT_FALSE(TLAISupervisor::parseStartingForces(misnamed, 1));
    EXPECT_FALSE(TLAISupervisor::parseStartingForces(misnamed, 0));
    EXPECT_EQ(2u, filed(1));
}

TEST_F(StartingForcesTest, withoutADeployingPlayerThePlacerLearnsNothing)
{
    // The parse still succeeds and builds the AI nodes. With no records waiting in the placer, the
    // nodes are not held.
    EXPECT_TRUE(TLAISupervisor::parseStartingForces(formations(), 0));
    EXPECT_EQ(0u, filed(0));
    EXPECT_TRUE(placer->mFormationParents.empty());
    EXPECT_TRUE(placer->mFormationsInfo.empty());
    ASSERT_EQ(1u, host.units.players[0].aiRoots.size());
    EXPECT_FALSE(host.units.players[0].aiRoots.front()->isHeld());
}

TEST_F(StartingForcesTest, aMalformedTreeThrowsInsteadOfLoadingHalf)
{
    host.units.deploying = true;
    TLAISupervisor::registerUnitsInPlacer = true;
    const ObjectAttributeRef section = formations();
    // The faulty record joins two good ones in the same "Units" object; both objects on the way to
    // it exist already, so none is made here.
    getChildObject(getChildObject(section, "Formation_1", false), "Units", false)
        ->addChild(record("Unit_Z", "", 1, -1, -1));
    EXPECT_EQ(" Modification is empty ", thrown([&] { TLAISupervisor::parseStartingForces(section, 0); }));
    // The good records of the section are not filed either: the fault is met before the first of
    // them reaches the placer.
    EXPECT_EQ(0u, filed(0));
}

namespace
{
// Every slot of a template, as "group.UnitN" and its place.
void collectSlots(const ObjectAttributeRef& formation, std::map<std::string, Ogre::Vector3>& out)
{
    for (auto group = formation->childrenBegin(); group != formation->childrenEnd(); ++group)
    {
        // A child that is no object becomes an empty reference, so the check after it fails with
        // the group's name instead of reading further.
        const ObjectAttributeRef slots = group->second && group->second->typeCode() == ATTR_OBJECT
                                             ? ObjectAttributeRef(group->second)
                                             : ObjectAttributeRef();
        ASSERT_TRUE(slots) << group->first;
        for (auto slot = slots->childrenBegin(); slot != slots->childrenEnd(); ++slot)
        {
            const AttributeRef translate = ObjectAttributeRef(slot->second)->getChild("Translate");
            // A fatal check leaves only this function, and it needs one that returns void; that is
            // why the slots are handed back through the parameter. The caller goes on with those
            // collected so far.
            ASSERT_TRUE(translate) << group->first << "." << slot->first;
            out[group->first + "." + slot->first] = readVector3(ObjectAttributeRef(translate), Ogre::Vector3::ZERO);
        }
    }
}
}

// Ships placed in the shipped templates' slots must not touch: they lie
// along the depth (the slots' Y), the sample carrier 300 long, and are far
// narrower across.
TEST(SampleFormationTemplates, everyTemplateHasItsGroupsWithSlotsWellApart)
{
    const std::string folder = std::string(QM_DATA_DIR) + "/arch0000/units/";
    std::vector<ObjectAttributeRef> templates;
    for (const char* name : {"Fleet_usa", "Division_japan", "MiscShip_Division_1", "MiscShip_Division_2",
                             "MiscShip_Division_3"})
    {
        const AttributeRef tree = QMCC::restoreObject(folder + name + ".xml");
        ASSERT_TRUE(tree && tree->typeCode() == ATTR_OBJECT) << name;
        // The object inside has to bear the file's name without its ending, the name by which a
        // formation asks for it.
        EXPECT_EQ(name, tree->getName());
        templates.emplace_back(tree);
    }
    const AttributeRef list = QMCC::restoreObject(folder + "FormationsTemplates.xml");
    ASSERT_TRUE(list && list->typeCode() == ATTR_OBJECT);
    EXPECT_EQ(2u, ObjectAttributeRef(list)->childCount());
    // The templates of the list go through the same checks as those with a file of their own.
    for (auto it = ObjectAttributeRef(list)->childrenBegin(); it != ObjectAttributeRef(list)->childrenEnd(); ++it)
        templates.emplace_back(it->second);
    for (const ObjectAttributeRef& formation : templates)
    {
        SCOPED_TRACE(formation->getName());
        std::map<std::string, Ogre::Vector3> slots;
        collectSlots(formation, slots);
        // These three stand for the least a template must offer: twelve places in group 1 and one
        // each in groups 4 and 6.
        EXPECT_EQ(1u, slots.count("1.Unit12"));
        EXPECT_EQ(1u, slots.count("4.Unit1"));
        EXPECT_EQ(1u, slots.count("6.Unit1"));
        // The inner loop begins after the outer entry, so each pair is compared once and no slot
        // with itself.
        for (auto a = slots.begin(); a != slots.end(); ++a)
            for (auto b = std::next(a); b != slots.end(); ++b)
                EXPECT_TRUE(std::abs(a->second.y - b->second.y) >= 300.0f ||
                            std::abs(a->second.x - b->second.x) >= 180.0f)
                    << a->first << " " << a->second << " " << b->first << " " << b->second;
    }
}

// An aircraft's "Basing" is the name the placer and the aircraft compare
// ("Land", "FlyBoat", ...); a unit type's is the place of its name, counted
// from 1, among the names under "Basing", as the formations read it.  A
// number in an aircraft's entry would make it neither a land plane nor a
// flying boat to the placer.
TEST(SampleGameParams, aircraftBasingsAreNamesAndUnitTypeBasingsTheirPlaces)
{
    const AttributeRef read = QMCC::restoreObject(std::string(QM_DATA_DIR) + "/arch0000/params/GameParams.xml");
    ASSERT_TRUE(read && read->typeCode() == ATTR_OBJECT);
    const ObjectAttributeRef params(read);
    const ObjectAttributeRef names = getChildObject(params, "Basing", false);
    ASSERT_TRUE(names);
    std::set<std::string> known;
    for (auto it = names->childrenBegin(); it != names->childrenEnd(); ++it)
        known.insert(getStringValue(it->second, ""));
    EXPECT_EQ((std::set<std::string>{"Carrier", "FlyBoat", "Land", "ShipWater"}), known);
    // Goes through one table and hands each "Basing" it finds to the check. Entries that are no
    // objects or have no basing are passed over, so the test judges the values present and does
    // not demand one.
    const auto basingsOf = [&](const char* table, const std::function<void(const std::string&, const AttributeRef&)>& check) {
        const ObjectAttributeRef entries = getChildObject(params, table, false);
        ASSERT_TRUE(entries) << table;
        for (auto it = entries->childrenBegin(); it != entries->childrenEnd(); ++it)
            if (it->second && it->second->typeCode() == ATTR_OBJECT)
                if (const AttributeRef basing = ObjectAttributeRef(it->second)->getChild("Basing"))
                    check(it->first, basing);
    };
    basingsOf("Airplanes", [&](const std::string& name, const AttributeRef& basing) {
        EXPECT_EQ(ATTR_STRING, basing->typeCode()) << name;
        EXPECT_EQ(1u, known.count(getStringValue(basing, ""))) << name;
    });
    basingsOf("UnitsType", [&](const std::string& name, const AttributeRef& basing) {
        EXPECT_EQ(ATTR_INTEGER, basing->typeCode()) << name;
        // Places count from 1, so the 0 used as default for an unreadable value fails too. With
        // the four names above, 1 to 4 are accepted; the cast keeps the comparison between signed
        // numbers.
        EXPECT_GE(getIntValue(basing, 0), 1) << name;
        EXPECT_LE(getIntValue(basing, 0), static_cast<std::int32_t>(known.size())) << name;
    });
}

TEST_F(StartingForcesTest, landPlanesTakeTheirPlayersFreeAirfieldsOnly)
{
    // Makes an airstrip and adds it to the manager, which keeps it alive; the plain pointer
    // returned is good for as long as the manager is.
    const auto strip = [this](const std::string& name, std::int32_t player, std::int32_t basing) {
        auto* made = new TLAirstripUnit(name, makeObjectAttribute("strip"), world.root(), false);
        const TLUnitRef ref(made);
        made->PlayerID = player;
        made->AirStripType = basing;
        units.add(ref);
        return made;
    };
    // None yet: the plane keeps an empty owner and waits like any unit.
    param("Airplanes.LandPlane.Basing", ATTR_STRING, "Land");
    const ObjectAttributeRef tree = makeObjectAttribute("Player_0");
    tree->addChild(record("Unit_L", "Airplanes.LandPlane.Default", -1, -1, 0));
    placer->parsePlayerStartingTree(tree, 0);
    // The entry exists but is empty, which is not the same as having no entry. Because no owner is
    // named, the record is filed below, unlike that of a carrier's plane.
    ASSERT_EQ(1u, placer->mPlaneOwners.count("Unit_L"));
    EXPECT_EQ("", placer->getPlaneOwner("Unit_L"));
    placer->registerUnit(AttributeRef(tree->getChild("Unit_L")), 0, nullptr);
    EXPECT_EQ(1u, placer->mDelayedUnitsByPlayer[0].size());

    TLAirstripUnit* water = strip("StripWater", 0, TLAirstripUnit::AS_WATER);
    TLAirstripUnit* enemy = strip("StripA", 1, TLAirstripUnit::AS_LAND);
    TLAirstripUnit* first = strip("StripB", 0, TLAirstripUnit::AS_LAND);
    TLAirstripUnit* second = strip("StripC", 0, TLAirstripUnit::AS_LAND);
    std::vector<TLAirstripUnit*> land;
    std::vector<TLAirstripUnit*> overWater;
    BattlePlacer::collectFreeAirstrips(land, overWater);
    // Collecting sorts by kind and not by player, so the other side's strip is in the list as
    // well, in the order of adding. The choice by player is made in the next step.
    EXPECT_EQ((std::vector<TLAirstripUnit*>{enemy, first, second}), land);
    EXPECT_EQ(std::vector<TLAirstripUnit*>{water}, overWater);
    // Equal loads: the first of the player's own.
    EXPECT_EQ(first, BattlePlacer::findLeastLoadedAirstrip(land, 0));
    EXPECT_EQ(enemy, BattlePlacer::findLeastLoadedAirstrip(land, 1));
    // Player 2 owns no strip in the list, and the answer is null instead of another player's
    // strip, so a caller must be ready for it.
    EXPECT_EQ(nullptr, BattlePlacer::findLeastLoadedAirstrip(land, 2));
}
