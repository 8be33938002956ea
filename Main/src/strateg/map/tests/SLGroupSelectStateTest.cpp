/*
 * Drags a selection frame over a map of own and enemy formations and checks what ends up selected,
 * which sounds play and which state follows. A left press on open sea starts the frame, a cursor
 * move stretches it and the release closes it. The selection already follows the frame before the
 * release. Should the map lose the input in between, the state falls back to Starting.
 */
#include "SLGroupSelectState.h"

#include "SLFishSelectedState.h"
#include "SLMapInputTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Click = MapInputWorld::Click;

// Two own cruiser formations, an own air formation and a japanese cruiser
// inside the square (0, 0)-(250, 400); an own submarine below it.
struct FrameBoard : MapInputWorld
{
    FrameBoard()
        : first(shown(40, 40)), second(shown(40, 140)), planes(shown(180, 40, 0, "Airplanes.Fighter")),
          enemy(shown(180, 200, 1)), submarine(shown(40, 600, 0, "Ships.Sub"))
    {
    }
    // Press, move, release: the frame between the clicks is what carries the cursor to the second
    // corner.
    void drag(float x1, float y1, float x2, float y2)
    {
        click(Click::LEFT_PRESS, x1, y1);
        frame(x2, y2);
        click(Click::LEFT_RELEASE, x2, y2);
    }

    SLFormation& first;
    SLFormation& second;
    SLFormation& planes;
    SLFormation& enemy;
    SLFormation& submarine;
};
}

TEST(SLGroupSelectState, aFrameSelectsTheOwnFormationsInsideAndPlaysEachKindOnce)
{
    struct Case
    {
        const char* what;
        // Two opposite corners in either order; the first case drags from bottom right to top
        // left.
        float x1, y1, x2, y2;
        std::vector<std::string> sounds;
        std::size_t selected;
    };
    // The first frame also covers the enemy at (180, 200), but the count is 3: two cruisers and
    // the planes. The two cruisers share one ShipSelect, and the sounds come in a fixed order of
    // kinds, not by position.
    const Case cases[] = {
        {"two ships and an air formation", 250, 400, 0, 0, {"ShipSelect", "AirplaneSelect"}, 3},
        {"everything own", 0, 0, 250, 700, {"ShipSelect", "SubmarineSelect", "AirplaneSelect"}, 4},
        {"the submarine alone is taken up by its state", 0, 500, 250, 700,
         {"SubmarineSelect", "SubmarineSelect"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FrameBoard board;
        board.drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ("FishSelected", board.stateName());
        EXPECT_EQ(c.selected, board.map->getSelectedCount());
        EXPECT_EQ(c.sounds, board.input.sounds);
        const auto& state = static_cast<const SLFishSelectedState&>(*board.map->getState());
        EXPECT_EQ(SLFishSelectedState::FRAME, state.getMode());
        // A preview exists for a single formation and not for a group.
        EXPECT_EQ(c.selected == 1, state.getPreview() != nullptr);
    }
}

TEST(SLGroupSelectState, shiftAddsTheFrameToTheEarlierSelection)
{
    for (bool shift : {false, true})
    {
        SCOPED_TRACE(shift ? "with Shift" : "without Shift");
        FrameBoard board;
        board.click(Click::LEFT_RELEASE, 40, 40);
        ASSERT_EQ((std::vector<std::int32_t>{board.first.getId()}), board.selectedIds());
        // The key must be down before the press that starts the frame.
        if (shift)
            board.input.keys = {OgreExt::KC_LSHIFT};
        board.click(Click::LEFT_PRESS, 250, 100);
        ASSERT_EQ("GroupSelect", board.stateName());
        // The frame spans y from 100 to 500. It takes in the second formation at y 140 but not the
        // first at 40, which stays selected through Shift alone. No release follows, so this is
        // the selection during the drag.
        board.frame(0, 500);
        const std::vector<std::int32_t> expected = shift
                                                       ? std::vector<std::int32_t>{board.first.getId(), board.second.getId()}
                                                       : std::vector<std::int32_t>{board.second.getId()};
        EXPECT_EQ(expected, board.selectedIds());
    }
}

TEST(SLGroupSelectState, theFrameGivesUpWhenTheMapLosesTheInput)
{
    struct Case
    {
        const char* what;
        bool modal;
        std::int32_t screen;
    };
    for (const Case& c : {Case{"a modal panel", true, 0}, Case{"the base window", false, 1}})
    {
        SCOPED_TRACE(c.what);
        FrameBoard board;
        board.click(Click::LEFT_PRESS, 900, 900);
        ASSERT_EQ("GroupSelect", board.stateName());
        board.input.modal = c.modal;
        board.input.screen = c.screen;
        // A frame from (900, 900) to (0, 0) would cover the own formations, yet this next frame
        // ends the state, without waiting for a release.
        board.frame(0, 0);
        EXPECT_EQ("Starting", board.stateName());
    }
}
