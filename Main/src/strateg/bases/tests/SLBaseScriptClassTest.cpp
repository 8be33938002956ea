/*
 * Runs Lua snippets against the script side of the bases and compares the results with the C++
 * objects behind them. A test places bases in a world, which publishes them to Lua as globals,
 * then calls a method through run or value and looks at the base, its stores or the log. Bad
 * arguments are mostly logged as warnings while the script goes on, whereas a method called on an
 * object without a living base is a script error.
 */
#include "CargoHold.h"
#include "SLBaseScriptClass.h"
#include "SLCargoTestSupport.h"
#include "SLCommander.h"
#include "SLEconomist.h"
#include "SLMen.h"
#include "SLScoutManager.h"
#include "SLUnitManager.h"
#include "ScriptError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Bases of both players on the small map, reached by scripts as "b<id>".
struct ScriptBaseWorld : CargoWorld
{
    ScriptBaseWorld() { captureAlerts(lua()); }
    ScriptContext& lua() { return *scripts.getCurrentContext(); }
    // Returns 0 when the code ran to its end and something else after a script error.
    int run(const std::string& code) { return lua().doString(code); }
    LuaObject value(const std::string& expression)
    {
        // The expression is assigned to a global and read back. If it raises an error the
        // assignment does not happen and the global keeps its earlier value, so errors are tested
        // through run and its return code.
        run("result = " + expression);
        return lua().getGlobal("result");
    }
    SLBase& scriptBase(const std::string& name, float x, float y, std::uint8_t owner = 0)
    {
        SLBase& made = baseAt(name, x, y, owner);
        const std::string id = std::to_string(made.getId());
        // The global is named by id, not by the base's name: the first base made in a world is b0,
        // the next b1.
        run("b" + id + " = sl_get_base(" + id + ")");
        return made;
    }
    bool logged(const std::string& part) const { return env.log.contains(part); }
};
}

TEST(SLBaseScriptClass, basesAreFoundByExactNameAndById)
{
    ScriptBaseWorld world;
    world.baseAt("B", 10.0f, 10.0f);
    EXPECT_EQ(world.bases->getBase(0), SLBaseScriptClass::findPtr(world.value("get_base('B')")));
    // The name must match in case as well; an unknown name or id gives nil and no error.
    EXPECT_TRUE(world.value("get_base('b')").isNil());
    EXPECT_EQ(world.bases->getBase(0), SLBaseScriptClass::findPtr(world.value("sl_get_base(0)")));
    EXPECT_TRUE(world.value("sl_get_base(7)").isNil());
    EXPECT_EQ(0.0, world.value("get_base('B'):get_id()").getNumber());
}

TEST(SLBaseScriptClass, theMainBaseOfAnotherPlayerMayHaveNoOwner)
{
    ScriptBaseWorld world;
    world.baseAt("Own", 10.0f, 10.0f, 0).setMainBase(true);
    world.baseAt("JapanSmall", 20.0f, 10.0f, 1);
    world.baseAt("Free", 30.0f, 10.0f, SLBase::NO_PLAYER).setMainBase(true);
    world.baseAt("JapanMain", 40.0f, 10.0f, 1).setMainBase(true);
    // The ids follow the order of creation, 0 to 3. JapanSmall (1) is no main base, so the first
    // main base that is not the user's is Free (2), which has no owner, ahead of JapanMain (3).
    EXPECT_EQ(2.0, world.value("get_main_base(false):get_id()").getNumber());
    EXPECT_EQ(0.0, world.value("get_main_base(true):get_id()").getNumber());
    world.bases->getBase(0)->setMainBase(false);
    EXPECT_TRUE(world.value("get_main_base(true)").isNil());
}

