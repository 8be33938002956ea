/*
 * Checks what Lua scripts can do to units: create, find, list, remove, move, hand to a controller,
 * save and restore. A test runs a snippet in the level's Lua context, then compares the script's
 * globals with the unit manager, the scene and the log. Units are either built by the create call
 * from a stored template or registered by hand beforehand, when the test needs to choose their
 * state. Bad input is met in two ways: an argument of the wrong type raises a Lua error, while a
 * number that cannot be used is logged and the script goes on.
 */
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLPlaneFormation.h"
#include "TLUnitController.h"
#include "TLUnitControllerManager.h"
#include "UnitScriptTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using TLScriptFunctionsUnitsTest = UnitScriptFixture;
}

TEST_F(TLScriptFunctionsUnitsTest, creatingANameTwiceGivesTheSameUnitLogsTwiceAndMovesIt)
{
    storeTemplate("box");
    // The second call finds the unit the first one made, so the manager ends up with one 'crate',
    // moved to (10, 20, 30). The creation line is still logged for both calls, hence the count of
    // 2.
    run("a = tl_create_unit('box', 'crate', 1, 2, 3)"
        " b = tl_create_unit('box', 'crate', 10, 20, 30)"
        " same = a:get_name() == b:get_name()");
    EXPECT_TRUE(global("same").getBoolean());
    ASSERT_EQ(1u, manager->getUnits().size());
    const TLUnitRef crate = manager->getUnit("crate");
    ASSERT_TRUE(crate);
    EXPECT_EQ(unitRoot, crate->getSceneNode()->getParent());
    EXPECT_EQ(Ogre::Vector3(10, 20, 30), crate->getPosition());
    EXPECT_EQ(2, level.env.log.count("TLScriptFunctions::createUnit: create unit: box"));
}

