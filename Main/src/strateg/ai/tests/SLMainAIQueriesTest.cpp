/*
 * Runs short Lua snippets in a prepared world and reads back the globals they set, to pin what the
 * query functions answer for good, empty and malformed calls. Between snippets the tests change
 * selections, zone owners or the local player from C++, and the next snippet in the same world
 * must see the new state. A result of 0 from run means the snippet succeeded, and alerts()
 * supplies the error text otherwise. The last test fixes the order in which functions and methods
 * are registered.
 */
#include "SLPlayerScriptTestWorld.h"

#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLZoneScriptClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Turns a script's zone object back into the map's id, so zones can be compared by number.
std::int32_t scriptZoneId(const LuaObject& object)
{
    return SLZoneScriptClass::getZone(object).getId();
}
}

TEST(SLMainAIQueries, theSelectedZoneAndFormationAndTheZoneAtAPointComeAsScriptObjects)
{
    PlayerScriptWorld world;
    // Nothing is selected yet, and the two points lie off the map, to the west and to the south;
    // all four answers must be nil and not an error.
    ASSERT_EQ(0, world.run("zone = sl_get_selected_zone () formation = sl_get_selected_formation () "
                           "west = sl_pickup_zone (-10, 100) south = sl_pickup_zone (1600, 9000)"));
    for (const char* name : {"zone", "formation", "west", "south"})
        EXPECT_TRUE(world.global(name).isNil()) << name;

    world.map->setSelectedZoneId(2);
    SLFormation& first = world.at(1600.0f, 500.0f, 0);
    SLFormation& second = world.at(1700.0f, 500.0f, 0);
    // `first` is selected last, and its id must come back, so neither the earlier selection nor
    // the newest formation may win.
    world.map->selectFormation(&second);
    world.map->selectFormation(&first);
    ASSERT_EQ(0, world.run("zone = sl_get_selected_zone () picked = sl_pickup_zone (1600, 500) "
                           "formation = sl_get_selected_formation () formationId = formation:get_id ()"))
        << world.alerts();
    EXPECT_EQ(2, scriptZoneId(world.global("zone")));
    // Ids start at 0 while names start at Zone1. The centres lie at x 512 for Zone1 and 1536 for
    // Zone2, so x 1600 falls into Zone2, which has id 1.
    EXPECT_EQ(1, scriptZoneId(world.global("picked")));
    EXPECT_EQ(first.getId(), world.global("formationId").getNumber());
}

TEST(SLMainAIQueries, aZonesOwnerAndCentreByNameAndTheNeutralAnswersForAStranger)
{
    struct Case
    {
        const char* argument;
        int owner;
        double x;
        double z;
    };
    // Owner 255 alone doesn't tell a free zone from an unknown name: Zone2 and Atlantis both give
    // it, but only Zone2 has a real centre. The empty argument makes a call with no argument at
    // all, which must answer like nil.
    const Case cases[] = {
        {"'Zone1'", 0, 512.0, 100.0},     {"'Zone4'", 1, 3584.0, 100.0}, {"'Zone2'", 255, 1536.0, 100.0},
        {"'Atlantis'", 255, 0.0, 0.0},    {"", 255, 0.0, 0.0},           {"nil", 255, 0.0, 0.0},
    };
    PlayerScriptWorld world;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        const std::string argument = c.argument;
        ASSERT_EQ(0, world.run("owner = sl_get_zone_player (" + argument + ") centre = sl_get_zone_center (" + argument
                               + ")"))
            << world.alerts();
        EXPECT_EQ(c.owner, world.global("owner").getNumber());
        const LuaObject centre = world.global("centre");
        // A stranger also gets a table, so a script can read x, y and z without testing for nil
        // first.
        ASSERT_TRUE(centre.isTable());
        EXPECT_DOUBLE_EQ(c.x, centre.getField("x").getNumber());
        EXPECT_DOUBLE_EQ(0.0, centre.getField("y").getNumber());
        EXPECT_DOUBLE_EQ(c.z, centre.getField("z").getNumber());
    }
}

