/*
 * Checks the battle placer from the outside: how it starts, how a new or loaded battle sets it up,
 * and how it counts, names, places and releases units. Most tests call make(), which builds the
 * one placer from whatever the fixture's host, world and provider hold at that moment, so game
 * parameters and text tables have to be filled in first. initFromBattleInfo(false) then empties
 * the placer for a new battle, while initFromBattleInfo(true) takes settings from host.battleInfo
 * and resets nothing. Waiting units enter through addRecord and are read back through the
 * counting, digest and hold functions. Side modifications and the random table live in statics
 * outside the placer, so they outlast a single test.
 */
#include "PlacerTestSupport.h"

#include "AINode.h"
#include "AIUnit.h"
#include "TLAISupervisor.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLAreaMinimapRenderable.h"
#include "TLOutlinedAreaAppearance.h"
#include "TLSolidAreaAppearance.h"
#include "TLUnit.h"

#include "OgreExt/Math.h"

#include <OgreMaterialManager.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// GoogleTest builds a fresh object of this class for each test, so a placer or host setting
// changed in one test does not reach the next.
class BattlePlacerTest : public ::testing::Test, public PlacerFixture
{
};

// The strategic level's names as the table holds them: UTF-16, a first line
// that is skipped, then key and value lines.
std::string typeNamesTable()
{
    const std::u16string text = u"; names\r\nCruiser\r\nHeavy cruiser\r\nFighter\r\nFighter plane\r\n";
    // The length is passed because each ASCII character in UTF-16 has a zero byte, at which a
    // string built from the pointer alone would end. The bytes keep the machine's own order and no
    // byte order mark is written.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

void addUnitType(const ObjectAttributeRef& types, const std::string& name, int number)
{
    // The path built is the type name and below it Num; the number is handed over as text even
    // though the attribute is an integer.
    setChild(getChildObject(types, name, true), ATTR_INTEGER, "Num", std::to_string(number));
}

// Answers getName from a stored string, so a test can give an AI unit the same name as a waiting
// record, as the hold test does with W1.
class NamedUnit : public AIUnit
{
public:
    explicit NamedUnit(std::string name) : mName(std::move(name)) {}
    std::string getName() const override { return mName; }

private:
    std::string mName;
};
}

TEST_F(BattlePlacerTest, theObjectIsTheSingletonForItsLifeAndStartsAsAPlainBattle)
{
    EXPECT_EQ(nullptr, BattlePlacer::getSingletonPtr());
    BattlePlacer& made = make();
    EXPECT_EQ(&made, BattlePlacer::getSingletonPtr());
    EXPECT_FALSE(made.mIsVisible);
    EXPECT_TRUE(made.mIsInitialDeploy);
    EXPECT_FALSE(made.isTimeOff());
    EXPECT_TRUE(made.mIsMinimapVisible);
    EXPECT_EQ(10, made.getMaxShipsInPlacer());
    EXPECT_EQ(30, made.getMaxPlanesInPlacer());
    // One slot exists for each of the eight players from the start, so code may index these lists
    // by player number before a battle is set up.
    EXPECT_EQ(8u, made.mActiveZoneNames.size());
    EXPECT_EQ(8u, made.mDelayedUnitsByPlayer.size());
    EXPECT_EQ(8u, made.mUnitsQuantityByPlayer.size());
    // These two entries are the map's starting content, not leftovers: a new battle has to bring
    // back exactly this pair.
    const std::map<std::int32_t, std::int32_t> slotGroups = {{2, 1}, {25, 0}};
    EXPECT_EQ(slotGroups, made.mSlotGroupByType);
    const GameDescriptor& descriptor = made.getGameDescriptor();
    EXPECT_EQ(0, made.getGameMode());
    EXPECT_EQ(0, descriptor.GameTask);
    EXPECT_EQ(0, descriptor.Time);
    EXPECT_TRUE(descriptor.StrTime.empty());
    EXPECT_EQ(2, made.getPlannerExperience(true));
    EXPECT_EQ(2, made.getPlannerExperience(false));
    EXPECT_EQ(1, descriptor.PlayerCountry);
    made.setTimeOff();
    EXPECT_TRUE(made.isTimeOff());
    // The reference made dangles after this reset, so the last check goes through the static
    // getter alone.
    placer.reset();
    EXPECT_EQ(nullptr, BattlePlacer::getSingletonPtr());
}

