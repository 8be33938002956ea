// The placer's saved section without a battle: every value and record read
// back as written, the waiting records given their starting records and new
// AI nodes, and damaged sections read without a crash or an entry that the
// deployment would trip over.

#include "PlacerTestSupport.h"

#include "AINode.h"
#include "ConfigValues.h"
#include "QMCC.h"
#include "TLAreaManager.h"
#include "TLAreaMinimapRenderable.h"
#include "TLOutlinedAreaAppearance.h"
#include "TLSolidAreaAppearance.h"
#include "TreeValues.h"

#include <OgreMaterialManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Fills a placer with known values, saves it into a tree, loads that tree into a new placer and
// compares the values or the whole text of both saves. The usual path is fill() or fresh(), then
// saved(), perhaps some damage to the section, then loaded(). These helpers share the single
// placer member, and fresh() and loaded() replace it, so a section has to be saved first and
// references to the earlier placer are dead afterwards. The battle tree offered by the unit host
// supplies the starting records that loaded records look up by name.
const char* const SAVED_CRUISERS = "Ships.SampleCruiser.Prototype";
const char* const SAVED_FIGHTERS = "Airplanes.SampleFighter.Prototype";

// The units' host that also hands over the battle-info tree, in which the
// loaded records look for their starting records.
class BattleInfoUnitHost : public FakeUnitHost
{
public:
    // Gives out the tree the fixture built; a record whose name is not in it stays without a
    // starting record after a load.
    AttributeRef getInterModuleData() const override { return battle; }
    AttributeRef battle;
};

// Player 0's formation with the records of these names.
ObjectAttributeRef battleInfoWith(const std::vector<std::string>& names)
{
    const ObjectAttributeRef battle = makeObjectAttribute("BattleInfo");
    const ObjectAttributeRef formation = getChildObject(
        getChildObject(getChildObject(battle, "Formations", true), "Player_0", true), "Formation_1", true);
    const ObjectAttributeRef units = getChildObject(formation, "Units", true);
    // One record for each name, all of the cruiser's modification. The two saved records called
    // "Twin" therefore find the same starting record.
    for (const std::string& name : names)
        units->addChild(unitRecord(name, SAVED_CRUISERS));
    return battle;
}

// Comparing whole texts also catches a value that no single check names.
std::string sectionText(const ObjectAttributeRef& section) { return QMCC::saveTreeToText(AttributeRef(section)); }

ObjectAttributeRef sectionChild(const ObjectAttributeRef& node, const std::string& name)
{
    // The false means nothing is created, so looking into a section cannot change what is loaded
    // or compared later.
    return getChildObject(node, name, false);
}

// Player 0's saved cruiser records, and a player's saved stock.
ObjectAttributeRef savedCruiserRecords(const ObjectAttributeRef& section)
{
    // The levels are the player's number, the modification as one name with its dots, and below
    // that one child for each record.
    return sectionChild(sectionChild(sectionChild(section, "DelayedUnitsByPlayer"), "0"), SAVED_CRUISERS);
}

ObjectAttributeRef savedStockOf(const ObjectAttributeRef& section, const char* player)
{
    // Below the player each child is named by a modification and holds its number as an integer.
    return sectionChild(sectionChild(section, "UnitsQuantityByPlayer"), player);
}

bool isRootOf(const TLPlayerAIData& player, const AINode* node)
{
    // Compares addresses, so a different node with equal contents does not count.
    return std::any_of(player.aiRoots.begin(), player.aiRoots.end(),
                       [node](const AINodeRef& root) { return root.get() == node; });
}

class BattlePlacerSaveTest : public ::testing::Test, public PlacerFixture
{
protected:
    BattlePlacerSaveTest()
    {
        // The tree is put in before the host is installed, so whoever asks the host finds it
        // complete.
        battleHost.battle = battleInfoWith({"Ship.A.1", "Twin"});
        TLUnitHost::install(&battleHost);
    }
    // battleHost dies with this object, and the host is installed by its bare address, so the
    // fixture's own host has to be put back here, before the members and base classes are torn
    // down.
    ~BattlePlacerSaveTest() override { TLUnitHost::install(&world.host); }

