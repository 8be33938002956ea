/*
 * Tests the script functions for the map editor: drags, group turns, selection by prototype,
 * object lists, rivers and the object death script. The fixture rebuilds the facade in editor mode
 * and keeps a registry of selection marks. Tests put recording objects or real units into that
 * registry, run a Lua call and compare the recorded calls, node transforms, manager state or Lua
 * results. The plain test at the start builds its own facade to compare editor and battle mode.
 */
#include "TLScriptFunctions.h"

#include "QuillmarApplication.h"
#include "ScriptArgs.h"
#include "TLRiverManager.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObjectManager.h"
#include "TLUnitSelection.h"
#include "UnitScriptTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A map object as the editor's functions reach it: it records what it was
// asked, and its node hangs under the unit root as a static object's does.
class RecordingObject : public TLTacticalObject
{
public:
    // The name goes both to the base class and into a copy of its own, which getObjectName returns
    // by reference.
    RecordingObject(const std::string& name, const std::string& type, const std::string& prototype,
                    Ogre::SceneNode* parent, const Ogre::Vector3& position)
        : mType(type), mPrototype(prototype), mObjectName(name)
    {
        setName(name, false);
        mNode = parent->createChildSceneNode(position);
    }
    const std::string& getTypeName() const override { return mType; }
    const std::string& getObjectName() const override { return mObjectName; }
    const TLUnitTemplateInfo* getTemplateInfo() const override { return nullptr; }
    float getWeightedHealth() const override { return 1; }
    void setHealthFraction(float) override {}
    void remove() override {}
    void selectForPlayer(int player) override { calls.push_back("select " + std::to_string(player)); }
    void beginDrag() override { calls.push_back("start"); }
    void translate(const Ogre::Vector3& v) override { calls.push_back("move " + text(v)); }
    // The angle is cut to a whole number for the record, so the tests pass whole angles; the node
    // itself is not turned.
    void yaw(Ogre::Real a) override { calls.push_back("yaw " + std::to_string(int(a))); }
    void pitch(Ogre::Real a) override { calls.push_back("pitch " + std::to_string(int(a))); }
    void roll(Ogre::Real a) override { calls.push_back("roll " + std::to_string(int(a))); }
    void endDrag() override { calls.push_back("end"); }
    void clone(const Ogre::Vector3& offset) override { calls.push_back("clone " + text(offset)); }
    // The derived position is the one in the world, so it stays comparable while the node hangs
    // under another parent.
    const Ogre::Vector3& getPosition() const override { return mNode->_getDerivedPosition(); }
    Ogre::SceneNode* getSceneNode() const override { return mNode; }
    const std::string& getPrototypeName() const override { return mPrototype; }

    // Kept in the order of arrival. Tests compare the whole list, so an extra or repeated call
    // fails as well as a missing one.
    std::vector<std::string> calls;

private:
    static std::string text(const Ogre::Vector3& v)
    {
        return std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + "," + std::to_string(int(v.z));
    }
    std::string mType;
    std::string mPrototype;
    std::string mObjectName;
    // Created by the parent node and left to the scene; this class does not destroy it.
    Ogre::SceneNode* mNode;
};

// The facade made again in editor mode over a unit battle with the
// selection marks' registry.
class TLScriptFunctionsEditorTest : public UnitScriptFixture
{
protected:
    TLScriptFunctionsEditorTest()
    {
        // The mode must be set before the facade is built, since it decides which names are
        // registered.
        app.setEditorMode(true);
        host.scene = scene;
        // The old facade is destroyed first. Assigning the new one directly would build it while
        // the old one still existed, and the old one's end would then come after the new
        // registration.
        facade.reset();
        facade = std::make_unique<TLScriptFunctions>(&host);
    }
    // The registry holds plain pointers, and the objects, declared after it, are destroyed before
    // it. Marks and entries are therefore withdrawn here, while the objects still live.
    ~TLScriptFunctionsEditorTest() override
    {
        for (const auto& object : objects)
        {
            marks.removeMark(object.get());
            marks.removeObject(object.get());
        }
    }