// A data set without the placer's screens: every element is named once in
// the log, and the placer works on without them.
TEST_F(BattlePlacerTest, eachMissingScreenElementIsLoggedOnceAndThePlacerWorksWithout)
{
    make();
    // The name is searched for with its quotes, so an element whose name is part of a longer one
    // is not counted twice.
    for (const char* name : {BattlePlacer::AREAS_LIST, BattlePlacer::UNITS_LIST, BattlePlacer::QUIT_BUTTON,
                             BattlePlacer::ADD_BUTTON, BattlePlacer::DELETE_BUTTON, BattlePlacer::ADD_MULTI_BUTTON})
        EXPECT_EQ(1, world.log.countContaining(std::string("'") + name + "'")) << name;
    EXPECT_EQ(nullptr, placer->mAreasList);
    EXPECT_EQ(nullptr, placer->mUnitsList);
    EXPECT_EQ(nullptr, placer->getOverlay());
    // With both lists and the overlay null, setting up a new battle still has to run to its end
    // and leave mode 3, the value a battle with screens starts from too.
    placer->initFromBattleInfo(false);
    EXPECT_EQ(3, placer->mBattlePlacerMode);
}

TEST_F(BattlePlacerTest, unitTypeNamesComeFromTheGameParametersAndTheStrategicTexts)
{
    // The table and the type numbers are put in place before make(), because the names are read
    // while the placer is built and a new battle does not read them afresh.
    provider.resources["StrategLevel.st"] = typeNamesTable();
    const ObjectAttributeRef types = getChildObject(host.units.gameParams, "UnitsType", true);
    addUnitType(types, "Cruiser", 1);
    addUnitType(types, "Fighter", 2);
    addUnitType(types, "Tanker", 3);
    make();
    // The two sources are joined by the type's key: Cruiser has Num 1 and its text line is "Heavy
    // cruiser", so 1 maps to that. Tanker has a number but no text, and keeps an entry with an
    // empty name instead of being left out.
    const std::map<std::int32_t, StringW> expected = {
        {1, utf8ToUtf16("Heavy cruiser")}, {2, utf8ToUtf16("Fighter plane")}, {3, StringW()}};
    EXPECT_EQ(expected, placer->mUnitTypeNames);
}

TEST_F(BattlePlacerTest, limitsComeFromTheConfigurationOrTheNetworkGame)
{
    struct Case
    {
        const char* label;
        bool network;
        int configuredShips;   // -1: the key is missing
        int configuredPlanes;
        int ships;
        int planes;
    };
    // In single play the configured values are used as they are, and an absent key gives 1. A
    // network game ignores the configuration: with 30 planes configured the limit is still 50, and
    // the ships stay at 10 even without keys.
    const Case cases[] = {
        {"single play, the sample configuration", false, 10, 30, 10, 30},
        {"single play, other values", false, 4, 12, 4, 12},
        {"single play, no keys", false, -1, -1, 1, 1},
        {"network play, the sample configuration", true, 10, 30, 10, 50},
        {"network play, no keys", true, -1, -1, 10, 50},
    };
    make();
    for (const Case& c : cases)
    {
        // The limits are worked out on both paths, so a loaded battle cannot keep the limits of
        // the one before it.
        for (bool afterLoad : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (afterLoad ? ", after a load" : ", a new battle"));
            host.units.network = c.network;
            // The host values are changed before the call, since the placer keeps the limits it
            // read during the set-up until the next one.
            limits(c.configuredShips, c.configuredPlanes);
            placer->initFromBattleInfo(afterLoad);
            EXPECT_EQ(c.ships, placer->getMaxShipsInPlacer());
            EXPECT_EQ(c.planes, placer->getMaxPlanesInPlacer());
        }
    }
}

