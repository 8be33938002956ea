/*
 * Runs Lua snippets against a unit and compares the C++ object with what each snippet should have
 * done to it, and reads C++ state back through Lua expressions. The first tests build the class on
 * a bare context. The rest share a fixture that leaves the script objects u and other in Lua
 * globals and keeps references to the same two units in C++. A typical test sets fields to marker
 * values, runs a call, then checks both what should change and what should stay. Refused input
 * shows as unchanged state plus a log line naming the method, or as a Lua runtime error.
 */
#include "TLUnitScriptClass.h"

#include "ScriptTestSupport.h"
#include "UnitScriptTestSupport.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

// Constructing the class is what puts the constants into the context, so the names are looked up
// right after it without running a script.
TEST(TLUnitScriptClass, constantsReadBackAsNumbers)
{
    ScriptTestEnvironment env;
    ScriptContextRef context = makeShared<ScriptContext>("Default");
    TLUnitScriptClass units(context);
    struct Case { const char* name; double value; };
    const Case cases[] = {{"TLCT_MESH", 0}, {"TLCT_SLOT", 1}, {"SS_SURFACE", 0}, {"SS_PERISCOPE", 1}, {"SS_MAX_DEPTH", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A missing global would come back as something other than a number. The assertion ends
        // the test there, so the value is not read from an object of the wrong type.
        ASSERT_TRUE(context->getGlobal(c.name).isNumber());
        EXPECT_EQ(c.value, context->getGlobal(c.name).getNumber());
    }
}

// The singleton pointer must follow the object's lifetime: set by the constructor and null again
// after the destructor, so a later test can build its own instance.
TEST(TLUnitScriptClass, isTheSingletonForItsLife)
{
    ScriptTestEnvironment env;
    ScriptContextRef context = makeShared<ScriptContext>("Default");
    // Held by a smart pointer rather than as a local, so the test can destroy it midway and look
    // at the singleton afterwards.
    auto units = std::make_unique<TLUnitScriptClass>(context);
    EXPECT_EQ(units.get(), TLUnitScriptClass::getSingletonPtr());
    units.reset();
    EXPECT_EQ(nullptr, TLUnitScriptClass::getSingletonPtr());
}

// The names are compared as a sequence, so moving a method fails the test just as adding, dropping
// or renaming one does. A new registration needs its name here at the same position, and the count
// below raised with it.
TEST(TLUnitScriptClass, registersItsMethodsInTheGamesOrder)
{
    ScriptTestEnvironment env;
    ScriptContextRef context = makeShared<ScriptContext>("Default");
    TLUnitScriptClass units(context);
    const std::vector<std::string> order = {
        "get_name", "get_prototype", "get_template_name", "assign_position", "get_position", "set_position",
        "get_rotation", "set_rotation", "set_orientation", "set_orient_by_x", "yaw", "roll", "pitch",
        "convert_to_ship", "move_relative", "move_by_direction", "attack_pos", "attack_targets", "getFoolKoef",
        "getFoolCannotMove", "setFoolKoef", "setFoolCannotMove", "path_point_clear", "path_point_add",
        "path_point_clear_when_attack", "is_have_user_target", "is_reach_point", "can_fire", "get_player_id",
        "set_script_on_reach_point", "is_selected", "is_ship", "is_air", "set_can_fire", "is_dead", "is_stay",
        "set_visible", "set_flags", "reset_flags", "is_set_flags", "is_direct_control", "reset_orientation",
        "set_is_target", "set_health", "get_health", "set_maxhealth", "get_maxhealth", "set_health_percent",
        "get_health_percent", "set_auto_reload_guns", "set_rack_airplane", "get_rack_airplane",
        "set_plane_reload_counter", "get_plane_reload_counter", "get_protected_unit", "set_protected_unit",
        "is_protection_command", "set_flying_height", "get_my_min_speed", "get_my_max_speed",
        "set_throw_bomb_height", "set_throw_bomb_radius", "set_priority_target", "set_experience",
        "get_experience", "set_moral", "set_submarine_depth", "set_visible_name", "have_bomb", "send_to_landing",
        "is_in_air", "getDistanceToFirstEnemy", "is_torpedo_attack_enabled", "set_torpedo_attack_enabled",
        "get_ammo_count", "set_current_ammo", "open_bays", "drop_available_bomb", "is_visible_for_player",
        "set_distance_type", "set_rockets_reload_time", "clear_user_target",
    };
    // Checks the expected list itself before it is compared: an entry lost while editing the list
    // stops here with a plain count.
    ASSERT_EQ(82u, order.size());
    EXPECT_EQ(order, units.getMethodNames());
}

namespace
{
// A unit made by a script from a template in the store; `u` holds its object
// and `other` the object of a second, hand-made unit.
class TLUnitScriptClassMethodsTest : public UnitScriptFixture
{
protected:
    // The order matters: the template has to be in the store and the second unit registered before
    // the script runs, because the script creates from the one and looks up the other by name.
    TLUnitScriptClassMethodsTest()
    {
        ObjectAttributeRef box = storeTemplate("box");
        // Puts a nested attribute into the template, so a test can follow
        // u:get_prototype().Flags.Mark down to a known value of 7.
        getChildObject(box, "Flags", true)->createChild(ATTR_INTEGER, "Mark")->fromString("7");
        otherUnit = addUnit("other");
        run("u = tl_create_unit('box', 'crate', 0, 0, 0) other = tl_get_unit('other')");
        // Looked up by the name the script gave. If the creation failed this reference is null,
        // which the first test of the fixture asserts before anything uses it.
        unit = manager->getUnit("crate");
    }
    Ogre::SceneNode& node() const { return *unit->getSceneNode(); }
    // Where the unit's own axis points in its parent's space.
    Ogre::Vector3 turned(const Ogre::Vector3& axis) const { return node().getOrientation() * axis; }

    TLUnitRef otherUnit;
    TLUnitRef unit;
};
}

TEST_F(TLUnitScriptClassMethodsTest, identityMethodsReadTheUnit)
{
    ASSERT_TRUE(unit);
    // Written straight into the field, so the 3 that get_player_id returns must come from the unit
    // and not from a script setter.
    unit->PlayerID = 3;
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // Values are compared as text, numbers included. The prototype answers with the template's
    // name, box, while the unit itself answers with crate. The last row shows that the methods
    // follow the object they are called on and not the unit made last.
    const Case cases[] = {
        {"u:get_name()", "crate"},
        {"u:get_template_name()", "box"},
        {"u:get_player_id()", "3"},
        {"u:get_prototype():get_name()", "box"},
        {"u:get_prototype().Flags.Mark:get_value()", "7"},
        {"other:get_name()", "other"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(c.value, eval(c.expression));
    }
}

// A coordinate missing from the table counts as zero and not as "keep the old one", and nil in
// place of the table counts as three zeros. So {x = 5} moves the unit from (9, 9, 9) to (5, 0, 0).
TEST_F(TLUnitScriptClassMethodsTest, setPositionPlacesTheUnitWhereGetPositionFindsIt)
{
    struct Case
    {
        const char* table;
        Ogre::Vector3 position;
    };
    const Case cases[] = {
        {"{x = 1, y = 2, z = 3}", {1, 2, 3}},
        {"{x = 5}", {5, 0, 0}},
        {"{y = -40, z = 7.5}", {0, -40, 7.5f}},
        {"nil", {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        // A start with no zero in it makes the expected zeros meaningful: a setter that skipped
        // missing fields would leave a 9 behind.
        node().setPosition(9, 9, 9);
        run(std::string("u:set_position(") + c.table + ") p = u:get_position()");
        // Exact comparison works because the inputs, 7.5 included, are held by a float without
        // rounding.
        EXPECT_EQ(c.position, unit->getPosition());
        const LuaObject p = global("p");
        EXPECT_EQ(c.position, Ogre::Vector3(p.getField("x").getNumber(), p.getField("y").getNumber(),
                                            p.getField("z").getNumber()));
    }
}

// Fixes the layout of the Rotation vector: x is roll, y is pitch and z is yaw. Missing fields
// become zero and foreign keys are ignored, so {pitch = -4, x = 8} gives (0, -4, 0) and the 8 does
// not land in the roll.
TEST_F(TLUnitScriptClassMethodsTest, setRotationTakesRollPitchAndYawAndGetRotationGivesThemBack)
{
    struct Case
    {
        const char* table;
        Ogre::Vector3 rotation;
    };
    const Case cases[] = {
        {"{yaw = 90}", {0, 0, 90}},
        {"nil", {0, 0, 0}},
        {"{}", {0, 0, 0}},
        {"{roll = 1, pitch = 2, yaw = 3}", {1, 2, 3}},
        {"{pitch = -4, x = 8}", {0, -4, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        unit->Rotation = Ogre::Vector3(7, 8, 9);
        run(std::string("u:set_rotation(") + c.table + ") r = u:get_rotation()");
        EXPECT_EQ(c.rotation, unit->Rotation);
        const LuaObject r = global("r");
        EXPECT_EQ(c.rotation, Ogre::Vector3(r.getField("roll").getNumber(), r.getField("pitch").getNumber(),
                                            r.getField("yaw").getNumber()));
    }
}

// Covers two families of calls. The setters aim one of the unit's own axes along a direction, -Z
// for set_orientation and X for set_orient_by_x, while yaw, roll and pitch add degrees to the
// present turn.
TEST_F(TLUnitScriptClassMethodsTest, orientationMethodsTurnTheUnitsNode)
{
    // A start that is neither level nor straight, so a setter that added to the old orientation
    // instead of replacing it would miss its direction. The axis is normalised because a
    // quaternion built from an angle needs a unit axis.
    const Ogre::Quaternion tilted(Ogre::Degree(30), Ogre::Vector3(1, 1, 0).normalisedCopy());
    struct Case
    {
        const char* call;
        // Where the unit starts: the setters replace it, the turns add to it.
        Ogre::Quaternion start;
        // The unit's own axis to watch, followed by where it must point once the call is done.
        Ogre::Vector3 axis;
        Ogre::Vector3 direction;
    };
    // Directions need not have length one: (0, 3, 4) has length 5 and so points -Z along (0, 0.6,
    // 0.8). A yaw of 90 degrees carries -Z to -X, and two yaws of 45 add up to carry X to -Z.
    const Case cases[] = {
        {"u:set_orientation(1, 0, 0)", tilted, Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::UNIT_X},
        {"u:set_orientation(0, 0, -5)", tilted, Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::NEGATIVE_UNIT_Z},
        {"u:set_orientation(0, 3, 4)", tilted, Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3(0, 0.6f, 0.8f)},
        {"u:set_orient_by_x(0, 0, 1)", tilted, Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Z},
        {"u:set_orient_by_x(1, 0, 0)", tilted, Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_X},
        {"u:yaw(90)", Ogre::Quaternion::IDENTITY, Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::NEGATIVE_UNIT_X},
        {"u:roll(90)", Ogre::Quaternion::IDENTITY, Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Y},
        {"u:pitch(90)", Ogre::Quaternion::IDENTITY, Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::UNIT_Y},
        {"u:yaw(45) u:yaw(45)", Ogre::Quaternion::IDENTITY, Ogre::Vector3::UNIT_X, Ogre::Vector3::NEGATIVE_UNIT_Z},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        node().setOrientation(c.start);
        // Position and Rotation get values of their own here because turning the node must leave
        // both alone. Rotation is a separate field of the unit, not a view of the node's
        // orientation.
        node().setPosition(1, 2, 3);
        unit->Rotation = Ogre::Vector3(4, 5, 6);
        run(c.call);
        // The turns go through sines and square roots, so the direction is compared with a small
        // tolerance, while the untouched vectors below are compared exactly.
        EXPECT_TRUE(turned(c.axis).positionEquals(c.direction, 1e-4f)) << turned(c.axis);
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), unit->getPosition());
        EXPECT_EQ(Ogre::Vector3(4, 5, 6), unit->Rotation);
    }
}

// The second call starts from a node that already faces the direction. It has to arrive at the
// same turn, with no drift and no extra roll.
TEST_F(TLUnitScriptClassMethodsTest, setOrientationTwiceEqualsOnce)
{
    run("u:set_orientation(1, 0, 0)");
    const Ogre::Quaternion once = node().getOrientation();
    run("u:set_orientation(1, 0, 0)");
    EXPECT_TRUE(once.equals(node().getOrientation(), Ogre::Degree(0.01f)));
}

TEST_F(TLUnitScriptClassMethodsTest, resetOrientationDropsTheChosenComponentsAndRenormalises)
{
    // The expected components after normalising: h when two equal ones are left, t when three are.
    const float h = std::sqrt(0.5f);
    const float t = 1 / std::sqrt(3.0f);
    struct Case
    {
        const char* call;
        Ogre::Quaternion start;
        Ogre::Quaternion result;
    };
    // The flags drop x, y and z in that order, and the quaternions are written w first. Dropping x
    // from (1, 1, 1, 1) leaves three equal parts with a length of sqrt(3) times one part, so each
    // becomes 1 / sqrt(3). With all three dropped only w is left and the unit stands unturned.
    const Case cases[] = {
        {"u:reset_orientation(false, false, false)", {2, 0, 2, 0}, {h, 0, h, 0}},
        {"u:reset_orientation(true, false, false)", {1, 1, 1, 1}, {t, 0, t, t}},
        {"u:reset_orientation(false, true, false)", {1, 1, 1, 1}, {t, t, 0, t}},
        {"u:reset_orientation(false, false, true)", {1, 1, 1, 1}, {t, t, t, 0}},
        {"u:reset_orientation(true, true, true)", {1, 1, 1, 1}, {1, 0, 0, 0}},
        // Lua's 0 is true.
        {"u:reset_orientation(0, nil, nil)", {1, 1, 1, 1}, {t, 0, t, t}},
        // A half turn about the dropped axis leaves no turn, not NaNs.
        {"u:reset_orientation(false, true, false)", {0, 0, 1, 0}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        node().setOrientation(c.start);
        run(c.call);
        const Ogre::Quaternion q = node().getOrientation();
        // Components are compared one by one instead of as rotations, which shows directly that
        // the dropped one is zero. A NaN would fail here too, since it is not near any number.
        EXPECT_NEAR(c.result.w, q.w, 1e-5f);
        EXPECT_NEAR(c.result.x, q.x, 1e-5f);
        EXPECT_NEAR(c.result.y, q.y, 1e-5f);
        EXPECT_NEAR(c.result.z, q.z, 1e-5f);
    }
}

TEST_F(TLUnitScriptClassMethodsTest, assignPositionCopiesPlaceTurnAndSpeedOnly)
{
    // The source differs from the target in place, turn and speed, so each of the three copies can
    // be seen on its own.
    otherUnit->getSceneNode()->setPosition(10, 0, 5);
    otherUnit->getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(45), Ogre::Vector3::UNIT_Y));
    otherUnit->Speed = Ogre::Vector3(1, 2, 3);
    // These two fields must survive the copy. They hold values the other unit was not given, so an
    // assignment of the whole unit would show.
    unit->MovePoint = Ogre::Vector3(9, 9, 9);
    unit->Rotation = Ogre::Vector3(4, 5, 6);
    run("u:assign_position(other)");
    EXPECT_EQ(Ogre::Vector3(10, 0, 5), node().getPosition());
    EXPECT_TRUE(node().getOrientation().equals(otherUnit->getSceneNode()->getOrientation(), Ogre::Degree(0.01f)));
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), unit->Speed);
    EXPECT_EQ(Ogre::Vector3(9, 9, 9), unit->MovePoint);
    EXPECT_EQ(Ogre::Vector3(4, 5, 6), unit->Rotation);
    // Without a unit to copy from nothing changes; without any table the call is refused.
    run("u:assign_position({})");
    // The error code shows that nil is stopped as a bad argument, unlike the empty table above,
    // which runs and does nothing.
    EXPECT_EQ(LUA_ERRRUN, level.context->doString("u:assign_position(nil)"));
    EXPECT_EQ(Ogre::Vector3(10, 0, 5), node().getPosition());
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), unit->Speed);
}