TEST(SLBaseScriptClass, theNearestEnemyBaseIsMeasuredFromTheUsersMainBase)
{
    struct Place
    {
        const char* name;
        float x;
        std::uint8_t owner;
        bool main;
    };
    struct Case
    {
        const char* what;
        std::vector<Place> bases;
        const char* expected;   // null: nil
    };
    // The bases lie on one line, so the distance is the difference in x. In the tie both are 40
    // away, 50 - 10 and 90 - 50, and West was made first. Owner 255 is no player: such a base is
    // passed over here even though it is a main base.
    const std::vector<Case> cases = {
        {"the nearer of two", {{"Home", 0, 0, true}, {"Far", 90, 1, false}, {"Near", 40, 1, false}}, "Near"},
        {"a tie keeps the lower id", {{"Home", 50, 0, true}, {"West", 10, 1, false}, {"East", 90, 1, false}}, "West"},
        {"no main base of the user", {{"Home", 0, 0, false}, {"Near", 40, 1, false}}, nullptr},
        {"every other base is the user's", {{"Home", 0, 0, true}, {"Taken", 40, 0, false}}, nullptr},
        {"a base without owner is nobody's enemy", {{"Home", 0, 0, true}, {"Free", 40, 255, true}}, nullptr},
    };
    for (const Case& c : cases)
    {
        ScriptBaseWorld world;
        for (const Place& place : c.bases)
            world.baseAt(place.name, 100.0f + place.x, 50.0f, place.owner).setMainBase(place.main);
        const LuaObject result = world.value("get_near_enemy_base_for_my_player()");
        if (c.expected == nullptr)
            EXPECT_TRUE(result.isNil()) << c.what;
        else
            EXPECT_EQ(c.expected, result.getString()) << c.what;
    }
}

TEST(SLBaseScriptClass, noEnemyBaseIsNamedAHundredThousandOrMoreAway)
{
    struct Case
    {
        float distance;
        bool named;
    };
    // The distances lie on either side of the limit of 100000, with margins wider than the 10
    // units by which a base may be placed off its mark.
    for (const Case& c : std::vector<Case>{{99000.0f, true}, {100100.0f, false}})
    {
        ScriptBaseWorld world;
        // A board wide enough for bases that far apart.
        world.host.setInt("StrategLevel.StrategMap.Width", 409600);
        world.host.setInt("StrategLevel.StrategMap.Height", 256000);
        // The map takes its measures when it is built, so the new size is set first. The old map
        // goes before the new one is made, so that two never exist together.
        world.map.reset();
        world.map = std::make_unique<SLStrategMap>(nullptr, nullptr);
        world.baseAt("Home", 100.0f, 50.0f, 0).setMainBase(true);
        const SLBase& far = world.baseAt("Far", 100.0f + c.distance, 50.0f, 1);
        ASSERT_NEAR(c.distance, far.getPosition().x - 100.0f, 10.0f);
        EXPECT_EQ(c.named, !world.value("get_near_enemy_base_for_my_player()").isNil()) << c.distance;
    }
}

TEST(SLBaseScriptClass, foundingIsSwitchedByScript)
{
    ScriptBaseWorld world;
    world.run("sl_set_base_foundation_enable(false)");
    EXPECT_FALSE(world.bases->isFoundationEnabled());
    // A number is accepted in place of a boolean; 1 counts as true.
    world.run("sl_set_base_foundation_enable(1)");
    EXPECT_TRUE(world.bases->isFoundationEnabled());
}

TEST(SLBaseScriptClass, anObjectWithoutBaseAnswersOnlyTheThreeTolerantMethods)
{
    ScriptBaseWorld world;
    world.scriptBase("B", 10.0f, 10.0f);
    // The dot call passes a plain table as the object. With no base behind it the owner reads as
    // 255 (no player) and the building count as 0, and set_cannot_autobuild does nothing; get_id
    // stands for the methods that raise an error instead.
    EXPECT_EQ(255.0, world.value("b0.get_player_id({})").getNumber());
    EXPECT_EQ(0.0, world.value("b0.get_building_count({}, 'House')").getNumber());
    EXPECT_EQ(0, world.run("b0.set_cannot_autobuild({}, true)"));
    EXPECT_NE(0, world.run("b0.get_id({})"));
}

TEST(SLBaseScriptClass, cargoGoesToTheLiquidStoreOnlyForOil)
{
    ScriptBaseWorld world;
    SLBase& base = world.scriptBase("B", 10.0f, 10.0f);
    // The last two arguments are an amount and a count: oil is given by amount, torpedoes by
    // number.
    EXPECT_TRUE(world.value("b0:add_cargo('Resources', 'Oil', 500, 0)").getBoolean());
    EXPECT_FLOAT_EQ(500.0f, float(base.getCargoStore(CargoHold::LIQUID)->getAmount("Resources", "Oil")));
    EXPECT_TRUE(world.value("b0:add_cargo('Ammos', 'Torpedo', 0, 3)").getBoolean());
    EXPECT_EQ(3, base.getCargoStore(CargoHold::DRY)->getCount("Ammos", "Torpedo"));
    EXPECT_EQ(0, base.getCargoStore(CargoHold::LIQUID)->getCount("Ammos", "Torpedo"));
}