TEST_F(BattlePlacerTest, aNewBattleEmptiesEverythingButKeepsTheDescriptorAndTheTypeNames)
{
    const ObjectAttributeRef types = getChildObject(host.units.gameParams, "UnitsType", true);
    addUnitType(types, "Cruiser", 1);
    make();
    placer->initFromBattleInfo(false);
    GameDescriptor descriptor;
    descriptor.GameMode = 1;
    descriptor.GameTask = 2;
    descriptor.Time = 5;
    // The descriptor is set between the two set-ups, so the second one has something to preserve.
    // Its three values all differ from the zeros a placer starts with.
    placer->setGameDescriptor(descriptor);
    // What a battle leaves behind.
    placer->mBattlePlacerMode = 0;
    placer->mIsFirstTime = false;
    placer->mIsVisible = true;
    placer->mIsInitialDeploy = false;
    placer->mIsMinimapVisible = false;
    placer->mIsCameraFly = true;
    placer->setTimeOff();
    placer->mCurrentRootFormation = unitRecord("Formation", "");
    addRecord(2, "Ship", "Ships.Cruiser.A");
    placer->mUnitsQuantityByPlayer[2]["Ships.Cruiser.A"] = 1;
    placer->mActiveZoneNames[2] = "Attack1";
    placer->mInitialUnitsCount[2].ships = 4;
    placer->mCurrentFormationsCount["Attack1"]["1"] = 2;
    // The placement, the two unit lists and the airgroup link hold null pointers, so the reset has
    // to drop its entries without following them.
    placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Attack1")));
    placer->mUndeployedUnits.push_back(nullptr);
    placer->mPlanes.push_back(nullptr);
    placer->mAirgroupsLinks[3] = nullptr;
    placer->mAirgroups.push_back(3);
    placer->mFormationParents[4] = 1;
    placer->mFormationsInfo[4] = SharedRef<FormationInfo>(new FormationInfo(2, 1, "Division"));
    placer->mPlaneOwners["Plane"] = PlaneOwner();
    placer->mAreaNames[utf8ToUtf16("Attack 1")] = "Attack1";
    placer->mTypeHints["Ships"] = utf8ToUtf16("hint");
    placer->mSelectedTypeKeys.insert("Ships");
    placer->mSlotGroupByType[7] = 3;
    // This is a copy, not a reference, so the later comparison is with the names as they stood
    // before the reset.
    const auto typeNames = placer->mUnitTypeNames;

    placer->initFromBattleInfo(false);

    EXPECT_EQ(3, placer->mBattlePlacerMode);
    EXPECT_TRUE(placer->mIsFirstTime);
    EXPECT_FALSE(placer->mIsVisible);
    EXPECT_TRUE(placer->mIsInitialDeploy);
    EXPECT_TRUE(placer->mIsMinimapVisible);
    EXPECT_FALSE(placer->mIsCameraFly);
    EXPECT_FALSE(placer->isTimeOff());
    EXPECT_FALSE(placer->mCurrentRootFormation);
    EXPECT_EQ(0, placer->countPlayerUnits(2, true, true));
    for (int player = 0; player < BattlePlacer::PLAYERS; ++player)
    {
        EXPECT_TRUE(placer->mDelayedUnitsByPlayer[player].empty());
        EXPECT_TRUE(placer->mUnitsQuantityByPlayer[player].empty());
        // The zone names are blanked one by one while the list keeps its eight entries; shrinking
        // it would break access by player number.
        EXPECT_EQ("", placer->mActiveZoneNames[player]);
        EXPECT_EQ(0, placer->mInitialUnitsCount[player].ships);
    }
    EXPECT_EQ(8u, placer->mActiveZoneNames.size());
    EXPECT_TRUE(placer->mCurrentFormationsCount.empty());
    EXPECT_TRUE(placer->mUnits.empty());
    EXPECT_TRUE(placer->mUndeployedUnits.empty());
    EXPECT_TRUE(placer->mPlanes.empty());
    EXPECT_TRUE(placer->mAirgroupsLinks.empty());
    EXPECT_TRUE(placer->mAirgroups.empty());
    EXPECT_TRUE(placer->mFormationParents.empty());
    EXPECT_TRUE(placer->mFormationsInfo.empty());
    EXPECT_TRUE(placer->mPlaneOwners.empty());
    EXPECT_TRUE(placer->mAreaNames.empty());
    EXPECT_TRUE(placer->mTypeHints.empty());
    EXPECT_TRUE(placer->mSelectedTypeKeys.empty());
    const std::map<std::int32_t, std::int32_t> slotGroups = {{2, 1}, {25, 0}};
    // Key 7, added above, has to go while the two starting entries return, so the map is refilled
    // and not merely cleared.
    EXPECT_EQ(slotGroups, placer->mSlotGroupByType);
    EXPECT_EQ(1, placer->getGameMode());
    EXPECT_EQ(2, placer->getGameDescriptor().GameTask);
    EXPECT_EQ(5, placer->getGameDescriptor().Time);
    EXPECT_EQ(typeNames, placer->mUnitTypeNames);
    // The equality above would also hold for two empty maps; this shows that the Cruiser entry is
    // really there.
    EXPECT_EQ(1u, placer->mUnitTypeNames.size());
    // Every player builds from one modification tree.
    for (int player = 1; player < BattlePlacer::PLAYERS; ++player)
        EXPECT_EQ(placer->mModificationsByPlayer[0].get(), placer->mModificationsByPlayer[player].get());
}

