/*
 * Exercises the main AI as a whole: players and their relations, the Lua functions that reach it,
 * saving and loading, the strict reader of the players script, and the minute loop. Campaign saves
 * are built as attribute trees, extended with the keys a test needs and then loaded. Relations are
 * compared as flat tables and whole saves as text. Several loop tests load a count of 1439, so
 * that a single update brings the minute in which the daily scripts run.
 */
#include "SLAITestSupport.h"
#include "SLMarkerTestSupport.h"

#include "QMCC.h"
#include "SLDateTime.h"
#include "SLFormationManager.h"
#include "SLGridPathFinder.h"
#include "SLMainAI.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLWeatherManager.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Goes row by row, so two players give the pairs 0-0, 0-1, 1-0 and 1-1. The result {1, 2, 2, 1}
// reads as 1 towards oneself and 2 towards the other, the value that "enemy" sets.
std::vector<int> relationshipTable(const SLMainAI& ai)
{
    std::vector<int> table;
    for (std::uint8_t a = 0; a < ai.getPlayerCount(); ++a)
        for (std::uint8_t b = 0; b < ai.getPlayerCount(); ++b)
            table.push_back(ai.getRelationship(a, b));
    return table;
}

// As text, two separate trees can be compared by content, and a failure prints both.
std::string treeText(const ObjectAttributeRef& root)
{
    return QMCC::saveTreeToText(AttributeRef(root));
}

// The smallest tree these tests load: two empty sections, with the script beside them under the
// root and not inside SLMainAI. Callers add keys such as UpdateCount to the section before
// loading.
ObjectAttributeRef savedCampaign(const std::string& playersScript)
{
    const ObjectAttributeRef root = makeObjectAttribute("Save");
    getChildObject(root, "SLMainAI", true);
    root->addChild(AttributeRef(new StringAttribute("PlayersScript", playersScript)));
    getChildObject(root, "Players", true);
    return root;
}
}

TEST(SLMainAI, playersGetIdsInCreationOrderAndRelationshipsByExactWord)
{
    struct Case
    {
        const char* relation;
        std::vector<int> table;
    };
    // The relation word must match exactly, so "Enemy" leaves the neutral 0, while the player
    // names are accepted in any case.
    const Case cases[] = {{nullptr, {1, 0, 0, 1}}, {"enemy", {1, 2, 2, 1}}, {"ally", {1, 1, 1, 1}},
                          {"Enemy", {1, 0, 0, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.relation != nullptr ? c.relation : "none");
        SLAITestWorld world;
        SLMainAI ai;
        ai.createPlayer("USA");
        ai.createPlayer("Japan");
        if (c.relation != nullptr)
        {
            // Here the second name, "enemy", belongs to no player, so this call must leave the
            // table alone.
            ai.setRelationship("usa", "enemy", "enemy");
            ai.setRelationship("usa", "JAPAN", c.relation);
        }
        EXPECT_EQ(0, ai.getPlayerId("usa"));
        EXPECT_EQ(1, ai.getPlayerId("Japan"));
        // Names are kept in lower case, whatever spelling they were created with.
        EXPECT_EQ("usa", ai.getPlayerName(0));
        EXPECT_EQ("japan", ai.getPlayerName(1));
        EXPECT_EQ(c.table, relationshipTable(ai));
    }
}

TEST(SLMainAI, aThirdPlayerKeepsTheOldPairsAndStartsNeutral)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    ai.createPlayer("Japan");
    ai.setRelationship("USA", "Japan", "enemy");
    ai.createPlayer("Siam");
    // Read as three rows: 1 2 0, 2 1 0, 0 0 1. The table grew without losing the enmity of the
    // first two, and Siam is 0 towards both and 1 towards itself.
    EXPECT_EQ((std::vector<int>{1, 2, 0, 2, 1, 0, 0, 0, 1}), relationshipTable(ai));
}

