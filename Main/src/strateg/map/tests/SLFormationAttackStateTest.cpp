/*
 * Plays mouse clicks on a small map and checks which attack orders come out, which state the map
 * is left in and which cursor shows. A left release selects the cruisers, a map state is then
 * entered, and one more click is meant to end it. The first four tests enter the state by name and
 * let it take the selected formation; the last two put a state on the map that was built with a
 * formation id. Orders are read as text from the board's record, or from the formation's own queue
 * once giveOrders() has been called.
 */
#include "SLFormationAttackState.h"

#include "SLBattleFish.h"
#include "SLFormationRemoteAttackState.h"
#include "SLMapInputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Click = MapInputWorld::Click;

// The own cruisers at (40, 40); a japanese formation at (200, 140) with a
// japanese base beside it near (215, 140), battle 9 at (200, 340).
struct AttackBoard : MapInputWorld
{
    // The members are initialised in the order of their declaration below, so keep both lists in
    // step. The trailing 1 puts the formation and the base on the japanese side.
    AttackBoard()
        : ships(shown(40, 40)), enemy(shown(200, 140, 1)), base(baseAt("Truk", 215, 140, 1)),
          battle(battleMarker(200, 340))
    {
        // The cast is unchecked, so battleMarker() has to hand back a battle marker.
        static_cast<SLBattleFish&>(battle).setBattleId(9);
    }
    std::string id(const SLFormation& formation) const { return std::to_string(formation.getId()); }
    std::string baseId() const { return std::to_string(base.getId()); }

    SLFormation& ships;
    SLFormation& enemy;
    SLBase& base;
    SLFish& battle;
};
}