// The argument is first tried as a key of the text table. When no text is found the argument
// itself is shown, an unknown id included. A number is taken as its text, and nil leaves the
// present name.
TEST_F(TLUnitScriptClassMethodsTest, setVisibleNameShowsTheTableTextOfAnIdAndAnyOtherTextAsItIs)
{
    host.texts["IDS_NAME_PUSHKA1"] = u"\u041f\u0443\u0448\u043a\u0430 1";
    // The second character takes two UTF-16 units in the table, so a conversion that copied unit
    // by unit would give a name of three characters instead of two.
    host.texts["IDS_NAME_ANCHOR"] = u"\u2693\U0001F6A2";
    struct Case
    {
        const char* argument;
        std::wstring shown;
    };
    // The row of escaped bytes is UTF-8 text given directly by the script. It has to be decoded to
    // the same wide characters as text from the table, not widened byte by byte.
    const Case cases[] = {
        {"'IDS_NAME_PUSHKA1'", L"\u041f\u0443\u0448\u043a\u0430 1"},
        // A character past the basic plane is one wide character.
        {"'IDS_NAME_ANCHOR'", L"\u2693\U0001F6A2"},
        {"'IDS_NAME_UNKNOWN'", L"IDS_NAME_UNKNOWN"},
        {"'Ivan'", L"Ivan"},
        {"'\xd0\x81\xd0\xb6 \xf0\x9f\x9a\xa2'", L"\u0401\u0436 \U0001F6A2"},
        {"42", L"42"},
        {"nil", L"before"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // A known old name, set again for each row, so the nil row can prove that nothing was
        // written.
        unit->VisibleName = L"before";
        run(std::string("u:set_visible_name(") + c.argument + ")");
        EXPECT_TRUE(c.shown == unit->VisibleName);
    }
}

TEST_F(TLUnitScriptClassMethodsTest, convertToShipChangesNothing)
{
    unit->Flags = TLUnit::UF_UPDATEABLE;
    node().setPosition(1, 2, 3);
    // The flag is set as the last statement of the chunk, so it becomes true only if the calls
    // before it, including those on nil and on an empty table, raised no error.
    run("u:convert_to_ship() u.convert_to_ship(nil) u.convert_to_ship({}) done = true");
    EXPECT_TRUE(global("done").getBoolean());
    EXPECT_EQ(TLUnit::UF_UPDATEABLE, unit->Flags);
    EXPECT_FALSE(unit->isShip());
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), unit->getPosition());
}

