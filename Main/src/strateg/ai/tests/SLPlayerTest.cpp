/*
 * Checks one country's player object: its daily script, the script methods, saving and loading,
 * and what starting a campaign does to its main base. Tests that need no map build an
 * SLAITestWorld and a bare SLMainAI, then create players by country name, the first getting id 0.
 * The others use a ZoneTestWorld, where host flags, parameters and script resources are set first,
 * makeAll builds the world from them and the AI's init runs the start-up. Table tests build a
 * fresh world for each case, because the log, the Lua globals and the players would otherwise
 * carry over.
 */
#include "SLAITestSupport.h"
#include "SLZoneTestSupport.h"

#include "SLMainAI.h"
#include "SLEconomist.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TrackedObject.h"
#include "SLZone.h"

#include <gtest/gtest.h>

// A day is 1440 minutes, and the script runs when the minute passed to update is a whole multiple
// of it. So 1440 and 2880 run it, 1439 does not, and a disabled AI skips it even on the boundary.
TEST(SLPlayer, runsItsGameScriptOnlyOnDayBoundariesAndOnlyWithTheAIEnabled)
{
    struct Case
    {
        bool enabled;
        std::uint32_t minute;
        // A double because Lua hands its numbers back as doubles.
        double runs;
    };
    const Case cases[] = {{true, 1440, 1}, {true, 2880, 1}, {true, 1439, 0}, {false, 1440, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.minute) + (c.enabled ? " enabled" : " disabled"));
        SLAITestWorld world;
        SLMainAI ai;
        ScriptContext& lua = world.context();
        // The counter starts at 0, so a case that runs nothing still reads a number and not nil.
        ASSERT_EQ(0, lua.doString("runs = 0 function daily () runs = runs + 1 end"));
        ai.createPlayer("USA");
        SLPlayer& player = *ai.getPlayer(0);
        player.setGameScript("daily");
        player.setAIEnabled(c.enabled);
        player.update(c.minute);
        EXPECT_EQ(c.runs, lua.getGlobal("runs").getNumber());
        // Skipping the script is normal and must stay silent too, so the log is empty in all four
        // cases.
        EXPECT_TRUE(world.env.log.lines.empty());
    }
}

// A script that cannot run must not flood the log: the warning comes once for each day boundary,
// not once a minute.
TEST(SLPlayer, aMissingOrFailingGameScriptIsLoggedOnceADay)
{
    const char* const scripts[] = {"", "nowhere", "fails"};
    for (const char* script : scripts)
    {
        SCOPED_TRACE(script);
        SLAITestWorld world;
        SLMainAI ai;
        ASSERT_EQ(0, world.context().doString("function fails () error ('broken') end"));
        ai.createPlayer("USA");
        SLPlayer& player = *ai.getPlayer(0);
        player.setGameScript(script);
        // Minutes 1 to 2880 cross two boundaries, 1440 and 2880, hence the two warnings expected
        // below. Minute 0 is a multiple of 1440 as well and is left out.
        for (std::uint32_t minute = 1; minute <= 2880; ++minute)
            player.update(minute);
        EXPECT_EQ(2, world.env.log.count(std::string("WARNING: Invalid game script ") + script));
    }
}

// The object that sl_create_player returns to Lua stands for the same player that C++ finds under
// id 0, so a switch made on one side must show on the other.
TEST(SLPlayer, theScriptMethodsSwitchTheAIAndTheWar)
{
    SLAITestWorld world;
    SLMainAI ai;
    ScriptContext& lua = world.context();
    ASSERT_EQ(0, lua.doString("japan = sl_create_player ('Japan') japan:ai_disable () japan:begin_war ()"
                              "war = japan:is_war ()"));
    SLPlayer& player = *ai.getPlayer(0);
    EXPECT_FALSE(player.isAIEnabled());
    EXPECT_TRUE(player.isWar());
    // The same state read back through is_war, which checks the getter as well as begin_war.
    EXPECT_TRUE(lua.getGlobal("war").getBoolean());
    ASSERT_EQ(0, lua.doString("japan:ai_enable ()"));
    EXPECT_TRUE(player.isAIEnabled());
}

