/*
 * Checks how units are created, numbered, named, counted, saved and loaded through the unit
 * manager. Each test builds a small world from XML parameters, and the log is examined where a
 * call is expected to refuse something. The save tests share one path: modifications are made
 * available, units are created, the manager is saved into an attribute tree, and a manager loads
 * that tree, often a fresh one. Several of them edit the tree between saving and loading, so the
 * text form of the section is part of what they fix.
 */
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLUnit.h"
#include "SLUnitTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

namespace
{
// Returns the ids in order of creation, which lets tests compare the order in which the manager
// hands them out.
std::vector<std::int32_t> createCruisers(SLUnitTestWorld& world, int count)
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(world.create("Ships.Cruiser"));
    return ids;
}

// A fighter's rack file: two ports of variant 1 with the same ammunition, one
// of variant 2 and a port of another letter.
const char* const FIGHTER_RACK =
    "<root><object name=\"Rack\"><object name=\"Ports\">"
    "<object name=\"B1\"><integer name=\"Variant\" value=\"1\"/><string name=\"AmmoType\" value=\"Bomb\"/>"
    "<integer name=\"NumbX\" value=\"2\"/><integer name=\"NumbY\" value=\"1\"/><integer name=\"NumbZ\" value=\"1\"/></object>"
    "<object name=\"B2\"><integer name=\"Variant\" value=\"1\"/><string name=\"AmmoType\" value=\"Bomb\"/>"
    "<integer name=\"NumbX\" value=\"1\"/><integer name=\"NumbY\" value=\"3\"/><integer name=\"NumbZ\" value=\"1\"/></object>"
    "<object name=\"B3\"><integer name=\"Variant\" value=\"2\"/><string name=\"AmmoType\" value=\"DropFuelTank\"/>"
    "<integer name=\"NumbX\" value=\"1\"/><integer name=\"NumbY\" value=\"1\"/><integer name=\"NumbZ\" value=\"1\"/></object>"
    "<object name=\"C1\"><integer name=\"Variant\" value=\"1\"/><string name=\"AmmoType\" value=\"Bomb\"/>"
    "<integer name=\"NumbX\" value=\"9\"/><integer name=\"NumbY\" value=\"9\"/><integer name=\"NumbZ\" value=\"9\"/></object>"
    "</object></object></root>";
}