TEST(SLMainAI, unknownIdsAndNamesGiveTheNeutralAnswers)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    ai.createPlayer("Japan");
    // 255 stands for no player, so asking with it is normal and logs nothing. The id 7 is a wrong
    // one and is logged, and it must come second, or its entry would spoil the check in between.
    EXPECT_EQ(255, ai.getRelationship(255, 0));
    EXPECT_EQ(255, ai.getRelationship(0, 255));
    EXPECT_FALSE(world.env.log.contains("getRelationship"));
    EXPECT_EQ(255, ai.getRelationship(7, 0));
    EXPECT_TRUE(world.env.log.contains("getRelationship"));
    EXPECT_EQ(nullptr, ai.getPlayer(2));
    EXPECT_EQ(nullptr, ai.getPlayer(-1));
    EXPECT_EQ(nullptr, ai.getPlayerByName("nobody"));
    EXPECT_EQ(255, ai.getPlayerId("nobody"));
    EXPECT_EQ("", ai.getPlayerName(7));
    // One unknown name is enough to drop the whole call; the known player's row stays as it was.
    ai.setRelationship("USA", "nobody", "enemy");
    EXPECT_EQ((std::vector<int>{1, 0, 0, 1}), relationshipTable(ai));
    // An unknown name leaves no local player at all: the id becomes 255 and the pointer null.
    ai.setMyPlayer("nobody");
    EXPECT_EQ(255, ai.getMyPlayerId());
    EXPECT_EQ(nullptr, ai.getMyPlayer());
}

TEST(SLMainAI, countriesComeFromTheGameParametersInLowerCase)
{
    SLAITestWorld world;
    SLMainAI ai;
    // No player has been created, so these ids come from the parameters alone. They aren't player
    // ids: usa is country 1 here but would be player 0 if created first.
    EXPECT_EQ(1, ai.getCountryId("usa"));
    EXPECT_EQ(2, ai.getCountryId("JAPAN"));
    EXPECT_EQ(255, ai.getCountryId("siam"));
    EXPECT_EQ("japan", ai.getCountryName(2));
    EXPECT_EQ("", ai.getCountryName(3));
}

TEST(SLMainAI, playersTakeTheirNodeOfThePlayersConfiguration)
{
    SLAITestWorld world;
    SLMainAI ai;
    // Japan is created first and so gets id 0, which shows that the node is found by name and not
    // by position.
    ai.createPlayer("Japan");
    ai.createPlayer("Siam");
    ASSERT_TRUE(ai.getPlayer(0)->getConfig());
    EXPECT_EQ("japan", ai.getPlayer(0)->getConfig()->getName());
    EXPECT_TRUE(ai.getPlayer(0)->getArmedForces().getConfig());
    // Siam has no node in the configuration, so its reference is empty and must be tested before
    // use.
    EXPECT_FALSE(ai.getPlayer(1)->getConfig());
}

TEST(SLMainAI, theScriptsCreatePlayersAndSetTheirRelations)
{
    SLAITestWorld world;
    SLMainAI ai;
    ScriptContext& lua = world.context();
    // The literals are joined without a blank between them. That works because each one ends with
    // a closing parenthesis, after which Lua can start a new statement.
    ASSERT_EQ(0, lua.doString("usa = sl_create_player ('USA') japan = sl_create_player ('Japan')"
                              "usa_id = usa:get_id () japan_id = japan:get_id ()"
                              "sl_set_relationship ('USA', 'Japan', 'enemy') sl_set_my_player ('japan')"
                              "mine = sl_get_my_player_id () is_mine = sl_is_my_player ('JAPAN')"
                              "war_before = sl_is_war () sl_begin_war () war_after = sl_is_war ()"
                              "japan:set_game_script ('japan_daily') japan:set_defeat_condition ('japan_lost')"));
    EXPECT_EQ(0.0, lua.getGlobal("usa_id").getNumber());
    EXPECT_EQ(1.0, lua.getGlobal("japan_id").getNumber());
    EXPECT_EQ(1.0, lua.getGlobal("mine").getNumber());
    EXPECT_TRUE(lua.getGlobal("is_mine").getBoolean());
    // The war state is read into two globals around sl_begin_war, so a single snippet shows both
    // the peace before and the war after.
    EXPECT_FALSE(lua.getGlobal("war_before").getBoolean());
    EXPECT_TRUE(lua.getGlobal("war_after").getBoolean());
    EXPECT_EQ(2, ai.getRelationship(0, 1));
    EXPECT_EQ("japan_daily", ai.getPlayer(1)->getGameScript());
    EXPECT_EQ("japan_lost", ai.getPlayer(1)->getDefeatCondition());
}