    // A new battle's placer, as every battle start resets it.
    BattlePlacer& fresh()
    {
        // Destroys the old placer before the next is made. References returned by earlier calls of
        // fresh() or loaded() must not be used after this.
        placer.reset();
        make().initFromBattleInfo(false);
        return *placer;
    }
    // The battle as a load sets it up: the reset, the set-up, the section.
    BattlePlacer& loaded(const ObjectAttributeRef& section)
    {
        // The load comes last, so that the section's values replace those of the set-up. What the
        // section lacks keeps the value the set-up gave, as the test of the root templates shows.
        fresh().initFromBattleInfo(true);
        // An EXPECT, since an ASSERT returns without a value and cannot stand in a function that
        // returns a reference.
        EXPECT_TRUE(placer->load(section));
        return *placer;
    }
    // The section as a save leaves it once the module cuts it loose.
    ObjectAttributeRef saved()
    {
        const ObjectAttributeRef section = makeObjectAttribute("BattlePlacer");
        EXPECT_TRUE(placer->save(section));
        detachTree(AttributeRef(section));
        return section;
    }
    // The name is left for the record to take from its starting record.
    SharedRef<DelayedUnitInfo> record(std::uint8_t player, const std::string& name, const std::string& path)
    {
        SharedRef<DelayedUnitInfo> made(new DelayedUnitInfo(unitRecord(name, path), player, nullptr));
        // The list takes several records under one path. The caller gets the very record the
        // placer holds and can set its flags afterwards.
        placer->mDelayedUnitsByPlayer[player].emplace(path, made);
        return made;
    }

    // Everything the section holds without units on the map.
    void fill()
    {
        BattlePlacer& p = fresh();
        // Any value but 0, which is what a load without a usable mode ends with.
        p.mBattlePlacerMode = 4;
        p.mIsInitialDeploy = false;
        p.mIsTimeOff = true;
        p.mIsFirstTime = false;
        p.mIsMinimapVisible = false;
        p.mIsCameraFly = true;
        GameDescriptor descriptor;
        descriptor.GameMode = 1;
        descriptor.GameTask = 3;
        descriptor.Time = 25;
        // The last letter takes two bytes in UTF-8 and lies outside ASCII, so a save that narrowed
        // the text would lose it.
        descriptor.StrTime = utf8ToUtf16("25 min \xc3\xa9");
        descriptor.ExperiencePlayer = 4;
        descriptor.ExperienceAI = 0;
        descriptor.PlayerCountry = 2;
        p.setGameDescriptor(descriptor);
        // Ships first, then planes.
        p.mInitialUnitsCount[3] = {5, 6};
        p.mMaxShipsCount = 7;
        p.mMaxPlanesCount = 9;
        const ObjectAttributeRef wedge = makeObjectAttribute("Wedge");
        setChild(getChildObject(getChildObject(wedge, "1", true), "Unit1", true), ATTR_INTEGER, "Slot", "4");
        // The same tree also becomes template 4 below, so it is written in two places and has to
        // be read back in both.
        p.mCurrentRootFormation = wedge;
        const ObjectAttributeRef column = makeObjectAttribute("Column");
        setChild(getChildObject(getChildObject(column, "1", true), "Unit1", true), ATTR_INTEGER, "Slot", "7");
        // Roots 1 and 4 leave a gap: a load that counted the templates instead of reading their
        // numbers would put the second in the wrong place. The slots 7 and 4 tell the two apart.
        p.mRootTemplates[1] = column;
        p.mRootTemplates[4] = wedge;
        p.mCurrentFormationsCount["Attack1"] = {{"1", 2}, {"0", 1}};
        p.mAirgroups = {2, 5};
        p.changeUnitsQuantity(0, SAVED_CRUISERS, 3);
        // A second player with a stock and a record of his own, well away from player 0, shows
        // that the lists are not shifted or mixed.
        p.changeUnitsQuantity(6, SAVED_FIGHTERS, 1);
        p.mActiveZoneNames[0] = "Attack2";
        p.mActiveZoneNames[1] = "Defend1";
        // The arguments are the player, the parent's number and the type. Formation 1 has -1 for
        // its parent, and formation 3 below belongs to formation 1.
        p.mFormationsInfo[1] = SharedRef<FormationInfo>(new FormationInfo(0, -1, "Fleet"));
        // All three numbers have an exact binary form, so the vector can be compared for equality
        // after its way through the section.
        p.mFormationsInfo[1]->mRelativePosition = Ogre::Vector3(1.5f, -2.0f, 300.25f);
        p.mFormationsInfo[3] = SharedRef<FormationInfo>(new FormationInfo(1, 1, "Division"));
        // The type left to be worked out; the name with dots of a path.
        record(0, "Ship.A.1", SAVED_CRUISERS)->mUnitClass = "Cruiser";
        // Two records with one name and one path but different flags. If either overwrote the
        // other in the section, the counts of records and flags after the load would be short.
        record(0, "Twin", SAVED_CRUISERS)->mIsCreated = true;
        const SharedRef<DelayedUnitInfo> twin = record(0, "Twin", SAVED_CRUISERS);
        twin->mIsDeployed = true;
        twin->mUnitType = 2;
        // The battle tree holds no record of this name, so type and class can only come back from
        // the section itself.
        const SharedRef<DelayedUnitInfo> lonely = record(6, "Lonely", SAVED_FIGHTERS);
        lonely->mIsInAirgroup = true;
        lonely->mUnitType = 1;
        lonely->mUnitClass = "Fighter";
    }

