/*
 * Checks that the map's selection and its input state stay in step when formations are deselected,
 * leave the board or are selected by scripts. The tests select through simulated clicks or script
 * calls, change the selection through the map or the formation itself, and then compare the
 * selected ids, the formation's own flag and the current state. An emptied selection has to bring
 * the map back to its starting state.
 */
#include "SLStrategMap.h"

#include "SLFishSelectedState.h"
#include "SLFormationScriptClass.h"
#include "SLMapInputTestSupport.h"
#include "ScriptContext.h"

#include <gtest/gtest.h>

namespace
{
using Click = MapInputWorld::Click;

// The formations stand in one column 100 apart, so the lower edge of a frame decides how many of
// them it takes.
struct SelectionBoard : MapInputWorld
{
    SelectionBoard() : first(shown(40, 40)), second(shown(40, 140)), third(shown(40, 240)) {}
    // All three through a frame.
    void selectAll()
    {
        // The press must hit empty ground to open a frame; the release at (250, 300) then closes
        // it around the markers at y = 40, 140 and 240.
        click(Click::LEFT_PRESS, 0, 0);
        frame(250, 300);
        click(Click::LEFT_RELEASE, 250, 300);
    }

    SLFormation& first;
    SLFormation& second;
    SLFormation& third;
};
}

TEST(SLStrategMap, deselectingAFormationLeavesTheStateToWhatIsLeft)
{
    struct Case
    {
        const char* what;
        std::function<void(SelectionBoard&)> select;
        std::string state;
        // The formation the state then gives orders to; -1 for none.
        std::function<std::int32_t(SelectionBoard&)> commanded;
    };
    const Case cases[] = {
        {"the only one: back to Starting", [](SelectionBoard& b) { b.click(Click::LEFT_RELEASE, 40, 40); },
         "Starting", [](SelectionBoard&) { return -1; }},
        {"one of two: the state takes the other up",
         [](SelectionBoard& b) {
             b.click(Click::LEFT_PRESS, 0, 0);
             // Ends at y = 200, so the third formation at y = 240 stays outside and two are
             // selected.
             b.frame(250, 200);
             b.click(Click::LEFT_RELEASE, 250, 200);
         },
         "FishSelected", [](SelectionBoard& b) { return b.second.getId(); }},
        {"one of three: nothing changes", [](SelectionBoard& b) { b.selectAll(); }, "FishSelected",
         [](SelectionBoard&) { return -1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SelectionBoard board;
        c.select(board);
        board.map->deselectFormation(&board.first);
        EXPECT_FALSE(board.first.isSelected());
        EXPECT_EQ(c.state, board.stateName());
        // The cast gives null in any state but FishSelected, and a null state or formation becomes
        // -1 below. The row with three expects -1 as well: two are still selected, so the state
        // has no single formation to command.
        const auto* state = dynamic_cast<const SLFishSelectedState*>(board.map->getState());
        const SLFormation* commanded = state != nullptr ? state->getFormation() : nullptr;
        EXPECT_EQ(c.commanded(board), commanded != nullptr ? commanded->getId() : -1);
    }
}

TEST(SLStrategMap, aFormationLeavingTheBoardLeavesTheSelection)
{
    struct Case
    {
        const char* what;
        // Has to return void, because ASSERT_TRUE, used in the first row, leaves its function with
        // a plain return.
        std::function<void(SelectionBoard&, SLFormation&)> leave;
    };
    const Case cases[] = {
        {"onto an own base",
         [](SelectionBoard& b, SLFormation& f) { ASSERT_TRUE(f.enterBase(b.baseAt("Midway", 60, 60, 0).getId(), false)); }},
        {"into a battle", [](SelectionBoard&, SLFormation& f) { f.setBattle(7); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SelectionBoard board;
        board.click(Click::LEFT_RELEASE, 40, 40);
        // Without this check the test would also pass if the click had selected nothing in the
        // first place.
        ASSERT_EQ(1u, board.map->getSelectedCount());
        c.leave(board, board.first);
        EXPECT_EQ(0u, board.map->getSelectedCount());
        EXPECT_FALSE(board.first.isSelected());
        EXPECT_EQ("Starting", board.stateName());
    }
}

TEST(SLStrategMap, theScriptsSelectAndDeselectFormations)
{
    SelectionBoard board;
    ScriptContext& lua = *board.scripts.getCurrentContext();
    // Publishes the formation as a script global, so the script can pass the object itself instead
    // of an id.
    lua.setGlobal("second", board.formations->getScriptClass()->makeScriptObject(&board.second));
    lua.doString("sl_select_formation (second)");
    EXPECT_EQ("FishSelected", board.stateName());
    EXPECT_EQ((std::vector<std::int32_t>{board.second.getId()}), board.selectedIds());
    EXPECT_EQ(SLFishSelectedState::PLAIN, static_cast<SLFishSelectedState*>(board.map->getState())->getMode());

    lua.doString("sl_deselect_formations ()");
    EXPECT_EQ(0u, board.map->getSelectedCount());
    EXPECT_FALSE(board.second.isSelected());

    // The switch holds for calls from C++ too: selecting the first formation below has no effect
    // until it is turned on again.
    lua.doString("sl_set_formation_select_enable (false)");
    board.map->selectFormation(&board.first);
    EXPECT_EQ(0u, board.map->getSelectedCount());
    // Selecting nil must be harmless; the first formation is afterwards the only one selected.
    lua.doString("sl_set_formation_select_enable (true) sl_select_formation (nil)");
    board.map->selectFormation(&board.first);
    EXPECT_EQ((std::vector<std::int32_t>{board.first.getId()}), board.selectedIds());
}