// Scripts may keep an object after its unit is gone. Each method then has to return a fixed value
// instead of raising an error: nil, false, or a number such as -1 for the player id and 1 for
// getFoolKoef.
TEST_F(TLUnitScriptClassMethodsTest, everyMethodOnAnObjectWithoutAUnitGivesItsNeutralResult)
{
    const std::uint64_t destroyed = TLUnit::mDestructorCalled;
    // The test's own reference has to go first, as it would keep the unit alive after the removal.
    unit.setNull();
    run("tl_remove_unit('crate')");
    manager->onlyGraphUpdate();
    // Confirms that the unit was really destroyed. Otherwise the table below would be run against
    // a living unit and prove nothing about a stale object.
    ASSERT_EQ(destroyed + 1, TLUnit::mDestructorCalled);
    const Ogre::Vector3 otherPlace(3, 4, 5);
    otherUnit->getSceneNode()->setPosition(otherPlace);
    struct Case
    {
        const char* method;
        // Starts with a comma where there are arguments, because the text is pasted behind the
        // object in the call.
        const char* arguments;
        const char* result;
    };
    const Case cases[] = {
        {"get_name", "", "nil"},
        {"get_prototype", "", "nil"},
        {"get_template_name", "", "nil"},
        {"get_player_id", "", "-1"},
        {"get_position", "", "nil"},
        {"get_rotation", "", "nil"},
        {"assign_position", ", other", "nil"},
        {"set_position", ", {x = 1}", "nil"},
        {"set_rotation", ", {yaw = 1}", "nil"},
        {"set_orientation", ", 1, 0, 0", "nil"},
        {"set_orient_by_x", ", 1, 0, 0", "nil"},
        {"yaw", ", 90", "nil"},
        {"roll", ", 90", "nil"},
        {"pitch", ", 90", "nil"},
        {"convert_to_ship", "", "nil"},
        {"reset_orientation", ", true, true, true", "nil"},
        {"set_visible_name", ", 'x'", "nil"},
        {"move_relative", ", {x = 1}, true", "nil"},
        {"move_by_direction", ", 10, true", "nil"},
        {"attack_pos", ", {x = 1}", "nil"},
        {"attack_targets", ", 'a|b'", "nil"},
        {"getFoolKoef", "", "1"},
        {"getFoolCannotMove", "", "false"},
        {"setFoolKoef", ", 2", "nil"},
        {"setFoolCannotMove", ", true", "nil"},
        {"path_point_clear", "", "nil"},
        {"path_point_add", ", {x = 1}, true", "nil"},
        {"path_point_clear_when_attack", ", true", "nil"},
        {"is_have_user_target", "", "false"},
        {"is_reach_point", ", {pos = {x = 0}, radius = 1e9}", "false"},
        {"can_fire", "", "false"},
        {"set_script_on_reach_point", ", 'x = 1', {x = 0}, 5", "nil"},
        {"is_selected", "", "false"},
        {"is_ship", "", "false"},
        {"is_air", "", "false"},
        {"set_can_fire", ", true", "nil"},
        {"is_dead", "", "false"},
        {"is_stay", "", "false"},
        {"set_visible", ", true", "nil"},
        {"set_flags", ", -1", "nil"},
        {"reset_flags", ", -1", "nil"},
        {"is_set_flags", ", -1", "false"},
        {"is_direct_control", "", "false"},
        {"set_is_target", ", true", "nil"},
        {"set_health", ", 5", "nil"},
        {"get_health", "", "0"},
        {"set_maxhealth", ", 5", "nil"},
        {"get_maxhealth", "", "0"},
        {"set_health_percent", ", 5", "nil"},
        {"get_health_percent", "", "0"},
        {"get_protected_unit", "", "nil"},
        {"set_protected_unit", ", 'x'", "nil"},
        {"is_protection_command", "", "false"},
        {"get_my_min_speed", "", "-1"},
        {"get_my_max_speed", "", "-1"},
        {"set_priority_target", ", 1, 1", "nil"},
        {"set_experience", ", 0.5", "nil"},
        {"get_experience", "", "0"},
        {"set_moral", ", 0.5", "nil"},
        {"getDistanceToFirstEnemy", "", "0"},
        {"is_visible_for_player", ", 0", "false"},
        {"set_distance_type", ", 1", "nil"},
        {"clear_user_target", "", "nil"},
        {"set_current_ammo", ", 1", "nil"},
        {"get_ammo_count", "", "0"},
        {"have_bomb", "", "false"},
        {"drop_available_bomb", "", "nil"},
        {"open_bays", ", true", "false"},
        {"set_auto_reload_guns", ", true", "nil"},
        {"set_rack_airplane", ", 2", "nil"},
        {"get_rack_airplane", "", "-1"},
        {"set_plane_reload_counter", ", 2", "nil"},
        {"get_plane_reload_counter", "", "0"},
        {"set_flying_height", ", 100, 200", "nil"},
        {"set_throw_bomb_height", ", 100", "nil"},
        {"set_throw_bomb_radius", ", 100", "nil"},
        {"send_to_landing", ", 'x'", "nil"},
        {"is_in_air", "", "false"},
        {"set_torpedo_attack_enabled", ", false", "nil"},
        {"is_torpedo_attack_enabled", "", "false"},
        {"set_rockets_reload_time", ", 80", "nil"},
        {"set_submarine_depth", ", 2", "nil"},
    };
    // The removed unit's object, a script's own tables, and a "_ptr" that is
    // no handle.
    for (const char* object : {"u", "{}", "{_ptr = 1}", "{_ptr = other}"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(object) + ":" + c.method);
            run(std::string("o = ") + object);
            // The method is taken from u and called with a dot, so any object can be passed as
            // self. For yaw this builds u.yaw(o, 90); a plain table such as {} has no yaw of its
            // own to call with a colon.
            EXPECT_EQ(c.result, eval(std::string("u.") + c.method + "(o" + c.arguments + ")"));
        }
    // The other unit copies nothing from a unit that is gone, and no table
    // that merely holds it reaches it.
    run("other:assign_position(u)");
    EXPECT_EQ(otherPlace, otherUnit->getPosition());
    // The rows above include set_flags with -1, which has every bit set, and set_is_target with
    // true. Had {_ptr = other} been taken for a unit, these fields would have changed.
    EXPECT_EQ(TLUnit::UF_UPDATEABLE, otherUnit->Flags);
    EXPECT_FALSE(otherUnit->IsTarget);
}