    BattleInfoUnitHost battleHost;
};

// The map's areas of both sides, as a mission file lays them out.
std::unique_ptr<TLAreaManager> savedPlacerZones(Ogre::SceneManager* scene)
{
    // The material manager outlives a single test, and Ogre throws when a name is created twice,
    // so only missing materials are made.
    for (const char* material : {TLSolidAreaAppearance::MATERIAL, TLOutlinedAreaAppearance::MATERIAL,
                                 TLAreaMinimapRenderable::MATERIAL})
        if (!Ogre::MaterialManager::getSingleton().getByName(material))
            Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
    auto areas = std::make_unique<TLAreaManager>(scene);
    // Has to come before createArea, which asks for the shape and the appearance by name.
    areas->registerStandardFactories();
    // Two areas on the attacking side, so that a test can choose the one that is not listed first.
    for (const char* name : {"Attack1", "Attack2", "Defend1"})
        areas->createArea(name, "Rectangular", "Invisible");
    return areas;
}
}

TEST_F(BattlePlacerSaveTest, everyValueAndRecordComesBackAndWritesTheSameSection)
{
    fill();
    const ObjectAttributeRef first = saved();
    // Taken before the load, which throws away the placer that was saved.
    const std::string written = sectionText(first);
    // Saved battles have the name spelt so.
    EXPECT_NE(std::string::npos, written.find("name=\"IsVisble\"")) << written;
    // "IsMinimapVisible" does not contain this text, so that key cannot trip the search.
    EXPECT_EQ(std::string::npos, written.find("IsVisible"));
    // One child for the path, not a path of four; each record its child.
    const ObjectAttributeRef cruisers = savedCruiserRecords(first);
    ASSERT_TRUE(cruisers);
    EXPECT_TRUE(sectionChild(cruisers, "Ship.A.1"));
    EXPECT_TRUE(sectionChild(cruisers, "Twin"));
    // Children are told apart by name, so the second record gets a mark in the section. The mark
    // stays out of the record: after the load both are called "Twin" again.
    EXPECT_TRUE(sectionChild(cruisers, "Twin#2"));

    BattlePlacer& p = loaded(first);
    EXPECT_EQ(4, p.mBattlePlacerMode);
    EXPECT_FALSE(p.mIsVisible);
    EXPECT_FALSE(p.mIsInitialDeploy);
    EXPECT_TRUE(p.mIsTimeOff);
    EXPECT_FALSE(p.mIsFirstTime);
    EXPECT_TRUE(p.mIsCameraFly);
    EXPECT_FALSE(p.mIsMinimapVisible);
    const GameDescriptor& descriptor = p.getGameDescriptor();
    EXPECT_EQ(1, descriptor.GameMode);
    EXPECT_EQ(3, descriptor.GameTask);
    EXPECT_EQ(25, descriptor.Time);
    EXPECT_EQ(utf8ToUtf16("25 min \xc3\xa9"), descriptor.StrTime);
    EXPECT_EQ(4, descriptor.ExperiencePlayer);
    EXPECT_EQ(0, descriptor.ExperienceAI);
    EXPECT_EQ(2, descriptor.PlayerCountry);
    EXPECT_EQ(5, p.mInitialUnitsCount[3].ships);
    EXPECT_EQ(6, p.mInitialUnitsCount[3].planes);
    EXPECT_EQ(7, p.getMaxShipsInPlacer());
    EXPECT_EQ(9, p.getMaxPlanesInPlacer());
    ASSERT_TRUE(p.mCurrentRootFormation);
    EXPECT_EQ("Wedge", p.mCurrentRootFormation->getName());
    // Walks down the three levels built in fill(). The 0 is returned if one is missing, so it
    // cannot be mistaken for the expected 4.
    EXPECT_EQ(4, getIntValue(ObjectAttributeRef(p.mCurrentRootFormation)->findByDottedPath("1.Unit1.Slot"), 0));
    // Each root keeps its own template.
    ASSERT_EQ(2u, p.mRootTemplates.size());
    EXPECT_EQ("Column", p.mRootTemplates.at(1)->getName());
    EXPECT_EQ(7, getIntValue(ObjectAttributeRef(p.mRootTemplates.at(1))->findByDottedPath("1.Unit1.Slot"), 0));
    EXPECT_EQ("Wedge", p.mRootTemplates.at(4)->getName());
    // Written as "1" then "0" in fill(), but a map compares by key, so the order does not matter.
    const std::map<std::string, std::int32_t> slots = {{"0", 1}, {"1", 2}};
    EXPECT_EQ(slots, p.mCurrentFormationsCount["Attack1"]);
    EXPECT_EQ("Attack2", p.getActiveZoneName(0));
    EXPECT_EQ("Defend1", p.getActiveZoneName(1));
    EXPECT_EQ((std::list<std::int32_t>{2, 5}), p.mAirgroups);
    EXPECT_EQ(3, p.getUnitsQuantity(0, SAVED_CRUISERS));
    EXPECT_EQ(1, p.getUnitsQuantity(6, SAVED_FIGHTERS));
    ASSERT_EQ(2u, p.mFormationsInfo.size());
    EXPECT_EQ("Fleet", p.mFormationsInfo.at(1)->mFormationType);
    EXPECT_EQ(-1, p.mFormationsInfo.at(1)->mParentID);
    EXPECT_EQ(Ogre::Vector3(1.5f, -2.0f, 300.25f), p.mFormationsInfo.at(1)->mRelativePosition);
    EXPECT_EQ(1, p.mFormationsInfo.at(3)->mParentID);
    EXPECT_EQ(1, static_cast<int>(p.mFormationsInfo.at(3)->mPlayerID));
    // Every player keeps his entry.
    EXPECT_EQ(8u, p.mUnitsQuantityByPlayer.size());
    // These sizes are asserted, not merely expected, because the checks below step into the lists
    // of players 0 and 6.
    ASSERT_EQ(8u, p.mDelayedUnitsByPlayer.size());
    ASSERT_EQ(3u, p.mDelayedUnitsByPlayer[0].size());
    ASSERT_EQ(1u, p.mDelayedUnitsByPlayer[6].size());

    int twins = 0;
    for (const auto& [path, loadedRecord] : p.mDelayedUnitsByPlayer[0])
    {
        const DelayedUnitInfo& r = *loadedRecord;
        EXPECT_EQ(SAVED_CRUISERS, path);
        EXPECT_EQ(0, static_cast<int>(r.mPlayerID));
        // Its starting record found again, and a new node of its player.
        ASSERT_TRUE(r.mInfo) << r.mUnitName;
        EXPECT_EQ(r.mUnitName, r.mInfo->getName());
        EXPECT_TRUE(isRootOf(host.units.players[0], r.mAINode)) << r.mUnitName;
        // The placer loaded closed let go of the nodes it no longer needs.
        EXPECT_EQ(!r.mIsCreated, r.mAINode->isHeld()) << r.mUnitName;
        twins += r.mUnitName == "Twin" ? 1 : 0;
    }
    EXPECT_EQ(2, twins) << "both records of one name";
    // Takes the flag as a pointer to a member, so one count serves both flags. Each must be found
    // on one of the three records.
    const auto flags = [&p](bool DelayedUnitInfo::*flag) {
        return std::count_if(p.mDelayedUnitsByPlayer[0].begin(), p.mDelayedUnitsByPlayer[0].end(),
                             [flag](const auto& entry) { return (*entry.second).*flag; });
    };
    EXPECT_EQ(1, flags(&DelayedUnitInfo::mIsCreated));
    EXPECT_EQ(1, flags(&DelayedUnitInfo::mIsDeployed));
    const DelayedUnitInfo& lonely = *p.mDelayedUnitsByPlayer[6].begin()->second;
    EXPECT_EQ("Lonely", lonely.mUnitName);
    EXPECT_FALSE(lonely.mInfo) << "no starting record of that name";
    EXPECT_TRUE(lonely.mIsInAirgroup);
    EXPECT_EQ(1, lonely.mUnitType);
    EXPECT_EQ("Fighter", lonely.mUnitClass);
    EXPECT_TRUE(isRootOf(host.units.players[6], lonely.mAINode));

    // Saved before its type was asked, the record works it out from its
    // starting record.
    const auto dotted = std::find_if(p.mDelayedUnitsByPlayer[0].begin(), p.mDelayedUnitsByPlayer[0].end(),
                                     [](const auto& entry) { return entry.second->mUnitName == "Ship.A.1"; });
    ASSERT_NE(p.mDelayedUnitsByPlayer[0].end(), dotted);
    // -1 stands for a type nobody has asked for yet, and the load must not ask.
    EXPECT_EQ(-1, dotted->second->mUnitType);
    EXPECT_EQ("Cruiser", dotted->second->mUnitClass);
    // Saved before getUnitType() is called on the next line. That call fixes the type at 2, and
    // the second section would then differ from the first.
    const std::string second = sectionText(saved());
    EXPECT_EQ(2, dotted->second->getUnitType());

    EXPECT_EQ(written, second);
}

