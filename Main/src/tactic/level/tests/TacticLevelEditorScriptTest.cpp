// The map editor's script functions over the staged sample battle: the
// battle is built as a mission builds it, then a facade made with the editor
// flag on adds the editor's functions, and units and the island's houses are
// selected, moved, turned, copied and removed as the editor's interface
// scripts do it.

#include "StagedScriptFixture.h"

#include "TLRiverManager.h"
#include "TLTreeManager.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnitSelection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Each test starts from a battle that already stands. SetUp lets the base stage the level and the
// script, then turns the editor flag on and makes a second TLScriptFunctions over the same level.
// The tests run Lua through the inherited script and compare what it leaves with the level's own
// managers.
class TacticLevelEditorScriptTest : public StagedScriptFixture
{
protected:
    void SetUp() override
    {
        StagedScriptFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the game is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The flag must be on before the facade is made, as the facade adds the editor's functions
        // only when it finds the flag set.
        game.application->setEditorMode(true);
        editor = std::make_unique<TLScriptFunctions>(game.level);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp: resetting an empty pointer does
        // nothing, and ready () guards the use of the application. The facade goes first, while
        // the flag it was made under still holds.
        editor.reset();
        if (game.ready())
            game.application->setEditorMode(false);
    }

    // Throws for an unknown name, which gtest reports as a failure with that name. The handle is
    // local, so the reference is good only while the battle itself keeps the unit.
    TLUnit& unit(const std::string& name) const
    {
        const TLUnitRef found = units().getUnit(name);
        if (!found)
            throw std::runtime_error("the battle holds no " + name);
        return *found;
    }
    // Hands a Lua expression's value over as text by way of the global staged_value, which each
    // call overwrites. Through tostring a nil arrives as the string "nil" instead of as no value.
    std::string text(const std::string& expression)
    {
        script->run("staged_value = tostring (" + expression + ")");
        return script->global("staged_value").getString();
    }

    std::unique_ptr<TLScriptFunctions> editor;
};
}

// Units are selected and a house is marked at the same time, so the type given to the drag is all
// that keeps the house in its place.
TEST_F(TacticLevelEditorScriptTest, draggingMovesOnlyTheMarkedObjectsOfTheType)
{
    TLStaticObject& first = house("sample_isle_house_1");
    const Ogre::Vector3 houseBefore = first.getPosition();
    const Ogre::Vector3 cruiserBefore = unit("Cruiser1").getPosition();
    const Ogre::Vector3 destroyerBefore = unit("Destroyer1").getPosition();
    // The second selection adds to the first, so both ships follow the drag. The fields missing
    // from {x = 10} count as 0.
    script->run("tl_select_unit (tl_get_my_player (), 'Cruiser1') tl_select_unit (tl_get_my_player (), 'Destroyer1') "
                "tl_editor_select_by_type ('" + first.getPrototypeName() + "') "
                "tl_selection_drag_start ('TLUnit') tl_selection_drag_move ('TLUnit', {x = 10}) "
                "tl_selection_drag_end ('TLUnit')");
    EXPECT_TRUE(script->passed()) << script->failures();
    // Were the house not marked, its unchanged position below would prove nothing.
    ASSERT_NE(nullptr, first.getSelectionMark()) << "the house is marked";
    EXPECT_TRUE(unit("Cruiser1").getPosition().positionEquals(cruiserBefore + Ogre::Vector3(10, 0, 0), 0.01f))
        << unit("Cruiser1").getPosition();
    EXPECT_TRUE(unit("Destroyer1").getPosition().positionEquals(destroyerBefore + Ogre::Vector3(10, 0, 0), 0.01f));
    // Compared exactly, unlike the ships: a house outside the drag is not to be written at all.
    EXPECT_EQ(houseBefore, first.getPosition());
    EXPECT_TRUE(frames(3));
}