TEST_F(TLScriptFunctionsUnitsTest, aPositionThatIsNoFiniteNumberOrBeyondTheBattleLeavesTheUnitWhereItIs)
{
    storeTemplate("box");
    struct Case
    {
        // Lua source for x, y and z. 0/0 gives NaN and 1/0 infinity; -1e39 is finite as a double
        // but too large for a float. 3e38 does fit a float, yet it lies beyond the battle, as does
        // -2e6. The last case shows that 1e6 in either direction is still accepted.
        const char* coordinates;
        // Where the unit has to be after the call. One bad coordinate refuses the whole position,
        // so the good ones beside it are not applied either.
        Ogre::Vector3 position;
        bool refused;
    };
    // 'crate' is new in the first case and moves from (4, 5, 6) in the others.
    const Case cases[] = {
        {"0/0, 0, 0", Ogre::Vector3::ZERO, true},
        {"4, 1/0, 6", {4, 5, 6}, true},
        {"4, 5, -1e39", {4, 5, 6}, true},
        {"3e38, 5, 6", {4, 5, 6}, true},
        {"4, -2e6, 6", {4, 5, 6}, true},
        {"-1e6, 1e6, 0", {-1e6f, 1e6f, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.coordinates);
        // Each case starts from the same place and does not inherit the one before. In the first
        // case there is no unit yet, so a refused position leaves the new one at zero.
        if (const TLUnitRef crate = manager->getUnit("crate"))
            crate->getSceneNode()->setPosition(4, 5, 6);
        // Emptied so that the message looked for below can only come from this case.
        level.env.log.lines.clear();
        run(std::string("made = tl_create_unit('box', 'crate', ") + c.coordinates + ")");
        // Refusing the position does not refuse the unit: the script still gets it back.
        EXPECT_FALSE(global("made").isNil());
        const TLUnitRef crate = manager->getUnit("crate");
        ASSERT_TRUE(crate);
        EXPECT_EQ(c.position, crate->getPosition());
        EXPECT_EQ(c.refused, level.env.log.contains("leaves it where it is"));
    }
    // What is no number at all is refused by name before anything is made or moved.
    const Ogre::Vector3 before = manager->getUnit("crate")->getPosition();
    // Arguments 3, 4 and 5 are all wrong here; the error names the first of them.
    EXPECT_EQ(LUA_ERRRUN, level.context->doString("tl_create_unit('box', 'crate', 'four', {}, nil)"));
    EXPECT_NE(std::string::npos, level.alerts().find("tl_create_unit: argument 3: number expected, got string"))
        << level.alerts();
    EXPECT_EQ(before, manager->getUnit("crate")->getPosition());
}

TEST_F(TLScriptFunctionsUnitsTest, newUnitsJoinTheFormationsGroupOrOneChosenByTheirKind)
{
    // What getGroupID() gives for a unit that has joined no group.
    constexpr std::int32_t NO_GROUP = -1;
    struct Case
    {
        const char* label;
        bool plane;
        bool ship;
        const char* templateName;
        // Reaches the unit as the Icon of its template info. For a plane, the character values of
        // this text are added to 201988.
        const char* typeName;
        // -1 means that no formation is being set up. 0 is a valid group, as the last case shows.
        std::int32_t formationGroup;
        // A formation's group comes before any choice by kind: the plane in formation 12 gets 12,
        // where it would otherwise get 201988 + 713 = 202701. Being a plane comes before being a
        // ship, so the PU_V2 that is both also gets 202701 and not the 201986 of rocket ships.
        std::int32_t group;
    };
    // 'F' 70 + 'i' 105 + 'g' 103 + 'h' 104 + 't' 116 + 'e' 101 + 'r' 114 = 713.
    // The bytes of "Z\xE9" count as 90 and -23: every platform gives 67.
    const Case cases[] = {
        {"plane", true, false, "SampleFighter", "Fighter", -1, 201988 + 713},
        {"plane of a type past ASCII", true, false, "SampleFighter", "Z\xE9", -1, 201988 + 67},
        {"plane that is also a ship", true, true, "PU_V2", "Fighter", -1, 201988 + 713},
        {"rocket ship PU_V2", false, true, "PU_V2", "Cruiser", -1, 201986},
        {"rocket ship PU_V1", false, true, "PU_V1", "Cruiser", -1, 201986},
        {"rocket ship PU_Rheintochter", false, true, "PU_Rheintochter", "Cruiser", -1, 201986},
        {"other ship", false, true, "SampleCruiser", "Cruiser", -1, 201987},
        {"other unit", false, false, "pushka", "Gun", -1, NO_GROUP},
        {"plane in a formation", true, false, "SampleFighter", "Fighter", 12, 12},
        {"other unit in a formation", false, false, "pushka", "Gun", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnitTemplateInfo info;
        info.Icon = c.typeName;
        // Registered before the script runs, so that the create call finds 'u' instead of building
        // it. That lets the test choose the kind by hand, and no template named 'not_loaded' is
        // needed.
        const TLUnitRef unit = addUnit("u", 2);
        unit->setTemplateParams(&info);
        unit->TemplateName = c.templateName;
        unit->IsShip = c.ship;
        if (c.plane)
            unit->Flags |= TLUnit::UF_IS_PLANE;
        manager->getPlaneFormation()->setCurrentGroupId(c.formationGroup);
        run("u = tl_create_unit('not_loaded', 'u', 4, 5, 6)");
        ASSERT_FALSE(global("u").isNil());
        EXPECT_EQ(c.group, unit->getGroupID());
        if (c.group != NO_GROUP)
        {
            TLGroup* group = manager->getPlayerGroupManager(2)->getGroup(c.group, false);
            ASSERT_NE(nullptr, group);
            EXPECT_EQ(1u, group->getUnits().size());
        }
        // Placed also when it joins no group.
        EXPECT_EQ(Ogre::Vector3(4, 5, 6), unit->getPosition());
        // The name is used again in the next pass. Three cases share group 201986 and each expects
        // a single member, so the unit must not stay behind in its group.
        manager->remove("u");
        manager->onlyGraphUpdate();
    }
}

TEST_F(TLScriptFunctionsUnitsTest, aUnitThatCannotBeBuiltAnswersNilAndLeavesNothingInTheScene)
{
    // A part of an unknown numeric kind throws while the model is built.
    ObjectAttributeRef broken = storeTemplate("broken");
    // Gives the template a component "Bad" whose Type is the integer 2, the part that makes
    // building fail.
    getChildObject(getChildObject(broken, "Components", true), "Bad", true)
        ->createChild(ATTR_INTEGER, "Type")
        ->fromString("2");
    struct Case
    {
        const char* label;
        const char* call;
        const char* logged;
    };
    const Case cases[] = {
        {"template that cannot be loaded", "tl_create_unit('no_such_template', 'x', 1, 2, 3)",
         "Cannot load unit template: no_such_template"},
        {"model that throws", "tl_create_unit('broken', 'x', 1, 2, 3)",
         "ERROR: In function TLScriptFunctions::createUnit: unit 'x' of template 'broken': Unknown component type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Taken before the call, so that an equal count afterwards shows that a model that failed
        // halfway left no scene nodes behind.
        const std::size_t nodes = scene->nodeCount();
        level.env.log.lines.clear();
        // The script goes on after the call.
        run(std::string("r = ") + c.call + " after = true");
        EXPECT_TRUE(global("r").isNil());
        EXPECT_TRUE(global("after").getBoolean());
        EXPECT_EQ(nodes, scene->nodeCount());
        EXPECT_TRUE(manager->getUnits().empty());
        // The creation line must be absent when no unit came of the call. The error line says
        // "createUnit: ", in one word, and so does not match this text.
        EXPECT_FALSE(level.env.log.contains("create unit: "));
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(level.env.log.contains(c.logged));
        }
    }
    // A missing template or name is refused before anything is made.
    for (const char* call : {"tl_create_unit(nil, 'x', 1, 2, 3)", "tl_create_unit('broken', nil, 1, 2, 3)"})
    {
        // Unlike a template that fails to load, a missing argument ends the script with an error
        // instead of answering nil.
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(call)) << call;
        EXPECT_TRUE(manager->getUnits().empty()) << call;
    }
}

TEST_F(TLScriptFunctionsUnitsTest, getUnitFindsOnlyRegisteredNames)
{
    addUnit("alpha");
    struct Case
    {
        const char* argument;
        const char* name;
    };
    const Case cases[] = {{"'alpha'", "alpha"}, {"'beta'", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // `u and ...` keeps the script from calling a method on nil when the name is unknown; n is
        // then nil too.
        run(std::string("u = tl_get_unit(") + c.argument + ") n = u and u:get_name()");
        if (c.name != nullptr)
        {
            EXPECT_EQ(c.name, global("n").getString());
        }
        else
        {
            EXPECT_TRUE(global("u").isNil());
        }
    }
    // No name at all is refused, not looked up as an empty one.
    for (const char* call : {"u = tl_get_unit(nil)", "u = tl_get_unit()"})
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(call)) << call;
}

TEST_F(TLScriptFunctionsUnitsTest, removeUnitTakesTheUnitOutOfTheRegistry)
{
    addUnit("alpha");
    addUnit("beta");
    // An unknown name is no error and removes nothing: both units are still counted below.
    run("tl_remove_unit('nobody')");
    // A missing name is refused, not read as an empty one.
    for (const char* call : {"tl_remove_unit(nil)", "tl_remove_unit()"})
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(call)) << call;
    EXPECT_EQ(2u, manager->getUnits().size());
    run("tl_remove_unit('alpha') gone = tl_get_unit('alpha') == nil kept = tl_get_unit('beta') ~= nil");
    EXPECT_TRUE(global("gone").getBoolean());
    EXPECT_TRUE(global("kept").getBoolean());
    EXPECT_FALSE(manager->getUnit("alpha"));
}