// Ids are written with an underscore after each one. The list "12_3_7_" goes into a set, which
// sorts by number, so it is saved as "3_7_12_"; sorting as text would put 12 first.
TEST(SLPlayer, enemyZonesSaveInAscendingOrderAndLoadBack)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    SLPlayer& player = *ai.getPlayer(0);
    const ObjectAttributeRef section = makeObjectAttribute("0");
    section->addChild(AttributeRef(new StringAttribute("EnemyZones", "12_3_7_")));
    section->addChild(AttributeRef(new StringAttribute("GameScript", "usa_daily")));
    section->addChild(AttributeRef(new IntegerAttribute("MainZoneId", 4)));
    ASSERT_TRUE(player.load(section));
    EXPECT_EQ((std::set<std::int32_t>{3, 7, 12}), player.getEnemyZones());
    EXPECT_EQ(4, player.getMainZoneId());
    const ObjectAttributeRef players = makeObjectAttribute("Players");
    ASSERT_TRUE(player.save(players));
    // The player writes its own child under "Players", named by its id, 0.
    const ObjectAttributeRef saved = getChildObject(players, "0", false);
    ASSERT_TRUE(saved);
    EXPECT_EQ("3_7_12_", getChildAttribute<StringAttribute>(saved, "EnemyZones", false)->readValue());
    EXPECT_EQ("usa_daily", getChildAttribute<StringAttribute>(saved, "GameScript", false)->readValue());
    // A null section is refused with false instead of being read.
    EXPECT_FALSE(player.load(ObjectAttributeRef()));
}

// The strategist's state is nested inside the player's section as "Strategist", so saving and
// loading the player carries it along.
TEST(SLPlayer, theArmedForcesTravelInThePlayersSection)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    ai.createPlayer("Japan");
    ai.getPlayer(0)->getArmedForces().addExecutedScript("capture_midway");
    const ObjectAttributeRef players = makeObjectAttribute("Players");
    ASSERT_TRUE(ai.getPlayer(0)->save(players));
    const ObjectAttributeRef saved = getChildObject(players, "0", false);
    ASSERT_TRUE(getChildObject(saved, "Strategist", false));

    // Loading 0's section into player 1, whose script list is still untouched, proves that the
    // name came from the save. The section's own name does not matter to load.
    ASSERT_TRUE(ai.getPlayer(1)->load(saved));
    EXPECT_EQ(std::set<std::string>{"capture_midway"}, ai.getPlayer(1)->getArmedForces().getExecutedScripts());
    // Checked before the next load, which does write this message.
    EXPECT_FALSE(world.env.log.contains("can't load SLStrategist"));
    // An older save without the section still loads the rest of the player.
    const ObjectAttributeRef bare = makeObjectAttribute("0");
    bare->addChild(AttributeRef(new IntegerAttribute("MainZoneId", 4)));
    ASSERT_TRUE(ai.getPlayer(0)->load(bare));
    EXPECT_EQ(4, ai.getPlayer(0)->getMainZoneId());
    EXPECT_TRUE(world.env.log.contains("SLPlayer::load() - can't load SLStrategist"));
}

// Splitting "5__x1_9" at the underscores gives 5, an empty piece, x1 and 9. The two unreadable
// pieces are dropped, x1 is named in the log, and load still succeeds.
TEST(SLPlayer, anEnemyZoneListWithAGarbledPieceKeepsTheReadableIds)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    SLPlayer& player = *ai.getPlayer(0);
    const ObjectAttributeRef section = makeObjectAttribute("0");
    section->addChild(AttributeRef(new StringAttribute("EnemyZones", "5__x1_9")));
    ASSERT_TRUE(player.load(section));
    EXPECT_EQ((std::set<std::int32_t>{5, 9}), player.getEnemyZones());
    EXPECT_TRUE(world.env.log.contains("'x1'"));
}