TEST(SLBaseScriptClass, unitsAreMadeUnformedWithTheirOwnersModification)
{
    {
        ScriptBaseWorld world;
        SLBase& base = world.scriptBase("B", 10.0f, 10.0f, 1);
        // Modifications belong to a player's economist, so the entry is made for player 1, the
        // base's owner.
        const ObjectAttributeRef modifications = world.ai->getPlayer(1)->getEconomist().getModifications();
        ASSERT_TRUE(modifications);
        getAttributeByPath<ObjectAttribute>(modifications, AttributePath("Ships.Tanker.Mod1"), true);
        writeChildValue<IntegerAttribute>(world.node("Ships.Tanker"), "Crew", 20);

        // The second call names a modification that the owner does not have. It adds nothing, so
        // the two tankers of the first call remain the only units.
        world.run("b0:add_units('Ships.Tanker.Mod1', 2) b0:add_units('Ships.Tanker.Missing', 3)");
        ASSERT_EQ(2u, base.getUnformedUnits().size());
        for (std::int32_t id : base.getUnformedUnits())
        {
            const SharedRef<SLUnit> unit = world.get(id);
            EXPECT_EQ(1, unit->getPlayerId());
            EXPECT_EQ("Mod1", unit->getModificationName());
            EXPECT_GT(unit->getCrew(), 0) << "the crew is filled";
        }
    }
}

TEST(SLBaseScriptClass, unitsAreLoadedOnlyInMissionMode)
{
    struct Case
    {
        bool mission;
        double gunAmmo;
    };
    const std::vector<Case> cases = {{false, 0.0}, {true, 40.0}};
    for (const Case& c : cases)
    {
        ScriptBaseWorld world;
        // The mode is set before the units are made, because it decides whether they are loaded at
        // that moment.
        world.host.missionMode = c.mission;
        SLBase& base = world.scriptBase("B", 10.0f, 10.0f);
        const ObjectAttributeRef modifications = world.ai->getPlayer(0)->getEconomist().getModifications();
        ASSERT_TRUE(modifications);
        const ObjectAttributeRef made =
            getAttributeByPath<ObjectAttribute>(modifications, AttributePath("Ships.Transport.Mod1"), true);
        // The modification carries an ammunition weight of 40 and the ammunition weighs 1, so a
        // loaded ship holds 40. Outside mission mode the same ship starts with 0.
        writeChildValue<FloatAttribute>(made, "AmmoWeight", 40.0f);
        getAttributeByPath<ObjectAttribute>(modifications, AttributePath("Ammos.Ammo.Ammo"), true);
        writeChildValue<FloatAttribute>(getChildObject(getChildObject(world.host.params, "Ammos", true), "Ammo", true),
                                        "Weight", 1.0f);

        world.run("b0:add_units('Ships.Transport.Mod1', 2)");
        ASSERT_EQ(2u, base.getUnformedUnits().size()) << "mission " << c.mission;
        for (std::int32_t id : base.getUnformedUnits())
            EXPECT_DOUBLE_EQ(c.gunAmmo, world.get(id)->getCargoHold()->getAmount("Ammos", "Ammo"))
                << "mission " << c.mission;
    }
}

TEST(SLBaseScriptClass, aModificationWithoutTypeIsWarnedOfAndMakesNothing)
{
    ScriptBaseWorld world;
    SLBase& base = world.scriptBase("B", 10.0f, 10.0f);
    // The name has no dots and so gives no type. The script itself does not fail, as the 0 shows.
    EXPECT_EQ(0, world.run("b0:add_units('x', 3)"));
    EXPECT_TRUE(base.getUnformedUnits().empty());
    EXPECT_TRUE(world.logged("add_units")) << "a warning names the function";
    EXPECT_TRUE(world.logged("'x'")) << "and the argument";
}

TEST(SLBaseScriptClass, thePlayerObjectIsTheOwnersOrNil)
{
    ScriptBaseWorld world;
    world.scriptBase("Japanese", 10.0f, 10.0f, 1);
    world.scriptBase("Free", 20.0f, 10.0f, SLBase::NO_PLAYER);
    EXPECT_EQ(1.0, world.value("b0:get_player():get_id()").getNumber());
    // A base without owner has no player object, but its player id can still be asked for and is
    // 255.
    EXPECT_TRUE(world.value("b1:get_player()").isNil());
    EXPECT_EQ(255.0, world.value("b1:get_player_id()").getNumber());
}