TEST_F(TLScriptFunctionsUnitsTest, getAllUnitsListsEveryUnitInNameOrder)
{
    run("empty = #tl_get_all_units()");
    EXPECT_EQ(0, global("empty").getNumber());
    // Added out of order, so that the sorted result cannot simply be the order of adding.
    for (const char* name : {"charlie", "alpha", "bravo"})
        addUnit(name);
    // A dead unit stays in the list, in its place by name.
    manager->getUnit("bravo")->IsDead = true;
    // ipairs walks 1, 2, 3 and gives the order, while pairs visits every key. Both reach three, so
    // the table is a plain list without extra entries.
    run("all = tl_get_all_units() names = ''"
        " for i, u in ipairs(all) do names = names .. i .. '=' .. u:get_name() .. ' ' end"
        " count = 0 for _ in pairs(all) do count = count + 1 end");
    EXPECT_EQ("1=alpha 2=bravo 3=charlie ", global("names").getString());
    EXPECT_EQ(3, global("count").getNumber());
}

TEST_F(TLScriptFunctionsUnitsTest, aNameRemovedAndMadeAgainInOneFrameGetsANewUnitWithItsFarModel)
{
    // Updatable units stay in the step's list, engine objects and all, until
    // the next step; the new unit's objects must not collide with theirs.
    const ObjectAttributeRef cruiser = storeTemplate("sameframe_cruiser");
    // Puts the units in the step's list. Without it the removed unit would not linger there, and
    // the new one would have nothing to collide with.
    getChildAttribute<BooleanAttribute>(getChildObject(cruiser, "Flags", true), "Updatable", true)->setValue(true);
    // The far model's mesh is named after the template and has to exist before the first unit is
    // created.
    UnitTestScene::makeMesh("sameframe_cruiser_last_lod.mesh");
    // All four calls run in one snippet with no step in between, so the first 'cl' is still
    // waiting in the step's list when the second is built.
    run("first = tl_create_unit('sameframe_cruiser', 'cl', 0, 0, 0)"
        " tl_remove_unit('cl')"
        " again = tl_create_unit('sameframe_cruiser', 'cl', 0, 0, 0)"
        " other = tl_create_unit('sameframe_cruiser', 'cl2', 0, 0, 0)");
    EXPECT_FALSE(global("again").isNil());
    // Had a unit failed to get its far model, the mesh could have been noted as missing although
    // it exists, and later units would then go without it.
    EXPECT_FALSE(TLUnit::isMeshKnownMissing("sameframe_cruiser_last_lod.mesh"));
    for (const char* name : {"cl", "cl2"})
    {
        SCOPED_TRACE(name);
        const TLUnitRef unit = manager->getUnit(name);
        ASSERT_TRUE(unit);
        ASSERT_NE(nullptr, unit->Lod4Entity);
        EXPECT_EQ("sameframe_cruiser_last_lod.mesh", unit->Lod4Entity->getMesh()->getName());
    }
    // The removed unit still waits in the step's list beside the new one.
    ASSERT_EQ(3u, manager->getUpdateList().size());
    EXPECT_NE(manager->getUpdateList().front().get(), manager->getUnit("cl").get());
}