// Two kinds of bad input are refused alike: NaN and infinity, which Lua gives for 0/0 and 1/0, and
// finite coordinates or distances too large for the battle, such as 2e6.
TEST_F(TLUnitScriptClassMethodsTest, noFiniteNumberAndNoPlaceWithinTheBattleChangeTheUnitsStateAndAreLogged)
{
    const char* const calls[] = {
        "u:set_health(0/0)",
        "u:set_maxhealth(1/0)",
        "u:set_health_percent(0/0)",
        "u:setFoolKoef(-1/0)",
        "u:set_experience(0/0)",
        "u:set_moral(0/0)",
        "u:move_relative({x = 0/0}, true)",
        "u:move_relative({z = 2e6}, true)",
        "u:move_by_direction(1/0, true)",
        "u:move_by_direction(-3e6, true)",
        "u:attack_pos({x = 0/0})",
        "u:attack_pos({z = 5e6})",
        "u:path_point_add({x = 1/0}, true)",
        "u:set_script_on_reach_point('x = 1', {x = 1/0}, 5)",
        "u:set_script_on_reach_point('x = 1', {x = 1e7}, 5)",
        "u:set_script_on_reach_point('x = 1', {x = 1}, 0/0)",
        "u:is_reach_point({pos = 5, radius = 1e9})",
    };
    // A plane takes a route; every other order reaches any unit.
    unit->Flags |= TLUnit::UF_IS_PLANE;
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        // The state is written anew for every call, so a change made by one call is reported under
        // that call and cannot spill into the next.
        node().setPosition(1, 2, 3);
        unit->setMaxHealth(80);
        unit->setHealth(40);
        unit->FoolKoef = 0.5f;
        unit->ProfessionalismPercent = 0.3f;
        unit->Mood = 0.7f;
        unit->MovePoint = Ogre::Vector3(4, 5, 6);
        unit->PointAttack = Ogre::Vector3(7, 8, 9);
        unit->IsUserTarget = false;
        level.env.log.lines.clear();
        // Storing the result replaces the one from the previous call. Calls that return nothing
        // leave nil in r, which also reads as false below.
        run(std::string("r = ") + call);
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), unit->getPosition());
        EXPECT_EQ(40.0f, unit->Health);
        EXPECT_EQ(80.0f, unit->MaxHealth);
        EXPECT_EQ(0.5f, unit->FoolKoef);
        EXPECT_EQ(0.3f, unit->ProfessionalismPercent);
        EXPECT_EQ(0.7f, unit->Mood);
        EXPECT_EQ(Ogre::Vector3(4, 5, 6), unit->MovePoint);
        EXPECT_EQ(Ogre::Vector3(7, 8, 9), unit->PointAttack);
        EXPECT_FALSE(unit->IsUserTarget);
        EXPECT_TRUE(unit->ScriptOnReachPoint.empty());
        // Nothing is reached at a place the unit cannot be.
        EXPECT_FALSE(global("r").getBoolean());
        // Cuts the method name out of the call: skipping the two characters of "u:" and stopping
        // at the bracket turns "u:set_moral(0/0)" into "set_moral".
        const std::string method(call + 2, std::strchr(call, '('));
        EXPECT_TRUE(level.env.log.contains("ERROR: In function TLUnitScriptClass::" + method + ": ")) << method;
    }
}

