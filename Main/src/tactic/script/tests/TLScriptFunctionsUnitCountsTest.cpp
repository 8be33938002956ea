/*
 * Runs the Lua calls that count, list and send off units against a unit manager filled by hand. A
 * test adds units with chosen fields and flags, runs a Lua snippet that leaves its answer in a
 * global, and reads that global back in C++. Because the units aren't built from stored templates,
 * a case rests on the marks the test gives them. The second fixture extends the first with
 * aircraft whose arms and rounds are plain settings and whose ordered moves are recorded.
 */
#include "ControlTestUnits.h"
#include "UnitScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace
{
// The kind a test unit is given. OTHER sets neither the ship and ground fields nor the plane flag,
// so such a unit is told apart by the extra flags passed along with it.
enum class Shape
{
    SHIP,
    PLANE,
    GROUND,
    OTHER
};

class TLScriptFunctionsUnitCountsTest : public UnitScriptFixture
{
protected:
    TLUnitRef put(const std::string& name, Shape shape, std::int32_t player, const std::string& templateName = "T",
                  std::uint32_t flags = 0)
    {
        TLUnitRef built = addUnit(name, player);
        // A ground unit carries both marks, IsShip and IsGround. The 'ship' filter and the list of
        // movable units are still expected to leave it out, so IsShip alone does not make a ship.
        built->IsShip = shape == Shape::SHIP || shape == Shape::GROUND;
        built->IsGround = shape == Shape::GROUND;
        // Or-ed in, so that flags the unit already has from addUnit are kept.
        built->Flags |= flags | (shape == Shape::PLANE ? TLUnit::UF_IS_PLANE : 0u);
        built->TemplateName = templateName;
        built->setMaxHealth(100.0f);
        return built;
    }
    int number(const std::string& expression)
    {
        // The answer passes through the global `result`, which each call overwrites.
        run("result = " + expression);
        return static_cast<int>(global("result").getNumber());
    }
    // The names of a returned list, in its order.
    std::string names(const std::string& expression)
    {
        // Each name is followed by a space, the last one too, so the expected strings end in a
        // space and an empty list gives "". ipairs stops at the first nil, so a hole would cut the
        // list short.
        run("list = " + expression + " names = ''"
            " for _, u in ipairs(list) do names = names .. u:get_name() .. ' ' end");
        return global("names").getString();
    }
};
}

TEST_F(TLScriptFunctionsUnitCountsTest, countsByTypeAndLossesFollowTheUnitManager)
{
    put("a_ship0", Shape::SHIP, 0, "Kongo");
    put("b_plane0", Shape::PLANE, 0, "Zero");
    put("c_ship1", Shape::SHIP, 1, "Kongo");
    put("d_dead1", Shape::SHIP, 1, "Kongo")->setDead(true);
    put("e_ill0", Shape::SHIP, 0, "Kongo")->setHealth(50.0f);
    put("f_ill1", Shape::PLANE, 1, "Zero")->setHealth(20.0f);
    // The loss counts come from these tallies, not from dead units in the manager: side 0 has no
    // dead unit, yet its 'Ship' losses are 2. A type without an entry counts 0.
    manager->PlayerLosses = {{"Ship", 2}, {"Kongo", 2}};
    manager->EnemyLosses = {{"Air", 1}};
    struct Case
    {
        const char* call;
        int expected;
    };
    // Side 0 has a_ship0, b_plane0 and e_ill0 alive, which gives 2 for 'Ship', 1 for 'Air' and 3
    // for 'all'. On side 1 the dead ship drops out, leaving c_ship1 and f_ill1. 50 of 100 health
    // is not yet ill, 20 of 100 is. 'AIR' and 'All' show that the case of the letters does not
    // matter.
    const Case cases[] = {
        {"tl_get_my_units_by_type('Ship')", 2},
        {"tl_get_my_units_by_type('Air')", 1},
        {"tl_get_my_units_by_type('all')", 3},
        {"tl_get_my_units_by_type('Kongo')", 2},
        {"tl_get_enemy_units_by_type('Ship')", 1},
        {"tl_get_enemy_units_by_type('AIR')", 1},
        {"tl_get_enemy_units_by_type('All')", 2},
        {"tl_get_enemy_units_by_type('Zero')", 1},
        {"tl_get_my_death_units_by_type('Ship')", 2},
        {"tl_get_my_death_units_by_type('Air')", 0},
        {"tl_get_enemy_death_units_by_type('Air')", 1},
        {"tl_get_my_ill_units_by_type('Ship')", 0},
        {"tl_get_enemy_ill_units_by_type('All')", 1},
        {"tl_get_my_units_by_type('nothing')", 0},
        {"tl_get_enemy_death_units_by_type('nothing')", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.expected, number(c.call));
    }
    // No type at all is refused, not counted as a type of its own.
    EXPECT_EQ(LUA_ERRRUN, level.context->doString("n = tl_get_my_units_by_type(nil)"));
}