namespace
{
// Records the moves a script orders.
class ScriptMoveUnit : public TLUnit
{
public:
    ScriptMoveUnit(const std::string& name, Ogre::SceneNode* node) : TLUnit(name, makeObjectAttribute("moved"), node)
    {
        Flags = UF_UPDATEABLE;
    }
    void moveTo(double x, double y, double z, std::int32_t keepTarget, std::int32_t byUser) override
    {
        // All five arguments are kept as doubles in one row, so that a test can compare a whole
        // order at once: {10, 20, -30, 0, 1} is the point, then keepTarget 0 and byUser 1.
        moves.push_back({x, y, z, static_cast<double>(keepTarget), static_cast<double>(byUser)});
    }
    std::vector<std::vector<double>> moves;
};
}

TEST_F(TLScriptFunctionsUnitsTest, sendUnitToPointMovesTheNamedUnitAsThePlayersOrder)
{
    // The plain pointer is kept only to read the moves. The reference handed to the manager owns
    // the unit, so the pointer is good only while the unit stays registered.
    auto* unit = new ScriptMoveUnit("Scout", unitRoot);
    manager->add(TLUnitRef(unit));
    // The order for 'Nobody' is passed over without an error or a log line, and the one for
    // 'Scout' arrives exactly once.
    run("tl_send_unit_to_point('Scout', {x = 10, y = 20, z = -30})"
        " tl_send_unit_to_point('Nobody', {x = 1, y = 2, z = 3})");
    EXPECT_EQ(LUA_ERRRUN, level.context->doString("tl_send_unit_to_point(nil, {x = 1, y = 2, z = 3})"));
    ASSERT_EQ(1u, unit->moves.size());
    EXPECT_EQ((std::vector<double>{10, 20, -30, 0, 1}), unit->moves[0]);
    EXPECT_FALSE(level.env.log.contains("sendUnitToPoint"));
}