TEST_F(TLUnitScriptClassMethodsTest, noFiniteNumberAndNoDirectionLeaveTheUnitAsItIsAndAreLogged)
{
    const Ogre::Quaternion start(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    // The limits differ from row to row. 1e39 is finite in Lua but beyond the largest float, about
    // 3.4e38; 3e38 fits a float but lies outside the battle; a direction of three zeros is finite
    // but points nowhere. One bad component refuses the whole call, so the x of 1 beside z = -1e39
    // is not applied either.
    const char* const calls[] = {
        "u:set_position({x = 0/0})",
        "u:set_position({y = 1/0})",
        "u:set_position({x = 1, z = -1e39})",
        "u:set_position({x = 3e38})",
        "u:set_position({y = -2e6})",
        "u:set_orientation(0/0, 0, 1)",
        "u:set_orientation(0, 0, 0)",
        "u:set_orient_by_x(1/0, 0, 0)",
        "u:set_orient_by_x(0, 0, 0)",
        "u:yaw(0/0)",
        "u:roll(1/0)",
        "u:pitch(-1e39)",
        "u:set_rotation({roll = 0/0})",
        "u:set_rotation({pitch = 1, yaw = -1/0})",
        "u:set_rotation({yaw = 1e39})",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        node().setPosition(1, 2, 3);
        // A turn of 30 degrees instead of none, so a refused call that reset the node would be
        // noticed.
        node().setOrientation(start);
        unit->setRotation(4, 5, 6);
        level.env.log.lines.clear();
        run(call);
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), unit->getPosition());
        EXPECT_TRUE(node().getOrientation().equals(start, Ogre::Degree(0.01f)));
        EXPECT_EQ(Ogre::Vector3(4, 5, 6), unit->Rotation);
        const std::string method(call + 2, std::strchr(call, '('));
        EXPECT_TRUE(level.env.log.contains("ERROR: In function TLUnitScriptClass::" + method + ": ")) << method;
    }
    // No direction at all is refused before the method runs.
    EXPECT_EQ(LUA_ERRRUN, level.context->doString("u:set_orientation()"));
    EXPECT_TRUE(node().getOrientation().equals(start, Ogre::Degree(0.01f)));
}