TEST(SLMainAI, aPlayerMethodWithoutItsObjectIsALuaErrorNotACrash)
{
    SLAITestWorld world;
    SLMainAI ai;
    ScriptContext& lua = world.context();
    // Has to come before the failing call, since the error text is read from the `alerts` global
    // afterwards.
    captureAlerts(lua);
    ASSERT_EQ(0, lua.doString("usa = sl_create_player ('USA')"));
    // The dot instead of a colon passes no object, so the method has to notice the missing
    // argument and raise an error.
    EXPECT_NE(0, lua.doString("usa.get_id ()"));
    EXPECT_NE(std::string::npos, globalText(lua, "alerts").find("player object"));
}

TEST(SLMainAI, theUpdateCountTestDividesOnlyByAPositiveNumber)
{
    SLAITestWorld world;
    SLMainAI ai;
    ScriptContext& lua = world.context();
    // A players script with only the relationship call is valid and creates nobody, which is
    // enough when only the count matters.
    const ObjectAttributeRef save = savedCampaign("sl_set_relationship(\"USA\", \"Japan\", \"enemy\")");
    // 2880 is 2 times 1440, so the first test is true; divided by 7 it leaves 3, so the second is
    // false. A divisor of 0 must answer false and be logged instead of being divided by.
    getChildObject(save, "SLMainAI", false)->addChild(AttributeRef(new IntegerAttribute("UpdateCount", 2880)));
    ASSERT_TRUE(ai.load(save));
    ASSERT_EQ(0, lua.doString("day = sl_is_update_count_true (1440) odd = sl_is_update_count_true (7)"
                              "zero = sl_is_update_count_true (0)"));
    EXPECT_TRUE(lua.getGlobal("day").getBoolean());
    EXPECT_FALSE(lua.getGlobal("odd").getBoolean());
    EXPECT_FALSE(lua.getGlobal("zero").getBoolean());
    EXPECT_TRUE(world.env.log.contains("divisor of 0"));
}

TEST(SLMainAI, saveLoadSaveGivesEqualTreesAndTheFixedPlayersScript)
{
    SLAITestWorld world;
    const ObjectAttributeRef first = makeObjectAttribute("Save");
    {
        SLMainAI ai;
        ai.createPlayer("USA");
        ai.createPlayer("Japan");
        ai.setMyPlayer("Japan");
        // The relations are saved now: the campaign's script sets the enmity.
        ai.setRelationship("USA", "Japan", "enemy");
        ai.beginWar();
        ai.getPlayer(0)->setGameScript("usa_daily");
        ai.getPlayer(1)->setDefeatCondition("japan_lost");
        ai.getPlayer(1)->beginWar();
        ASSERT_TRUE(ai.save(first));
    }
    const SharedRef<StringAttribute> script = getChildAttribute<StringAttribute>(first, "PlayersScript", false);
    ASSERT_TRUE(script);
    // The creating calls use the lower-case names in id order, while the relationship call has a
    // fixed spelling with capitals.
    EXPECT_EQ("sl_usa_player = sl_create_player(\"usa\") sl_japan_player = sl_create_player(\"japan\") "
              "sl_set_relationship(\"USA\", \"Japan\", \"enemy\")",
              script->readValue());
    SLMainAI loaded;
    ASSERT_TRUE(loaded.load(first));
    EXPECT_EQ((std::vector<int>{1, 2, 2, 1}), relationshipTable(loaded));
    EXPECT_EQ(1, loaded.getMyPlayerId());
    // The player object is a global that only the players script sets, so finding its method shows
    // that the load really ran the script.
    EXPECT_EQ(1.0, world.context().getGlobal("sl_japan_player").getField("get_id").isFunction() ? 1.0 : 0.0);
    const ObjectAttributeRef second = makeObjectAttribute("Save");
    ASSERT_TRUE(loaded.save(second));
    // Saving what was loaded must give the same text, so a value lost or changed on the way in or
    // out shows up here.
    EXPECT_EQ(treeText(first), treeText(second));
}

