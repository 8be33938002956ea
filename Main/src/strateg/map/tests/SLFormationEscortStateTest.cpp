/*
 * Checks the map state in which a right click tells the selected formation to escort another. A
 * left release picks the escort, the state is entered by name, and the click either names a
 * formation or hits nothing. Unlike the attack state, it ends in FishSelected with the escort
 * still selected, whether or not an order was given. Only when the escort is missing does it fall
 * back to Starting.
 */
#include "SLFormationEscortState.h"

#include "SLBattleFish.h"
#include "SLFishSelectedState.h"
#include "SLMapInputTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Click = MapInputWorld::Click;

// The own cruisers at (40, 40) escort; another own formation at (40, 240),
// battle 9 at (200, 40).
struct EscortBoard : MapInputWorld
{
    // Two own formations: the cruisers that are clicked first become the escort, the other is the
    // target.
    EscortBoard() : escort(shown(40, 40)), convoy(shown(40, 240))
    {
        static_cast<SLBattleFish&>(battleMarker(200, 40)).setBattleId(9);
    }

    SLFormation& escort;
    SLFormation& convoy;
};
}

TEST(SLFormationEscortState, theNextRightClickEscortsTheFormationUnderTheCursorAndSelectsTheEscort)
{
    struct Case
    {
        const char* what;
        Ogre::Vector2 target;
        bool ordered;
    };
    const Case cases[] = {
        {"a formation", {40, 240}, true},
        {"a battle's marker names no formation", {200, 40}, false},
        {"open sea", {900, 900}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EscortBoard board;
        board.click(Click::LEFT_RELEASE, 40, 40);
        ASSERT_TRUE(board.map->setMapState("FormationEscort", LuaObject()));
        EXPECT_EQ("QM/Cursors/Retreat", board.input.cursor);
        board.click(Click::RIGHT_RELEASE, c.target.x, c.target.y);
        const std::string escort = std::to_string(board.escort.getId());
        EXPECT_EQ(c.ordered ? std::vector<std::string>{escort + ": escort " + std::to_string(board.convoy.getId())}
                            : std::vector<std::string>(),
                  board.orders.orders);
        // This has to stop the test on a mismatch, because the next line casts the state without a
        // check.
        ASSERT_EQ("FishSelected", board.stateName());
        EXPECT_EQ(SLFishSelectedState::PLAIN, static_cast<SLFishSelectedState*>(board.map->getState())->getMode());
        // The selection holds the escort alone; the formation that was clicked as the target is
        // not added.
        EXPECT_EQ((std::vector<std::int32_t>{board.escort.getId()}), board.selectedIds());
        EXPECT_EQ("QM/Cursors/Default", board.input.cursor);
    }
}

TEST(SLFormationEscortState, theEscortQueuesItsOrderOnlyForAnAlly)
{
    for (const bool enemy : {false, true})
    {
        SCOPED_TRACE(enemy ? "an enemy formation" : "an own formation");
        EscortBoard board;
        // Needed so that orders land in the queue, where the refusal of an enemy can be seen.
        board.giveOrders();
        // The enemy is put on the map just for its own case, before the state is entered, and both
        // branches yield a reference to a formation on the board.
        const SLFormation& target = enemy ? board.shown(200, 240, 1) : board.convoy;
        board.click(Click::LEFT_RELEASE, 40, 40);
        ASSERT_TRUE(board.map->setMapState("FormationEscort", LuaObject()));
        board.click(Click::RIGHT_RELEASE, target.getPosX(), target.getPosY());
        // Clicking an enemy leaves the queue empty, yet the state still ends normally in
        // FishSelected.
        EXPECT_EQ(enemy ? std::vector<std::string>()
                        : std::vector<std::string>{"EscortFormation formation " + std::to_string(target.getId())},
                  board.queuedOrders(board.escort));
        EXPECT_EQ("FishSelected", board.stateName());
    }
}

TEST(SLFormationEscortState, withoutTheEscortTheStateGivesUp)
{
    // With nothing selected the state must give up on entry. With the escort destroyed later, it
    // must give up at the click, although a valid target lies under the cursor.
    for (bool destroyed : {false, true})
    {
        SCOPED_TRACE(destroyed ? "destroyed while current" : "nothing selected");
        EscortBoard board;
        if (destroyed)
            board.click(Click::LEFT_RELEASE, 40, 40);
        board.map->setMapState("FormationEscort", LuaObject());
        if (destroyed)
        {
            // Makes sure the state was really entered, so that Starting at the end comes from the
            // loss of the escort.
            ASSERT_EQ("FormationEscort", board.stateName());
            board.formations->destroyFormation(board.escort.getId(), false);
            board.click(Click::RIGHT_RELEASE, 40, 240);
        }
        EXPECT_EQ("Starting", board.stateName());
        EXPECT_TRUE(board.orders.orders.empty());
    }
}