TEST(SLUnitManager, IdsAreHandedOutLowestFirstAndReusedLastFreedFirst)
{
    SLUnitTestWorld world;
    EXPECT_EQ(createCruisers(world, 6), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    // The second argument is put in front of the log line, as the check below shows.
    world.manager->destroyUnit(3, "test, ");
    world.manager->destroyUnit(5, "test, ");
    EXPECT_TRUE(world.env.log.contains("test, Destroy unit 3"));
    EXPECT_FALSE(world.manager->getUnit(3));
    // The freed ids work like a stack: 3 and then 5 were freed, so 5 comes back first, and both
    // come before the unused 6.
    EXPECT_EQ(createCruisers(world, 2), (std::vector<std::int32_t>{5, 3}));
}

TEST(SLUnitManager, RequestedIds)
{
    struct Case
    {
        std::int32_t request;
        std::int32_t expected;
    };
    SLUnitTestWorld world;
    // A requested id beyond the present slots makes them grow. In the numbers here the slots are
    // multiples of 256: 600 needs 768, and 768, one past the last slot, needs 1024.
    ASSERT_EQ(world.create("Ships.Cruiser", 600), 600);
    EXPECT_EQ(world.manager->getUnitSlots(), 768u);
    // 600 is taken and -5 is no valid id, so both give -1. The request -1 means any id and yields
    // the lowest free one, 0. 767 is the last existing slot and must not cause growth, while 768
    // does.
    for (const Case& c : {Case{600, -1}, Case{-5, -1}, Case{-1, 0}, Case{767, 767}, Case{768, 768}})
        EXPECT_EQ(world.create("Ships.Cruiser", c.request), c.expected) << c.request;
    EXPECT_EQ(world.manager->getUnitSlots(), 1024u);
    // Units 600, 0, 767 and 768 were made; the two refused requests must not add to the count.
    EXPECT_EQ(world.manager->getModificationCount("Ships.Cruiser.Prototype"), 4);
    EXPECT_EQ(world.create("Ships.NoSuchShip"), -1);
}

TEST(SLUnitManager, ShipNamesComeFromThePoolAndGoBack)
{
    SLUnitTestWorld world;
    const std::vector<std::int32_t> ids = createCruisers(world, 3);
    std::vector<std::string> names;
    for (const std::int32_t id : ids)
        names.push_back(world.manager->getUnit(id)->getNameId());
    EXPECT_EQ(names, (std::vector<std::string>{"IDS_Alpha", "IDS_Bravo", "IDS_Charlie"}));
    world.manager->destroyUnit(ids[1], "");
    // Bravo went back when its ship was destroyed and is handed out before the still unused Delta.
    EXPECT_EQ(world.manager->getUnit(world.create("Ships.Cruiser"))->getNameId(), "IDS_Bravo");
    // A model without a pool gets an empty name id.
    EXPECT_EQ(world.manager->getUnit(world.create("Ships.Tanker"))->getNameId(), "");
}

TEST(SLUnitManager, NumbersRunPerPlayerAndModelAndAreNeverReused)
{
    SLUnitTestWorld world;
    const std::vector<std::int32_t> ids = createCruisers(world, 4);
    // The three cruisers get the numbers 1, 2 and 3; the fourth is left without one for later.
    for (int i = 0; i < 3; ++i)
        world.manager->assignNumber(*world.manager->getUnit(ids[i]), 0);
    EXPECT_EQ(world.manager->getUnit(ids[2])->getNumber(), 3);
    // A unit that has its number keeps it, and no new number is used up.
    world.manager->assignNumber(*world.manager->getUnit(ids[2]), 0);
    EXPECT_EQ(world.manager->getUnit(ids[2])->getNumber(), 3);
    world.manager->destroyUnit(ids[1], "");
    world.manager->assignNumber(*world.manager->getUnit(ids[3]), 0);
    // Number 2 is free after the destruction but is not given again, so the next cruiser gets 4.
    EXPECT_EQ(world.manager->getUnit(ids[3])->getNumber(), 4);
    SLUnit& other = *world.manager->getUnit(world.create("Ships.Cruiser"));
    // Another player counts separately and begins at 1 for the same model.
    world.manager->assignNumber(other, 1);
    EXPECT_EQ(other.getNumber(), 1);
}

TEST(SLUnitManager, RacksAddUpPortsOfOneVariant)
{
    SLUnitTestWorld world;
    world.env.provider.resources["fighter_rack.qmu"] = FIGHTER_RACK;
    // The world's own manager was built before the rack file was there, so a second one is made
    // after adding it.
    const SLUnitManager manager;
    const SLUnitManager::Rack* first = manager.findRack("Fighter", 1);
    ASSERT_NE(first, nullptr);
    // Ports of a variant add up as X times Y times Z: 2·1·1 + 1·3·1 = 5 bombs. C1 has the same
    // variant and ammunition, but its other letter keeps its 9·9·9 = 729 out of the sum.
    EXPECT_EQ(*first, (SLUnitManager::Rack{{"Bomb", 5.0f}}));
    ASSERT_NE(manager.findRack("Fighter", 2), nullptr);
    EXPECT_EQ(*manager.findRack("Fighter", 2), (SLUnitManager::Rack{{"DropFuelTank", 1.0f}}));
    // A variant that no port has, and a model without a rack file, both give null rather than an
    // empty rack.
    EXPECT_EQ(manager.findRack("Fighter", 3), nullptr);
    EXPECT_EQ(manager.findRack("Cruiser", 1), nullptr);
}

TEST(SLUnitManager, TypeTablesAndNames)
{
    SLUnitTestWorld world;
    EXPECT_EQ(getUnitsTypeNum("Tanker"), 2);
    // An unknown type name gives 0, which is also a valid type number, so the result alone does
    // not tell the two apart.
    EXPECT_EQ(getUnitsTypeNum("Battleship"), 0);
    EXPECT_EQ(world.manager->getTypeName(4), "Submarine");
    // Just the low byte of the number counts: 257 becomes 1.
    EXPECT_EQ(world.manager->getTypeName(256 + 1), "Fighter");
    // A number without an entry gives an empty name.
    EXPECT_EQ(world.manager->getTypeName(9), "");
    EXPECT_EQ(world.manager->getUnitIconName("Ships.Cruiser"), "SL/Units/Icons_Cruiser");
    EXPECT_EQ(world.manager->getUnitIconName("Ships.Nothing"), "");
    EXPECT_EQ(world.manager->getTypeDisplayNameByPath("Ships.Nothing"), utf8ToUtf16("Invalid unit"));
    EXPECT_EQ(world.manager->getTypeDisplayNameByPath("Ships.Tanker"), utf8ToUtf16("Tanker"));
}

TEST(SLUnitManager, IconNameUsesThePartBeforeTheUnderscore)
{
    struct Case
    {
        const char* typeName;
        const char* icon;
    };
    // "X_Y" must be cut to "X", while a name without an underscore is used whole.
    for (const Case& c : {Case{"X_Y", "SL/Units/Icons_X"}, Case{"Plain", "SL/Units/Icons_Plain"}})
    {
        // Model M has the one type in the table, 7. Odd refers to type 8, which has no entry, and
        // must therefore get no icon.
        const std::string params = std::string("<root><object name=\"GameParams\"><object name=\"UnitsType\">")
                                   + "<object name=\"" + c.typeName + "\"><integer name=\"Num\" value=\"7\"/></object>"
                                   + "</object><object name=\"Ships\"><object name=\"M\"><integer name=\"Type\" value=\"7\"/>"
                                   + "</object><object name=\"Odd\"><integer name=\"Type\" value=\"8\"/></object>"
                                   + "</object></object></root>";
        SLUnitTestWorld world(params);
        EXPECT_EQ(world.manager->getUnitIconName("Ships.M"), c.icon);
        EXPECT_EQ(world.manager->getUnitIconName("Ships.Odd"), "");
    }
}

TEST(SLUnitManager, TypeNumbersOutsideTheTableAreSkipped)
{
    const std::string params =
        "<root><object name=\"GameParams\"><object name=\"UnitsType\">"
        "<object name=\"Big\"><integer name=\"Num\" value=\"300\"/></object>"
        "<object name=\"Ok\"><integer name=\"Num\" value=\"5\"/></object></object></object></root>";
    SLUnitTestWorld world(params);
    EXPECT_EQ(world.manager->getTypeName(5), "Ok");
    // 300 cut to a byte is 44. The entry must be skipped with a log line and not land under that
    // number, while the good entry next to it still loads.
    EXPECT_EQ(world.manager->getTypeName(300 & 0xFF), "");
    EXPECT_TRUE(world.env.log.contains("'Big'"));
}

TEST(SLUnitManager, CountsByTypeAndWithSonar)
{
    SLUnitTestWorld world;
    const std::int32_t cruiser = world.create("Ships.Cruiser");
    const std::int32_t sub = world.create("Ships.Sub");
    const std::int32_t otherSub = world.create("Ships.Sub");
    const std::int32_t fighter = world.create("Airplanes.Fighter");
    std::vector<std::int32_t> counts;
    // The ids -1 and 99 name no unit and are passed over. The result is indexed by type number:
    // one cruiser at 0, one fighter at 1 and two subs at 4.
    world.manager->countUnitsByType({cruiser, sub, otherSub, fighter, -1, 99}, counts);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 1, 0, 0, 2}));

    EXPECT_EQ(world.manager->countUnitsWithSonar(), 0);   // no game
    // Created only now, because the check before it needs a state without a game.
    SLMainAI ai;
    world.manager->getUnit(sub)->setOwner(ai.getMyPlayerId());
    world.manager->getUnit(cruiser)->setOwner(ai.getMyPlayerId());
    world.manager->getUnit(otherSub)->setOwner(3);
    // Of the three units with an owner one counts: the two of this computer's player differ in
    // sonar, and the other sub belongs to player 3.
    EXPECT_EQ(world.manager->countUnitsWithSonar(), 1);
}