TEST(SLMainAI, aCampaignsPlayersWithTheirCommanderAndScriptedRelationsSaveLoadAndSaveTheSame)
{
    SLAITestWorld world;
    // The commander is saved with the player and must be found again on load, so the person
    // manager has to outlive both AIs.
    SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(
        "<root><object name=\"Persons\"><object name=\"Nimitz\"><integer name=\"Country\" value=\"1\"/>"
        "</object></object></root>")));
    const ObjectAttributeRef first = makeObjectAttribute("Save");
    {
        SLMainAI ai;
        ASSERT_EQ(0, world.context().doString("sl_usa_player = sl_create_player ('USA') "
                                              "sl_japan_player = sl_create_player ('Japan') "
                                              "sl_set_relationship ('usa', 'japan', 'ally')"));
        ai.setMyPlayer("japan");
        ai.getPlayer(0)->appointGeneralCommander(persons.getPerson("Nimitz"));
        // Zone 7 goes to player 0, so it must be among player 1's enemy zones, also after the
        // load.
        ai.onZoneOwnerChanged(7, 0);
        // 40321 is 28 days of 1440 minutes and one more, a count that isn't on a day's edge.
        ai.setUpdateCount(40321);
        ASSERT_TRUE(ai.save(first));
    }
    SLMainAI loaded;
    ASSERT_TRUE(loaded.load(first));
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1}), relationshipTable(loaded));
    EXPECT_EQ(persons.getPerson("Nimitz"), loaded.getPlayer(0)->getGeneralCommander());
    EXPECT_EQ(nullptr, loaded.getPlayer(1)->getGeneralCommander());
    EXPECT_EQ((std::set<std::int32_t>{7}), loaded.getPlayer(1)->getEnemyZones());
    const ObjectAttributeRef second = makeObjectAttribute("Save");
    ASSERT_TRUE(loaded.save(second));
    // The sections are compared on their own first, so a difference is reported under the
    // section's name and not only for the whole tree.
    for (const char* section : {"SLMainAI", "Players"})
        EXPECT_EQ(treeText(getChildObject(first, section, false)), treeText(getChildObject(second, section, false)))
            << section;
    EXPECT_EQ(treeText(first), treeText(second));
}

TEST(SLMainAI, relationsAScriptSetComeBackAfterALoad)
{
    SLAITestWorld world;
    const ObjectAttributeRef first = makeObjectAttribute("Save");
    {
        SLMainAI ai;
        ai.createPlayer("USA");
        ai.createPlayer("Japan");
        // The saved script always declares enmity, which alone would give {1, 2, 2, 1}. Getting
        // all ones back proves that the saved relations are applied after the script and win over
        // it.
        ai.setRelationship("usa", "japan", "ally");
        ASSERT_TRUE(ai.save(first));
    }
    SLMainAI loaded;
    ASSERT_TRUE(loaded.load(first));
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1}), relationshipTable(loaded));
    const ObjectAttributeRef second = makeObjectAttribute("Save");
    ASSERT_TRUE(loaded.save(second));
    EXPECT_EQ(treeText(first), treeText(second));
}

