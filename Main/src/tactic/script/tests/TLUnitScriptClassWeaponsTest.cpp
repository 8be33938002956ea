/*
 * Checks the script methods for ammunition, bombs, aircraft, submarines and rocket launchers on
 * units built by hand. The fixture creates a unit of the wanted C++ kind, registers it and
 * publishes its script object under its name; tests then link units into trees, run Lua calls and
 * read the public fields. Several tables run on one unit without resetting it, so the order of
 * their rows is part of the test.
 */
#include "TLUnitScriptClass.h"

#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLCannonUnit.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "UnitScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Hand-made units of the kinds the methods tell apart, each registered and
// with its script object in a global of the unit's name.
class TLUnitScriptClassWeaponsTest : public UnitScriptFixture
{
protected:
    template <class Kind>
    Kind& make(const std::string& name, std::uint32_t flags)
    {
        // The manager takes a counted reference to the raw pointer and keeps the unit alive, so
        // the returned reference is good for as long as the unit stays registered.
        auto* unit = new Kind(name, makeObjectAttribute("hand_made"), unitRoot);
        unit->Flags = flags | TLUnit::UF_UPDATEABLE;
        manager->add(TLUnitRef(unit));
        level.context->setGlobal(name, facade->getUnitScriptClass()->makeScriptObject(unit));
        return *unit;
    }
    // Makes a gun whose valid ammunition indices run from 0 to types - 1: with 3 it holds shell_0,
    // shell_1 and shell_2.
    TLCannonUnit& gun(const std::string& name, std::size_t types)
    {
        TLCannonUnit& made = make<TLCannonUnit>(name, 0);
        made.mNeedInitParams = false;
        for (std::size_t i = 0; i < types; ++i)
            made.mAmmos.push_back("shell_" + std::to_string(i));
        return made;
    }
};
}

