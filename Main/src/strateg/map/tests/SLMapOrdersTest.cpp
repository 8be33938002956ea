/*
 * Checks that orders given through SLMapOrders turn into the right actions in a formation's queue,
 * or are refused and leave the queue empty. One table pairs each order with its expected queue and
 * serves two tests, once with a free formation and once with a held one; a second table lists
 * orders whose target cannot be used. Every case runs on a board of its own, so no queue carries
 * over to the next.
 */
#include "SLMapOrders.h"

#include "SLBattleFish.h"
#include "SLMapInputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The own cruisers at (40, 40) take the orders; another own formation
// stands at (40, 240), a japanese one at (200, 140), a japanese base near
// (200, 450) and battle 9 at (200, 40).
struct GivenOrdersBoard : MapInputWorld
{
    // The references point at objects that the world's managers own, so they hold just as long as
    // those objects are not destroyed.
    GivenOrdersBoard()
        : ships(shown(40, 40)), convoy(shown(40, 240)), enemy(shown(200, 140, 1)),
          foreignBase(baseAt("Truk", 200, 450, 1))
    {
        // The unchecked cast relies on battleMarker() making a marker of the kind "battle". The
        // number 9 is what goToBattle() is given later, and no marker carries 8.
        static_cast<SLBattleFish&>(battleMarker(200, 40)).setBattleId(9);
        // Without this the recorder would still be installed: it accepts every order and queues
        // nothing, so the refusals could not be seen.
        giveOrders();
    }
    std::string id(const SLFormation& formation) const { return std::to_string(formation.getId()); }
    std::string baseId() const { return std::to_string(foreignBase.getId()); }
    // A problem holds the cruisers on the base.
    void holdOnBase()
    {
        // This is the board's only base, so it has to serve as the one that holds the cruisers,
        // although japan owns it.
        ships.setBaseId(foreignBase.getId());
        ships.setProblem(0x01, true);
    }

    SLFormation& ships;
    SLFormation& convoy;
    SLFormation& enemy;
    SLBase& foreignBase;
};

using GivenOrder = std::function<bool(GivenOrdersBoard&)>;

// Both the order and the expected queue are functions of the board, because the ids they need are
// known only once a board has been built.
struct GivenOrderCase
{
    const char* what;
    GivenOrder order;
    std::function<std::vector<std::string>(GivenOrdersBoard&)> queued;
};

// Attacking a base is the one order that takes two actions, the way there and then the attack; the
// others queue a single action that carries its own target.
const GivenOrderCase GIVEN_ORDERS[] = {
    {"attack a formation", [](GivenOrdersBoard& b) { return SLMapOrders::get()->attackFormation(b.ships, b.enemy); },
     [](GivenOrdersBoard& b) { return std::vector<std::string>{"AttackFormation formation " + b.id(b.enemy)}; }},
    {"join a formation", [](GivenOrdersBoard& b) { return SLMapOrders::get()->joinFormation(b.ships, b.convoy); },
     [](GivenOrdersBoard& b) { return std::vector<std::string>{"JoinToFormation formation " + b.id(b.convoy)}; }},
    {"attack a base",
     [](GivenOrdersBoard& b) { return SLMapOrders::get()->attackBase(b.ships, b.foreignBase.getId()); },
     [](GivenOrdersBoard& b) { return std::vector<std::string>{"GoToPoint", "AttackBase base " + b.baseId()}; }},
    {"go to a battle", [](GivenOrdersBoard& b) { return SLMapOrders::get()->goToBattle(b.ships, 9); },
     [](GivenOrdersBoard&) { return std::vector<std::string>{"GoToBattle battle 9"}; }},
    {"the script's attack on a formation",
     [](GivenOrdersBoard& b) {
         // The script names its target by id instead of by reference, yet the queue has to equal
         // that of attackFormation().
         return SLMapOrders::get()->runScriptOrder(b.ships, "attack_formation", b.enemy.getId());
     },
     [](GivenOrdersBoard& b) { return std::vector<std::string>{"AttackFormation formation " + b.id(b.enemy)}; }},
    {"the script's attack on a base",
     [](GivenOrdersBoard& b) {
         // The same two steps are expected as from a direct attackBase().
         return SLMapOrders::get()->runScriptOrder(b.ships, "attack_base", b.foreignBase.getId());
     },
     [](GivenOrdersBoard& b) { return std::vector<std::string>{"GoToPoint", "AttackBase base " + b.baseId()}; }},
    {"the script's escort",
     [](GivenOrdersBoard& b) { return SLMapOrders::get()->runScriptOrder(b.ships, "escort", b.convoy.getId()); },
     [](GivenOrdersBoard& b) { return std::vector<std::string>{"EscortFormation formation " + b.id(b.convoy)}; }},
    {"capture a zone", [](GivenOrdersBoard& b) { return SLMapOrders::get()->captureZone(b.ships, 1); },
     [](GivenOrdersBoard&) { return std::vector<std::string>{"FoundBase zone 1"}; }},
};
}