TEST(SLMainAIQueries, theNearestFreeZoneWithABaseSiteIsMeasuredFromTheLocalMainBase)
{
    PlayerScriptWorld world;
    ASSERT_EQ(0, world.run("none = sl_get_near_free_zone ()"));
    // With no base site anywhere the answer is an empty string, and the next line makes sure it
    // isn't nil, which is kept for an unknown local player.
    EXPECT_EQ("", world.global("none").getString());
    EXPECT_TRUE(world.global("none").isString());

    // The farther site is added first, so an answer that simply took the first site would give
    // Zone3 and fail.
    world.siteAt(2, 2500.0f, 1000.0f);
    world.siteAt(1, 1500.0f, 1000.0f);
    ASSERT_EQ(0, world.run("near = sl_get_near_free_zone ()"));
    EXPECT_EQ("Zone2", world.global("near").getString());

    // Once player 1 owns Zone2 it is no longer free, so the next nearest, Zone3, must be named.
    world.zone(1).setPlayer(1);
    ASSERT_EQ(0, world.run("near = sl_get_near_free_zone ()"));
    EXPECT_EQ("Zone3", world.global("near").getString());

    // From Japan's main base in the east the far zone is the near one.
    world.zone(1).setPlayer(255);
    world.ai->setMyPlayer("Japan");
    ASSERT_EQ(0, world.run("near = sl_get_near_free_zone ()"));
    EXPECT_EQ("Zone3", world.global("near").getString());

    // No player has this name, so there is no main base to measure from, and the answer becomes
    // nil.
    world.ai->setMyPlayer("Atlantis");
    ASSERT_EQ(0, world.run("near = sl_get_near_free_zone ()"));
    EXPECT_TRUE(world.global("near").isNil());
}

TEST(SLMainAIQueries, theDailyProfitLineIsWrittenForAPlayerOnly)
{
    PlayerScriptWorld world;
    // The unknown name goes first, while the log can't yet hold a profit line from the valid call.
    ASSERT_EQ(0, world.run("sl_show_daily_profit ('Atlantis')"));
    EXPECT_FALSE(world.env.log.contains("Daily profit:"));
    ASSERT_EQ(0, world.run("sl_show_daily_profit ('USA')"));
    EXPECT_TRUE(world.env.log.contains("Daily profit:"));
}

