/*
 * Checks the selections a unit manager keeps per player: how units enter and leave them, and who
 * is told. The fixture supplies the manager, a host whose switches the tests set and whose records
 * they read, and a listener that counts its calls. A selection leaves several traces that must
 * agree: the entry in the player's selection, the unit's own per-player flag, its selection mark
 * and the listener calls. Tests that count calls zero the counter after their setup, so only the
 * step under test is measured. The last test turns on network play, where the same calls send
 * commands and leave the selections alone.
 */
#include "SelectionTestSupport.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLSelectionMark.h"

#include <gtest/gtest.h>

namespace
{
using TLUnitManagerSelectionTest = SelectionFixture;
using Command = TLUnitHost::SelectionCommand;
}

// Every negative id tried here maps to the selection at index 8, whose own player id is -1. An id
// past the end, such as 9, falls back to player 0's selection and logs one line; the negative ids
// log nothing.
TEST_F(TLUnitManagerSelectionTest, negativePlayersShareTheLastSelectionAndPlayersAboveEightGetPlayerZerosLogged)
{
    EXPECT_EQ(&manager->getSelection(-1), &manager->getSelection(8));
    EXPECT_EQ(&manager->getSelection(-7), &manager->getSelection(8));
    EXPECT_EQ(-1, manager->getSelection(8).getPlayerId());
    EXPECT_EQ(3, manager->getSelection(3).getPlayerId());
    EXPECT_EQ(Ogre::ColourValue(1, 0, 0, 1), manager->getSelection(3).getColour());
    EXPECT_EQ(0, world.log.countContaining("getSelection"));
    EXPECT_EQ(&manager->getSelection(0), &manager->getSelection(9));
    // An assertion that stops the test, because the next check reads the last log line and needs
    // one to exist.
    ASSERT_EQ(1, world.log.countContaining("getSelection"));
    EXPECT_EQ("TLUnitManager::getSelection playerId < 0 || playerId >= (int)mSelection.size () = 9",
              world.log.lines.back());
}

