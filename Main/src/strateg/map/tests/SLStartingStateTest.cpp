/*
 * Sends simulated mouse clicks to the map while its starting state is active and checks what they
 * leave behind: the name of the current state, the ids of the selected formations and the sounds
 * played. The first test is a table; each row gets a fresh board, holds its keys, performs its
 * clicks in order and then has all three results compared, so no row depends on another. The
 * second test stays on one board and reads the mode with which a click created the following
 * state.
 */
#include "SLStartingState.h"

#include "SLFishSelectedState.h"
#include "SLMapInputTestSupport.h"
#include "SLZoneDrawing.h"
#include "SLZoneSelectedState.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Click = MapInputWorld::Click;

struct Step
{
    // Clicks use the coordinates the markers are placed with, so a step at (40, 40) lands on the
    // own cruisers.
    Click click;
    float x;
    float y;
};

// Own cruisers at (40, 40), own fighters at (40, 140), a japanese cruiser
// at (40, 240), a battle at (200, 40), an own base near (200, 300) and a
// japanese one near (200, 600); open sea east of x = 256.
struct StartingBoard : MapInputWorld
{
    StartingBoard()
        : ships(shown(40, 40)), planes(shown(40, 140, 0, "Airplanes.Fighter")), enemy(shown(40, 240, 1)),
          battle(battleMarker(200, 40)), ownBase(baseAt("Midway", 200, 300, 0)),
          foreignBase(baseAt("Truk", 200, 600, 1))
    {
    }
    // Clicks on a base take the position the base reports, because it lies near the point asked
    // for and not necessarily on it.
    Ogre::Vector2 at(const SLBase& base) const { return base.getPosition(); }

    // Members are initialised in the order of these declarations, whatever the order in the
    // constructor's list, so moving one changes the order in which the markers and bases are made.
    SLFormation& ships;
    SLFormation& planes;
    SLFormation& enemy;
    SLFish& battle;
    SLBase& ownBase;
    SLBase& foreignBase;
};
}

TEST(SLStartingState, clicksSelectMarkersBasesZonesOrStartAFrame)
{
    struct Case
    {
        const char* what;
        // Steps and expected ids are functions of the board because the table is built before any
        // board exists; formation ids and base positions are known only once the row's board has
        // been made.
        std::function<std::vector<Step>(StartingBoard&)> steps;
        std::set<int> keys;
        std::string state;
        std::function<std::vector<std::int32_t>(StartingBoard&)> selected;
        // Compared as a whole and in order, so an empty list demands silence and a second sound
        // would fail the row.
        std::vector<std::string> sounds;
    };
    const auto none = [](StartingBoard&) { return std::vector<std::int32_t>(); };
    const Case cases[] = {
        {"press and release on empty sea: a frame that holds nothing",
         [](StartingBoard&) { return std::vector<Step>{{Click::LEFT_PRESS, 900, 900}, {Click::LEFT_RELEASE, 900, 900}}; },
         {}, "Starting", none, {}},
        {"release on an own marker",
         [](StartingBoard&) { return std::vector<Step>{{Click::LEFT_RELEASE, 40, 40}}; }, {}, "FishSelected",
         [](StartingBoard& b) { return std::vector<std::int32_t>{b.ships.getId()}; }, {"ShipSelect"}},
        {"release on an own air formation",
         [](StartingBoard&) { return std::vector<Step>{{Click::LEFT_RELEASE, 40, 140}}; }, {}, "FishSelected",
         [](StartingBoard& b) { return std::vector<std::int32_t>{b.planes.getId()}; }, {"AirplaneSelect"}},
        {"release on a foreign marker selects nothing",
         [](StartingBoard&) { return std::vector<Step>{{Click::LEFT_RELEASE, 40, 240}}; }, {}, "Starting", none, {}},
        {"release on a battle", [](StartingBoard&) { return std::vector<Step>{{Click::LEFT_RELEASE, 200, 40}}; }, {},
         "Starting", none, {}},
        {"release on an own base",
         [](StartingBoard& b) {
             return std::vector<Step>{{Click::LEFT_RELEASE, b.at(b.ownBase).x, b.at(b.ownBase).y}};
         },
         {}, "Starting", none, {"BaseClick"}},
        {"release on a foreign base is silent",
         [](StartingBoard& b) {
             return std::vector<Step>{{Click::LEFT_RELEASE, b.at(b.foreignBase).x, b.at(b.foreignBase).y}};
         },
         {}, "Starting", none, {}},
        {"release with Ctrl on an own marker is no selection",
         [](StartingBoard&) { return std::vector<Step>{{Click::LEFT_RELEASE, 40, 40}}; }, {OgreExt::KC_LCONTROL},
         "Starting", none, {}},
        {"right release on an own marker opens its popup",
         [](StartingBoard&) { return std::vector<Step>{{Click::RIGHT_RELEASE, 40, 40}}; }, {}, "FishSelected",
         [](StartingBoard& b) { return std::vector<std::int32_t>{b.ships.getId()}; }, {"ShipSelect"}},
        {"right press in a zone", [](StartingBoard&) { return std::vector<Step>{{Click::RIGHT_PRESS, 60, 900}}; }, {},
         "ZoneSelected", none, {}},
        {"right press on a marker", [](StartingBoard&) { return std::vector<Step>{{Click::RIGHT_PRESS, 40, 40}}; },
         {}, "Starting", none, {}},
        {"right release on open sea outside every zone",
         [](StartingBoard&) { return std::vector<Step>{{Click::RIGHT_RELEASE, 900, 900}}; }, {}, "Starting", none,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartingBoard board;
        // The keys must be down before the first click and stay down through all the steps of the
        // row.
        board.input.keys = c.keys;
        for (const Step& step : c.steps(board))
            board.click(step.click, step.x, step.y);
        EXPECT_EQ(c.state, board.stateName());
        EXPECT_EQ(c.selected(board), board.selectedIds());
        EXPECT_EQ(c.sounds, board.input.sounds);
    }
}

TEST(SLStartingState, theModesOfTheStatesAClickMakes)
{
    StartingBoard board;
    board.click(Click::RIGHT_RELEASE, 40, 40);
    ASSERT_EQ("FishSelected", board.stateName());
    // The cast is unchecked; the assertion on the state's name just before it is what makes it
    // valid, so keep the two together.
    EXPECT_EQ(SLFishSelectedState::POPUP, static_cast<SLFishSelectedState*>(board.map->getState())->getMode());
    EXPECT_EQ(1u, board.input.popups.size());
    board.click(Click::LEFT_PRESS, 40, 40);
    // Puts the starting state back by hand, so that the next press is handled by it and not by the
    // selection left from the popup.
    board.map->setState(new SLStartingState());
    board.click(Click::RIGHT_PRESS, 60, 900);
    ASSERT_EQ("ZoneSelected", board.stateName());
    EXPECT_EQ(SLZoneSelectedState::OPEN_INFO, static_cast<SLZoneSelectedState*>(board.map->getState())->getMode());
    EXPECT_EQ(0, static_cast<SLZoneSelectedState*>(board.map->getState())->getDrawing()->getZoneId());
}