TEST_F(BattlePlacerTest, aLoadedBattleTakesTheSidesAndTheModeFromItsSetUpUnlessThePlannerMadeIt)
{
    struct Case
    {
        const char* label;
        std::function<void(const ObjectAttributeRef&)> write;
        bool hasInfo;
        int mode;        // -1: unchanged
        bool takesSides;
    };
    // Returns a writer for one string attribute. It captures the two pointers by value, which is
    // enough because they point to string literals that outlive the case table.
    const auto text = [](const char* name, const char* value) {
        return [=](const ObjectAttributeRef& info) { setChild(info, ATTR_STRING, name, value); };
    };
    // Mode 1 means that the local player owns the base: MyPlayer and BasePlayer both name
    // Player_1. With MyPlayer absent, a BasePlayer of Player_0 still gives 1, but two absent names
    // do not count as a match and give 0. A battle marked IsFromPlanner, or no set-up at all,
    // leaves both the mode and the modification trees alone.
    const Case cases[] = {
        {"the local player owns the base",
         [&](const ObjectAttributeRef& info) {
             text("MyPlayer", "Player_1")(info);
             text("BasePlayer", "Player_1")(info);
         },
         true, 1, true},
        {"both players missing", [](const ObjectAttributeRef&) {}, true, 0, true},
        {"only the base player, the local player's", text("BasePlayer", "Player_0"), true, 1, true},
        {"the planner's battle",
         [&](const ObjectAttributeRef& info) {
             text("MyPlayer", "Player_1")(info);
             text("BasePlayer", "Player_1")(info);
             setChild(info, ATTR_BOOLEAN, "IsFromPlanner", "true");
         },
         true, -1, false},
        {"no set-up at all", [](const ObjectAttributeRef&) {}, false, -1, false},
    };
    const ObjectAttributeRef side0 = makeObjectAttribute("Side0");
    const ObjectAttributeRef side1 = makeObjectAttribute("Side1");
    make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new battle comes first in each round, so the sides taken in the previous case are
        // replaced by one common tree and the old waiting record is gone.
        placer->initFromBattleInfo(false);
        const AttributeRef plain = placer->mModificationsByPlayer[0];
        GameDescriptor descriptor;
        // No case derives mode 7 from its set-up, so finding 7 afterwards proves that the load
        // left the mode untouched.
        descriptor.GameMode = 7;
        placer->setGameDescriptor(descriptor);
        // Added after the emptying call above and before the load, so this record shows whether
        // the load resets anything.
        addRecord(0, "Waiting", "Ships.Cruiser.A");
        TLAISupervisor::setSideModifications(0, side0);
        TLAISupervisor::setSideModifications(1, side1);
        const ObjectAttributeRef info = makeObjectAttribute("CommonInfo");
        c.write(info);
        host.battleInfo = c.hasInfo ? AttributeRef(info) : AttributeRef();

        placer->initFromBattleInfo(true);

        EXPECT_EQ(c.mode < 0 ? 7 : c.mode, placer->getGameMode());
        EXPECT_EQ(c.takesSides ? side0.get() : plain.get(), placer->mModificationsByPlayer[0].get());
        EXPECT_EQ(c.takesSides ? side1.get() : plain.get(), placer->mModificationsByPlayer[1].get());
        // Only players 0 and 1 take a side's tree; player 2 keeps the common one in every case.
        EXPECT_EQ(plain.get(), placer->mModificationsByPlayer[2].get());
        EXPECT_EQ(1, placer->countPlayerUnits(0, false, true)) << "nothing is reset";
    }
    // The side trees are static and would leak into later tests. The loop uses EXPECT checks,
    // which do not leave the function, so a failed case still reaches this line.
    TLAISupervisor::clearSideModifications();
}

TEST_F(BattlePlacerTest, placementPriorityByClassDrawsExactlyOneNumberPerCall)
{
    struct Case
    {
        const char* unitClass;
        float low;
        float high;
    };
    // A class has either a fixed priority, as Transport with 10, or a range one wide in which the
    // drawn number decides, as Cruiser between -101 and -100. Unknown and empty classes share the
    // range from -1 to 0.
    const Case cases[] = {
        {"Transport", 10.0f, 10.0f},     {"Avianosec", 1.0f, 1.0f},
        {"Cruiser", -101.0f, -100.0f},   {"Linkor", -101.0f, -100.0f},
        {"Esminec", -101.0f, -100.0f},   {"Submarine", -101.0f, -100.0f},
        {"Fighter", -103.0f, -102.0f},   {"Bomber", -103.0f, -102.0f},
        {"Scout", -103.0f, -102.0f},     {"TorpedoBomber", -103.0f, -102.0f},
        {"Pikir", -103.0f, -102.0f},     {"Foo", -1.0f, 0.0f},
        {"", -1.0f, 0.0f},
    };
    OgreExt::Math::buildRandTable(12345);
    DelayedUnitInfo record(AttributeRef(), 0, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unitClass);
        record.mUnitClass = c.unitClass;
        // The place in the random table is read around the call to show that even the fixed
        // classes use up one number. Were they to skip it, two peers would draw different numbers
        // for the units after them.
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const float priority = record.getPlacementPriority();
        // The cast matters when the place is at its end: 65535 + 1 is computed as the int 65536,
        // and only the cast wraps it to 0 as the 16-bit counter does.
        EXPECT_EQ(static_cast<std::uint16_t>(before + 1), OgreExt::Math::GetRandomPos());
        EXPECT_GE(priority, c.low);
        EXPECT_LE(priority, c.high);
    }
    // The number drawn is the table's: a peer at the same place gets the same.
    record.mUnitClass = "Cruiser";
    OgreExt::Math::buildRandTable(777);
    const float first = record.getPlacementPriority();
    // Building the table again from the same seed also returns to the same place in it, so the
    // next draw repeats the first.
    OgreExt::Math::buildRandTable(777);
    EXPECT_EQ(first, record.getPlacementPriority());
}

