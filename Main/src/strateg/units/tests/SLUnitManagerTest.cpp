#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLUnit.h"
#include "SLUnitTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

namespace
{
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
    world.manager->destroyUnit(3, "test, ");
    world.manager->destroyUnit(5, "test, ");
    EXPECT_TRUE(world.env.log.contains("test, Destroy unit 3"));
    EXPECT_FALSE(world.manager->getUnit(3));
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
    ASSERT_EQ(world.create("Ships.Cruiser", 600), 600);
    EXPECT_EQ(world.manager->getUnitSlots(), 768u);
    for (const Case& c : {Case{600, -1}, Case{-5, -1}, Case{-1, 0}, Case{767, 767}, Case{768, 768}})
        EXPECT_EQ(world.create("Ships.Cruiser", c.request), c.expected) << c.request;
    EXPECT_EQ(world.manager->getUnitSlots(), 1024u);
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
    EXPECT_EQ(world.manager->getUnit(world.create("Ships.Cruiser"))->getNameId(), "IDS_Bravo");
    EXPECT_EQ(world.manager->getUnit(world.create("Ships.Tanker"))->getNameId(), "");
}

TEST(SLUnitManager, NumbersRunPerPlayerAndModelAndAreNeverReused)
{
    SLUnitTestWorld world;
    const std::vector<std::int32_t> ids = createCruisers(world, 4);
    for (int i = 0; i < 3; ++i)
        world.manager->assignNumber(*world.manager->getUnit(ids[i]), 0);
    EXPECT_EQ(world.manager->getUnit(ids[2])->getNumber(), 3);
    world.manager->assignNumber(*world.manager->getUnit(ids[2]), 0);
    EXPECT_EQ(world.manager->getUnit(ids[2])->getNumber(), 3);
    world.manager->destroyUnit(ids[1], "");
    world.manager->assignNumber(*world.manager->getUnit(ids[3]), 0);
    EXPECT_EQ(world.manager->getUnit(ids[3])->getNumber(), 4);
    SLUnit& other = *world.manager->getUnit(world.create("Ships.Cruiser"));
    world.manager->assignNumber(other, 1);
    EXPECT_EQ(other.getNumber(), 1);
}

TEST(SLUnitManager, RacksAddUpPortsOfOneVariant)
{
    SLUnitTestWorld world;
    world.env.provider.resources["fighter_rack.qmu"] = FIGHTER_RACK;
    const SLUnitManager manager;
    const SLUnitManager::Rack* first = manager.findRack("Fighter", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (SLUnitManager::Rack{{"Bomb", 5.0f}}));
    ASSERT_NE(manager.findRack("Fighter", 2), nullptr);
    EXPECT_EQ(*manager.findRack("Fighter", 2), (SLUnitManager::Rack{{"DropFuelTank", 1.0f}}));
    EXPECT_EQ(manager.findRack("Fighter", 3), nullptr);
    EXPECT_EQ(manager.findRack("Cruiser", 1), nullptr);
}

TEST(SLUnitManager, TypeTablesAndNames)
{
    SLUnitTestWorld world;
    EXPECT_EQ(getUnitsTypeNum("Tanker"), 2);
    EXPECT_EQ(getUnitsTypeNum("Battleship"), 0);
    EXPECT_EQ(world.manager->getTypeName(4), "Submarine");
    EXPECT_EQ(world.manager->getTypeName(256 + 1), "Fighter");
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
    for (const Case& c : {Case{"X_Y", "SL/Units/Icons_X"}, Case{"Plain", "SL/Units/Icons_Plain"}})
    {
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
    world.manager->countUnitsByType({cruiser, sub, otherSub, fighter, -1, 99}, counts);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 1, 0, 0, 2}));

    EXPECT_EQ(world.manager->countUnitsWithSonar(), 0);   // no game
    SLMainAI ai;
    world.manager->getUnit(sub)->setOwner(ai.getMyPlayerId());
    world.manager->getUnit(cruiser)->setOwner(ai.getMyPlayerId());
    world.manager->getUnit(otherSub)->setOwner(3);
    EXPECT_EQ(world.manager->countUnitsWithSonar(), 1);
}