// The list mixes both classes, and a script tells them apart by get_type.
TEST_F(TacticLevelEditorScriptTest, theObjectListsHandUnitsAsUnitsAndHousesAsStaticObjects)
{
    // The loop looks for get_type before calling it, since calling a method that is nil raises a
    // Lua error. With nothing marked the selection is still a table, whose first entry is nil.
    script->run("local all = tl_get_all_objects () local units, houses = 0, 0 "
                "for i, o in ipairs (all) do "
                "  if o.get_type ~= nil and o:get_type () == 'StaticObject' then houses = houses + 1 "
                "  elseif o:get_name () ~= nil then units = units + 1 end end "
                "check (units > 0 and houses >= 3, units .. ' units, ' .. houses .. ' houses') "
                "check (tl_get_selected_objects ()[1] == nil, 'nothing marked yet') "
                "tl_select_unit (tl_get_my_player (), 'Cruiser1') "
                "local sel = tl_get_selected_objects () "
                "check (sel[1]:get_name () == 'Cruiser1' and sel[2] == nil, 'the selection')");
    EXPECT_TRUE(script->passed()) << script->failures();
}

// The mode functions take no unit and work on the selection, while removal goes by name: Cruiser1
// is taken out although Destroyer1 is the one selected.
TEST_F(TacticLevelEditorScriptTest, removingByNameTakesTheUnitAndModesGoToTheSelection)
{
    script->run("tl_select_unit (tl_get_my_player (), 'Destroyer1') tl_gui_editor_do_select_no_move ()");
    EXPECT_EQ("JustStay", unit("Destroyer1").UntiStatusString);
    // No new selection is made here: the one from the chunk before still stands.
    script->run("tl_gui_editor_do_select_can_move ()");
    EXPECT_EQ("Default", unit("Destroyer1").UntiStatusString);
    // The undo functions are given a number, a table and a string, or nothing, and must only raise
    // no error.
    script->run("tl_remove_object ('Cruiser1') tl_editor_undo (1, {}, 'x') tl_editor_undo_block ()");
    EXPECT_TRUE(script->passed()) << script->failures();
    // Asked of the manager directly, because unit () would throw for the missing name.
    EXPECT_FALSE(units().getUnit("Cruiser1"));
    EXPECT_TRUE(frames(3));
}

// The copy is put 20 units ahead of its source and replaces it in the selection.
TEST_F(TacticLevelEditorScriptTest, copiesOfMarkedUnitsTakeTheSelection)
{
    const std::size_t before = units().getUnits().size();
    script->run("tl_select_unit (tl_get_my_player (), 'Destroyer1') tl_clone_selection ()");
    EXPECT_TRUE(script->passed()) << script->failures();
    // Only more units are asked for, not exactly one more, as a copy can bring mounted units with
    // it.
    EXPECT_LT(before, units().getUnits().size());
    const auto& selected = units().getSelection(game.level->getMyPlayerNum()).getMembers();
    // Exactly one member means the source has left the selection. The assertion also guards begin
    // () below, which must not be read on an empty map.
    ASSERT_EQ(1u, selected.size());
    const TLUnit& copy = *selected.begin()->second;
    EXPECT_NE("Destroyer1", copy.getName());
    const TLUnit& source = unit("Destroyer1");
    // The offset lies along the source's own z axis: an unturned ship at (100, 0, 200) gets its
    // copy at (100, 0, 220). Only x and z are compared below.
    const Ogre::Vector3 ahead = source.getPosition() + source.getOrientation() * Ogre::Vector3(0, 0, 20);
    EXPECT_NEAR(ahead.x, copy.getPosition().x, 0.01f);
    EXPECT_NEAR(ahead.z, copy.getPosition().z, 0.01f);
    EXPECT_TRUE(frames(3));
}

