// The staged game started as the map editor starts it, with the editor
// flag on before the level is made: the level binds the editor's functions
// itself and builds no battle; the map comes when the editor's scripts open
// it, with its own houses, and the editor's functions work on them.

#include "ShapedCallRefusals.h"
#include "StagedGame.h"
#include "StagedScript.h"

#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
const char* const EDITED_MAP = "sample_isle";

class TacticLevelEditorStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.activate();
        ASSERT_TRUE(game.frame());
        script = std::make_unique<StagedScript>();
        objectsAtStart = statics().getObjects().size();
        unitsAtStart = game.level->getUnitManager()->getUnits().size();
        // The editor's scripts open the map to edit.
        script->run(std::string("tl_load_map ('") + EDITED_MAP + "')");
        ASSERT_TRUE(script->passed()) << script->failures();
        ASSERT_TRUE(game.frame());
    }
    void TearDown() override
    {
        script.reset();
        if (game.ready())
            game.application->setEditorMode(false);
    }
    std::string typeOf(const std::string& name)
    {
        script->run("staged_value = type (" + name + ")");
        return script->global("staged_value").getString();
    }
    TLStaticObjectManager& statics() const { return *game.level->getStaticObjectManager(); }
    TLStaticObject& islandHouse(const std::string& name) const
    {
        TLStaticObject* found = statics().getObject(name);
        if (found == nullptr)
            throw std::runtime_error("the island holds no " + name);
        return *found;
    }
    // Two cruisers on the water south of the island, made as the editor's
    // scripts make units.
    void placeEditedCruisers()
    {
        script->run("check (tl_create_unit ('SampleCruiser', 'Cruiser1', 0, 0, 2600) ~= nil, 'Cruiser1') "
                    "check (tl_create_unit ('SampleCruiser', 'Cruiser2', 300, 0, 2700) ~= nil, 'Cruiser2')");
        ASSERT_TRUE(script->passed()) << script->failures();
    }
    TLUnit& editedUnit(const std::string& name) const
    {
        const TLUnitRef found = game.level->getUnitManager()->getUnit(name);
        if (!found)
            throw std::runtime_error("the map holds no unit " + name);
        return *found;
    }

    StagedGame game{true};
    std::unique_ptr<StagedScript> script;
    std::size_t objectsAtStart = 0;
    std::size_t unitsAtStart = 0;
};
}

TEST_F(TacticLevelEditorStartTest, theLevelBindsTheEditorsFunctionsItself)
{
    for (const char* name : {"tl_selection_drag_move", "tl_selection_drag_yaw", "tl_editor_group_yaw",
                             "tl_clone_selection", "tl_create_static_object", "tl_get_forests", "tl_test"})
        EXPECT_EQ("function", typeOf(name)) << name;
}

// The editor builds no battle of its own: the map comes with every building
// of its layout once the editor's scripts open it.
TEST_F(TacticLevelEditorStartTest, theMapOpenedInTheEditorBringsEveryHouseOfItsLayout)
{
    EXPECT_EQ(0u, objectsAtStart);
    EXPECT_EQ(0u, unitsAtStart);
    for (const char* name : {"sample_isle_house_1", "sample_isle_house_2", "sample_isle_house_3",
                             "sample_isle_house_4", "sample_isle_hangar", "sample_isle_tank"})
        EXPECT_NE(nullptr, statics().getObject(name)) << name;
}