TEST(SLBaseScriptClass, menComeOnlyAsFarAsTheBaseHousesThem)
{
    struct Case
    {
        std::int32_t present;   // of 400 places
        const char* call;
        std::int32_t engineersAfter;
        bool warned;
    };
    // With 370 of 400 places taken, 30 of the 100 men are let in. A base that is full or over-full
    // takes none, and does so without a warning. Levels run from 1 to 5 in scripts, so 0 and 6 are
    // refused with one.
    const std::vector<Case> cases = {
        {370, "b0:add_men('Engineers', 2, 100)", 30, false},
        {400, "b0:add_men('Engineers', 2, 100)", 0, false},
        {450, "b0:add_men('Engineers', 2, 100)", 0, false},
        {0, "b0:add_men('Engineers', 0, 10)", 0, true},
        {0, "b0:add_men('Engineers', 6, 10)", 0, true},
    };
    for (const Case& c : cases)
    {
        ScriptBaseWorld world;
        SLBase& base = world.scriptBase("B", 10.0f, 10.0f);
        base.getMen().addMen(0, 0, c.present, 0.5f);
        EXPECT_EQ(0, world.run(c.call)) << c.call;
        // The script's level 2 is index 1 here, one lower. The count of the whole kind then shows
        // that nobody landed on another level.
        EXPECT_EQ(c.engineersAfter, base.getMen().getMen(3, 1)) << c.call << " with " << c.present;
        EXPECT_EQ(c.engineersAfter, base.getMen().getKindCount(3)) << c.call;
        EXPECT_EQ(c.warned, world.logged("add_men")) << c.call;
    }
}

TEST(SLBaseScriptClass, removingMenGivesWhatThereWas)
{
    struct Case
    {
        const char* call;
        double removed;
        std::int32_t left;
        bool warned;
    };
    // Asking for 50 of 12 soldiers removes and returns 12, and asking for 5 leaves 7. A request
    // for 0 is valid and quiet; only a level outside 1 to 5 is warned of.
    const std::vector<Case> cases = {
        {"b0:remove_men('Soldiers', 3, 50)", 12, 0, false},
        {"b0:remove_men('Soldiers', 3, 5)", 5, 7, false},
        {"b0:remove_men('Soldiers', 3, 0)", 0, 12, false},
        {"b0:remove_men('Soldiers', 0, 5)", 0, 12, true},
        {"b0:remove_men('Soldiers', 6, 5)", 0, 12, true},
    };
    for (const Case& c : cases)
    {
        ScriptBaseWorld world;
        SLBase& base = world.scriptBase("B", 10.0f, 10.0f);
        // Index 2 is the level that the script calls 3.
        base.getMen().addMen(2, 2, 12, 0.5f);
        EXPECT_EQ(c.removed, world.value(c.call).getNumber()) << c.call;
        EXPECT_EQ(c.left, base.getMen().getMen(2, 2)) << c.call;
        EXPECT_EQ(double(c.left), world.value("b0:get_men_count('Soldiers')").getNumber()) << c.call;
        EXPECT_EQ(c.warned, world.logged("remove_men")) << c.call;
    }
}

TEST(SLBaseScriptClass, fullAIControlSwitchesEveryOptionButTheMoneyLevel)
{
    ScriptBaseWorld world;
    SLBase& base = world.scriptBase("B", 10.0f, 10.0f);
    base.setOption(SLBase::MONEY_LEVEL_OPT, true);
    base.getCommander().setBaseAirAttackPeriod(5);
    base.getScoutManager().setPeriod(6);

    world.run("b0:full_ai_control(true)");
    // 4095 is the twelve lowest bits. The money level was set beforehand and stays set through
    // both calls, so it is among them here and is the only option left after control is switched
    // off.
    EXPECT_EQ(4095, base.getOptions());
    EXPECT_TRUE(base.getCommander().isAirAttackEnable());
    EXPECT_TRUE(base.getCommander().isBaseAirAttackEnable());
    EXPECT_TRUE(base.getScoutManager().isEnable());
    // Switching on also replaces both periods by fixed values. Switching off leaves them alone,
    // which is why they are set to 5 and 6 again before the second call.
    EXPECT_EQ(1440, base.getCommander().getBaseAirAttackPeriod());
    EXPECT_EQ(720, base.getScoutManager().getPeriod());

    base.getCommander().setBaseAirAttackPeriod(5);
    base.getScoutManager().setPeriod(6);
    world.run("b0:full_ai_control(false)");
    EXPECT_EQ(SLBase::MONEY_LEVEL_OPT, base.getOptions());
    EXPECT_FALSE(base.getCommander().isAirAttackEnable());
    EXPECT_FALSE(base.getCommander().isBaseAirAttackEnable());
    EXPECT_FALSE(base.getScoutManager().isEnable());
    EXPECT_EQ(5, base.getCommander().getBaseAirAttackPeriod());
    EXPECT_EQ(6, base.getScoutManager().getPeriod());
}