TEST(SLUnitManager, CountsByTypeReachTheHighestTypeNumber)
{
    // Seven types numbered 1 to 7, one model each, as in the game's own data.
    std::string params = "<root><object name=\"GameParams\"><object name=\"UnitsType\">";
    std::string models = "<object name=\"Ships\">";
    // Each model M1 to M7 takes the type of the same number, so a test case can address a model by
    // its type.
    for (int type = 1; type <= 7; ++type)
    {
        const std::string num = std::to_string(type);
        params += "<object name=\"T" + num + "\"><integer name=\"Num\" value=\"" + num + "\"/></object>";
        models += "<object name=\"M" + num + "\"><integer name=\"Type\" value=\"" + num
                  + "\"/><object name=\"Prototype\"/></object>";
    }
    // The first closing tag ends UnitsType; the ones after the models end Ships and GameParams.
    SLUnitTestWorld world(params + "</object>" + models + "</object></object></root>");
    struct Case
    {
        int type;
        int units;
    };
    // Types with zero units are included to show that gaps stay zero, and the highest type, 7, has
    // units so that the end of the table is reached.
    const Case cases[] = {{1, 2}, {2, 0}, {3, 1}, {5, 3}, {6, 0}, {7, 2}};
    std::vector<std::int32_t> ids;
    for (const Case& c : cases)
        for (int i = 0; i < c.units; ++i)
            ids.push_back(world.create("Ships.M" + std::to_string(c.type)));
    std::vector<std::int32_t> counts;
    world.manager->countUnitsByType(ids, counts);
    // Index 0 to 7 makes eight entries. The size is asserted first because the loop reads by
    // index.
    ASSERT_EQ(counts.size(), 8u);
    for (const Case& c : cases)
        EXPECT_EQ(counts[std::size_t(c.type)], c.units) << "type " << c.type;
    EXPECT_FALSE(world.env.log.contains("beyond the unit types"));
}