TEST_F(TLUnitScriptClassMethodsTest, directionsOfAnyFiniteLengthTurnTheUnitTheirWay)
{
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* call;
        Ogre::Vector3 axis;
        Ogre::Vector3 direction;
    };
    // Lengths whose square a float cannot hold: too small, too large.
    const Case cases[] = {
        {"u:set_orientation(1e-30, 0, 0)", Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::UNIT_X},
        {"u:set_orientation(3e38, 0, 3e38)", Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3(h, 0, h)},
        {"u:set_orient_by_x(0, 0, -1e-40)", Ogre::Vector3::UNIT_X, Ogre::Vector3::NEGATIVE_UNIT_Z},
        {"u:set_orient_by_x(0, 2e38, 0)", Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Y},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Starts from a turn that meets none of the expected directions, so a call that was
        // refused or ignored fails.
        node().setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Y));
        run(c.call);
        EXPECT_TRUE(turned(c.axis).positionEquals(c.direction, 1e-4f)) << turned(c.axis);
    }
}

TEST_F(TLUnitScriptClassMethodsTest, aScriptRepeatingARefusedCallWritesALineASecondWithTheCount)
{
    // A mission script that sets a bad place every frame of a minute.
    std::uint32_t now = 0;
    // Time moves only when the test advances the counter, so the number of lines does not depend
    // on how fast the machine runs.
    TLRepeatedLog::setClock([&now] { return now; });
    level.env.log.lines.clear();
    for (int frame = 0; frame < 3600; ++frame)
    {
        run("u:set_position({x = 0/0})");
        // A frame lasts 16 ms. After 62 frames 992 ms have passed, still within the second, and
        // the 63rd brings 1008 ms. Lines are therefore written at frames 0, 63, 126 and so on up
        // to 3591, which makes 1 + 57 = 58.
        now += 16;
    }
    const auto linesWith = [this](const std::string& text) {
        return std::count_if(level.env.log.lines.begin(), level.env.log.lines.end(),
                             [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    // One line at once, then one with its count for each 63 frames, the
    // first that come a second after the last line: 57.6 s of frames.
    EXPECT_EQ(58, linesWith("TLUnitScriptClass::set_position: a value that is no finite number"));
    // One fewer than above because the first line has no repeats to count. The refusals after
    // frame 3591 are still waiting for a report when the loop ends.
    EXPECT_EQ(57, linesWith("leaves the unit as it is (63 times since the last report)"));
}