// The island's own house is marked by its prototype, dragged and turned
// about its own position with its mark; a marked unit stays where it is.
TEST_F(TacticLevelEditorStartTest, theIslandsOwnHouseIsDraggedAndTurnedWithItsMarkAndAUnitIsNot)
{
    placeEditedCruisers();
    TLStaticObject& house = islandHouse("sample_isle_house_1");
    const Ogre::Vector3 houseAt = house.getPosition();
    const Ogre::Quaternion houseFacing = house.getOrientation();
    const Ogre::Vector3 cruiserAt = editedUnit("Cruiser1").getPosition();
    script->run("tl_select_unit (tl_get_my_player (), 'Cruiser1') "
                "tl_editor_select_by_type ('" + house.getPrototypeName() + "') "
                "tl_selection_drag_start ('StaticObject') "
                "tl_selection_drag_move ('StaticObject', {x = 10, z = -5}) "
                "tl_selection_drag_yaw ('StaticObject', math.pi / 2) "
                "tl_selection_drag_end ('StaticObject')");
    EXPECT_TRUE(script->passed()) << script->failures();
    ASSERT_NE(nullptr, house.getSelectionMark()) << "marked by its prototype";
    EXPECT_TRUE(house.getPosition().positionEquals(houseAt + Ogre::Vector3(10.0f, 0.0f, -5.0f), 0.01f))
        << house.getPosition();
    const Ogre::Quaternion quarter(Ogre::Radian(Ogre::Math::HALF_PI), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(house.getOrientation().equals(houseFacing * quarter, Ogre::Radian(0.001f))) << house.getOrientation();
    const Ogre::SceneNode* mark = house.getSelectionMark()->getNode();
    ASSERT_NE(nullptr, mark);
    EXPECT_TRUE(mark->getPosition().positionEquals(house.getPosition(), 0.01f)) << mark->getPosition();
    EXPECT_TRUE(editedUnit("Cruiser1").getPosition().positionEquals(cruiserAt, 0.01f));
    ASSERT_TRUE(game.frame());
}

// The editor's functions over the opened map, as its interface scripts
// call them, one row a call and what it must leave.
TEST_F(TacticLevelEditorStartTest, theEditorsFunctionsWorkOnTheOpenedMap)
{
    placeEditedCruisers();
    const std::string prototype = islandHouse("sample_isle_house_2").getPrototypeName();
    struct Row
    {
        const char* label;
        std::string code;
    };
    const std::vector<Row> rows = {
        {"a unit drag leaves the houses",
         "local c, h = tl_get_unit ('Cruiser1'), tl_get_object ('sample_isle_house_2') "
         "local cx, hx = c:get_position ().x, h:get_position ().x "
         "tl_select_unit (tl_get_my_player (), 'Cruiser1') tl_editor_select_by_type ('" + prototype + "') "
         "tl_selection_drag_start ('TLUnit') tl_selection_drag_move ('TLUnit', {x = 10}) "
         "tl_selection_drag_end ('TLUnit') "
         "check (math.abs (c:get_position ().x - cx - 10) < 0.01, 'the cruiser moved by 10') "
         "check (h:get_position ().x == hx, 'the house stayed')"},
        {"the object lists hand units and houses by their classes",
         "local units, houses = 0, 0 "
         "for i, o in ipairs (tl_get_all_objects ()) do "
         "  if o.get_type ~= nil and o:get_type () == 'StaticObject' then houses = houses + 1 "
         "  elseif o:get_name () ~= nil then units = units + 1 end end "
         "check (units == 2 and houses == 6, units .. ' units, ' .. houses .. ' buildings')"},
        {"a new house stands where it was asked for and is selected",
         "tl_create_static_object ('" + prototype + "', 100, 0, 200) "
         "local sel = tl_get_selected_objects () local last = sel[#sel] "
         "check (last:get_type () == 'StaticObject', 'the new house is selected') "
         "local p = last:get_position () check (p.x == 100 and p.z == 200, 'at ' .. p.x .. ', ' .. p.z)"},
        {"wait and move modes go to the selected units",
         "tl_select_unit (tl_get_my_player (), 'Cruiser2') tl_gui_editor_do_select_no_move ()"},
        {"a river is made, listed and removed",
         "check (tl_create_river ('r1') ~= nil, 'made') "
         "local list = tl_get_rivers () check (list[1] ~= nil and list.by_key.r1 ~= nil, 'listed') "
         "tl_remove_river ('r1') check (tl_get_river ('r1') == nil, 'removed')"},
        {"undo takes anything and does nothing", "tl_editor_undo (1, {}, 'x') tl_editor_undo_block ()"},
        {"a unit is removed by its name", "tl_remove_object ('Cruiser1') check (tl_get_unit ('Cruiser1') == nil, 'gone')"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        script->run(row.code);
        EXPECT_TRUE(script->passed()) << script->failures();
    }
    EXPECT_EQ("JustStay", editedUnit("Cruiser2").UntiStatusString);
    script->run("tl_gui_editor_do_select_can_move ()");
    EXPECT_EQ("Default", editedUnit("Cruiser2").UntiStatusString);
    EXPECT_EQ(7u, statics().getObjects().size()) << "the layout's six and the new house";
    ASSERT_TRUE(game.frame());
}

// Every function the editor binds, and every method, refuses a call of the
// wrong shape by its name; the editor goes on.
TEST_F(TacticLevelEditorStartTest, everyShapedFunctionAndMethodRefusesWrongArgumentsInTheEditor)
{
    placeEditedCruisers();
    const std::vector<shaped_refusals::ShapedCall> calls =
        shaped_refusals::shapedCalls(*script, *game.level->getScriptFunctions(), "Cruiser1");
    std::size_t editorCalls = 0;
    for (const TLScriptRegistration& entry : getEditorRegistrations())
        for (const shaped_refusals::ShapedCall& call : calls)
            editorCalls += call.function == entry.name ? 1 : 0;
    EXPECT_GT(editorCalls, 10u) << "the editor's own functions are among the calls";
    shaped_refusals::runRefusedCalls(*script, calls);
    EXPECT_TRUE(script->passed()) << script->failures();
    ASSERT_TRUE(game.frame());
}

// A marked unit's copy stands ahead of it and takes the selection; a lone
// marked house turns about its own position.
TEST_F(TacticLevelEditorStartTest, aMarkedUnitIsCopiedAndALoneHouseTurnsInPlace)
{
    placeEditedCruisers();
    TLUnitManager& units = *game.level->getUnitManager();
    const std::size_t before = units.getUnits().size();
    script->run("tl_select_unit (tl_get_my_player (), 'Cruiser1') tl_clone_selection ()");
    EXPECT_TRUE(script->passed()) << script->failures();
    // The copy comes as its default modification, mounted units and all.
    ASSERT_LT(before, units.getUnits().size());
    const auto& selected = units.getSelection(game.level->getMyPlayerNum()).getMembers();
    ASSERT_EQ(1u, selected.size());
    const TLUnit& copy = *selected.begin()->second;
    const TLUnit& source = editedUnit("Cruiser1");
    EXPECT_NE(source.getName(), copy.getName());
    const Ogre::Vector3 ahead = source.getPosition() + source.getOrientation() * Ogre::Vector3(0.0f, 0.0f, 20.0f);
    EXPECT_NEAR(ahead.x, copy.getPosition().x, 0.01f);
    EXPECT_NEAR(ahead.z, copy.getPosition().z, 0.01f);

    TLStaticObject& house = islandHouse("sample_isle_house_3");
    const Ogre::Vector3 houseAt = house.getPosition();
    const Ogre::Quaternion houseFacing = house.getOrientation();
    script->run("tl_unselect_all (tl_get_my_player ())");
    statics().markSelected(&house);
    ASSERT_EQ(1u, theTLSelectionMarkManager->getMarkedObjects().size());
    // A house takes a turn into its geometry when its drag ends, as the
    // editor's scripts frame it.
    script->run("tl_selection_drag_start ('StaticObject') tl_editor_group_yaw (math.pi / 2) "
                "tl_selection_drag_end ('StaticObject')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(house.getPosition().positionEquals(houseAt, 0.01f)) << house.getPosition();
    const Ogre::Quaternion quarter(Ogre::Radian(Ogre::Math::HALF_PI), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(house.getOrientation().equals(quarter * houseFacing, Ogre::Radian(0.001f))) << house.getOrientation();
    ASSERT_TRUE(game.frame());
}