namespace
{
// Available modifications of the first country's player (id 0) with the
// models the fixture's units use.
void giveModifications(SLUnitTestWorld& world, std::uint8_t player)
{
    // Writes into the table the manager itself holds, so the change counts at once. Passing true
    // creates nodes that are not there yet.
    const ObjectAttributeRef table = world.manager->getAvailableModifications(player);
    const ObjectAttributeRef ships = getChildObject(table, "Ships", true);
    for (const char* model : {"Cruiser", "Sub"})
        getChildObject(getChildObject(ships, model, true), "Prototype", true);
}

ObjectAttributeRef savedUnitManager(SLUnitTestWorld& world)
{
    // The returned root contains the section "UnitManager"; tests reach into it to read or alter
    // the saved text.
    const ObjectAttributeRef root = makeObjectAttribute("Save");
    EXPECT_TRUE(world.manager->save(root));
    return root;
}

// The units of a fresh manager that loaded `root`.
std::vector<SLUnitManager::UnitRef> reloadedUnits(SLUnitTestWorld& world, const ObjectAttributeRef& root)
{
    // Resetting first destroys the old manager and its units before the new one is built;
    // assigning alone would build the new one while the old still lives. References to units taken
    // before this call are invalid afterwards.
    world.manager.reset();
    world.manager = std::make_unique<SLUnitManager>();
    EXPECT_TRUE(world.manager->load(root));
    std::vector<SLUnitManager::UnitRef> units;
    world.manager->getAllUnits(units);
    return units;
}
}