// A river is followed through its whole life in Lua, then the manager is asked whether it is
// really gone.
TEST_F(TacticLevelEditorScriptTest, riversAreMadeListedAndRemoved)
{
    ASSERT_NE(nullptr, game.level->getRiverManager());
    // The list can be read by position and, through by_key, by the river's name.
    script->run("local r = tl_create_river ('r1') check (r ~= nil, 'made') "
                "local list = tl_get_rivers () check (list[1] ~= nil and list.by_key.r1 ~= nil, 'listed') "
                "tl_remove_river ('r1') check (tl_get_river ('r1') == nil, 'removed')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_FALSE(game.level->getRiverManager()->getRiver("r1"));
    // Without a tree manager the function gives nil, with one a table, so either level passes by
    // its own rule.
    EXPECT_EQ(game.level->getTreeManager() == nullptr ? "nil" : "table", text("type (tl_get_forests ())"));
}

// The sample island's tree kinds are the forests the editor lists and
// paints with; a name that is no kind gives none.
TEST_F(TacticLevelEditorScriptTest, theForestsAreTheTreeKindsListedAndFoundByName)
{
    ASSERT_NE(nullptr, game.level->getTreeManager());
    ASSERT_NE(nullptr, game.level->getTreeManager()->getForest("SamplePine"));
    // The count is taken from the manager, so a tree kind added to the sample needs no change
    // here.
    const std::size_t forests = game.level->getTreeManager()->getForests().size();
    ASSERT_GE(forests, 1u);
    // by_key has to give the same object as the numbered entry, not just one of the same name.
    script->run("local list = tl_get_forests () "
                "check (#list == " + std::to_string(forests) + ", 'one entry a forest') "
                "for i, f in ipairs (list) do check (list.by_key[f:get_name ()] == f, 'keyed by name') end "
                "local pine = tl_get_forest ('SamplePine') "
                "check (pine ~= nil and pine:get_name () == 'SamplePine', 'found by name') "
                "check (pine:get_tree_count () >= 0, 'a live forest') "
                "check (tl_get_forest ('NoSuchKind') == nil, 'no forest of no kind')");
    EXPECT_TRUE(script->passed()) << script->failures();
}

// One unit is its own mean and only changes its heading. Two units also circle the point midway
// between them.
TEST_F(TacticLevelEditorScriptTest, aLoneMarkedUnitTurnsAboutItsOwnPositionAndTwoAboutTheirMean)
{
    TLUnit& cruiser = unit("Cruiser1");
    TLUnit& destroyer = unit("Destroyer1");
    const Ogre::Vector3 cruiserAt = cruiser.getPosition();
    const Ogre::Vector3 destroyerAt = destroyer.getPosition();
    const Ogre::Quaternion facing = cruiser.getOrientation();
    // A quarter turn about the upward axis, which takes +x to -z and +z to +x.
    const Ogre::Quaternion quarter(Ogre::Radian(Ogre::Math::HALF_PI), Ogre::Vector3::UNIT_Y);
    script->run("tl_select_unit (tl_get_my_player (), 'Cruiser1') tl_editor_group_yaw (math.pi / 2)");
    EXPECT_TRUE(cruiser.getPosition().positionEquals(cruiserAt, 0.01f)) << cruiser.getPosition();
    // The turn stands on the left, so it is made about the world's axis and not the ship's own.
    EXPECT_TRUE(cruiser.getOrientation().equals(quarter * facing, Ogre::Degree(0.1f)));

    // This adds to the selection. The first turn left the cruiser in place, so the positions read
    // at the start still serve for the mean.
    script->run("tl_select_unit (tl_get_my_player (), 'Destroyer1') tl_editor_group_yaw (math.pi / 2)");
    // With ships at (0, 0, 0) and (20, 0, 0) the centre is (10, 0, 0), the first offset (-10, 0,
    // 0) turns to (0, 0, 10), and the ships end at (10, 0, 10) and (10, 0, -10).
    const Ogre::Vector3 centre = (cruiserAt + destroyerAt) / 2;
    EXPECT_TRUE(cruiser.getPosition().positionEquals(centre + quarter * (cruiserAt - centre), 0.05f))
        << cruiser.getPosition();
    EXPECT_TRUE(destroyer.getPosition().positionEquals(centre + quarter * (destroyerAt - centre), 0.05f))
        << destroyer.getPosition();
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(3));
}

// An unknown prototype makes nothing and raises no error, so two calls leave one more object.
TEST_F(TacticLevelEditorScriptTest, aNewHouseStandsWhereItWasAskedForMarkedAndSelected)
{
    TLStaticObjectManager& statics = *game.level->getStaticObjectManager();
    const std::string prototype = house("sample_isle_house_1").getPrototypeName();
    const std::size_t before = statics.getObjects().size();
    script->run("tl_create_static_object ('" + prototype + "', 100, 0, 200) "
                "tl_create_static_object ('no such prototype', 1, 2, 3)");
    EXPECT_TRUE(script->passed()) << script->failures();
    ASSERT_EQ(before + 1, statics.getObjects().size());
    TLStaticObject* made = nullptr;
    // rfind from position 0 tests only the start of the name. The map's own buildings carry this
    // prefix, which leaves the new house as the one found.
    for (const auto& [name, object] : statics.getObjects())
        if (name.rfind("sample_isle_", 0) != 0)
            made = object.get();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Ogre::Vector3(100, 0, 200), made->getPosition());
    ASSERT_NE(nullptr, made->getSelectionMark());
    // The newest mark stands last in the list.
    EXPECT_EQ(made->getSelectionMark(), statics.getSelectedMarks().back());
    EXPECT_EQ("StaticObject", text("tl_get_selected_objects ()[1]:get_type ()"));
    EXPECT_TRUE(frames(3));
}