TEST_F(TLUnitScriptClassWeaponsTest, setCurrentAmmoReachesTheShipsOwnGunsOnlyAndRefusesATypeAGunLacks)
{
    TLShip& ship = make<TLShip>("ship", TLUnit::UF_SHIP);
    TLCannonUnit& turret = gun("turret", 3);
    TLCannonUnit& small = gun("small", 1);
    TLCannonUnit& onTurret = gun("on_turret", 3);
    // Builds a tree of two levels: turret and small hang on the ship, onTurret hangs on turret. A
    // call on the ship may reach the first level only.
    ship.addSubUnit(&turret);
    ship.addSubUnit(&small);
    turret.addSubUnit(&onTurret);
    make<TLUnit>("box", 0);

    run("ship:set_current_ammo(1)");
    EXPECT_EQ(1, turret.mCurrentAmmo);
    EXPECT_EQ(0, onTurret.mCurrentAmmo) << "a gun on a gun is not the ship's";
    EXPECT_EQ(0, small.mCurrentAmmo) << "the gun has one type only";
    EXPECT_TRUE(level.env.log.contains("the gun has no ammunition type 1"));

    struct Case
    {
        const char* call;
        std::int32_t turretAmmo;
    };
    // The rows build on each other. The 2 set first must survive the refused 3 and -1; then 0.9
    // loses its fraction and selects type 0. The last row calls a unit that is no gun and has to
    // leave the turret at 0.
    const Case cases[] = {
        {"turret:set_current_ammo(2)", 2},
        {"turret:set_current_ammo(3)", 2},
        {"turret:set_current_ammo(-1)", 2},
        {"turret:set_current_ammo(0.9)", 0},
        {"box:set_current_ammo(1)", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        run(c.call);
        EXPECT_EQ(c.turretAmmo, turret.mCurrentAmmo);
    }
}

TEST_F(TLUnitScriptClassWeaponsTest, ammunitionCountsAndReleasesOnlyWhatTheUnitCarries)
{
    TLUnit& plain = make<TLUnit>("plain", 0);
    EXPECT_EQ("0", eval("plain:get_ammo_count()"));
    EXPECT_EQ("false", eval("plain:have_bomb()"));
    EXPECT_EQ("nil", eval("plain:drop_available_bomb()"));
    // findAmmo looks without creating, while getAmmo, used below, supplies a store that can be
    // filled. The three queries above must go the first way.
    EXPECT_EQ(nullptr, plain.findAmmo()) << "asking gives the unit no store";

    TLUnit& carrier = make<TLUnit>("carrier", 0);
    TLUnitAmmo& ammo = *carrier.getAmmo();
    ammo.availableBombs = {{"bomb_a", 2}, {"bomb_b", 3}};
    // The count is the sum over the bomb types, 2 + 3.
    EXPECT_EQ("5", eval("carrier:get_ammo_count()"));
    EXPECT_EQ("true", eval("carrier:have_bomb()"));
    carrier.RemoveByReachTarget = true;
    EXPECT_EQ("false", eval("carrier:have_bomb()")) << "a unit that goes at its target drops nothing";

    // The current type is used up: nothing is released and nothing changes.
    ammo.availableBombs = {{"bomb_a", 0}, {"bomb_b", 3}};
    // The other type still has 3 bombs, which shows that the release does not switch types by
    // itself when the current one is empty.
    ammo.CurrentAvailableBomb = "bomb_a";
    // The number of registered units is kept to detect a bomb that was released as a new unit.
    const std::size_t units = manager->getUnitsInNameOrder().size();
    EXPECT_EQ("nil", eval("carrier:drop_available_bomb()"));
    EXPECT_EQ(3, ammo.getAmmoCount("bomb_b"));
    EXPECT_EQ("bomb_a", ammo.CurrentAvailableBomb);
    EXPECT_EQ(units, manager->getUnitsInNameOrder().size());
}

TEST_F(TLUnitScriptClassWeaponsTest, settersReadBackAndAircraftOnlyMethodsLeaveOtherUnitsAlone)
{
    TLShip& ship = make<TLShip>("ship", TLUnit::UF_SHIP);
    TLAirUnit& plane = make<TLAirUnit>("plane", TLUnit::UF_IS_PLANE);
    // Setters run on both kinds in one chunk. The last call gives a ship a bombing height, which
    // only has to pass without an error.
    run("ship:set_plane_reload_counter(7) ship:set_rack_airplane(4) ship:set_torpedo_attack_enabled(false)"
        " ship:set_auto_reload_guns(true) plane:set_throw_bomb_height(350) plane:set_throw_bomb_radius(90)"
        " ship:set_throw_bomb_height(350)");
    EXPECT_EQ(7, ship.ReloadCounter);
    EXPECT_EQ(4, ship.CreateRack);
    EXPECT_TRUE(ship.AutoReloadGuns);
    EXPECT_EQ(350.0f, plane.ThrowBombHeight);
    EXPECT_EQ(90.0f, plane.ThrowBombRadius);
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // The rack number was stored in the ship, as the field above shows, yet the getter answers -1
    // because a ship is no aircraft. The torpedo switch was turned off on the ship alone, so the
    // plane still reports true.
    const Case cases[] = {
        {"ship:get_plane_reload_counter()", "7"},
        {"ship:is_torpedo_attack_enabled()", "false"},
        {"plane:is_torpedo_attack_enabled()", "true"},
        {"ship:get_rack_airplane()", "-1"},
        {"ship:open_bays(true)", "false"},
        {"ship:is_in_air()", "false"},
        {"plane:is_in_air()", "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(c.value, eval(c.expression));
    }
    // Only state 3 is on the ground; every other state flies.
    for (const std::int32_t state : {1, 2, 3, 4})
    {
        plane.LandingStatus = state;
        EXPECT_EQ(state == 3 ? "false" : "true", eval("plane:is_in_air()")) << state;
    }
    // A plane without flight data keeps its doors; without an airfield of
    // its player it is not sent to land.
    plane.LandingStatus = 0;
    EXPECT_EQ("false", eval("plane:open_bays(true)"));
    run("ship:set_flying_height(100, 200) ship:send_to_landing('nobody') plane:send_to_landing('nobody')");
    // Still 0, so the order to land was not taken up. The calls on the ship in the same chunk must
    // be harmless as well.
    EXPECT_EQ(0, plane.LandingStatus);
}

TEST_F(TLUnitScriptClassWeaponsTest, submarineDepthFollowsTheThreeModesAndAnotherModeKeepsTheDepth)
{
    TLShip& sub = make<TLShip>("sub", TLUnit::UF_SHIP);
    make<TLUnit>("plain", 0);
    struct Case
    {
        const char* call;
        float depth;
        std::int32_t mode;
    };
    // Rows run in order on one submarine. An unknown mode such as 5 is still stored as the status
    // but leaves the depth of the row before, here -20. The last row addresses a unit that is no
    // ship, so the submarine keeps the 0 and 0 it had.
    const Case cases[] = {
        {"sub:set_submarine_depth(SS_PERISCOPE)", -20.0f, 1},
        {"sub:set_submarine_depth(5)", -20.0f, 5},
        {"sub:set_submarine_depth(SS_MAX_DEPTH)", -60.0f, 2},
        {"sub:set_submarine_depth(-1)", -60.0f, -1},
        {"sub:set_submarine_depth(SS_SURFACE)", 0.0f, 0},
        {"plain:set_submarine_depth(2)", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        run(c.call);
        EXPECT_EQ(c.depth, sub.CurrentNeededYForSubmarine);
        EXPECT_EQ(c.mode, sub.SubmarineStatus);
    }
}

TEST_F(TLUnitScriptClassWeaponsTest, rocketReloadReachesEveryLoadedLauncherBelowTheUnitInWholeSteps)
{
    TLShip& ship = make<TLShip>("ship", TLUnit::UF_SHIP);
    TLCannonUnit& launcher = gun("launcher", 1);
    TLCannonUnit& mountedLauncher = gun("mounted", 1);
    TLCannonUnit& empty = gun("empty", 1);
    // One launcher hangs on another, so the call has to walk the whole tree, unlike
    // set_current_ammo. The third gun names no loaded unit and must be passed over.
    ship.addSubUnit(&launcher);
    launcher.addSubUnit(&mountedLauncher);
    ship.addSubUnit(&empty);
    make<TLUnit>("round_1", 0);
    make<TLUnit>("round_2", 0);
    launcher.mDropUnitName = "round_1";
    mountedLauncher.mDropUnitName = "round_2";
    const std::int32_t emptyHidden = empty.mDropUnitUnvisible;
    struct Case
    {
        const char* time;
        std::int32_t hidden;
        std::int32_t reload;
        float reloadMax;
    };
    // The two counters are whole steps and the maximum keeps its fraction: 80.7 gives 80 and 80.7.
    // At 50 and below the hidden time equals the reload time, while at 80 it is 30.
    const Case cases[] = {
        {"80", 30, 80, 80.0f},
        {"50", 50, 50, 50.0f},
        {"40", 40, 40, 40.0f},
        {"80.7", 30, 80, 80.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        run(std::string("ship:set_rockets_reload_time(") + c.time + ")");
        for (const TLCannonUnit* loaded : {&launcher, &mountedLauncher})
        {
            EXPECT_EQ(c.hidden, loaded->mDropUnitUnvisible);
            EXPECT_EQ(c.reload, loaded->TimeToReloadBomb);
            EXPECT_FLOAT_EQ(c.reloadMax, loaded->getTimeToReloadBombMax());
        }
        EXPECT_EQ(emptyHidden, empty.mDropUnitUnvisible) << "a gun with nothing loaded keeps its own";
    }
    // Nothing that is no whole number of steps reaches the counters.
    for (const char* time : {"0/0", "1/0", "1e12"})
    {
        SCOPED_TRACE(time);
        run(std::string("ship:set_rockets_reload_time(") + time + ")");
        EXPECT_EQ(80, launcher.TimeToReloadBomb);
    }
}

TEST_F(TLUnitScriptClassWeaponsTest, wrongCallsAreRefusedByNameAndChangeNothing)
{
    TLShip& ship = make<TLShip>("ship", TLUnit::UF_SHIP);
    // Covers a wrong type, a missing argument and one argument too many. Even a getter refuses an
    // extra argument, and set_flying_height needs both of its numbers.
    const char* const calls[] = {
        "ship:set_current_ammo('x')",     "ship:set_current_ammo()",      "ship:get_ammo_count(1)",
        "ship:have_bomb({})",             "ship:drop_available_bomb(1)",  "ship:open_bays()",
        "ship:set_auto_reload_guns()",    "ship:set_rack_airplane({})",   "ship:get_rack_airplane(1)",
        "ship:set_plane_reload_counter()", "ship:get_plane_reload_counter(1)", "ship:set_flying_height(1)",
        "ship:set_throw_bomb_height('x')", "ship:set_throw_bomb_radius()", "ship:send_to_landing()",
        "ship:is_in_air(1)",              "ship:set_torpedo_attack_enabled()", "ship:is_torpedo_attack_enabled(1)",
        "ship:set_rockets_reload_time({})", "ship:set_submarine_depth('deep')",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        EXPECT_NE(0, level.context->doString(call));
    }
    // The values a new ship starts with, so a setter that wrote before checking its arguments
    // would show here.
    EXPECT_EQ(1000, ship.ReloadCounter);
    EXPECT_EQ(-1, ship.CreateRack);
    EXPECT_TRUE(ship.TorpedoAttackEnabled);
}