// The load lists the map's areas anew, which makes each side's first area
// its active one; the areas the battle had chosen, or that it had chosen
// none, come back as saved, and the loaded battle saves as the saved one.
TEST_F(BattlePlacerSaveTest, theChosenAreasComeBackAsSavedThoughTheMapHasAreas)
{
    // Kept in a local so that the areas exist through every save and load below.
    const std::unique_ptr<TLAreaManager> areas = savedPlacerZones(world.scene);
    host.units.myPlayer = 0;
    const std::vector<std::vector<std::string>> cases = {{"", ""}, {"Attack2", ""}, {"", "Defend1"}};
    for (const std::vector<std::string>& chosen : cases)
    {
        SCOPED_TRACE(testing::PrintToString(chosen));
        BattlePlacer& before = fresh();
        // Overwrites what the set-up chose. "Attack2" is not its side's first area, so a load that
        // kept the newly listed choice would come back with "Attack1" and fail.
        before.mActiveZoneNames[0] = chosen[0];
        before.mActiveZoneNames[1] = chosen[1];
        // Has to be finished before loaded(), which destroys the placer that before refers to.
        const ObjectAttributeRef first = saved();
        const std::string written = sectionText(first);
        BattlePlacer& p = loaded(first);
        EXPECT_EQ(chosen[0], p.getActiveZoneName(0));
        EXPECT_EQ(chosen[1], p.getActiveZoneName(1));
        EXPECT_EQ(written, sectionText(saved()));
    }
}