TEST_F(TLScriptFunctionsUnitCountsTest, unitsByTypeFilterOnKindSleepAndTemplate)
{
    // The names are added in alphabetical order, so the expected lists read in the order of these
    // lines.
    put("air", Shape::PLANE, 0, "Zero");
    put("bomb", Shape::OTHER, 0, "B", TLUnit::UF_DROPPED_ROUND);
    put("deep", Shape::OTHER, 0, "D", TLUnit::UF_DEPTH_CHARGE);
    put("ground", Shape::GROUND, 1, "Battery");
    put("missile", Shape::OTHER, 0, "M", TLUnit::UF_NO_SURFACE_EXPLOSION);
    put("ship", Shape::SHIP, 1, "Kongo");
    put("sleeper", Shape::SHIP, 1, "Kongo", TLUnit::UF_INACTIVE);
    put("torpedo", Shape::OTHER, 0, "Tp", TLUnit::UF_TORPEDO);
    // This unit and the next are in none of the lists below, not even with 'WithSleep': being dead
    // or marked RemoveByReachTarget rules a unit out.
    put("zdead", Shape::SHIP, 1, "Kongo")->setDead(true);
    put("zleaving", Shape::SHIP, 1, "Kongo")->RemoveByReachTarget = true;
    struct Case
    {
        const char* args;
        const char* expected;
    };
    // The arguments are the side, with -1 for both, the kind, and either 'WithSleep' or a template
    // name. Both Kongo ships of side 1 appear with 'WithSleep', but 'Kongo' in its place drops the
    // sleeper again.
    const Case cases[] = {
        {"-1, '', ''", "air bomb deep ground missile ship torpedo "},
        {"-1, '', 'WithSleep'", "air bomb deep ground missile ship sleeper torpedo "},
        {"1, 'ship', 'WithSleep'", "ship sleeper "},
        {"-1, 'air', ''", "air "},
        {"-1, 'ship', ''", "ship "},
        {"-1, 'ground', ''", "ground "},
        {"-1, 'bomb', ''", "bomb "},
        {"-1, 'torpedo', ''", "torpedo "},
        {"-1, 'deep', ''", "deep "},
        {"-1, 'missile', ''", "missile "},
        {"-1, 'Ship', 'Kongo'", "ship "},
        {"0, '', 'Kongo'", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(c.expected, names(std::string("tl_get_all_units_by_type(") + c.args + ")"));
    }
}

TEST_F(TLScriptFunctionsUnitCountsTest, movableUnitsAreAwakeShipsAndPlanesDeadOnesIncluded)
{
    put("a_plane", Shape::PLANE, 0);
    put("b_ground", Shape::GROUND, 0);
    put("c_sleeper", Shape::SHIP, 0, "T", TLUnit::UF_INACTIVE);
    put("d_dead", Shape::SHIP, 0)->setDead(true);
    put("e_other", Shape::OTHER, 0);
    put("f_ship1", Shape::SHIP, 1);
    EXPECT_EQ("a_plane d_dead f_ship1 ", names("tl_get_all_movable_units(-1)"));
    EXPECT_EQ("f_ship1 ", names("tl_get_all_movable_units(1)"));
}

TEST_F(TLScriptFunctionsUnitCountsTest, reachingTheTargetAnswersMinusOneZeroOrOne)
{
    put("arrived", Shape::SHIP, 0)->IsReachTarget = true;
    put("going", Shape::SHIP, 0);
    TLUnitRef dead = put("dead", Shape::SHIP, 0);
    dead->IsReachTarget = true;
    dead->setDead(true);
    // The dead unit has IsReachTarget set as well, so its answer of 1 shows that death outweighs
    // arrival. An unknown name answers like a dead unit.
    EXPECT_EQ(-1, number("tl_is_unit_reach_target('arrived')"));
    EXPECT_EQ(0, number("tl_is_unit_reach_target('going')"));
    EXPECT_EQ(1, number("tl_is_unit_reach_target('dead')"));
    EXPECT_EQ(1, number("tl_is_unit_reach_target('nobody')"));
}

namespace
{
// Armed and unarmed aircraft, with rounds and without, as the aircraft
// lookups read them.
class TLScriptFunctionsAircraftTest : public TLScriptFunctionsUnitCountsTest
{
protected:
    // The returned reference does not own the unit. It holds only as long as the manager keeps the
    // unit, since the local SharedRef ends with this call.
    ScriptedUnit& plane(const std::string& name, std::int32_t player, bool armed, bool ammo, bool dead = false)
    {
        SharedRef<ScriptedUnit> built(new ScriptedUnit(name, makeObjectAttribute("hand_made"), unitRoot));
        built->PlayerID = player;
        // UF_SELECTABLE is set from the start so that a test can see it being cleared.
        built->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE | TLUnit::UF_IS_PLANE;
        built->armed = armed;
        built->hasAmmo = ammo;
        built->setMaxHealth(100.0f);
        built->setDead(dead);
        manager->add(built);
        return *built;
    }
};
}

TEST_F(TLScriptFunctionsAircraftTest, aircraftCountsReadArmsAndRoundsAndTheVisibilityFlagsFollowTheSide)
{
    plane("a_empty0", 0, true, false);
    plane("b_full0", 0, true, true);
    plane("c_deadFull0", 0, true, true, true);
    plane("d_deadEmpty1", 1, true, false, true);
    plane("e_empty1", 1, true, false);
    plane("f_unarmed1", 1, false, false);
    // The two flags differ so that the answers tell them apart: side 0 gets the first, side 1 the
    // second.
    manager->HaveVisibleEnemyUnits = true;
    manager->EnemyHaveVisibleMyUnits = false;
    struct Case
    {
        const char* call;
        int expected;
    };
    // The first call counts living armed planes without rounds: a_empty0 and e_empty1 make 2, side
    // 1 alone 1. The ammo count includes the dead: b_full0 and c_deadFull0 make 2. `and 1 or 0`
    // turns a Lua boolean into a number that number() can read.
    const Case cases[] = {
        {"tl_get_count_planes_wth_bombs(-1)", 2},
        {"tl_get_count_planes_wth_bombs(1)", 1},
        {"tl_get_number_of_planes_with_ammo(0)", 2},
        {"tl_get_number_of_planes_with_ammo(1)", 0},
        {"tl_have_visible_enemy_units(0) and 1 or 0", 1},
        {"tl_have_visible_enemy_units(1) and 1 or 0", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.expected, number(c.call));
    }
}

TEST_F(TLScriptFunctionsAircraftTest, emptyArmedPlanesAreSentAwayOnceAndCannotBeSelected)
{
    ScriptedUnit& empty = plane("a_empty0", 0, true, false);
    ScriptedUnit& otherSide = plane("b_empty1", 1, true, false);
    ScriptedUnit& full = plane("c_full0", 0, true, true);
    run("tl_send_empty_plane_to_point({pos = {x = 100, y = 200, z = 300}, playerid = 0})");
    // Without a playerid both sides are addressed. a_empty0 is already on its way and gets no
    // second order, so only b_empty1 moves to (5, 5, 5).
    run("tl_send_empty_plane_to_point({pos = {x = 5, y = 5, z = 5}})");
    ASSERT_EQ(1u, empty.moves.size());
    EXPECT_EQ(Ogre::Vector3(100, 200, 300), Ogre::Vector3(empty.moves[0].x, empty.moves[0].y, empty.moves[0].z));
    EXPECT_TRUE(empty.RemoveByReachTarget);
    EXPECT_EQ(0u, empty.Flags & TLUnit::UF_SELECTABLE);
    ASSERT_EQ(1u, otherSide.moves.size());
    EXPECT_EQ(Ogre::Vector3(5, 5, 5), Ogre::Vector3(otherSide.moves[0].x, otherSide.moves[0].y, otherSide.moves[0].z));
    EXPECT_TRUE(full.moves.empty());
    // Nothing to go by: nobody moves and nothing fails.
    run("tl_send_empty_plane_to_point({playerid = 1})");
    run("tl_send_empty_plane_to_point({pos = 'north'})");
    EXPECT_EQ(1u, otherSide.moves.size());
}