    // The reference stays valid when more objects are added, because the vector holds pointers and
    // not the objects themselves. The object enters the registry before it gets its mark.
    RecordingObject& object(const std::string& name, const std::string& type, bool marked,
                            const Ogre::Vector3& position = Ogre::Vector3::ZERO,
                            const std::string& prototype = "hut")
    {
        objects.push_back(std::make_unique<RecordingObject>(name, type, prototype, unitRoot, position));
        RecordingObject& made = *objects.back();
        marks.addObject(&made);
        if (marked)
            mark(made);
        return made;
    }
    // A mark beside the object under the unit root, as static objects get.
    TLSelectionMark* mark(TLTacticalObject& target)
    {
        TLSelectionMark* made = marks.addMark(&target, unitRoot, "TL/UnitSelection/Green", target.getPosition(), 25);
        made->setOwner(&target);
        return made;
    }

    // A unit built from its template files itself; a hand-made one is filed
    // here.
    TLUnitRef filedUnit(const std::string& name, std::int32_t player = 0)
    {
        // Three steps make the unit reachable for the editor: the flag that lets it be selected,
        // the manager's list of active units and the registry of marks.
        TLUnitRef unit = addUnit(name, player);
        unit->Flags |= TLUnit::UF_SELECTABLE;
        manager->addActiveUnit(unit.get());
        marks.addObject(unit.get());
        return unit;
    }

    QuillmarApplication app;
    TLSelectionMarkManager marks;
    std::vector<std::unique_ptr<RecordingObject>> objects;
};

// Compares each component with a tolerance, as turns by a rounded angle do not land on exact
// coordinates.
bool near(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    return a.positionEquals(b, 1e-3f);
}
}

// Battle mode comes first and editor mode second, each with a facade that lives for one pass. In
// battle mode the condition holds for "tl_test" alone, so the other names must be nil there; in
// editor mode all of them must exist.
TEST(TLScriptFunctionsEditorModeTest, editorNamesExistOnlyInEditorModeAndTheSceneDumpInBoth)
{
    HeadlessEngine engine{HeadlessEngine::withOverlays()};
    ScriptLevelEnvironment level;
    QuillmarApplication app;
    FakeScriptHost host;
    for (const bool editor : {false, true})
    {
        SCOPED_TRACE(editor ? "editor" : "battle");
        app.setEditorMode(editor);
        TLScriptFunctions facade(&host);
        for (const TLScriptRegistration& entry : getEditorRegistrations())
            EXPECT_EQ(editor || std::string(entry.name) == "tl_test", !level.isNil(entry.name)) << entry.name;
        EXPECT_EQ(std::vector<std::string>{}, TLScriptFunctions::findUnshapedNames(*level.context));
    }
}

TEST_F(TLScriptFunctionsEditorTest, everyShapedEditorNameRefusesTooManyAndTooFewArguments)
{
    for (const TLScriptRegistration& entry : getEditorRegistrations())
    {
        // An empty shape sets no limits on the arguments, so there is no wrong number to try.
        if (*entry.args == '\0')
            continue;
        SCOPED_TRACE(entry.name);
        const std::string name = entry.name;
        std::string tooMany;
        // Counting up to and including the maximum gives one argument too many: for a maximum of 2
        // the call gets three tables.
        for (int i = 0; i <= maxScriptArguments(entry.args); ++i)
            tooMany += (i == 0 ? "" : ", ") + std::string("{}");
        const std::string prefix = "'" + name + ": '";
        std::vector<std::string> calls = {"pcall (" + name + ", " + tooMany + ")"};
        // A name whose arguments are all optional can't be given too few.
        if (requiredScriptArguments(entry.args) > 0)
            calls.push_back("pcall (" + name + ")");
        // The Lua function answers "false true" when the call failed and its message contains the
        // function's name with a colon. The last argument of find makes the search literal, so the
        // name is not read as a pattern.
        for (const std::string& call : calls)
            EXPECT_EQ("false true", eval("(function () local ok, e = " + call + " return tostring (ok) .. ' ' .. "
                                         "tostring (type (e) == 'string' and e:find (" + prefix +
                                         ", 1, true) ~= nil) end) ()"))
                << call;
    }
    // The undo call has no fixed shape and accepts any mix of arguments.
    EXPECT_EQ("true", eval("pcall (tl_editor_undo, 1, {}, 'x', nil, 5)"));
}