TEST(SLMainAI, savedRelationsNotFittingThePlayersKeepTheFixedEnmity)
{
    // Two players need four values. These texts have too few or too many, a value of 3 or -1, no
    // closing underscore, or no number at all.
    const char* const texts[] = {"1_1_1_", "1_1_1_1_1_", "1_3_3_1_", "1_1_1_1", "1_-1_1_1_", "11_1_1_", "x"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        SLAITestWorld world;
        SLMainAI ai;
        const ObjectAttributeRef save =
            savedCampaign("sl_usa_player = sl_create_player(\"usa\") sl_japan_player = sl_create_player(\"japan\") "
                          "sl_set_relationship(\"USA\", \"Japan\", \"enemy\")");
        getChildObject(save, "SLMainAI", false)->addChild(AttributeRef(new StringAttribute("Relationships", text)));
        ASSERT_TRUE(ai.load(save));
        // The load still succeeds, but the text is dropped as a whole and the enmity set by the
        // script remains; no part of it may be applied.
        EXPECT_EQ((std::vector<int>{1, 2, 2, 1}), relationshipTable(ai));
        EXPECT_TRUE(world.env.log.contains("Relationships"));
    }
}

TEST(SLMainAI, aPlayersScriptOfAnyOtherFormFailsTheLoadAndRunsNothing)
{
    // The extra statement stands before, between and after the permitted calls, to show that the
    // form is checked over its full length. The other rows have a variable that doesn't match its
    // player, an escaped quote inside a name, and no script at all.
    const char* const texts[] = {
        "os.exit(1)",
        "ran = true sl_set_relationship(\"USA\", \"Japan\", \"enemy\")",
        "sl_usa_player = sl_create_player(\"usa\") ran = true sl_set_relationship(\"USA\", \"Japan\", \"enemy\")",
        "sl_usa_player = sl_create_player(\"usa\") sl_set_relationship(\"USA\", \"Japan\", \"enemy\") ran = true",
        "sl_usa_player = sl_create_player(\"japan\") sl_set_relationship(\"USA\", \"Japan\", \"enemy\")",
        "sl_x_player = sl_create_player(\"x\\\") ran = true --\") sl_set_relationship(\"USA\", \"Japan\", \"enemy\")",
        "",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        SLAITestWorld world;
        SLMainAI ai;
        EXPECT_FALSE(ai.load(savedCampaign(text)));
        // No players and an unset `ran` show that the text was refused before any part of it ran,
        // not stopped halfway.
        EXPECT_EQ(0, ai.getPlayerCount());
        EXPECT_TRUE(world.context().getGlobal("ran").isNil());
        EXPECT_TRUE(world.env.log.contains("PlayersScript"));
    }
}

TEST(SLMainAI, theStrictPlayersScriptReaderTakesNamesOfLettersDigitsAndUnderscores)
{
    std::vector<std::string> names;
    // The name "a_b" has an underscore of its own, so the reader can't end a name at the first one
    // it meets.
    EXPECT_TRUE(SLMainAI::parsePlayersScript("sl_a_b_player = sl_create_player(\"a_b\") sl_x9_player = "
                                             "sl_create_player(\"x9\") sl_set_relationship(\"USA\", \"Japan\", "
                                             "\"enemy\")",
                                             names));
    EXPECT_EQ((std::vector<std::string>{"a_b", "x9"}), names);
    // `names` still holds two entries from the call before; the reader must empty it and not
    // append.
    EXPECT_TRUE(SLMainAI::parsePlayersScript("sl_set_relationship(\"USA\", \"Japan\", \"enemy\")", names));
    EXPECT_TRUE(names.empty());
    // An empty name is refused although the two spellings agree with each other.
    EXPECT_FALSE(SLMainAI::parsePlayersScript("sl__player = sl_create_player(\"\") "
                                              "sl_set_relationship(\"USA\", \"Japan\", \"enemy\")",
                                              names));
}