TEST(SLBaseScriptClass, formationsOnTheBaseAreDestroyedAndTheirEngineersLanded)
{
    ScriptBaseWorld world;
    SLBase& base = world.scriptBase("B", 10.0f, 10.0f);
    std::vector<std::int32_t> ids;
    for (int k = 0; k < 3; ++k)
    {
        SLFormation& formation = world.placed(10.0f, 10.0f);
        const std::int32_t ship = world.unit("Ships.Cruiser");
        formation.addUnit(ship, false);
        // Each ship carries four engineers, so the three formations bring 12 ashore.
        world.get(ship)->getMen().addMen(3, 0, 4, 0.5f);
        formation.updateRootParams();
        base.addFormation(formation.getId(), false);
        // The ids are kept because the formations are destroyed later and can then only be asked
        // for by id.
        ids.push_back(formation.getId());
    }
    EXPECT_EQ(12.0, world.value("b0:takeAllEngineersFromUnitsToBase()").getNumber());
    EXPECT_EQ(12, base.getMen().getKindCount(3));

    // The engineers are landed before this call, since the units that carry them go with their
    // formations.
    world.run("b0:destroy_all_formations()");
    EXPECT_TRUE(base.getFormations().empty());
    for (std::int32_t id : ids)
        EXPECT_EQ(nullptr, world.formations->getSlot(id));
    EXPECT_TRUE(world.logged("SLBaseScriptClass::destroyAllFormationsImpl()"));
}

TEST(SLBaseScriptClass, aMethodOnAGoneBaseIsAScriptErrorAndTheGameGoesOn)
{
    ScriptBaseWorld world;
    world.scriptBase("B", 10.0f, 10.0f);
    // The Lua global b0 outlives its base. Methods on it now raise errors, apart from the tolerant
    // ones such as get_player_id.
    world.bases->clear();
    EXPECT_NE(0, world.run("b0:get_id()"));
    EXPECT_NE(0, world.run("b0:add_men('Engineers', 1, 1)"));
    EXPECT_EQ(255.0, world.value("b0:get_player_id()").getNumber());
    EXPECT_EQ(0, world.run("survived = true"));
}

TEST(SLBaseScriptClass, aNewManagerRegistersTheFunctionsAnewAndOldObjectsFail)
{
    ScriptBaseWorld world;
    world.scriptBase("B", 10.0f, 10.0f);
    world.run("old = b0");
    world.bases.reset();
    EXPECT_NE(0, world.run("old:get_id()"));
    // With no manager alive the function can still be called and gives nil instead of an error.
    EXPECT_EQ(0, world.run("between = sl_get_base(0)"));
    EXPECT_TRUE(world.lua().getGlobal("between").isNil());

    world.bases = std::make_unique<SLBaseManager>(world.node("Bases"));
    world.scriptBase("C", 20.0f, 10.0f);
    EXPECT_EQ(0.0, world.value("get_base('C'):get_id()").getNumber());
    // The new base again has id 0 and scriptBase has set b0 anew. The old object does not come to
    // life through the equal id, not even when it is passed to a method taken from the new one.
    EXPECT_EQ(0.0, world.value("b0:get_id()").getNumber());
    EXPECT_NE(0, world.run("old:get_id()"));
    EXPECT_NE(0, world.run("b0.get_id(old)"));
}

TEST(SLBaseScriptClass, aNewOwnerIsGivenThroughTheBasesZone)
{
    ScriptBaseWorld world;
    SLBase& zoned = world.scriptBase("Zoned", 10.0f, 10.0f);
    world.scriptBase("Loose", 20.0f, 10.0f);
    zoned.setZoneId(1);
    // Setting the owner from a script goes to the base's zone, so zone 1 changes hands. The second
    // base has no zone: the call succeeds without effect and does not fall back on zone 0.
    EXPECT_EQ(0, world.run("b0:set_player_id(1) b1:set_player_id(1)"));
    EXPECT_EQ(1, world.zones->getZone(1)->getPlayerId());
    EXPECT_EQ(SLBase::NO_PLAYER, world.zones->getZone(0)->getPlayerId());
    EXPECT_EQ(0, world.bases->getBase(1)->getPlayerId()) << "a base without zone keeps its owner";
}