TEST_F(BattlePlacerSaveTest, withoutARootFormationNoneIsWrittenAndTheLoadKeepsNone)
{
    fresh();
    const ObjectAttributeRef section = saved();
    // The child is absent altogether, not written empty.
    EXPECT_FALSE(section->getChild("CurrentRootFormation"));
    EXPECT_FALSE(loaded(section).mCurrentRootFormation);
    // An empty one is none either.
    section->createChild(ATTR_OBJECT, "CurrentRootFormation");
    EXPECT_FALSE(loaded(section).mCurrentRootFormation);
    // A section written without the roots' templates keeps those the
    // battle's tree gave.
    section->removeChild("RootTemplates");
    // Done by hand instead of through loaded(), because the template has to be planted between the
    // set-up and the load.
    fresh().initFromBattleInfo(true);
    placer->mRootTemplates[2] = makeObjectAttribute("FromTheTree");
    EXPECT_TRUE(placer->load(section));
    ASSERT_EQ(1u, placer->mRootTemplates.count(2));
    EXPECT_EQ("FromTheTree", placer->mRootTemplates.at(2)->getName());
}

TEST_F(BattlePlacerSaveTest, entriesWithoutAUnitAreLeftOutOfTheSaveAndToldOncePerCollection)
{
    BattlePlacer& p = fresh();
    // Two empty entries, so that one warning for the whole list can be told from one for each
    // entry.
    p.mPlanes = {nullptr, nullptr};
    p.mUndeployedUnits = {nullptr};
    p.mAirgroupsLinks[2] = nullptr;
    // Both placements stand under one key, since a formation may hold several.
    p.mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Attack1")));
    p.mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Attack1")));
    // Created before the save, so that it hears the warnings given there.
    RecordingLogSink log;
    const ObjectAttributeRef section = saved();
    for (const char* name : {"Planes", "UndeployedUnits", "AirgroupsLinks", "Units"})
    {
        ASSERT_TRUE(sectionChild(section, name)) << name;
        // The collection itself is still written, only with nothing in it.
        EXPECT_EQ(0u, sectionChild(section, name)->childCount()) << name;
        EXPECT_EQ(1, log.countContaining("left out of '" + std::string(name) + "'")) << name;
    }
    EXPECT_EQ(1, log.countContaining("2 entries without a unit left out of 'Planes'"));
}