TEST_F(BattlePlacerTest, waitingUnitsCountByKindAndOnlyUntilCreated)
{
    make();
    addRecord(1, "P1", "Airplanes.Zero.A");
    addRecord(1, "P2", "Airplanes.Kate.B");
    addRecord(1, "S1", "Ships.Kongo.A");
    addRecord(1, "G1", "Ground.Gun.A");
    addRecord(1, "N1", "");
    // The kind comes from the whole part before the first dot, so "Shipsx" is not a ship although
    // it begins like one.
    addRecord(1, "X1", "Shipsx.Odd.A");
    // A created record stays in the player's list; only this flag takes it out of the count.
    addRecord(1, "P3", "Airplanes.Zero.A")->mIsCreated = true;
    addRecord(1, "S2", "Ships.Kongo.A")->mIsCreated = true;
    addRecord(0, "S3", "Ships.Fletcher.A");
    struct Case
    {
        int player;
        bool planes;
        bool ships;
        int expected;
    };
    // Player 1 has P1 and P2 waiting as planes and S1 as a ship, which makes 2, 1 and 3 together.
    // The gun, the empty name and the odd prefix belong to neither kind. Player numbers outside 0
    // to 7, such as 8 and -1, count as nobody's and give 0.
    const Case cases[] = {
        {1, true, false, 2}, {1, false, true, 1}, {1, true, true, 3}, {1, false, false, 0},
        {0, true, true, 1},  {2, true, true, 0},  {8, true, true, 0}, {-1, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " planes " << c.planes << " ships " << c.ships);
        EXPECT_EQ(c.expected, placer->countPlayerUnits(c.player, c.planes, c.ships));
    }
}

TEST_F(BattlePlacerTest, aRecordsKindIsReadOnceAndItsNameKeptFromItsRecord)
{
    make();
    const SharedRef<DelayedUnitInfo> record = addRecord(3, "Kongo", "Ships.Kongo.A");
    // This count comes before the rewrite on purpose: it fixes the record's kind as a ship, which
    // is the 2 expected below.
    EXPECT_EQ(1, placer->countPlayerUnits(3, false, true));
    // A record another part rewrites later keeps the kind it was counted as.
    getChildAttribute<StringAttribute>(ObjectAttributeRef(record->mInfo), "Modification", false)
        ->setValue("Airplanes.Zero.A");
    EXPECT_EQ(2, record->getUnitType());
    EXPECT_EQ(1, placer->countPlayerUnits(3, false, true));
    EXPECT_EQ(0, placer->countPlayerUnits(3, true, false));
    EXPECT_EQ("Kongo", record->getUnitName());
    // A name given to the record wins over its tree's name; the tree is asked only when none was
    // given, and without a tree the name is empty and the kind 0.
    DelayedUnitInfo named(unitRecord("Record", "Ships.A.B"), 0, nullptr);
    named.mUnitName = "Given";
    EXPECT_EQ("Given", named.getUnitName());
    DelayedUnitInfo none(AttributeRef(), 0, nullptr);
    EXPECT_EQ("", none.getUnitName());
    EXPECT_EQ(0, none.getUnitType());
}

TEST_F(BattlePlacerTest, theUnitsCentreIsTheMiddleOfTheirPositions)
{
    SharedRef<TLUnit> a(new TLUnit("a", makeObjectAttribute("plain"), world.root()));
    SharedRef<TLUnit> b(new TLUnit("b", makeObjectAttribute("plain"), world.root()));
    a->setPosition(Ogre::Vector3(100.0f, 10.0f, -40.0f));
    b->setPosition(Ogre::Vector3(300.0f, 30.0f, 40.0f));
    // An empty list gives the origin, so a caller cannot tell it from units truly centred there.
    EXPECT_EQ(Ogre::Vector3::ZERO, BattlePlacer::getUnitsCentre({}));
    EXPECT_EQ(Ogre::Vector3(100.0f, 10.0f, -40.0f), BattlePlacer::getUnitsCentre({a.get()}));
    // Each axis is halved by itself, height included: (100 + 300) / 2 = 200, (10 + 30) / 2 = 20
    // and (-40 + 40) / 2 = 0.
    EXPECT_EQ(Ogre::Vector3(200.0f, 20.0f, 0.0f), BattlePlacer::getUnitsCentre({a.get(), b.get()}));
}