TEST(SLFormationAttackState, theNextRightClickGivesTheScriptsAttackOrders)
{
    struct Case
    {
        const char* what;
        // Targets and expected orders are functions because the base's exact position and the ids
        // exist only once a board has been built.
        std::function<Ogre::Vector2(AttackBoard&)> target;
        std::function<std::vector<std::string>(AttackBoard&)> orders;
    };
    // The base stands near (215, 140) and the marker at (200, 140), so the midpoint is about
    // (207.5, 140), within reach of both. The vectors are compared in order: the formation order
    // must come before the base order.
    const Case cases[] = {
        {"a marker and a base under the cursor",
         [](AttackBoard& b) { return (b.base.getPosition() + Ogre::Vector2(200, 140)) * 0.5f; },
         [](AttackBoard& b) {
             return std::vector<std::string>{b.id(b.ships) + ": attack_formation " + b.id(b.enemy),
                                             b.id(b.ships) + ": attack_base " + b.baseId()};
         }},
        {"a battle's marker names no formation", [](AttackBoard&) { return Ogre::Vector2(200, 340); },
         [](AttackBoard&) { return std::vector<std::string>(); }},
        {"open sea", [](AttackBoard&) { return Ogre::Vector2(900, 900); },
         [](AttackBoard&) { return std::vector<std::string>(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh board for each case keeps orders, selection and cursor of one case out of the
        // next.
        AttackBoard board;
        // Selecting comes first: entering the state with nothing selected drops straight back to
        // Starting, as a later test shows.
        board.click(Click::LEFT_RELEASE, 40, 40);
        ASSERT_TRUE(board.map->setMapState("FormationAttack", LuaObject()));
        EXPECT_EQ("FormationAttack", board.stateName());
        EXPECT_EQ("QM/Cursors/Attack", board.input.cursor);
        const Ogre::Vector2 target = c.target(board);
        board.click(Click::RIGHT_RELEASE, target.x, target.y);
        EXPECT_EQ(c.orders(board), board.orders.orders);
        // One right click ends the state even where it hit nothing and gave no order. The
        // selection goes with it.
        EXPECT_EQ("Starting", board.stateName());
        EXPECT_EQ("QM/Cursors/Default", board.input.cursor);
        EXPECT_FALSE(board.ships.isSelected());
        EXPECT_EQ(0u, board.map->getSelectedCount());
    }
}

TEST(SLFormationAttackState, theScriptsOrdersAreQueuedOnTheAttacker)
{
    AttackBoard board;
    // From here the orders reach the formation's queue, which is what this test reads instead of
    // the recorded text.
    board.giveOrders();
    board.click(Click::LEFT_RELEASE, 40, 40);
    ASSERT_TRUE(board.map->setMapState("FormationAttack", LuaObject()));
    const Ogre::Vector2 between = (board.base.getPosition() + Ogre::Vector2(200, 140)) * 0.5f;
    board.click(Click::RIGHT_RELEASE, between.x, between.y);
    // The march to the base goes in front of both orders.
    EXPECT_EQ((std::vector<std::string>{"GoToPoint", "AttackFormation formation " + board.id(board.enemy),
                                        "AttackBase base " + board.baseId()}),
              board.queuedOrders(board.ships));
    EXPECT_EQ("Starting", board.stateName());
}

TEST(SLFormationAttackState, withoutAFormationTheStateGivesUp)
{
    struct Case
    {
        const char* what;
        std::function<void(AttackBoard&)> before;
        std::function<void(AttackBoard&)> after;
    };
    // The first case must end on entry, since no click follows. In the second the state is already
    // current, so the loss has to be noticed when the click arrives.
    const Case cases[] = {
        {"nothing selected", [](AttackBoard&) {}, [](AttackBoard&) {}},
        {"the formation is destroyed while the state is current",
         [](AttackBoard& b) { b.click(Click::LEFT_RELEASE, 40, 40); },
         [](AttackBoard& b) {
             // Nothing after this call may use board.ships; the click below needs only
             // coordinates.
             b.formations->destroyFormation(b.ships.getId(), false);
             b.click(Click::RIGHT_RELEASE, 200, 140);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AttackBoard board;
        c.before(board);
        board.map->setMapState("FormationAttack", LuaObject());
        c.after(board);
        EXPECT_EQ("Starting", board.stateName());
        EXPECT_TRUE(board.orders.orders.empty());
    }
}

TEST(SLFormationAttackState, aLeftPressGivesUp)
{
    AttackBoard board;
    board.click(Click::LEFT_RELEASE, 40, 40);
    board.map->setMapState("FormationAttack", LuaObject());
    // The press lands right on the enemy's marker, so an order would show up here if the left
    // button could give one.
    board.click(Click::LEFT_PRESS, 200, 140);
    EXPECT_EQ("Starting", board.stateName());
    EXPECT_TRUE(board.orders.orders.empty());
}

TEST(SLFormationRemoteAttackState, theFormationLeavesItsCarrierForTheTargetUnderTheCursor)
{
    struct Case
    {
        const char* what;
        std::function<Ogre::Vector2(AttackBoard&)> target;
        std::function<std::vector<std::string>(AttackBoard&, SLFormation&)> orders;
        // What the formation itself holds after the click, apart from the recorded script orders.
        std::vector<std::string> queued;
    };
    // The base is aimed at 15 units past its centre, about (230, 140). That is some 30 units from
    // the enemy marker, so the base alone is named.
    const Case cases[] = {
        {"a marker", [](AttackBoard&) { return Ogre::Vector2(200, 140); },
         [](AttackBoard& b, SLFormation& f) {
             return std::vector<std::string>{b.id(f) + ": attack_formation " + b.id(b.enemy)};
         },
         {}},
        {"a base", [](AttackBoard& b) { return b.base.getPosition() + Ogre::Vector2(15, 0); },
         [](AttackBoard& b, SLFormation& f) { return std::vector<std::string>{b.id(f) + ": attack_base " + b.baseId()}; },
         {}},
        {"open sea: at once to the point", [](AttackBoard&) { return Ogre::Vector2(900, 40); }, [](AttackBoard&, SLFormation&) { return std::vector<std::string>(); },
         {"GoToPoint"}},
        {"a battle's marker is open sea to it", [](AttackBoard&) { return Ogre::Vector2(200, 340); },
         [](AttackBoard&, SLFormation&) { return std::vector<std::string>(); }, {"GoToPoint"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AttackBoard board;
        const std::int32_t fighter = board.unit("Airplanes.Fighter");
        board.get(fighter)->setFuel(100.0f);
        SLFormation& planes = board.child(board.ships, {fighter}, "Fighter_Group");
        planes.updateParams();
        // Without a parent at this point the -1 checked after the click would prove nothing.
        ASSERT_EQ(board.ships.getId(), planes.getParentFormation());
        // The state gets the id, not the formation, and the test neither keeps nor deletes the
        // state object.
        board.map->setState(new SLFormationRemoteAttackState(planes.getId()));
        EXPECT_EQ("QM/Cursors/Attack", board.input.cursor);
        const Ogre::Vector2 target = c.target(board);
        board.click(Click::RIGHT_RELEASE, target.x, target.y);
        EXPECT_EQ(-1, planes.getParentFormation());
        EXPECT_EQ(c.orders(board, planes), board.orders.orders);
        // giveOrders() is not called here, so attack orders stay text and leave this queue empty.
        // GoToPoint appears without the script: the state sends the formation to the point itself.
        EXPECT_EQ(c.queued, board.queued(planes));
        EXPECT_EQ("Starting", board.stateName());
        EXPECT_EQ("QM/Cursors/Default", board.input.cursor);
    }
}

TEST(SLFormationRemoteAttackState, aFormationThatIsGoneEndsTheState)
{
    AttackBoard board;
    // No click is needed: the unknown id ends the state while it is being set.
    board.map->setState(new SLFormationRemoteAttackState(1234));
    EXPECT_EQ("Starting", board.stateName());
}