TEST(SLUnitManager, SectionRoundTripKeepsIdsAndNumbers)
{
    SLUnitTestWorld world;
    giveModifications(world, 0);
    // The gaps between the ids are deliberate, since loading has to find them again as free ids.
    for (const std::int32_t id : {0, 4, 9})
        ASSERT_EQ(world.create(id == 4 ? "Ships.Sub" : "Ships.Cruiser", id), id);
    world.manager->assignNumber(*world.manager->getUnit(0), 0);
    world.manager->assignNumber(*world.manager->getUnit(9), 0);
    // The repeated call must not use up a number, which is why the saved count for Cruiser below
    // is 2 and not 3.
    world.manager->assignNumber(*world.manager->getUnit(9), 0);
    world.manager->assignNumber(*world.manager->getUnit(4), 0);
    world.manager->getUnit(9)->setFuel(77.0f);
    const ObjectAttributeRef root = savedUnitManager(world);
    const ObjectAttributeRef section = getChildObject(root, "UnitManager", false);
    ASSERT_TRUE(section);
    // Each unit is written as table, model, modification and id, with a slash after each field, in
    // order of id.
    EXPECT_EQ(section->getChild("Units")->toString(),
              "Ships/Cruiser/Prototype/0/Ships/Sub/Prototype/4/Ships/Cruiser/Prototype/9/");
    // Under the player's id stand pairs of model and last number given, each ended by a dot.
    EXPECT_EQ(getChildObject(section, "NumbersMap", false)->getChild("0")->toString(), "Cruiser.2.Sub.1.");
    EXPECT_TRUE(getChildObject(getChildObject(section, "GameMods", false), "0", false)->getChild("AvailableModifications"));

    const std::vector<SLUnitManager::UnitRef> units = reloadedUnits(world, root);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1]->getId(), 4);
    EXPECT_EQ(units[1]->getModelName(), "Sub");
    EXPECT_FLOAT_EQ(world.manager->getUnit(9)->getFuel(), 77.0f);
    // Two cruisers were saved, so loading has to count modifications again as creation does.
    EXPECT_EQ(world.manager->getModificationCount("Ships.Cruiser.Prototype"), 2);
    // The free ids are exactly those between the saved ones, lowest first.
    for (const std::int32_t expected : {1, 2, 3, 5, 6, 7, 8, 10})
        EXPECT_EQ(world.manager->allocateId(-1), expected);
    SLUnit& next = *world.manager->getUnit(world.create("Ships.Cruiser"));
    world.manager->assignNumber(next, 0);
    // The saved count continues: cruisers 1 and 2 exist, so the next is 3.
    EXPECT_EQ(next.getNumber(), 3);
}

TEST(SLUnitManager, AModelLeftOutOfTheTableByTypeIsSavedWithItsOwnTable)
{
    SLUnitTestWorld world;
    giveModifications(world, 0);
    for (const char* path : {"Ships.Cruiser", "Ships.Sub", "Ships.Cruiser"})
        world.create(path);
    // Removed after the units exist, so at saving the lookup by type no longer finds the sub. Its
    // table must then come from the unit itself, or the first field would be empty.
    getChildObject(world.host.params, "UnitsByType", false)->removeChild("4");
    const ObjectAttributeRef root = savedUnitManager(world);
    EXPECT_EQ(getChildObject(root, "UnitManager", false)->getChild("Units")->toString(),
              "Ships/Cruiser/Prototype/0/Ships/Sub/Prototype/1/Ships/Cruiser/Prototype/2/");

    const std::vector<SLUnitManager::UnitRef> units = reloadedUnits(world, root);
    // All three load, which shows that the sub's entry did not upset the reading of the cruiser
    // after it.
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1]->getModelName(), "Sub");
    EXPECT_EQ(units[2]->getId(), 2);
}

TEST(SLUnitManager, TheModificationsTablesOfASaveAreThoseOfItsMoment)
{
    SLUnitTestWorld world;
    giveModifications(world, 0);
    // Looks the table up again at each call, because a load may have replaced it. A missing value
    // would also read as false.
    const auto flag = [&world]() {
        return getBoolAttribute(getAttributeByPath<ObjectAttribute>(world.manager->getAvailableModifications(0),
                                                                    AttributePath("Ships.Cruiser.Prototype"), false),
                                "IsAvailable", false);
    };
    const auto setFlag = [&world](bool available) {
        writeChildValue<BooleanAttribute>(getAttributeByPath<ObjectAttribute>(
                                              world.manager->getAvailableModifications(0),
                                              AttributePath("Ships.Cruiser.Prototype"), false),
                                          "IsAvailable", available);
    };
    // The value false is written explicitly, so the save contains it and the load has something to
    // restore.
    setFlag(false);
    const ObjectAttributeRef root = savedUnitManager(world);
    // Research after the save makes the cruiser buildable.
    setFlag(true);
    // If the save shared its table with the manager, the change to true would have reached the
    // saved tree, and this load would bring back true.
    ASSERT_TRUE(world.manager->load(root));
    EXPECT_FALSE(flag());
    // The loaded game goes on; the save keeps its moment for the next load.
    setFlag(true);
    // The second load checks the other direction: if loading took over the saved table itself,
    // playing on would write into the save and the flag would stay true.
    ASSERT_TRUE(world.manager->load(root));
    EXPECT_FALSE(flag());
}