TEST_F(BattlePlacerTest, aNodeKeepsItsHoldWhileOneOfItsRecordsWaits)
{
    make();
    AINodeList roots;
    AINode* complete = appendNewAINode(roots)->addChild(nullptr);
    AINode* waiting = appendNewAINode(roots)->addChild(nullptr);
    complete->setHold(true);
    waiting->setHold(true);
    // The records of one node are spread over players 0 and 1, so the release has to look through
    // all players before it may lift a hold.
    addRecord(0, "C1", "Ships.A.B", complete)->mIsCreated = true;
    addRecord(1, "C2", "Ships.A.B", complete)->mIsCreated = true;
    addRecord(0, "W1", "Ships.A.B", waiting)->mIsCreated = true;
    addRecord(1, "W2", "Ships.A.B", waiting);
    // This record belongs to no node and is still waiting; it must neither hold up another node
    // nor be followed as a pointer.
    addRecord(2, "Nobody", "Ships.A.B");
    // The unit lives on the stack, so it is taken out of the tree again before the test ends.
    NamedUnit created("W1");
    waiting->addChild(&created);

    placer->releaseCompleteAINodes();

    EXPECT_FALSE(complete->isHeld());
    EXPECT_TRUE(waiting->isHeld());
    // Its created unit dies; the node still waits for the other.
    releaseAIUnit(roots, &created);
    // An ASSERT is needed here because the next line indexes the second root. The held node must
    // survive losing its last unit, or W2 would have no node to join.
    ASSERT_EQ(2u, roots.size());
    EXPECT_EQ(1u, roots[1]->getChildren().size());
}

TEST_F(BattlePlacerTest, theDigestLineNamesTheModeFlagsLimitsAndWaitingUnits)
{
    make();
    placer->initFromBattleInfo(false);
    addRecord(1, "S", "Ships.A.B");
    addRecord(1, "P", "Airplanes.A.B");
    addRecord(1, "Q", "Airplanes.A.B");
    std::ostringstream out;
    placer->writeDigest(out);
    // After the mode 3 come six flag digits, the ship and plane limits 10 and 30, and one pair of
    // waiting ships and planes for each of the eight players. Player 1 has one ship and two
    // planes, hence 1/2 in second place. Position 0 means that the output begins with this line;
    // more may follow it.
    EXPECT_EQ(0u, out.str().find("placer 3 010110 10 30 0/0 1/2 0/0 0/0 0/0 0/0 0/0 0/0\n"));
}