// Oil and start-up scripts follow different rules: a mission gets the 50 oil but no scripts, a
// loaded game gets neither, and a new campaign gets both.
TEST(SLPlayer, aNewCampaignGivesTheMainBaseItsOilAndRunsTheStartUpScripts)
{
    struct Case
    {
        const char* what;
        bool loaded;
        bool mission;
        float oil;
        double runs;
    };
    const Case cases[] = {
        {"new campaign", false, false, 50, 1}, {"loaded", true, false, 0, 0}, {"mission", false, true, 50, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZoneTestWorld world;
        world.host.loaded = c.loaded;
        world.host.mission = c.mission;
        // The script counts its runs, so running it twice would give 2 and fail the case.
        world.env.provider.resources["sl_usa_player_init_arcade.lua"] = "usa_runs = (usa_runs or 0) + 1";
        // Japan's script fails on purpose: init must still finish, and the logged failure shows
        // that this script was tried too.
        world.env.provider.resources["sl_japan_player_init_arcade.lua"] = "error ('broken start-up')";
        world.makeAll();
        world.ai->init();
        EXPECT_TRUE(world.ai->isInit());
        const LuaObject usaRuns = world.context().getGlobal("usa_runs");
        // The global stays nil when the script never ran, which counts as 0 runs.
        const double runs = usaRuns.isNil() ? 0 : usaRuns.getNumber();
        EXPECT_EQ(c.runs, runs);
        EXPECT_EQ(c.runs == 1, world.env.log.contains("Cannot load script res://sl_japan_player_init_arcade.lua"));
        const std::int32_t mainBase = world.ai->getPlayer(0)->getMainBaseId();
        const float stored =
            mainBase == -1 ? 0.0f : world.bases.bases.at(mainBase).liquid->getAmount("Resources", "Oil");
        EXPECT_EQ(c.oil, stored);
    }
}

// Setting the zone's new owner is enough to trigger the move; the test makes no further call. Zone
// ids count from 0, so "Zone2" is id 1.
TEST(SLPlayer, losingTheMainZoneMovesItToTheNextHomeCountryZone)
{
    ZoneTestWorld world;
    // The home country is changed before makeAll, so that the zone is created as a second home
    // zone of the USA.
    getChildAttribute<StringAttribute>(
        getChildObject(getChildObject(world.host.params, "Zones_arcade", false), "Zone2", false), "Metropoly", false)
        ->setValue("USA");
    world.makeAll();
    world.ai->init();
    SLPlayer& usa = *world.ai->getPlayer(0);
    ASSERT_EQ(0, usa.getMainZoneId());
    EXPECT_EQ((std::set<std::int32_t>{0, 1}), usa.getEconomist().getHomeZones());
    world.zones->getZone(0)->setPlayer(1);
    EXPECT_EQ(1, usa.getMainZoneId());
    EXPECT_EQ((std::set<std::int32_t>{1}), usa.getEconomist().getHomeZones());
    EXPECT_FALSE(world.bases.bases.at(0).mainBase);
    EXPECT_TRUE(world.bases.bases.at(1).mainBase);
    EXPECT_EQ(1, usa.getMainBaseId());
}

// The two persons with Country 1 are expected in name order, although the text below lists them
// the other way round. The one with Country 2 must not appear among them.
TEST(SLPlayer, aNewCampaignPutsTheCountrysPersonsOnTheMainBase)
{
    struct Case
    {
        const char* what;
        bool loaded;
        std::vector<std::string> usaPersons;
    };
    for (const Case& c : {Case{"new campaign", false, {"Halsey", "Nimitz"}}, Case{"loaded", true, {}}})
    {
        SCOPED_TRACE(c.what);
        ZoneTestWorld world;
        world.host.loaded = c.loaded;
        // The manager has to exist before init, which places its persons on the bases.
        SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(
            "<root><object name=\"Persons\">"
            "<object name=\"Nimitz\"><integer name=\"Country\" value=\"1\"/></object>"
            "<object name=\"Yamamoto\"><integer name=\"Country\" value=\"2\"/></object>"
            "<object name=\"Halsey\"><integer name=\"Country\" value=\"1\"/></object>"
            "</object></root>")));
        world.makeAll();
        world.ai->init();
        // Every base is looked at: a loaded game has no main zone yet.
        std::vector<std::string> names;
        for (const auto& [id, base] : world.bases.bases)
            for (const SLPerson* person : base.persons->getTargetsAs<SLPerson>())
                if (person->getRating("Country") == 1)
                    names.push_back(person->getName());
        EXPECT_EQ(names, c.usaPersons);
    }
}

// Mood is held between 0.01 and 1: 0.5 + 0.1 gives 0.6, 0.95 + 0.1 is cut to 1, and 0.05 ends at
// 0.01 after the drop of 0.2. The units are given no owner here, yet calls through either player
// reach them.
TEST(SLPlayer, changeAllUnitsMoodReachesEveryUnitWithinBounds)
{
    ZoneTestWorld world;
    world.makePlayers();
    const ObjectAttributeRef model = getChildObject(getChildObject(world.host.params, "Ships", true), "Boat", true);
    const ObjectAttributeRef prototype = getChildObject(model, "Prototype", true);
    SLUnitManager units;
    std::vector<SLUnit*> crews;
    for (float mood : {0.5f, 0.95f, 0.05f})
    {
        const std::int32_t id = units.createUnit("Ships.Boat", prototype);
        ASSERT_NE(id, -1);
        SLUnit* unit = units.getUnit(id).get();
        unit->getMen().setMood(mood);
        crews.push_back(unit);
    }
    world.ai->getPlayer(1)->changeAllUnitsMood(0.1f);
    EXPECT_FLOAT_EQ(crews[0]->getMen().getMood(), 0.6f);
    EXPECT_FLOAT_EQ(crews[1]->getMen().getMood(), 1.0f);
    world.ai->getPlayer(0)->changeAllUnitsMood(-0.2f);
    EXPECT_FLOAT_EQ(crews[2]->getMen().getMood(), 0.01f);
}