// A house made in the editor is dragged and turned about its own position
// with its mark; a marked unit stays where it is.
TEST_F(TacticLevelEditorScriptTest, aMarkedHouseIsDraggedAndTurnedAboutItsOwnPositionAndAUnitIsNot)
{
    TLStaticObjectManager& statics = *game.level->getStaticObjectManager();
    const std::string prototype = house("sample_isle_house_1").getPrototypeName();
    script->run("tl_create_static_object ('" + prototype + "', 100, 0, 200)");
    TLStaticObject* made = nullptr;
    for (const auto& [name, object] : statics.getObjects())
        if (name.rfind("sample_isle_", 0) != 0)
            made = object.get();
    ASSERT_NE(nullptr, made);
    ASSERT_NE(nullptr, made->getSelectionMark());
    const Ogre::Quaternion turnedBefore = made->getOrientation();
    const Ogre::Vector3 cruiserBefore = unit("Cruiser1").getPosition();
    // Selecting the cruiser must not unmark the house, which the drag then moves. Move and yaw
    // both fall between the drag's start and end.
    script->run("tl_select_unit (tl_get_my_player (), 'Cruiser1') "
                "tl_selection_drag_start ('StaticObject') "
                "tl_selection_drag_move ('StaticObject', {x = 10, z = -5}) "
                "tl_selection_drag_yaw ('StaticObject', math.pi / 2) "
                "tl_selection_drag_end ('StaticObject')");
    EXPECT_TRUE(script->passed()) << script->failures();
    // 100 + 10 gives 110 and 200 - 5 gives 195; the missing y leaves the height at 0.
    EXPECT_TRUE(made->getPosition().positionEquals(Ogre::Vector3(110.0f, 0.0f, 195.0f), 0.01f))
        << made->getPosition();
    const Ogre::Quaternion quarter(Ogre::Radian(Ogre::Math::HALF_PI), Ogre::Vector3::UNIT_Y);
    // Here the quarter stands on the right, a turn in the house's own frame, while the group yaw
    // of units puts it on the left.
    EXPECT_TRUE(made->getOrientation().equals(turnedBefore * quarter, Ogre::Radian(0.001f)))
        << made->getOrientation();
    const Ogre::SceneNode* mark = made->getSelectionMark()->getNode();
    ASSERT_NE(nullptr, mark);
    // The mark has a scene node of its own, which must be carried along with the house.
    EXPECT_TRUE(mark->getPosition().positionEquals(made->getPosition(), 0.01f)) << mark->getPosition();
    EXPECT_TRUE(unit("Cruiser1").getPosition().positionEquals(cruiserBefore, 0.01f));
    EXPECT_TRUE(frames(3));
}

// The function that marks houses by prototype selects units when the prototype is a unit's.
TEST_F(TacticLevelEditorScriptTest, selectingByPrototypeSelectsEveryUnitOfItForTheLocalPlayer)
{
    const std::string prototype = unit("Cruiser1").getPrototypeName();
    script->run("tl_editor_select_by_type ('" + prototype + "')");
    EXPECT_TRUE(script->passed()) << script->failures();
    const auto& selected = units().getSelection(game.level->getMyPlayerNum()).getMembers();
    // The loop below would pass over an empty selection, so one member is asked for by name first.
    EXPECT_EQ(1u, selected.count("Cruiser1"));
    for (const auto& [name, member] : selected)
        EXPECT_EQ(prototype, member->getPrototypeName()) << name;
    EXPECT_EQ(0u, selected.count("Destroyer1"));
}