TEST(SLMainAI, aSaveWithoutItsSectionFailsToLoad)
{
    SLAITestWorld world;
    SLMainAI ai;
    // Without the SLMainAI section there is nothing to restore, so the load returns false and the
    // log names what was missing.
    EXPECT_FALSE(ai.load(makeObjectAttribute("Save")));
    EXPECT_TRUE(world.env.log.contains("SLMainAI"));
}

TEST(SLMainAI, aPlayerThatPausesTheCalendarLetsTheLaterPlayersOfTheMinuteRun)
{
    SLAITestWorld world;
    SLDateTime calendar(1, 12, 1940, 0, 0, 0);
    SLMainAI ai;
    ScriptContext& lua = world.context();
    // Both scripts append to `ran`, so its text shows who ran and in which order. The first one
    // also pauses the calendar in the middle of the minute.
    ASSERT_EQ(0, lua.doString("ran = '' function usa_daily () ran = ran .. 'usa ' sl_set_time_scale (0) end "
                              "function japan_daily () ran = ran .. 'japan ' end"));
    const ObjectAttributeRef save =
        savedCampaign("sl_usa_player = sl_create_player(\"usa\") sl_japan_player = sl_create_player(\"japan\") "
                      "sl_set_relationship(\"USA\", \"Japan\", \"enemy\")");
    const ObjectAttributeRef section = getChildObject(save, "SLMainAI", false);
    section->addChild(AttributeRef(new IntegerAttribute("UpdateCount", 1439)));
    section->addChild(AttributeRef(new FloatAttribute("LastUpdate", 3.0)));
    ASSERT_TRUE(ai.load(save));
    // The scripts are assigned after the load, because the players are only created by it.
    ai.getPlayer(0)->setGameScript("usa_daily");
    ai.getPlayer(1)->setGameScript("japan_daily");
    calendar.tick();
    // Read before the update, since the script sets the scale to 0 while the update runs.
    const double granted = calendar.getGameDuration();
    ai.update();
    EXPECT_EQ("usa japan ", globalText(lua, "ran"));
    EXPECT_EQ(1440u, ai.getUpdateCount());
    // The pause doesn't take back time already granted: starting from 3.0, the AI still moves
    // forward by the full duration of the frame.
    EXPECT_DOUBLE_EQ(3.0 + granted, ai.getLastUpdate());
    EXPECT_EQ(0, calendar.getScale());
}

TEST(SLMainAI, aFormationPutOffByOnePlayerIsGoneBeforeTheNextPlays)
{
    SLAITestWorld world;
    SLDateTime calendar(1, 12, 1940, 0, 0, 0);
    SLFormationManager formations;
    // The first formation gets slot 0, the number that both scripts use.
    formations.createEmptyFormation(ObjectAttributeRef());
    SLMainAI ai;
    ScriptContext& lua = world.context();
    // The first player asks for a removal that is put off, and the second looks for the formation
    // in the same minute. It must find nil, so the removal has to be carried out between the two
    // players.
    ASSERT_EQ(0, lua.doString("function usa_daily () sl_destroy_formation (0, true) end "
                              "function japan_daily () gone = get_formation (0) == nil end"));
    const ObjectAttributeRef save =
        savedCampaign("sl_usa_player = sl_create_player(\"usa\") sl_japan_player = sl_create_player(\"japan\") "
                      "sl_set_relationship(\"USA\", \"Japan\", \"enemy\")");
    getChildObject(save, "SLMainAI", false)->addChild(AttributeRef(new IntegerAttribute("UpdateCount", 1439)));
    getChildObject(save, "SLMainAI", false)->addChild(AttributeRef(new FloatAttribute("LastUpdate", 0.5)));
    ASSERT_TRUE(ai.load(save));
    ai.getPlayer(0)->setGameScript("usa_daily");
    ai.getPlayer(1)->setGameScript("japan_daily");
    calendar.tick();
    ai.update();
    ASSERT_EQ(1440u, ai.getUpdateCount());
    // The type is tested as well, because `gone` stays nil if the second script never ran.
    EXPECT_TRUE(lua.getGlobal("gone").isBoolean() && lua.getGlobal("gone").getBoolean());
    EXPECT_EQ(nullptr, formations.getSlot(0));
}