// Three objects tell the rules apart: two marked ones of different types and one without a mark,
// which must stay untouched in all cases.
TEST_F(TLScriptFunctionsEditorTest, dragCallsReachOnlyTheMarkedObjectsOfTheType)
{
    RecordingObject& unit = object("ship", "TLUnit", true);
    RecordingObject& building = object("house", "StaticObject", true);
    RecordingObject& loose = object("shed", "StaticObject", false);
    struct Case
    {
        const char* call;
        std::vector<std::string> unitCalls;
        std::vector<std::string> buildingCalls;
    };
    // Components left out of a vector count as 0, so {x = 10} arrives as 10,0,0. Cloning takes no
    // type and reaches both marked objects, with an offset of 20 for the unit and 5 for the
    // building.
    const Case cases[] = {
        {"tl_selection_drag_start ('TLUnit')", {"start"}, {}},
        {"tl_selection_drag_move ('TLUnit', {x = 10})", {"move 10,0,0"}, {}},
        {"tl_selection_drag_move ('StaticObject', {y = 2, z = -3})", {}, {"move 0,2,-3"}},
        {"tl_selection_drag_yaw ('StaticObject', 2)", {}, {"yaw 2"}},
        {"tl_selection_drag_pitch ('TLUnit', 3)", {"pitch 3"}, {}},
        {"tl_selection_drag_roll ('StaticObject', 4)", {}, {"roll 4"}},
        {"tl_selection_drag_end ('StaticObject')", {}, {"end"}},
        {"tl_selection_drag_move ('Tree', {x = 1})", {}, {}},
        // A number that is no number would stay in the saved map.
        {"tl_selection_drag_move ('TLUnit', {x = 0 / 0})", {}, {}},
        {"tl_selection_drag_yaw ('StaticObject', 1 / 0)", {}, {}},
        {"tl_editor_group_roll (0 / 0) tl_editor_group_yaw (-1 / 0)", {}, {}},
        {"tl_clone_selection ()", {"clone 20,0,20"}, {"clone 5,0,5"}},
        {"tl_editor_undo (1, {}, 'x') tl_editor_undo_block () tl_editor_undo_block (nil, 2)", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The records are emptied per case, so each expectation covers one call alone.
        unit.calls.clear();
        building.calls.clear();
        run(c.call);
        EXPECT_EQ(c.unitCalls, unit.calls);
        EXPECT_EQ(c.buildingCalls, building.calls);
        EXPECT_EQ(std::vector<std::string>{}, loose.calls);
    }
}

TEST_F(TLScriptFunctionsEditorTest, theGroupTurnsAboutItsMeanPositionWithItsMarks)
{
    const float quarter = Ogre::Math::HALF_PI;
    // Taken before the first turn, to show at the end that no helper node was left under the root.
    const unsigned short rootChildren = scene->getRootSceneNode()->numChildren();
    RecordingObject& lone = object("lone", "StaticObject", false, Ogre::Vector3(50, 0, 0));
    // No marked object: nothing turns.
    run("tl_editor_group_yaw (" + std::to_string(quarter) + ")");
    EXPECT_TRUE(lone.getSceneNode()->getOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(0.01f)));

    // With a single marked object the mean is its own position, so it turns on the spot: the
    // position stays and only the orientation changes.
    TLSelectionMark* loneMark = mark(lone);
    run("tl_editor_group_yaw (" + std::to_string(quarter) + ")");
    EXPECT_TRUE(near(Ogre::Vector3(50, 0, 0), lone.getPosition())) << lone.getPosition();
    EXPECT_TRUE(near(Ogre::Vector3(0, 0, -1), lone.getSceneNode()->getOrientation() * Ogre::Vector3::UNIT_X));
    EXPECT_EQ(unitRoot, lone.getSceneNode()->getParentSceneNode());
    EXPECT_TRUE(near(Ogre::Vector3(50, 0, 0), loneMark->getNode()->_getDerivedPosition()));
    // Its mark has to go before the next turn, or it would count in the mean and shift it from
    // (10, 0, 10) to (20, 0, 7.5).
    marks.removeMark(&lone);

    // Three marked around the mean (10, 0, 10); a quarter turn about +Y takes
    // +X to -Z.
    RecordingObject& a = object("a", "StaticObject", true, Ogre::Vector3(20, 0, 10));
    RecordingObject& b = object("b", "TLUnit", true, Ogre::Vector3(10, 0, 20));
    RecordingObject& c = object("c", "StaticObject", true, Ogre::Vector3(0, 0, 0));
    run("tl_editor_group_yaw (" + std::to_string(quarter) + ")");
    // Traced for a: its offset from the mean is (10, 0, 0), which turns into (0, 0, -10) and puts
    // it at (10, 0, 0). For c, (-10, 0, -10) becomes (-10, 0, 10) and leads to (0, 0, 20).
    EXPECT_TRUE(near(Ogre::Vector3(10, 0, 0), a.getPosition())) << a.getPosition();
    EXPECT_TRUE(near(Ogre::Vector3(20, 0, 10), b.getPosition())) << b.getPosition();
    EXPECT_TRUE(near(Ogre::Vector3(0, 0, 20), c.getPosition())) << c.getPosition();
    // A mark's node is a sibling of the object's node, not its child, so it follows only if the
    // turn moves it as well. Both must also be back under their old parent.
    for (RecordingObject* turned : {&a, &b, &c})
    {
        EXPECT_EQ(unitRoot, turned->getSceneNode()->getParentSceneNode());
        const Ogre::SceneNode* markNode = turned->getSelectionMark()->getNode();
        EXPECT_TRUE(near(turned->getPosition(), markNode->_getDerivedPosition())) << turned->getName();
        EXPECT_TRUE(markNode->_getDerivedOrientation().equals(turned->getSceneNode()->_getDerivedOrientation(),
                                                             Ogre::Degree(0.01f)));
    }
    EXPECT_TRUE(near(Ogre::Vector3(50, 0, 0), lone.getPosition()));
    // The pivot is gone: the scene root holds what it held before.
    EXPECT_EQ(rootChildren, scene->getRootSceneNode()->numChildren());

    // A turn about the mean leaves the mean where it is, whatever the axis.
    run("tl_editor_group_pitch (" + std::to_string(quarter) + ")");
    EXPECT_TRUE(near(Ogre::Vector3(10, 0, 10), (a.getPosition() + b.getPosition() + c.getPosition()) / 3));
}