TEST(SLUnitManager, LoadingNamedCruisersLeavesTheOtherNamesInThePool)
{
    SLUnitTestWorld world;
    giveModifications(world, 0);
    createCruisers(world, 3);
    const ObjectAttributeRef root = savedUnitManager(world);
    world.manager.reset();
    world.manager = std::make_unique<SLUnitManager>();
    ASSERT_TRUE(world.manager->load(root));
    EXPECT_EQ(world.manager->getUnit(0)->getNameId(), "IDS_Alpha");
    EXPECT_EQ(world.manager->getUnit(2)->getNameId(), "IDS_Charlie");
    // The pool has four names, of which the three loaded cruisers hold Alpha, Bravo and Charlie,
    // so Delta alone is left.
    EXPECT_EQ(*world.manager->getShipNamePool("Cruiser"), (std::set<std::string>{"IDS_Delta"}));

    // The first unit loaded draws a name it does not keep; that name must
    // go back rather than be used up.
    world.manager->destroyUnit(0, "");
    const ObjectAttributeRef second = savedUnitManager(world);
    world.manager.reset();
    world.manager = std::make_unique<SLUnitManager>();
    ASSERT_TRUE(world.manager->load(second));
    EXPECT_EQ(world.manager->getUnit(1)->getNameId(), "IDS_Bravo");
    // Unit 1 can draw Alpha when it is created and then gets its saved name Bravo. Alpha has to
    // return to the pool, where it stands beside the unused Delta.
    EXPECT_EQ(*world.manager->getShipNamePool("Cruiser"), (std::set<std::string>{"IDS_Alpha", "IDS_Delta"}));
}

TEST(SLUnitManager, LoadOfEmptyOrMissingSections)
{
    SLUnitTestWorld world;
    // A tree without the section is reported as a failed load, whereas a section with an empty
    // unit list loads successfully.
    EXPECT_FALSE(world.manager->load(makeObjectAttribute("Save")));
    const ObjectAttributeRef root = makeObjectAttribute("Save");
    const ObjectAttributeRef section = getChildObject(root, "UnitManager", true);
    writeChildValue<StringAttribute>(section, "Units", "");
    // A count for a model of which no unit is saved. It is not taken over, so the first new
    // cruiser below gets 1 and not 6.
    writeChildValue<StringAttribute>(getChildObject(section, "NumbersMap", true), "0", "Cruiser.5.");
    ASSERT_TRUE(world.manager->load(root));
    std::vector<SLUnitManager::UnitRef> units;
    world.manager->getAllUnits(units);
    EXPECT_TRUE(units.empty());
    SLUnit& cruiser = *world.manager->getUnit(world.create("Ships.Cruiser"));
    world.manager->assignNumber(cruiser, 0);
    EXPECT_EQ(cruiser.getNumber(), 1);
}