TEST_F(TLScriptFunctionsUnitsTest, sendUnitToPointRefusesAPointThatIsNoFiniteTableWithinTheBattle)
{
    auto* unit = new ScriptMoveUnit("Scout", unitRoot);
    manager->add(TLUnitRef(unit));
    // Both are tables with three numbers, so the script does not fail; the values are then turned
    // down, one as NaN and one as too far away.
    for (const char* point : {"{x = 0/0, y = 0, z = 0}", "{x = 3e38, y = 0, z = 0}"})
    {
        SCOPED_TRACE(point);
        level.env.log.lines.clear();
        run(std::string("tl_send_unit_to_point('Scout', ") + point + ")");
        EXPECT_TRUE(level.env.log.contains("the unit keeps its course"));
    }
    // What is no table is refused before the unit is looked at.
    for (const char* point : {"nil", "42"})
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(std::string("tl_send_unit_to_point('Scout', ") + point + ")"))
            << point;
    EXPECT_TRUE(unit->moves.empty());
}

namespace
{
// Records what units tell it, in one journal shared by the test's controllers.
class NotedController : public TLUnitController
{
public:
    NotedController(const std::string& name, std::vector<std::string>& journal)
        : TLUnitController(name), mJournal(journal)
    {
    }
    void _notifyAdd(TLUnit* unit) override { mJournal.push_back(getName() + ".add " + unit->getNameRef()); }
    void _notifyRemove(TLUnit* unit) override { mJournal.push_back(getName() + ".remove " + unit->getNameRef()); }
    void update(TLUnit*, float) override {}

private:
    // Belongs to the test, which declares it before the controller manager, so it outlives the
    // controllers that write to it.
    std::vector<std::string>& mJournal;
};
}