TEST_F(TLUnitManagerSelectionTest, selectingByNameSkipsWhatMayNotBeSelectedAndAlwaysTellsTheLocalPlayer)
{
    // The outcomes are kept apart because they can differ: kept is membership in the player's
    // selection, selectRan is the unit's own flag for that player, and notices is the number of
    // listener calls.
    struct Case
    {
        const char* label;
        std::function<void(TLUnit&)> prepare;
        bool onlyDirectAction;
        bool editor;
        std::int32_t player;
        bool kept;
        bool selectRan;
        int notices;
    };
    // Player 0 is the local one. It is told once even when nothing is added, as with the unit that
    // is not selectable, while player 2 causes no call. Only direct action stops before the
    // notice, so that row expects 0 although the player is 0. The airfield outside the editor ends
    // up flagged as selected without being in the selection.
    const Case cases[] = {
        {"a selectable unit", [](TLUnit&) {}, false, false, 0, true, true, 1},
        {"another player's selection tells nobody", [](TLUnit&) {}, false, false, 2, true, true, 0},
        {"only direct action does nothing at all", [](TLUnit&) {}, true, false, 0, false, false, 0},
        {"not selectable", [](TLUnit& u) { u.Flags &= ~TLUnit::UF_SELECTABLE; }, false, false, 0, false, false, 1},
        {"invisible to the selecting player", [](TLUnit& u) { u.setVisibleForPlayer(2, false); }, false, false, 2,
         false, false, 0},
        {"already selected", [](TLUnit& u) { u.SelectedByPlayer[0] = true; }, false, false, 0, false, true, 1},
        {"an airfield outside the editor", [](TLUnit& u) { u.Flags |= TLUnit::UF_AIRSTRIP; }, false, false, 0, false,
         true, 1},
        {"an airfield in the editor", [](TLUnit& u) { u.Flags |= TLUnit::UF_AIRSTRIP; }, false, true, 0, true, true,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each row needs a fresh unit, since prepare changes its flags; the removal at the end of
        // the pass frees the name for the next one.
        TLUnitRef ship = place("Ship", 1);
        c.prepare(*ship);
        host.onlyDirectAction = c.onlyDirectAction;
        host.editor = c.editor;
        listener.calls = 0;
        manager->selectUnitByName(c.player, "Ship");
        EXPECT_EQ(c.kept, inSelection(c.player, "Ship"));
        EXPECT_EQ(c.selectRan, ship->isSelected(c.player));
        EXPECT_EQ(c.notices, listener.calls);
        manager->unselectAllFromNet(c.player);
        manager->remove("Ship");
    }
}

// Unlike selecting, unselecting calls the listener for player 3 as well as for the local player.
TEST_F(TLUnitManagerSelectionTest, unselectingRemovesTheMarkAndTellsTheListenersForAnyPlayer)
{
    TLUnitRef ship = place("Ship", 0);
    manager->selectUnitByName(0, "Ship");
    manager->selectUnitByName(3, "Ship");
    ASSERT_NE(nullptr, ship->getSelectionMark());
    listener.calls = 0;
    manager->unselectUnit(0, "Ship");
    // The mark goes with player 0's unselect, although player 3 still has the ship selected.
    EXPECT_EQ(nullptr, ship->getSelectionMark());
    EXPECT_FALSE(ship->isSelected(0));
    EXPECT_FALSE(inSelection(0, "Ship"));
    EXPECT_EQ(1, listener.calls);
    manager->unselectUnit(3, "Ship");
    EXPECT_FALSE(inSelection(3, "Ship"));
    EXPECT_EQ(2, listener.calls);
    // A name the selection does not hold changes nothing and tells nobody.
    manager->unselectUnit(3, "Ship");
    EXPECT_EQ(2, listener.calls);
}

TEST_F(TLUnitManagerSelectionTest, unselectAllEmptiesTheSelectionAndTheMarks)
{
    TLUnitRef a = place("A", 0);
    TLUnitRef b = place("B", 1);
    manager->selectUnitByName(0, "A");
    manager->selectUnitByName(0, "B");
    listener.calls = 0;
    manager->unselectAll(0);
    EXPECT_TRUE(manager->getSelection(0).empty());
    EXPECT_FALSE(a->isSelected(0));
    EXPECT_FALSE(b->isSelected(0));
    EXPECT_EQ(nullptr, a->getSelectionMark());
    EXPECT_EQ(nullptr, b->getSelectionMark());
    // One call covers the whole operation, not one for each of the two units.
    EXPECT_EQ(1, listener.calls);
}

// The ship sits in three selections, those of players 0 and 3 and the one shared by negative ids,
// so its removal makes three calls. The reference held here keeps the unit alive so its flags and
// mark can be read afterwards.
TEST_F(TLUnitManagerSelectionTest, removingASelectedUnitTakesItOutOfEverySelectionOnceEach)
{
    TLUnitRef ship = place("Ship", 0);
    for (std::int32_t player : {0, 3, -1})
        manager->selectUnitByName(player, "Ship");
    ASSERT_NE(nullptr, ship->getSelectionMark());
    listener.calls = 0;
    manager->remove("Ship");
    for (std::int32_t player : {0, 3, -1})
    {
        SCOPED_TRACE(player);
        EXPECT_FALSE(inSelection(player, "Ship"));
        EXPECT_FALSE(ship->isSelected(player));
    }
    EXPECT_EQ(nullptr, ship->getSelectionMark());
    EXPECT_EQ(3, listener.calls);
}

TEST_F(TLUnitManagerSelectionTest, aUnitHeldBySelectionsMarksAndAListGoesWithTheManager)
{
    // Run under the address sanitizer: nothing may touch the unit afterwards.
    place("Ship", 0);
    manager->selectUnitByName(0, "Ship");
    manager->selectUnitByName(-1, "Ship");
    manager->storeUnitList(0, "Fleet");
    // The counter is static and runs on across tests, so only its growth by one is compared.
    const std::uint64_t destroyed = TLUnit::mDestructorCalled;
    // The listener is taken off while there is still a manager to take it from.
    manager->removeSelectionListener(&listener);
    manager.reset();
    EXPECT_EQ(destroyed + 1, TLUnit::mDestructorCalled);
}

TEST_F(TLUnitManagerSelectionTest, theManagerRegistersAsSelectionHandlerForItsLifetime)
{
    ASSERT_EQ(1u, host.handlers.size());
    EXPECT_EQ(manager.get(), host.handlers[0]);
    // Kept before the reset so its address can be compared; it is not dereferenced afterwards.
    TLSelectionHandler* handler = manager.get();
    manager->removeSelectionListener(&listener);
    manager.reset();
    ASSERT_EQ(1u, host.removedHandlers.size());
    EXPECT_EQ(handler, host.removedHandlers[0]);
}

TEST_F(TLUnitManagerSelectionTest, listenersAreToldInTheOrderTheyRegistered)
{
    std::vector<int> order;
    struct Ordered : TLSelectionListener
    {
        Ordered(std::vector<int>& o, int i) : out(o), id(i) {}
        void onSelectionChanged() override { out.push_back(id); }
        std::vector<int>& out;
        int id;
    };
    // Addresses in the opposite order to registration.
    Ordered pair[2] = {{order, 2}, {order, 1}};
    // The object with id 1 registers first but lies at the higher address, so a container sorted
    // by pointer would give 2, 1. Its second registration must add nothing: the result is 1, 2 and
    // not 1, 2, 1.
    manager->addSelectionListener(&pair[1]);
    manager->addSelectionListener(&pair[0]);
    manager->addSelectionListener(&pair[1]);
    manager->onSelectionChanged();
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    // Both listeners are locals of this test and must be unregistered before they go out of scope.
    manager->removeSelectionListener(&pair[0]);
    manager->removeSelectionListener(&pair[1]);
}

TEST_F(TLUnitManagerSelectionTest, theEditorPanelFollowsTheLocalSelection)
{
    host.editor = true;
    place("Ship", 0);
    manager->selectUnitByName(0, "Ship");
    manager->unselectAll(0);
    // The first entry comes from selecting the ship, the second from emptying the selection again.
    EXPECT_EQ((std::vector<bool>{false, true}), host.editorSelectionEmpty);
}

TEST_F(TLUnitManagerSelectionTest, aNetworkGameSendsTheChangesAndTellsTheGroupsAtOnce)
{
    TLUnitRef ship = place("Ship", 0);
    TLUnitRef tug = place("Tug", 0);
    manager->selectUnitByName(0, "Ship");
    manager->selectUnitByName(0, "Tug");
    // The group membership is what makes the later unselectAll produce a fourth command. Both
    // selections are made before network play is switched on, so they take effect directly.
    ship->setGroupID(manager->getPlayerGroupManager(0), 4);
    host.network = true;
    manager->selectUnitByName(1, "Tug");
    manager->unselectUnit(1, "Tug");
    manager->unselectAll(0);
    // Nothing changed here: every machine changes the selections as the
    // commands come back.  The group's unselect is this machine's own.
    EXPECT_TRUE(inSelection(0, "Ship"));
    EXPECT_FALSE(inSelection(1, "Tug"));
    ASSERT_EQ(4u, host.sent.size());
    EXPECT_EQ(Command::SELECT, host.sent[0].command);
    EXPECT_EQ(1, host.sent[0].player);
    EXPECT_EQ("Tug", host.sent[0].name);
    EXPECT_EQ(Command::UNSELECT, host.sent[1].command);
    EXPECT_EQ(Command::UNSELECT_ALL, host.sent[2].command);
    EXPECT_EQ(0, host.sent[2].player);
    EXPECT_EQ("", host.sent[2].name);
    // Also caused by unselectAll: the ship's group sends an unselect for its member, after the
    // general command. The tug is in no group here and gets no such command.
    EXPECT_EQ(Command::UNSELECT, host.sent[3].command);
    EXPECT_EQ("Ship", host.sent[3].name);
}