TEST(SLUnitManager, MalformedSavedValuesAreLoggedAndTheRestLoads)
{
    // `loaded` is the number of units that must survive, `logged` a part of the message expected
    // for the bad value.
    struct Case
    {
        const char* units;
        const char* numbers;
        std::size_t loaded;
        const char* logged;
    };
    // Fields are read in groups of four. "a/b/c/" is one short, and 5000000, "x" and "-3" are
    // refused as ids. Of two units with id 1 the first stays.
    const Case cases[] = {
        {"Ships/Cruiser/Prototype/0/a/b/c/", "Cruiser.3.", 1, "fewer than four"},
        {"Ships/Cruiser/Prototype/5000000/Ships/Sub/Prototype/2/", "", 1, "bad id '5000000'"},
        {"Ships/Cruiser/Prototype/x/Ships/Cruiser/Prototype/-3/", "", 0, "bad id '-3'"},
        {"Ships/Cruiser/Prototype/1/", "Cruiser.3.Sub.", 1, "without a number"},
        {"Ships/JapCruiser/Prototype/1/Ships/Cruiser/Missing/2/", "", 0, "no modification Ships.Cruiser.Missing"},
        {"Ships/Cruiser/Prototype/1/Ships/Cruiser/Prototype/1/", "", 1, "the id is taken"},
        // Units saved without their table, first and in the middle.
        {"Ships/Cruiser/Prototype/0//Sub/Prototype/1/Ships/Cruiser/Prototype/2/", "", 2, "unit 1 of model 'Sub'"},
        {"/Sub/Prototype/0/Ships/Sub/Prototype/1/Ships/Cruiser/Prototype/2/", "", 2, "unit 0 of model 'Sub'"},
    };
    for (const Case& c : cases)
    {
        SLUnitTestWorld world;
        giveModifications(world, 0);
        // Starts from a real save, so the section has its modification tables and just the two
        // texts under test are replaced.
        const ObjectAttributeRef root = savedUnitManager(world);
        const ObjectAttributeRef section = getChildObject(root, "UnitManager", false);
        writeChildValue<StringAttribute>(section, "Units", c.units);
        writeChildValue<StringAttribute>(getChildObject(section, "NumbersMap", true), "0", c.numbers);
        world.manager.reset();
        world.manager = std::make_unique<SLUnitManager>();
        // A bad value costs its own entry and not the whole load, so the result is true in all
        // cases.
        EXPECT_TRUE(world.manager->load(root)) << c.units;
        std::vector<SLUnitManager::UnitRef> units;
        world.manager->getAllUnits(units);
        EXPECT_EQ(units.size(), c.loaded) << c.units;
        EXPECT_TRUE(world.env.log.contains(c.logged)) << c.units;
        // The refused id 5000000 must not have enlarged the slots before it was rejected.
        EXPECT_LT(world.manager->getUnitSlots(), 2000u) << c.units;
    }
}

TEST(SLUnitManager, CreateUnitByTypeInTheMainMenuTakesThePrototype)
{
    SLUnitTestWorld world;
    world.host.mainMenu = true;
    // The path is set while the file does not exist yet, so the first attempt has to fail with a
    // log line. The setter is static and the path is thus not tied to this world's manager.
    SLUnitManager::setUserModificationFile(world.env.path("OEModifications.xml"));
    EXPECT_EQ(world.manager->createUnitByType(1, "Cruiser"), -1);
    EXPECT_TRUE(world.env.log.contains("no user modification file"));
    // The path is set again and the file then written, so that the next attempt finds its
    // contents.
    SLUnitManager::setUserModificationFile(world.env.path("OEModifications.xml"));
    world.env.writeFile("OEModifications.xml", "<root><object name=\"OEModifications\"><object name=\"Ships\">"
                                                 "<object name=\"Cruiser\"><object name=\"Prototype\"/></object>"
                                                 "</object></object></root>");
    EXPECT_EQ(world.manager->getBestModification(1, "Cruiser", true, true), "Ships.Cruiser.Prototype");
    const std::int32_t id = world.manager->createUnitByType(1, "Cruiser");
    // The id is 0, so the failed attempt before did not use one up.
    ASSERT_EQ(id, 0);
    EXPECT_EQ(world.manager->getUnit(id)->getModelName(), "Cruiser");
    EXPECT_EQ(world.manager->getModificationCount("Ships.Cruiser.Prototype"), 1);
    // Tanker is a known type but has no entry in the user file, so there is no modification to
    // build it from.
    EXPECT_EQ(world.manager->createUnitByType(1, "Tanker"), -1);
    EXPECT_EQ(world.manager->getBestModification(2, "Tanker", true, true), "");
    // Battleship is not a type at all, and the log names it in the message of createUnitByType().
    EXPECT_EQ(world.manager->createUnitByType(1, "Battleship"), -1);
    EXPECT_TRUE(world.env.log.contains("SLUnitManager::createUnitByType(): Can't create unit with type Battleship"));
}