TEST(SLMainAI, theRouteRulesLiveWithTheAIAndWithoutAMapCloseEveryCellToShips)
{
    SLAITestWorld world;
    {
        SLMainAI ai;
        ASSERT_NE(nullptr, ai.getPathFinder());
        EXPECT_EQ(ai.getPathFinder(), theSLGridPathFinder);
        // No map exists in this world. Model 0 passes everywhere regardless, but model 1 must
        // treat the cell as closed and not as open water.
        EXPECT_TRUE(ai.getPathFinder()->getCostModel(0)->isPassable(0, 0));
        EXPECT_FALSE(ai.getPathFinder()->getCostModel(1)->isPassable(0, 0));
    }
    // The finder belongs to the AI, so the global pointer must be null again once the AI is gone.
    EXPECT_EQ(nullptr, theSLGridPathFinder);
}

TEST(SLMainAI, itsScriptFunctionsOutliveItAsLuaErrors)
{
    SLAITestWorld world;
    captureAlerts(world.context());
    {
        SLMainAI ai;
        ASSERT_EQ(0, world.context().doString("sl_create_player ('USA')"));
    }
    // The functions stay registered in Lua after the AI has ended. Calling them must raise an
    // error instead of reaching the object that is gone.
    EXPECT_NE(0, world.context().doString("sl_create_player ('Japan')"));
    EXPECT_NE(0, world.context().doString("sl_is_war ()"));
    SLMainAI next;
    EXPECT_EQ(0, world.context().doString("sl_create_player ('Japan')"));
    // The new AI answers the same function names and counts from the start, so Japan is player 0
    // and nothing of the earlier USA is left.
    EXPECT_EQ(0, next.getPlayerId("japan"));
}

namespace
{
// Gives one minute to each update without asking a calendar, so these tests control the number of
// minutes by the number of calls.
struct OneMinuteEachFrame : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};
}

TEST(SLMainAI, theWeatherLivesWithTheAIWarmsUpAtTheStartAndStepsEachMinute)
{
    MarkerBoard board;
    SLMainAI& ai = *board.ai;
    ASSERT_NE(nullptr, ai.getWeather());
    EXPECT_EQ(ai.getWeather(), theSLWeatherManager);
    EXPECT_EQ(640, ai.getWeather()->getField().getWidth());
    // Removes whatever weather is already there, so the object added next is the only one and its
    // life can be followed exactly.
    ai.getWeather()->clear();
    const SLWeatherObject* clouds = ai.getWeather()->addWeatherObject("Clouds", 320, 320, 5000, 0.01f);
    const std::int32_t life = clouds->getInitialLife();
    ai.init();
    // The warm-up in init takes 10 steps off the life. The single minute that follows takes one
    // more, which makes 11.
    EXPECT_EQ(life - 10, clouds->getRemainingLife());
    ai.update(OneMinuteEachFrame());
    EXPECT_EQ(1u, ai.getUpdateCount());
    EXPECT_EQ(life - 11, clouds->getRemainingLife());
    // Destroys the AI, so `ai` and `clouds` must not be used from here on; only the global pointer
    // is still checked.
    board.ai.reset();
    EXPECT_EQ(nullptr, theSLWeatherManager);
}