TEST(SLMapOrders, eachOrderQueuesItsActionOnTheFormation)
{
    for (const GivenOrderCase& c : GIVEN_ORDERS)
    {
        SCOPED_TRACE(c.what);
        GivenOrdersBoard board;
        EXPECT_TRUE(c.order(board));
        // The order has to run first, in the line above. Comparing the whole queue also catches an
        // extra action or a wrong sequence.
        EXPECT_EQ(c.queued(board), board.queuedOrders(board.ships));
    }
}

TEST(SLMapOrders, aFormationHeldOnItsBaseTakesNoOrder)
{
    for (const GivenOrderCase& c : GIVEN_ORDERS)
    {
        SCOPED_TRACE(c.what);
        GivenOrdersBoard board;
        board.holdOnBase();
        EXPECT_FALSE(c.order(board));
        // A refusal must leave no half of an order behind, such as the GoToPoint that precedes an
        // attack on a base.
        EXPECT_TRUE(board.queued(board.ships).empty());
    }
}

TEST(SLMapOrders, anOrderAgainstWhatDoesNotExistIsRefused)
{
    // The board has one base, one battle marker and the zones 0 and 1, so 99, 8 and 42 match
    // nothing. The enemy to be escorted does exist, and escorting the convoy is accepted in the
    // table above, so whose formation it is makes the difference.
    const std::pair<const char*, GivenOrder> cases[] = {
        {"a base that does not exist", [](GivenOrdersBoard& b) { return SLMapOrders::get()->attackBase(b.ships, 99); }},
        {"a battle without a marker", [](GivenOrdersBoard& b) { return SLMapOrders::get()->goToBattle(b.ships, 8); }},
        {"a zone that does not exist", [](GivenOrdersBoard& b) { return SLMapOrders::get()->captureZone(b.ships, 42); }},
        {"attacking itself", [](GivenOrdersBoard& b) { return SLMapOrders::get()->attackFormation(b.ships, b.ships); }},
        {"joining itself", [](GivenOrdersBoard& b) { return SLMapOrders::get()->joinFormation(b.ships, b.ships); }},
        {"escorting a formation destroyed before",
         [](GivenOrdersBoard& b) {
             // The id is taken first because the convoy reference is dead once the formation is
             // destroyed. The order then gets an id that was valid a moment ago.
             const std::int32_t convoyId = b.convoy.getId();
             b.formations->destroyFormation(convoyId, false);
             return SLMapOrders::get()->runScriptOrder(b.ships, "escort", convoyId);
         }},
        {"escorting an enemy",
         [](GivenOrdersBoard& b) { return SLMapOrders::get()->runScriptOrder(b.ships, "escort", b.enemy.getId()); }},
        {"a method formations lack",
         [](GivenOrdersBoard& b) { return SLMapOrders::get()->runScriptOrder(b.ships, "sink_everything", 1); }},
    };
    for (const auto& [what, order] : cases)
    {
        SCOPED_TRACE(what);
        GivenOrdersBoard board;
        EXPECT_FALSE(order(board));
        EXPECT_TRUE(board.queued(board.ships).empty());
    }
}
