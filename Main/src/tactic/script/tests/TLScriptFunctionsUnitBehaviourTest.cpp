/*
 * Runs Lua snippets through the test fixture and checks what the unit script functions leave
 * behind, either in Lua globals or in the fields of the units and their manager. Tests that need a
 * battle first fill the manager with a fixed set of five named units, then run a call and turn the
 * state of those units into one string of names that can be compared at a glance. Most tests walk
 * a table of calls, so state that a row changes has to be put back before the next row runs. Log
 * messages are checked after the loops, since the log gathers over the whole test.
 */
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "UnitScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <set>

namespace
{
// A moving unit whose speed limits differ, so that "max", "min" and "set"
// each leave their own mark.
class SpeedUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    // Both limits differ from the 1.0 that the speed test starts from, so an untouched unit cannot
    // pass for one set to its maximum or minimum.
    float getMaxSpeed() const override { return 12.0f; }
    float getMinSpeed() const override { return 4.0f; }
};

class TLScriptFunctionsUnitBehaviourTest : public UnitScriptFixture
{
protected:
    // A living ship or plane of the template, as the type lookups find them.
    TLUnitRef put(const std::string& name, std::int32_t player, const std::string& templateName, bool plane)
    {
        // Each branch is wrapped in a TLUnitRef because the conditional operator finds no common
        // type for pointers to two sibling classes.
        TLUnitRef unit = plane ? TLUnitRef(new TLAirUnit(name, makeObjectAttribute("hand_made"), unitRoot))
                               : TLUnitRef(new SpeedUnit(name, makeObjectAttribute("hand_made"), unitRoot));
        unit->PlayerID = player;
        // This assigns the whole flag word rather than adding bits, so a unit starts with exactly
        // these flags, and UF_INACTIVE is clear.
        unit->Flags = TLUnit::UF_UPDATEABLE | (plane ? TLUnit::UF_IS_PLANE : 0u);
        unit->IsShip = !plane;
        unit->TemplateName = templateName;
        manager->add(unit);
        return unit;
    }
    // The sample side: two fighters and a ship each, one dead fighter.
    void putSides()
    {
        // The letter prefixes give the units a fixed name order, and the trailing digit repeats
        // the PlayerID, so an expected string shows which side was reached.
        put("a_fighter0", 0, "Fighter", true);
        put("b_ship0", 0, "Kongo", false);
        put("c_fighter1", 1, "Fighter", true);
        put("d_ship1", 1, "Kongo", false);
        // The dead fighter stays in the manager under its name. Its absence from an expected
        // string therefore shows that a function skips the dead, not that the unit is gone.
        put("e_dead0", 0, "Fighter", true)->setDead(true);
    }
    // The names of the units that pass `test`, in name order.
    template <class Test>
    std::string namesWhere(Test test) const
    {
        std::string names;
        // Every name is dereferenced without a check, so putSides has to run first. The list is
        // spelled out here and in resetSides; a unit added to the sides must be added to both.
        for (const char* name : {"a_fighter0", "b_ship0", "c_fighter1", "d_ship1", "e_dead0"})
            if (test(*manager->getUnit(name)))
                names += std::string(names.empty() ? "" : " ") + name;
        return names;
    }
    // Restores only the three fields that the table tests using it change. Speed, flags and the
    // fire switch keep their values, so a test that loops over those must reset them itself.
    void resetSides()
    {
        for (const char* name : {"a_fighter0", "b_ship0", "c_fighter1", "d_ship1", "e_dead0"})
        {
            TLUnit& unit = *manager->getUnit(name);
            unit.FoolCannotMove = false;
            unit.AutoReloadGuns = false;
            unit.FoolKoef = 1.0f;
        }
    }
    // Evaluates one Lua expression by way of the global "result", which each call overwrites.
    // Callers wrap booleans and numbers in tostring so that the value read back is a string.
    std::string text(const std::string& expression)
    {
        run("result = " + expression);
        return global("result").getString();
    }
};
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, linksAreDirectedKeptOnceAndListedFromKeyZero)
{
    // B is added twice but must take one slot, so key 0 holds B, key 1 holds C and key 2 is nil.
    // The tostring calls matter because joining a nil with .. would raise a Lua error.
    run("tl_add_link_units ('A', 'B') tl_add_link_units ('A', 'B') tl_add_link_units ('A', 'C') "
        "links = tl_get_link_units ('A') "
        "listed = tostring (links[0]) .. ',' .. tostring (links[1]) .. ',' .. tostring (links[2]) "
        "ab = tl_is_exist_link ('A', 'B') ba = tl_is_exist_link ('B', 'A')");
    EXPECT_EQ("B,C,nil", global("listed").getString());
    EXPECT_TRUE(global("ab").getBoolean());
    EXPECT_FALSE(global("ba").getBoolean());
    // Links are not checked against the battle: none of the names is a unit.
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), manager->LinkBetweenUnits.at("A"));

    struct Case
    {
        const char* removal;
        const char* leftFromA;
        const char* leftFromD;
    };
    const Case cases[] = {
        {"tl_remove_link ('A', 'B')", "C", "E"},
        {"tl_remove_link ('A', 'nobody')", "B C", "E"},
        {"tl_remove_all_links_from ('A')", "", "E"},
        {"tl_remove_all_links ()", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.removal);
        // Each row clears the links and builds A to B, A to C and D to E again, so its result does
        // not depend on the row before. The D link shows whether a removal reaches beyond A.
        run("tl_remove_all_links () tl_add_link_units ('A', 'B') tl_add_link_units ('A', 'C') "
            "tl_add_link_units ('D', 'E') " + std::string(c.removal));
        // The keys are probed by number because ipairs starts at 1 and would miss the entry at key
        // 0. Gaps are skipped, so B and C give "B C" wherever they sit within keys 0 to 9.
        run("function joined (from) local t, s = tl_get_link_units (from), '' "
            "for k = 0, 9 do if t[k] then s = s .. (s == '' and '' or ' ') .. t[k] end end return s end "
            "fromA = joined ('A') fromD = joined ('D')");
        EXPECT_EQ(c.leftFromA, global("fromA").getString());
        EXPECT_EQ(c.leftFromD, global("fromD").getString());
    }
    // The last row removed every link, so this also shows that a name without links yields an
    // empty table and not nil, on which next would fail.
    run("empty = next (tl_get_link_units ('A')) == nil");
    EXPECT_TRUE(global("empty").getBoolean());
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, noMoveReachesTheUnitsTheTypeAndPlayerName)
{
    putSides();
    struct Case
    {
        const char* call;
        const char* stopped;
    };
    // Without a type, -1 covers both players, and an empty type counts as no type. The value 1e300
    // fits no 32-bit player number and stops nobody. The dead fighter is in no row, although it
    // belongs to player 0.
    const Case cases[] = {
        // A negative player with a type reaches the local side (player 0) only.
        {"tl_set_fool_no_move_for_units (-1, true, 'Fighter')", "a_fighter0"},
        {"tl_set_fool_no_move_for_units (1, true, 'Fighter')", "c_fighter1"},
        {"tl_set_fool_no_move_for_units (0, true, 'Kongo')", "b_ship0"},
        {"tl_set_fool_no_move_for_units (-1, true)", "a_fighter0 b_ship0 c_fighter1 d_ship1"},
        {"tl_set_fool_no_move_for_units (1, true, '')", "c_fighter1 d_ship1"},
        {"tl_set_fool_no_move_for_units (1e300, true)", ""},
        {"tl_set_fool_no_move_for_unit ('d_ship1', true)", "d_ship1"},
        {"tl_set_fool_no_move_for_unit ('nobody', true)", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Without this, units stopped by an earlier row would still show up in the result of the
        // next one.
        resetSides();
        run(c.call);
        EXPECT_EQ(c.stopped, namesWhere([](const TLUnit& unit) { return unit.FoolCannotMove; }));
    }
    EXPECT_TRUE(level.env.log.contains("TLScriptFunctions::setFoolNoMoveForUnit: no unit named 'nobody'"));
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, speedsFollowTheModeInAnyCaseAndAnUnknownModeOnlyLogs)
{
    putSides();
    struct Case
    {
        const char* call;
        float ship0;
        float ship1;
    };
    // A ship that a row leaves alone expects the starting 1.0. The value given with "set" is not
    // raised to the minimum: 0.1 stays 0.1 although the unit's minimum is 4. In the list
    // 'nobody|d_ship1||' the unknown name and the empty parts do not keep d_ship1 from reaching
    // 12. In Lua 0/0 is not a number and 1/0 is infinity, and both leave the speed as it was.
    const Case cases[] = {
        {"tl_change_units_speed ('b_ship0|d_ship1', 'MAX')", 12.0f, 12.0f},
        {"tl_change_units_speed ('b_ship0|d_ship1', 'min')", 4.0f, 4.0f},
        {"tl_change_units_speed ('b_ship0', 'Set', 0.1)", 0.1f, 1.0f},
        {"tl_change_units_speed ('nobody|d_ship1||', 'max')", 1.0f, 12.0f},
        {"tl_change_units_speed ('b_ship0', 'speed', 5)", 1.0f, 1.0f},
        {"tl_change_units_speed ('b_ship0', 'set', 0/0)", 1.0f, 1.0f},
        {"tl_change_units_speed ('b_ship0', 'set', 1/0)", 1.0f, 1.0f},
        {"tl_change_units_speed ('', 'max')", 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        for (const char* name : {"b_ship0", "d_ship1"})
            manager->getUnit(name)->setSpeed(1.0f);
        run(c.call);
        EXPECT_FLOAT_EQ(c.ship0, manager->getUnit("b_ship0")->getSpeed());
        EXPECT_FLOAT_EQ(c.ship1, manager->getUnit("d_ship1")->getSpeed());
    }
    EXPECT_TRUE(level.env.log.contains("TLScriptFunctions::changeSpeedForUnits: aMode == modeof_unknown"));
    EXPECT_TRUE(level.env.log.contains("TLScriptFunctions::changeSpeedForUnits: the speed is no finite number"));
    EXPECT_TRUE(level.env.log.contains("TLScriptFunctions::changeSpeedForUnits: no unit named 'nobody'"));
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, aimingFactorReachesLivingUnitsOfThePlayerAndTheirSubUnits)
{
    putSides();
    // The turret is not among the names that namesWhere visits, so its factor is checked directly.
    TLUnitRef turret = addUnit("f_turret1", 1);
    manager->getUnit("d_ship1")->addSubUnit(turret.get());
    run("tl_set_fool_koef_for_units (1, 0.5)");
    // The factor 0.5 is exact in both double and float, so comparing with == works after the trip
    // through Lua.
    EXPECT_EQ("c_fighter1 d_ship1", namesWhere([](const TLUnit& unit) { return unit.FoolKoef == 0.5f; }));
    EXPECT_EQ(0.5f, turret->FoolKoef);
    // A koef that is no number is refused; the earlier one stays.
    run("tl_set_fool_koef_for_units (1, 0/0)");
    EXPECT_EQ(0.5f, manager->getUnit("c_fighter1")->FoolKoef);
    EXPECT_TRUE(level.env.log.contains("TLScriptFunctions::setFoolKoefForUnits: the koef is no finite number"));
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, autoReloadSplitsTheSidesAsTheLocalPlayerSeesThem)
{
    putSides();
    struct Case
    {
        const char* call;
        const char* reloading;
    };
    // Here -1 with a type covers both sides, unlike the no-move call. No unit has PlayerID 5, yet
    // that row reaches d_ship1 just as player 1 would, since the number only tells the local side
    // from the other. 'Ship' is no unit's TemplateName but selects both ships of the template
    // Kongo.
    const Case cases[] = {
        {"tl_set_autoreload_guns_for_units (1, 'Fighter', true)", "c_fighter1"},
        {"tl_set_autoreload_guns_for_units (0, 'Fighter', true)", "a_fighter0"},
        {"tl_set_autoreload_guns_for_units (-1, 'Fighter', true)", "a_fighter0 c_fighter1"},
        {"tl_set_autoreload_guns_for_units (-1, 'Ship', true)", "b_ship0 d_ship1"},
        {"tl_set_autoreload_guns_for_units (5, 'Kongo', true)", "d_ship1"},
        {"tl_set_autoreload_guns_for_units (-1, 'nothing', true)", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        resetSides();
        run(c.call);
        EXPECT_EQ(c.reloading, namesWhere([](const TLUnit& unit) { return unit.AutoReloadGuns; }));
    }
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, fireAndVisibilitySwitchesReachTheNamedPlayerOnly)
{
    putSides();
    // Unlike the no-move and aiming calls, this switch also reaches the dead fighter of player 0.
    run("tl_set_units_can_fire (0, false)");
    EXPECT_EQ("a_fighter0 b_ship0 e_dead0", namesWhere([](const TLUnit& unit) { return !unit.canFire(); }));
    run("tl_set_units_can_fire (-1, true) tl_set_visible_units (1, false)");
    EXPECT_EQ("", namesWhere([](const TLUnit& unit) { return !unit.canFire(); }));
    // Visibility is stored inverted: hiding a unit sets UF_INACTIVE and showing it clears the bit.
    EXPECT_EQ("c_fighter1 d_ship1",
              namesWhere([](const TLUnit& unit) { return (unit.Flags & TLUnit::UF_INACTIVE) != 0; }));
    run("tl_set_visible_units (1, true)");
    EXPECT_EQ("", namesWhere([](const TLUnit& unit) { return (unit.Flags & TLUnit::UF_INACTIVE) != 0; }));
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, damageSwitchesAreStoredAndANumberThatIsNoneIsRefused)
{
    run("tl_set_self_damaging (true) tl_set_player_damage_multiplier (0.5)");
    EXPECT_TRUE(manager->SelfDamaging);
    EXPECT_EQ(0.5f, manager->PlayerDamageMultiplier);
    // The refused numbers come before a valid call in the same chunk. SelfDamaging turning false
    // shows that a refusal raises no Lua error, as the chunk would otherwise stop there.
    run("tl_set_player_damage_multiplier (1/0) tl_set_player_damage_multiplier (0/0) tl_set_self_damaging (false)");
    EXPECT_EQ(0.5f, manager->PlayerDamageMultiplier);
    EXPECT_FALSE(manager->SelfDamaging);
    EXPECT_TRUE(level.env.log.contains("TLScriptFunctions::setPlayerDamageMultiplier: the multiplier is no finite"));
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, kamikazeAndBombSwitchesAnswerForPlanesOnly)
{
    putSides();
    auto* fighter = dynamic_cast<TLAirUnit*>(manager->getUnit("a_fighter0").get());
    // The assertion ends the test at once if the cast fails, before the pointer is used below.
    ASSERT_NE(nullptr, fighter);
    // Two kinds with 2 and 4 bombs make get_diff_bombs_count answer 2, the number of kinds, and
    // not 6.
    fighter->getAmmo()->availableBombs = {{"Bomb250", 2}, {"Bomb60", 4}};
    fighter->getAmmo()->CurrentAvailableBomb = "Bomb60";
    fighter->PlaneData = new TLPlaneUnitData();
    fighter->PlaneData->portGroups["Bomb250"] = {{"rack_left"}};
    // The first switch is for the rack and the second for the bay. The calls for the ship come
    // after those for the fighter and must neither raise an error nor disturb what the fighter
    // stored.
    run("tl_set_air_kamikadze ('a_fighter0', true) tl_set_air_kamikadze ('b_ship0', true) "
        "set_drop_bomb_from ('a_fighter0', false, true) set_drop_bomb_from ('b_ship0', false, false)");
    EXPECT_TRUE(fighter->IsKamikadzeEnabled);
    EXPECT_FALSE(fighter->DropBombFromRack);
    EXPECT_TRUE(fighter->DropBombFromBay);
    struct Case
    {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"tl_get_air_kamikadze ('a_fighter0')", "true"},
        {"tl_get_air_kamikadze ('c_fighter1')", "false"},
        {"tl_get_air_kamikadze ('b_ship0')", "false"},
        {"tl_get_air_kamikadze ('nobody')", "false"},
        {"get_diff_bombs_count ('a_fighter0')", "2"},
        {"get_diff_bombs_count ('c_fighter1')", "0"},
        {"get_diff_bombs_count ('b_ship0')", "0"},
        // The racks hold the other kind than the current one.
        {"is_bomb_on_rack ('a_fighter0')", "false"},
        {"is_bomb_on_rack ('c_fighter1')", "false"},
        {"is_bomb_on_rack ('nobody')", "false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.expected, text("tostring (" + std::string(c.call) + ")"));
    }
    // Only the current bomb changes; the port groups still list Bomb250 alone, so the answer turns
    // from false to true.
    fighter->getAmmo()->CurrentAvailableBomb = "Bomb250";
    EXPECT_EQ("true", text("tostring (is_bomb_on_rack ('a_fighter0'))"));
    // The query gives a plane without bombs none.
    const TLUnitAmmo* unarmed = manager->getUnit("c_fighter1")->findAmmo();
    // A missing ammo object and an empty one are both accepted.
    EXPECT_TRUE(unarmed == nullptr || (unarmed->availableBombs.empty() && unarmed->CurrentAvailableBomb.empty()));
}

TEST_F(TLScriptFunctionsUnitBehaviourTest, wrongArgumentsAreRefusedByNameAndChangeNothing)
{
    putSides();
    // The calls cover a nil name, values of the wrong type, a missing argument and one argument
    // too many. The last two show that the argument count is checked as well as the types.
    const char* calls[] = {
        "tl_set_fool_no_move_for_unit (nil, true)",
        "tl_set_fool_koef_for_units ('one', 0.5)",
        "tl_change_units_speed ('b_ship0', 'set', 'fast')",
        "tl_add_link_units ('A')",
        "tl_add_link_units ({}, 'B')",
        "tl_remove_all_links ('A')",
        "set_drop_bomb_from ('a_fighter0', true)",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        // doString is called directly because the Lua status is the expected result here: a wrong
        // argument raises a runtime error, whereas an unknown unit name or a number that is not
        // finite is only logged.
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(call));
    }
    EXPECT_TRUE(manager->LinkBetweenUnits.empty());
    EXPECT_EQ("", namesWhere([](const TLUnit& unit) { return unit.FoolCannotMove || unit.FoolKoef != 1.0f; }));
}