TEST_F(BattlePlacerTest, playerAreasFollowTheSideOrTheNetworkPlayer)
{
    make();
    host.units.myPlayer = 0;
    std::vector<TLArea*> found;
    placer->getPlayerAreas(found, 0);
    // The area manager is created further down, so at this point the lookup has none to ask and
    // has to leave the list empty.
    EXPECT_TRUE(found.empty()) << "no area manager";

    // The areas' appearances use these materials, and OGRE throws when a name is created twice, so
    // each is made only if it does not exist yet.
    for (const char* material : {TLSolidAreaAppearance::MATERIAL, TLOutlinedAreaAppearance::MATERIAL,
                                 TLAreaMinimapRenderable::MATERIAL})
        if (!Ogre::MaterialManager::getSingleton().getByName(material))
            Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
    TLAreaManager areas(world.scene);
    areas.registerStandardFactories();
    // Attack2 is created before Attack1 on purpose: the expected lists have them in name order,
    // not in order of creation.
    for (const char* name : {"Defend1", "Attack2", "NetworkPlanerPlayer_1", "Attack1"})
        areas.createArea(name, "Rectangular", "Invisible");
    struct Case
    {
        const char* label;
        bool network;
        int mode;
        std::uint8_t player;
        std::vector<std::string> names;
    };
    // In mode 0 the local player attacks, and in mode 1 defends; the other player always gets the
    // opposite side. In a network game the mode has no say: the area is looked up by the player's
    // number, and player 2 gets nothing because no area bears that number.
    const Case cases[] = {
        {"local player attacking", false, 0, 0, {"Attack1", "Attack2"}},
        {"other player, local side attacking", false, 0, 1, {"Defend1"}},
        {"local player defending", false, 1, 0, {"Defend1"}},
        {"other player, local side defending", false, 1, 1, {"Attack1", "Attack2"}},
        {"network player 1", true, 0, 1, {"NetworkPlanerPlayer_1"}},
        {"network player 2", true, 1, 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.units.network = c.network;
        GameDescriptor descriptor;
        descriptor.GameMode = c.mode;
        placer->setGameDescriptor(descriptor);
        // The list starts with one null entry to show that areas are appended, so the names are
        // collected from index 1.
        std::vector<TLArea*> out{nullptr};
        placer->getPlayerAreas(out, c.player);
        std::vector<std::string> names;
        for (std::size_t i = 1; i < out.size(); ++i)
            names.push_back(out[i]->getName());
        EXPECT_EQ(nullptr, out.front()) << "appended to what was there";
        EXPECT_EQ(c.names, names);
    }
}

TEST_F(BattlePlacerTest, theStockNeverDropsBelowNothing)
{
    make();
    struct Step
    {
        std::int32_t delta;
        std::int32_t count;
    };
    // The count stops at zero and remembers no debt: 2 - 5 gives 0, and adding 3 then gives 3, not
    // 0.
    const Step steps[] = {{1, 1}, {1, 2}, {-5, 0}, {3, 3}, {-1, 2}, {0, 2}, {-2, 0}};
    for (const Step& step : steps)
        EXPECT_EQ(step.count, placer->changeUnitsQuantity(4, "Ships.A.B", step.delta)) << step.delta;
    EXPECT_EQ(0, placer->getUnitsQuantity(4, "Ships.Other.B"));
    EXPECT_EQ(0, placer->getUnitsQuantity(4, "Ships.A.B"));
    // Player 9 is beyond the eight slots, so the change is ignored and 0 returned instead of a new
    // entry being made.
    EXPECT_EQ(0, placer->changeUnitsQuantity(9, "Ships.A.B", 1)) << "no such player";
    placer->mPlaneOwners["Zero1"] = PlaneOwner{"Akagi", AttributeRef()};
    placer->mPlaneOwners["Zero2"] = PlaneOwner();
    EXPECT_EQ("Akagi", placer->getPlaneOwner("Zero1"));
    // Zero2 has an entry without an owner's name and Zero3 has no entry; the caller gets the same
    // empty string for both.
    EXPECT_EQ("", placer->getPlaneOwner("Zero2"));
    EXPECT_EQ("", placer->getPlaneOwner("Zero3"));
}

TEST_F(BattlePlacerTest, theStartingTreeIsLoggedFormationByFormation)
{
    const ObjectAttributeRef tree = makeObjectAttribute("Player_0");
    const ObjectAttributeRef formation = getChildObject(tree, "Division1", true);
    setChild(getChildObject(formation, "Unit_1", true), ATTR_INTEGER, "FormationId", "4");
    const ObjectAttributeRef second = getChildObject(formation, "Unit_2", true);
    setChild(second, ATTR_INTEGER, "FormationId", "4");
    setChild(second, ATTR_INTEGER, "AirgroupId", "9");
    // A plain attribute beside the formations has to be passed over; only child objects are logged
    // as formations.
    setChild(tree, ATTR_STRING, "Note", "not an object");
    // Lines logged while the fixture was set up are dropped, since the comparison below covers the
    // whole log.
    world.engine.lines.clear();
    BattlePlacer::logUnits(tree, true);
    std::vector<std::string> logged;
    for (const auto& line : world.engine.lines)
        logged.push_back(line.first);
    const std::string stars(80, '*');
    // Unit_1 has no AirgroupId and is logged with -1, while Unit_2 shows its 9. The rows of stars
    // open and close the block.
    const std::vector<std::string> expected = {stars,
                                               "Log units for: Player_0",
                                               "",
                                               "Form: Division1",
                                               "Unit_1 Form: 4 AirgroupId: -1",
                                               "Unit_2 Form: 4 AirgroupId: 9",
                                               stars};
    EXPECT_EQ(expected, logged);
}

TEST_F(BattlePlacerTest, freeingASlotHandsItToTheGroupsLastSlotInTheZone)
{
    make();
    // Every placement goes in under the same key 1, so the release has to tell slots apart by
    // zone, group and number, not by key.
    const auto placement = [this](const char* zone, std::int32_t group, std::int32_t slot, float x) {
        SharedRef<UnitPlacement> made(new UnitPlacement(nullptr, zone));
        made->mUnitType = group;
        made->mUnitNumInFormation = slot;
        made->mRelativePosition = Ogre::Vector3(x, 0.0f, 0.0f);
        placer->mUnits.emplace(1, made);
        return made;
    };
    SharedRef<TLUnit> ships[] = {SharedRef<TLUnit>(new TLUnit("s1", makeObjectAttribute("plain"), world.root())),
                                 SharedRef<TLUnit>(new TLUnit("s2", makeObjectAttribute("plain"), world.root()))};
    const SharedRef<UnitPlacement> first = placement("Attack1", 1, 1, 10.0f);
    first->mUnit = ships[0].get();
    const SharedRef<UnitPlacement> middle = placement("Attack1", 1, 2, 20.0f);
    // This and the next placement also have slot 3, but one is in another zone and the other in
    // another group, so neither may be moved.
    const SharedRef<UnitPlacement> otherZone = placement("Attack2", 1, 3, 99.0f);
    const SharedRef<UnitPlacement> otherGroup = placement("Attack1", 0, 3, 77.0f);
    const SharedRef<UnitPlacement> last = placement("Attack1", 1, 3, 30.0f);
    // The count is kept by zone and then by the group number written as text, so group 1 is found
    // under "1".
    placer->mCurrentFormationsCount["Attack1"]["1"] = 3;

    // Slot 1 of three becomes free. The placement in slot 3 takes over number 1 and position x =
    // 10, and the count drops to 2, so the numbers 1 and 2 stay without a gap; the one in slot 2
    // does not move.
    placer->releaseFormationSlot(ships[0].get());

    EXPECT_EQ(1, last->mUnitNumInFormation);
    EXPECT_EQ(Ogre::Vector3(10.0f, 0.0f, 0.0f), last->mRelativePosition);
    EXPECT_EQ(2, middle->mUnitNumInFormation);
    EXPECT_EQ(3, otherZone->mUnitNumInFormation);
    EXPECT_EQ(3, otherGroup->mUnitNumInFormation);
    EXPECT_EQ(2, placer->mCurrentFormationsCount["Attack1"]["1"]);
    // The freed placement loses its zone but remains in mUnits, which is why its unit is still
    // found below until forgetUnit is called.
    EXPECT_EQ("", first->mUnitZone);
    // A unit the placer does not hold frees nothing.
    placer->releaseFormationSlot(ships[1].get());
    EXPECT_EQ(2, placer->mCurrentFormationsCount["Attack1"]["1"]);

    EXPECT_TRUE(placer->isUnitInPlacer(ships[0].get()));
    EXPECT_EQ(first.get(), placer->findUnitPlacement(ships[0].get()).get());
    // The second ship has no placement; being in the undeployed list or among the planes is enough
    // to count as in the placer, and forgetting it has to clear both lists.
    placer->mUndeployedUnits.push_back(ships[1].get());
    placer->mPlanes.push_back(ships[1].get());
    EXPECT_TRUE(placer->isUnitInPlacer(ships[1].get()));
    placer->forgetUnit(ships[0].get());
    placer->forgetUnit(ships[1].get());
    EXPECT_FALSE(placer->isUnitInPlacer(ships[0].get()));
    EXPECT_FALSE(placer->isUnitInPlacer(ships[1].get()));
    EXPECT_TRUE(placer->mPlanes.empty());
    // Null has to find nothing, although mUnits still holds placements that were never given a
    // unit.
    EXPECT_FALSE(placer->findUnitPlacement(nullptr));
}

// Records come from handed-over trees a stranger may have written.
TEST_F(BattlePlacerTest, wronglyTypedRecordsCountAsNoKindAndCreateNothing)
{
    make();
    const ObjectAttributeRef numbered = makeObjectAttribute("Numbered");
    setChild(numbered, ATTR_INTEGER, "Modification", "7");
    SharedRef<DelayedUnitInfo> typed(new DelayedUnitInfo(numbered, 2, nullptr));
    const ObjectAttributeRef text = makeObjectAttribute("Text");
    setChild(text, ATTR_STRING, "Modification", "Ships.A");
    // Here the record's tree is the string attribute itself and not an object that contains one,
    // so it has no Modification child to read.
    SharedRef<DelayedUnitInfo> leaf(new DelayedUnitInfo(text->getChild("Modification"), 2, nullptr));
    // A name made of dots alone splits into empty parts, so it has text but names no kind.
    SharedRef<DelayedUnitInfo> empty(new DelayedUnitInfo(unitRecord("Dotless", "........"), 2, nullptr));
    for (const auto& record : {typed, leaf, empty})
    {
        placer->mDelayedUnitsByPlayer[2].emplace("x", record);
        EXPECT_EQ(0, record->getUnitType());
        EXPECT_FALSE(placer->createUnit(record, -1, -1, 2));
        // A failed creation must not set the flag, because a created record no longer keeps its
        // node on hold.
        EXPECT_FALSE(record->mIsCreated);
    }
    EXPECT_EQ(0, placer->countPlayerUnits(2, true, true));
    EXPECT_FALSE(TLAISupervisor::loadUnitInfo(numbered, 2, nullptr));
    EXPECT_FALSE(TLAISupervisor::loadUnitInfo(ObjectAttributeRef(), 2, nullptr));
    // An integer Modification and a null tree are refused, but "Ships.A" is well-typed text with
    // too few parts to name a unit. That counts as success, so true here does not mean that a unit
    // was made.
    EXPECT_TRUE(TLAISupervisor::loadUnitInfo(text, 2, nullptr)) << "two parts: nothing to make";
}