TEST(SLMainAIQueries, thePopupItemMovesTheMainZoneOfTheSelectedBasesOwner)
{
    struct Case
    {
        const char* name;
        std::uint8_t owner;   // of Zone2's base
        bool select;
        std::int32_t usaMain;
    };
    // The first row has the same owner as the second, so only the missing selection keeps the main
    // zone at 0. With the base selected it moves to 1. In the last row the owner is 255, so there
    // is no player whose main zone could move.
    const Case cases[] = {
        {"nothing selected", 0, false, 0},
        {"a base of the user's home country", 0, true, 1},
        {"a base of nobody", 255, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerScriptWorld world;
        writeChildValue<StringAttribute>(world.zone(1).getConfig(), "Metropoly", "USA");
        world.siteAt(1, 1500.0f, 1000.0f);
        world.zone(1).createBaseFromConfig();
        // Zone and base each hold an owner of their own, so both are set to keep the two in
        // agreement.
        world.zone(1).setPlayer(c.owner);
        world.baseOf(1).setOwner(c.owner);
        if (c.select)
            world.map->setSelectedBaseId(world.zone(1).getBaseId());

        ASSERT_EQ(0, world.run("sl_menuitem_to_make_main_base ()")) << world.alerts();

        EXPECT_EQ(c.usaMain, world.ai->getPlayer(0)->getMainZoneId());
        EXPECT_EQ(c.usaMain == 1, world.baseOf(1).isMainBase());
    }
}

TEST(SLMainAIQueries, theSonarCountIsTheLocalPlayersShipsWithASonar)
{
    PlayerScriptWorld world;
    // The sonar goes into the prototype before the forces are made, so it applies to the cruisers
    // of both players.
    writeChildValue<StringAttribute>(world.node("Ships.Cruiser.Prototype"), "Sonar", "SonarA");
    world.force(1500.0f, 500.0f, 0, 2);
    world.force(1500.0f, 600.0f, 1, 3);
    ASSERT_EQ(0, world.run("count = sl_get_count_units_with_sonar ()"));
    // Player 0 has 2 ships and player 1 has 3; an answer of 5 would mean that the other side was
    // counted too.
    EXPECT_EQ(2, world.global("count").getNumber());
}

TEST(SLMainAIQueries, aCallOfTheWrongShapeIsALuaErrorNamingTheFunctionAndTheScriptGoesOn)
{
    const char* const calls[] = {
        "sl_pickup_zone ('west', 1)", "sl_pickup_zone (1)",          "sl_get_zone_player ({})",
        "sl_get_zone_center (1, 2)",  "sl_show_daily_profit ()",     "sl_is_developed ()",
        "sl_is_available_technology ({})", "sl_get_days_to_make_technology ()",
        "sl_get_count_units_with_sonar (1)", "sl_menuitem_to_make_main_base ('x')",
        "sl_get_near_free_zone (1)",  "sl_get_selected_zone (1)",    "sl_get_selected_formation (1)",
        "sl_create_formation ()",     "sl_is_update_count_true ('x')",
    };
    PlayerScriptWorld world;
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        // Clears the text of the call before, so a name found below must come from this call.
        world.run("alerts = ''");
        EXPECT_NE(0, world.run(call));
        // Takes what stands before the first blank: "sl_pickup_zone (1)" gives "sl_pickup_zone".
        // Entries in the list therefore need the blank before the parenthesis.
        const std::string name = std::string(call).substr(0, std::string(call).find(' '));
        EXPECT_NE(std::string::npos, world.alerts().find(name)) << world.alerts();
        // A good call after each bad one proves that the error left the script context usable.
        ASSERT_EQ(0, world.run("owner = sl_get_zone_player ('Zone1')"));
        EXPECT_EQ(0, world.global("owner").getNumber());
    }
}

TEST(SLMainAIQueries, theFunctionsAreRegisteredInTheirFixedOrder)
{
    // The whole vector is compared, so a function added, dropped or moved must be changed here as
    // well.
    const std::vector<std::string> order = {
        "sl_create_player",          "sl_create_formation",
        "sl_set_relationship",       "sl_set_my_player",
        "sl_get_my_player_id",       "sl_is_my_player",
        "sl_get_selected_zone",      "sl_pickup_zone",
        "sl_get_selected_formation", "sl_is_update_count_true",
        "sl_show_daily_profit",      "sl_begin_war",
        "sl_is_war",                 "sl_menuitem_to_make_main_base",
        "sl_get_near_free_zone",     "sl_get_zone_player",
        "sl_get_zone_center",        "sl_is_developed",
        "sl_is_available_technology", "sl_get_days_to_make_technology",
        "sl_get_count_units_with_sonar", "sl_rt_task_about_sonars_show",
        "sl_rt_task_about_sonars_showed", "sl_set_lose_invisible_enemy",
    };
    PlayerScriptWorld world;
    EXPECT_EQ(order, world.ai->getFunctionNames());
    for (const std::string& name : order)
        EXPECT_TRUE(world.global(name).isFunction()) << name;

    const std::vector<std::string> methods = {
        "appoint_general_commander", "get_zones_count",
        "get_metropoly_zones_count", "get_formations_count",
        "set_defeat_condition",      "destroy_all_formations",
        "set_player_for_metropoly_zones", "set_game_script",
        "add_to_production",         "create_formation_on_base",
        "create_formation_on_main_base", "get_id",
        "add_building",              "set_building_upgrade",
        "is_war",                    "begin_war",
        "ai_disable",                "ai_enable",
        "destroy_formation",         "attack_zone",
        "add_oil_on_main_base",      "get_resources",
    };
    // The player methods are held to a fixed order in the same way, read from the global script
    // class.
    EXPECT_EQ(methods, theSLPlayerScriptClass->getMethodNames());
}