TEST_F(TLScriptFunctionsEditorTest, selectionByPrototypeReachesUnitsAndObjectsOfThatPrototypeOnly)
{
    RecordingObject& hut = object("hut1", "StaticObject", false, Ogre::Vector3::ZERO, "hut");
    RecordingObject& tower = object("tower1", "StaticObject", false, Ogre::Vector3::ZERO, "tower");
    TLUnitRef first = filedUnit("u1");
    // This unit belongs to player 1, but the prototype decides alone: the selection of player 0
    // ends up with both units.
    filedUnit("u2", 1);
    run("tl_editor_select_by_type ('hut')");
    EXPECT_EQ(std::vector<std::string>{"select 0"}, hut.calls);
    EXPECT_EQ(std::vector<std::string>{}, tower.calls);
    EXPECT_TRUE(manager->getSelection(0).getMembers().empty());

    run("tl_editor_select_by_type ('" + first->getPrototypeName() + "')");
    EXPECT_EQ(2u, manager->getSelection(0).getMembers().size());
    // Still the single call from the first selection, so choosing the units' prototype did not
    // reach the hut again.
    EXPECT_EQ(std::vector<std::string>{"select 0"}, hut.calls);
}

TEST_F(TLScriptFunctionsEditorTest, objectListsWrapUnitsAsUnitsInNameOrder)
{
    // Added against the alphabet, so that the order in the list can't come from the order of
    // creation.
    filedUnit("zulu");
    filedUnit("alpha");
    object("house", "StaticObject", true);
    run("all = tl_get_all_objects () sel = tl_get_selected_objects ()");
    // The recording object is neither a unit nor a static object: no script
    // class can carry it.
    EXPECT_EQ("alpha zulu", eval("all[1]:get_name () .. ' ' .. all[2]:get_name ()"));
    EXPECT_EQ("nil", eval("all[3]"));
    EXPECT_EQ("nil", eval("sel[1]"));

    manager->selectUnitByName(0, "zulu");
    run("sel = tl_get_selected_objects ()");
    // The local player's selection marks the unit: it joins the editor's.
    EXPECT_EQ("zulu nil", eval("sel[1]:get_name () .. ' ' .. tostring (sel[2])"));
}