TEST_F(TLScriptFunctionsUnitsTest, assigningAControllerNeedsBothNamesAndLeavesTheStackAlone)
{
    std::vector<std::string> journal;
    TLUnitControllerManager controllers;
    for (const char* name : {"Gravity", "Null"})
        controllers.registerController(SharedRef<TLUnitController>(new NotedController(name, journal)));
    const TLUnitRef plane = addUnit("plane");
    plane->setController(controllers.getController("Gravity").get());
    // Puts Gravity on the unit's ControllerStack. Assigning a controller by script must neither
    // add to that stack nor take from it, which each case checks.
    plane->saveController();
    journal.clear();
    struct Case
    {
        const char* call;
        const char* current;
        std::vector<std::string> notes;
    };
    // The cases share one plane, so their order matters: an unknown unit and an unknown controller
    // change nothing and send no notice, and only the last one swaps. The old controller is told
    // of the removal before the new one hears of the addition.
    const Case cases[] = {
        {"tl_assign_controller('ghost', 'Null')", "Gravity", {}},
        {"tl_assign_controller('plane', 'Rocket')", "Gravity", {}},
        {"tl_assign_controller('plane', 'Null')", "Null", {"Gravity.remove plane", "Null.add plane"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        journal.clear();
        run(c.call);
        ASSERT_NE(nullptr, plane->getController());
        EXPECT_EQ(c.current, plane->getController()->getName());
        EXPECT_EQ(c.notes, journal);
        ASSERT_EQ(1u, plane->ControllerStack.size());
        EXPECT_EQ(controllers.getController("Gravity").get(), plane->ControllerStack.back());
    }
    // A missing name of either is refused and leaves the plane's controller.
    journal.clear();
    // Raising an error sets a missing name apart from an unknown one, which is ignored without
    // ending the script.
    for (const char* call : {"tl_assign_controller('plane', nil)", "tl_assign_controller(nil, 'Gravity')"})
    {
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(call)) << call;
        EXPECT_EQ("Null", plane->getController()->getName()) << call;
    }
    EXPECT_TRUE(journal.empty());
}


namespace
{
// Runs a test from `folder`, as the game runs from its program folder.
class WorkingFolder
{
public:
    // The old folder is stored before the change, because the destructor has to go back to it.
    // `folder` is created if need be, since changing to a folder that does not exist would throw.
    explicit WorkingFolder(const std::filesystem::path& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    // Runs also when a failed ASSERT leaves the test early. The current folder belongs to the
    // whole process, so later tests would otherwise run from the wrong place.
    ~WorkingFolder() { std::filesystem::current_path(mPrevious); }
    // A copy would switch the folder back a second time, perhaps after something else had changed
    // it.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path mPrevious;
};

// Lists the files below `folder` by relative path with forward slashes. Directory iteration has no
// fixed order, so the list is sorted before it is compared.
std::vector<std::string> filesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}
}

TEST_F(TLScriptFunctionsUnitsTest, layoutsGoToTheirConfiguredFoldersAndANameThatLeavesThemIsRefused)
{
    // Relative to the running folder: from "bin" it leads up and into save/maps, beside "bin" and
    // not inside it.
    unitHost.config->getOrCreateByPath(AttributePath("TLevel.PathToSVGForSave"), ATTR_STRING)
        ->fromString("../save/maps/");
    // Saving and restoring have separate settings. With this one, restoring asks the resource
    // provider, which records the names it is asked for.
    unitHost.config->getOrCreateByPath(AttributePath("TLevel.PathToSVG"), ATTR_STRING)->fromString("res://");
    addUnit("crate")->TemplateName = "box";
    const WorkingFolder running(level.env.folder / "bin");

    run("tl_save_units('test_layout')");
    EXPECT_EQ((std::vector<std::string>{"save/maps/test_layout.svg"}), filesUnder(level.env.folder));
    run("tl_restore_units('test_layout')");
    EXPECT_NE(level.env.provider.asked.end(),
              std::find(level.env.provider.asked.begin(), level.env.provider.asked.end(), "test_layout.svg"));
    // The map's units come from the written file: the level of this test
    // makes none, and says which.
    manager->remove("crate");
    // Restoring now looks where the layout was just saved. 'crate' has left the manager by then,
    // so a message naming it and its prototype can only come from the file.
    unitHost.config->getOrCreateByPath(AttributePath("TLevel.PathToSVG"), ATTR_STRING)->fromString("../save/maps/");
    run("tl_restore_units('test_layout')");
    EXPECT_TRUE(level.env.log.contains("unit 'crate' of prototype 'box' cannot be made")) << level.alerts();

    // Compared again at the end: a refused name must not even reach the provider.
    const std::size_t asked = level.env.provider.asked.size();
    // The backslash is escaped twice, once for C++ and once for Lua, so four of them here become
    // the single one the alert shows. `7 > 3` passes a boolean.
    const char* const refused[] = {"tl_save_units('../x')", "tl_restore_units('a/b')", "tl_save_units('a\\\\b')",
                                   "tl_restore_units('..')", "tl_save_units()", "tl_restore_units(7 > 3)"};
    for (const char* call : refused)
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(call));
    }
    const std::string alerts = level.alerts();
    for (const char* told : {"tl_save_units: '../x' is no layout name", "tl_restore_units: 'a/b' is no layout name",
                             "tl_save_units: 'a\\b' is no layout name", "tl_restore_units: '..' is no layout name",
                             "tl_save_units: argument 1 missing (text expected)",
                             "tl_restore_units: argument 1: text expected, got boolean"})
        EXPECT_NE(std::string::npos, alerts.find(told)) << told << "\n" << alerts;
    // Still the one file from the start, so none of the refused saves wrote anything, neither in
    // the layout folder nor beside it.
    EXPECT_EQ((std::vector<std::string>{"save/maps/test_layout.svg"}), filesUnder(level.env.folder));
    EXPECT_EQ(asked, level.env.provider.asked.size());
}