TEST_F(BattlePlacerSaveTest, damagedSectionsLoadWithoutACrashAndWithoutEntriesThatNameNothing)
{
    fill();
    // Kept as text: each case parses a tree of its own from it, so the damage of one case cannot
    // reach the next.
    const std::string good = sectionText(saved());
    struct Case
    {
        const char* label;
        std::function<void(const ObjectAttributeRef&)> damage;
        const char* logged;   // a part of the warning; empty for none
        // Gets the placer as const, so a check has to use at() and cannot create the entry it
        // looks for.
        std::function<void(const BattlePlacer&)> check;
    };
    const auto cruiserRecord = [](const ObjectAttributeRef& section) {
        return sectionChild(savedCruiserRecords(section), "Ship.A.1");
    };
    const Case cases[] = {
        {"no collections at all",
         [](const ObjectAttributeRef& s) {
             for (const char* name : {"CurrentRootFormation", "CurrentFormationsCount", "UndeployedUnits", "Planes",
                                      "AirgroupsLinks", "Airgroups", "UnitsQuantityByPlayer", "ActiveZoneNames",
                                      "FormationsInfo", "Units", "DelayedUnitsByPlayer"})
                 s->removeChild(name);
         },
         "",
         [](const BattlePlacer& p) {
             EXPECT_TRUE(p.mCurrentFormationsCount.empty());
             EXPECT_TRUE(p.mAirgroups.empty());
             EXPECT_TRUE(p.mFormationsInfo.empty());
             // The lists by player keep their eight entries even when the section says nothing
             // about them.
             EXPECT_EQ(8u, p.mUnitsQuantityByPlayer.size());
             EXPECT_EQ(8u, p.mDelayedUnitsByPlayer.size());
             EXPECT_EQ(8u, p.mActiveZoneNames.size());
             for (const auto& records : p.mDelayedUnitsByPlayer)
                 EXPECT_TRUE(records.empty());
         }},
        {"collections of the wrong type",
         [](const ObjectAttributeRef& s) {
             for (const char* name : {"FormationsInfo", "DelayedUnitsByPlayer", "UnitsQuantityByPlayer", "Units"})
             {
                 s->removeChild(name);
                 // Four collections are spoilt, each with a warning of its own; the case looks for
                 // the one about the formations.
                 setChild(s, ATTR_STRING, name, "x");
             }
         },
         "'FormationsInfo' is string, not object",
         [](const BattlePlacer& p) {
             EXPECT_TRUE(p.mFormationsInfo.empty());
             EXPECT_EQ(8u, p.mDelayedUnitsByPlayer.size());
             EXPECT_TRUE(p.mDelayedUnitsByPlayer[0].empty());
         }},
        {"a formation named by no number",
         [](const ObjectAttributeRef& s) {
             const ObjectAttributeRef formations = sectionChild(s, "FormationsInfo");
             formations->renameChild("3", "x");
         },
         "",
         [](const BattlePlacer& p) {
             // A name that is no number is read as 0, and the formation is kept under that number
             // instead of being dropped.
             ASSERT_EQ(1u, p.mFormationsInfo.count(0));
             EXPECT_EQ("Division", p.mFormationsInfo.at(0)->mFormationType);
         }},
        {"root templates that are no object or hold none",
         [](const ObjectAttributeRef& s) {
             const ObjectAttributeRef roots = sectionChild(s, "RootTemplates");
             roots->removeChild("1");
             setChild(roots, ATTR_STRING, "1", "x");
             roots->removeChild("4");
             // An empty object counts as no template, just as an empty root formation does. The
             // warning looked for below concerns only the string.
             roots->createChild(ATTR_OBJECT, "4");
         },
         "'RootTemplates.1' is no object; left out",
         [](const BattlePlacer& p) { EXPECT_TRUE(p.mRootTemplates.empty()); }},
        {"a record that is no object",
         [&](const ObjectAttributeRef& s) {
             const ObjectAttributeRef records = savedCruiserRecords(s);
             records->removeChild("Twin#2");
             setChild(records, ATTR_INTEGER, "Twin#2", "7");
         },
         "is no object; left out",
         [](const BattlePlacer& p) { EXPECT_EQ(2u, p.mDelayedUnitsByPlayer[0].size()); }},
        {"a record filed under another player",
         [&](const ObjectAttributeRef& s) { writeChildValue<IntegerAttribute>(cruiserRecord(s), "PlayerID", 256); },
         "is of player 256; left out",
         [](const BattlePlacer& p) {
             // 256 cut to eight bits is 0, the very player the record is filed under. Only a
             // comparison made before the number is narrowed can notice it.
             for (const auto& entry : p.mDelayedUnitsByPlayer[0])
                 EXPECT_NE("Ship.A.1", entry.second->mUnitName);
         }},
        {"stocks and slot counts beyond any battle",
         [](const ObjectAttributeRef& s) {
             // This number still fits a 32-bit integer, so it is refused for its size and not for
             // overflowing. The -4 and the largest 32-bit number below are refused too.
             writeChildValue<IntegerAttribute>(savedStockOf(s, "0"), SAVED_CRUISERS, 2000000000);
             writeChildValue<IntegerAttribute>(savedStockOf(s, "6"), SAVED_FIGHTERS, -4);
             writeChildValue<IntegerAttribute>(sectionChild(sectionChild(s, "CurrentFormationsCount"), "Attack1"), "1",
                                               2147483647);
         },
         "holds 2000000000; read as 0",
         [](const BattlePlacer& p) {
             // The entry stays, with 0 in it; at() would throw if it had been left out.
             EXPECT_EQ(0, p.mUnitsQuantityByPlayer[0].at(SAVED_CRUISERS));
             EXPECT_EQ(0, p.mUnitsQuantityByPlayer[6].at(SAVED_FIGHTERS));
             EXPECT_EQ(0, p.mCurrentFormationsCount.at("Attack1").at("1"));
         }},
        {"more players than a battle has",
         [](const ObjectAttributeRef& s) {
             for (const char* name : {"UnitsQuantityByPlayer", "DelayedUnitsByPlayer", "ActiveZoneNames"})
                 for (int extra = 8; extra < 40; ++extra)
                 {
                     // The names of the areas are strings while the other two collections hold
                     // objects. The type has to fit, or the case would test a wrong type instead
                     // of a surplus.
                     const int type = std::string(name) == "ActiveZoneNames" ? ATTR_STRING : ATTR_OBJECT;
                     // Numbers 8 to 39 join the eight already there, which makes the 40 of the
                     // warning. All beyond the first eight are ignored.
                     sectionChild(s, name)->createChild(type, std::to_string(extra));
                 }
         },
         "'DelayedUnitsByPlayer' holds 40 entries",
         [](const BattlePlacer& p) {
             EXPECT_EQ(8u, p.mUnitsQuantityByPlayer.size());
             EXPECT_EQ(8u, p.mDelayedUnitsByPlayer.size());
             EXPECT_EQ(8u, p.mActiveZoneNames.size());
         }},
        {"names of no unit",
         [](const ObjectAttributeRef& s) {
             writeChildValue<StringAttribute>(sectionChild(s, "Planes"), "0", "Nobody");
             writeChildValue<StringAttribute>(sectionChild(s, "UndeployedUnits"), "0", "Nobody");
             writeChildValue<StringAttribute>(sectionChild(s, "AirgroupsLinks"), "2", "Nobody");
             const ObjectAttributeRef placement = getChildObject(getChildObject(sectionChild(s, "Units"), "1", true),
                                                                 "Nobody", true);
             // The placement is a proper object and only its unit's name leads nowhere, so it is
             // the failed search that leaves it out.
             writeChildValue<StringAttribute>(placement, "Unit", "Nobody");
         },
         "1 names of no unit left out of 'Units' (the first 'Nobody')",
         [](const BattlePlacer& p) {
             // An unknown name must leave no null entry behind, so the lists have to be empty and
             // not one entry long.
             EXPECT_TRUE(p.mPlanes.empty());
             EXPECT_TRUE(p.mUndeployedUnits.empty());
             EXPECT_TRUE(p.mAirgroupsLinks.empty());
             EXPECT_TRUE(p.mUnits.empty());
         }},
        {"a place that is no number",
         [](const ObjectAttributeRef& s) {
             const ObjectAttributeRef formation = sectionChild(sectionChild(s, "FormationsInfo"), "1");
             const ObjectAttributeRef at = sectionChild(formation, "RelativePosition");
             // A valid double, but far beyond the largest float of about 3.4e38. One such
             // coordinate makes the whole position zero, not only its X.
             writeChildValue<FloatAttribute>(at, "X", 1e300);
         },
         "'RelativePosition' is no place; read as zero",
         [](const BattlePlacer& p) { EXPECT_EQ(Ogre::Vector3::ZERO, p.mFormationsInfo.at(1)->mRelativePosition); }},
        {"values of the wrong type",
         [](const ObjectAttributeRef& s) {
             s->removeChild("BattlePlacerMode");
             setChild(s, ATTR_STRING, "BattlePlacerMode", "four");
             writeChildValue<StringAttribute>(savedStockOf(s, "0"), SAVED_CRUISERS, "many");
         },
         "'BattlePlacerMode' is string, not integer",
         [](const BattlePlacer& p) {
             // The mode falls back to 0 and the stock to 0, while the load as a whole still
             // reports success.
             EXPECT_EQ(0, p.mBattlePlacerMode);
             EXPECT_EQ(0, p.mUnitsQuantityByPlayer[0].at(SAVED_CRUISERS));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const ObjectAttributeRef section(QMCC::parseText(good));
        ASSERT_TRUE(section);
        c.damage(section);
        // Set up after the damage and before the load, so that only messages of the new placer's
        // set-up and load are counted.
        RecordingLogSink log;
        const BattlePlacer& p = loaded(section);
        if (*c.logged != '\0')
        {
            // Exactly one line may match, so a warning repeated for each entry fails as well. On
            // failure the first logged line is shown.
            EXPECT_EQ(1, log.countContaining(c.logged)) << (log.lines.empty() ? "" : log.lines.front());
        }
        c.check(p);
        // Whatever the section held, every player has his lists and no
        // entry names nothing.
        EXPECT_EQ(8u, p.mDelayedUnitsByPlayer.size());
        for (const auto& records : p.mDelayedUnitsByPlayer)
            for (const auto& entry : records)
                EXPECT_TRUE(entry.second);
        EXPECT_EQ(p.mPlanes.end(), std::find(p.mPlanes.begin(), p.mPlanes.end(), nullptr));
    }
}

TEST_F(BattlePlacerSaveTest, aNullSectionLoadsNothing)
{
    fill();
    // A missing section counts as a successful load that changes nothing: the mode and the three
    // records from fill() are still there. Saving without a section, in contrast, reports failure.
    EXPECT_TRUE(placer->load(ObjectAttributeRef()));
    EXPECT_EQ(4, placer->mBattlePlacerMode);
    EXPECT_EQ(3u, placer->mDelayedUnitsByPlayer[0].size());
    EXPECT_FALSE(placer->save(ObjectAttributeRef()));
}

// The panels the player had slid in come back with a shown placer, the
// minimap folded away for them; closed, hidden or from a section written
// before the panels were saved, the minimap is left as the placer shows it.
TEST_F(BattlePlacerSaveTest, thePanelsComeBackOpenOnlyWhenTheShownPlacerHadThemOpen)
{
    struct Case
    {
        const char* name;
        bool visible;
        int panelsOpen; // -1: no such key
        // Whether the minimap is expected to be hidden at the end of the load.
        bool folded;
    };
    const Case cases[] = {{"open", true, 1, true},
                          {"closed", true, 0, false},
                          {"hidden placer", false, 1, false},
                          {"older section", true, -1, false}};
    fill();
    // Opens the panels before the save, so that the key is in the text each case then alters.
    placer->showPanels(true);
    const std::string text = sectionText(saved());
    EXPECT_NE(std::string::npos, text.find("PanelsOpen")) << text;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef section(QMCC::parseText(text));
        // The key is spelt as the save writes it; with the usual spelling the load would not see
        // the change.
        writeChildValue<BooleanAttribute>(section, "IsVisble", c.visible);
        // A hidden placer gives back the minimap it found: a shown one.
        writeChildValue<BooleanAttribute>(section, "IsMinimapVisible", true);
        if (c.panelsOpen < 0)
            section->removeChild("PanelsOpen");
        else
            writeChildValue<BooleanAttribute>(section, "PanelsOpen", c.panelsOpen == 1);
        // Forgets the calls made before this case. Those made while loaded() builds the new placer
        // are still recorded.
        host.minimapShown.clear();
        loaded(section);
        // Only the last call counts, since the minimap may be switched more than once during the
        // load. No call at all means it was left alone, which is not folded.
        const bool folded = !host.minimapShown.empty() && !host.minimapShown.back();
        EXPECT_EQ(c.folded, folded);
    }
}