TEST_F(TLScriptFunctionsEditorTest, theWaitAndMoveModesGoToTheLocalPlayersSelection)
{
    TLUnitRef mine = addUnit("mine");
    TLUnitRef other = addUnit("other");
    for (const TLUnitRef& unit : {mine, other})
    {
        unit->Flags |= TLUnit::UF_SELECTABLE;
        manager->addActiveUnit(unit.get());
    }
    manager->selectUnitByName(0, "mine");
    // A status other than the default shows that neither call touches a unit outside the
    // selection.
    other->setStatusString("Attack");
    run("tl_gui_editor_do_select_no_move ()");
    EXPECT_EQ("JustStay", mine->UntiStatusString);
    EXPECT_EQ("Attack", other->UntiStatusString);
    run("tl_gui_editor_do_select_can_move ()");
    EXPECT_EQ("Default", mine->UntiStatusString);
    EXPECT_EQ("Attack", other->UntiStatusString);
}

// No static object manager exists in this test, so the name has to be looked up among the units. A
// name that matches nothing is passed over without an error.
TEST_F(TLScriptFunctionsEditorTest, removingAnObjectRemovesTheUnitOfTheNameWithoutAStaticOne)
{
    addUnit("Cruiser1");
    addUnit("Cruiser2");
    run("tl_remove_object ('Cruiser1') tl_remove_object ('nobody')");
    EXPECT_FALSE(manager->getUnit("Cruiser1"));
    EXPECT_TRUE(manager->getUnit("Cruiser2"));
}

TEST_F(TLScriptFunctionsEditorTest, riversAreMadeListedAndRemovedByNameAndForestsAreNilWithoutTrees)
{
    {
        // Until a river manager exists, lookups and creation answer nil, the list is an empty
        // table and removal does nothing.
        SCOPED_TRACE("without a river manager");
        EXPECT_EQ("nil", eval("tl_get_river ('r1')"));
        EXPECT_EQ("nil", eval("tl_create_river ('r1')"));
        EXPECT_EQ("0", eval("#tl_get_rivers ()"));
        run("tl_remove_river ('r1')");
    }
    TLRiverManager rivers(scene->getRootSceneNode()->createChildSceneNode("RiverRoot"));
    // The second creation of "r1" still returns a river but adds none, so three calls leave two
    // rivers. "a0" is made last and listed first, as the list goes by name; by_key gives the same
    // entries by their names.
    run("made = tl_create_river ('r1') again = tl_create_river ('r1') tl_create_river ('a0') "
        "list = tl_get_rivers ()");
    EXPECT_EQ(2u, rivers.getRivers().size());
    EXPECT_EQ("true true", eval("tostring (made ~= nil) .. ' ' .. tostring (again ~= nil)"));
    EXPECT_EQ("2", eval("#list"));
    EXPECT_EQ("true", eval("list[1] == list.by_key.a0 and list[2] == list.by_key.r1 and list[3] == nil"));
    EXPECT_EQ("true", eval("tl_get_river ('r1') ~= nil"));
    run("tl_remove_river ('r1') tl_remove_river ('nobody')");
    EXPECT_EQ(nullptr, rivers.getRiver("r1").get());
    EXPECT_EQ("nil", eval("tl_get_river ('r1')"));
    EXPECT_EQ("1", eval("#tl_get_rivers ()"));
    EXPECT_EQ("nil", eval("tl_get_forests ()"));
    EXPECT_EQ("nil", eval("tl_get_forest ('pine')"));
}

TEST_F(TLScriptFunctionsEditorTest, theObjectDeathScriptIsKeptByTheStaticObjectsAndNilClearsIt)
{
    // No static object manager exists yet, so there is nowhere to keep the name, and the call must
    // still go through.
    run("tl_set_script_on_object_death ('on_obj')");
    TLStaticObjectManager statics;
    // The cases share one manager: the third clears the quoted name left by the second, and the
    // last sets a name itself before nil clears it.
    const std::string cases[][2] = {
        {"tl_set_script_on_object_death ('on_obj')", "on_obj"},
        {"tl_set_script_on_object_death ('a \"quoted\" name')", "a \"quoted\" name"},
        {"tl_set_script_on_object_death ()", ""},
        {"tl_set_script_on_object_death ('again') tl_set_script_on_object_death (nil)", ""},
    };
    for (const auto& [call, kept] : cases)
    {
        SCOPED_TRACE(call);
        run(call);
        EXPECT_EQ(kept, statics.getDestroyScript());
    }
}