TEST(SLMainAI, aMinuteAPauseHoldsOpenIsSavedAndFinishedAfterTheLoad)
{
    SLAITestWorld world;
    SLDateTime calendar(1, 12, 1940, 0, 0, 0);
    ScriptContext& lua = world.context();
    // The first player's script pauses in the daily minute, which leaves that minute half done
    // when the update returns.
    ASSERT_EQ(0, lua.doString("ran = '' function usa_daily () ran = ran .. 'usa ' sl_set_time_scale (0) end"));
    const ObjectAttributeRef save =
        savedCampaign("sl_usa_player = sl_create_player(\"usa\") sl_japan_player = sl_create_player(\"japan\") "
                      "sl_set_relationship(\"USA\", \"Japan\", \"enemy\")");
    getChildObject(save, "SLMainAI", false)->addChild(AttributeRef(new IntegerAttribute("UpdateCount", 1439)));
    const ObjectAttributeRef paused = makeObjectAttribute("Save");
    {
        SLMainAI ai;
        ASSERT_TRUE(ai.load(save));
        ai.getPlayer(0)->setGameScript("usa_daily");
        calendar.tick();
        ai.update();
        ASSERT_EQ(0, calendar.getScale());
        // Saved while minute 1440 is still open, so this tree carries the step at which the loop
        // has to continue.
        ASSERT_TRUE(ai.save(paused));
    }
    struct Case
    {
        const char* what;
        std::int32_t saved;   // -1: the key is removed, as in an older save
        std::vector<std::uint32_t> daySteps;
        const char* warning;
    };
    // With the saved step, the daily tasks still run for minute 1440. Without the key, or with a
    // number that names no step, the minute counts as finished and the tasks don't run; the bad
    // number is also logged.
    const Case cases[] = {
        {"the open minute", SLMinuteLoop::STEP_BATTLES, {1440}, nullptr},
        {"an older save", -1, {}, nullptr},
        {"a step no minute has", 7, {}, "'NextMinuteStep' 7 names no step"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Going through text gives each case a copy of its own, so removing or rewriting the key
        // doesn't touch the tree the next case starts from.
        const ObjectAttributeRef edited(QMCC::parseText(treeText(paused)));
        ASSERT_TRUE(edited);
        const ObjectAttributeRef section = getChildObject(edited, "SLMainAI", false);
        // Makes sure the pause really left a step in the save, or the cases below would prove
        // nothing.
        ASSERT_EQ(SLMinuteLoop::STEP_BATTLES,
                  readChildValue<IntegerAttribute>(section, "NextMinuteStep", -1, false, "test"));
        // The key is removed first in each case, so the row with -1 ends up without it and the
        // others get exactly one.
        section->removeChild("NextMinuteStep");
        if (c.saved != -1)
            writeChildValue<IntegerAttribute>(section, "NextMinuteStep", c.saved);
        SLMainAI loaded;
        ASSERT_TRUE(loaded.load(edited));
        std::vector<std::uint32_t> daySteps;
        loaded.setTasksDailyStep([&loaded, &daySteps]() { daySteps.push_back(loaded.getUpdateCount()); });
        // Lifts the pause that the script set, for the calendar is shared by all cases.
        calendar.setTimeScale(1);
        loaded.update(OneMinuteEachFrame());
        EXPECT_EQ(c.daySteps, daySteps);
        // The Lua context is shared too, so a second run of the script would leave "usa usa "
        // here. The player has already played this minute and must not play it again after the
        // load.
        EXPECT_EQ("usa ", globalText(lua, "ran"));
        if (c.warning != nullptr)
            EXPECT_TRUE(world.env.log.contains(c.warning));
        const ObjectAttributeRef after = makeObjectAttribute("Save");
        ASSERT_TRUE(loaded.save(after));
        // The key is written only while a minute is open, so a save taken after the minute is
        // finished must not contain it.
        EXPECT_FALSE(getChildObject(after, "SLMainAI", false)->getChild("NextMinuteStep"));
    }
}
