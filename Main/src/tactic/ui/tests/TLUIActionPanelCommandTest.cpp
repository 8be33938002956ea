/*
 * Follows the action panel's commands from a click to their effect on the units. The first tests
 * write the panel's records into network chunks and read them back, damaged ones included. The
 * later ones select units and either call the panel's command methods directly or click a button
 * while a CapturingPanelSender holds what was sent. A held command acts when runCycle is called,
 * so checks before that call see the record, and checks after it see the units.
 */
#include "TLUIActionPanel.h"

#include "ActionPanelFixture.h"
#include "PanelCommandFixture.h"
#include "NetDataChunk.h"
#include "ScriptContext.h"
#include "TLUIPanelRecords.h"
#include "TLUIPanelSender.h"
#include "TLUnitManager.h"

#include "OgreExt/InputEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(TLUIPanelRecordsTest, recordsComeBackFieldByField)
{
    TLUIActionRecord action = actionRecord(3, "Kamikadze");
    // Three of the five flags are set and two stay clear, so a record with some of them swapped or
    // dropped would no longer compare equal.
    action.shiftDown = true;
    action.ctrlNeeded = true;
    action.scripted = true;
    NetDataChunk actionChunk;
    // The 16 bytes counted below hold the text and the flags, with no room for the player, 3 here.
    // The stance check at the end of the test shows a chunk carrying its player in a field of its
    // own.
    TLUIPanelRecords::write(actionChunk, action);
    TLUIActionRecord actionBack;
    std::string error;
    ASSERT_TRUE(TLUIPanelRecords::read(actionChunk, actionBack, error)) << error;
    EXPECT_EQ(actionBack, action);
    // 2 + 9 bytes of text and five flags.
    EXPECT_EQ(actionChunk.size, 16);

    // The negative step checks that the sign survives the trip.
    const TLUIPriorityRecord priority{5, "Cruiser7", 6, -9};
    NetDataChunk priorityChunk;
    TLUIPanelRecords::write(priorityChunk, priority);
    TLUIPriorityRecord priorityBack;
    ASSERT_TRUE(TLUIPanelRecords::read(priorityChunk, priorityBack, error)) << error;
    EXPECT_EQ(priorityBack, priority);

    NetDataChunk stanceChunk;
    TLUIPanelRecords::writeStance(stanceChunk, 2, 7);
    std::uint32_t stance = 0;
    ASSERT_TRUE(TLUIPanelRecords::readStance(stanceChunk, stance, error)) << error;
    EXPECT_EQ(stance, 7u);
    EXPECT_EQ(stanceChunk.player, 2);
}

TEST(TLUIPanelRecordsTest, hostileRecordsAreRefusedWithAReason)
{
    NetDataChunk whole;
    TLUIPanelRecords::write(whole, actionRecord(1, "Stop"));
    // Every cut of the record is refused, never read as zeros.
    for (std::uint16_t size = 0; size < whole.size; ++size)
    {
        // Just the size shrinks; the bytes beyond it are still in the buffer. A reader that
        // ignored the size would therefore succeed and be caught. The whole record takes 2 + 4 + 5
        // = 11 bytes, so the cuts run from 0 to 10.
        NetDataChunk cut = whole;
        cut.size = size;
        TLUIActionRecord record;
        std::string error;
        EXPECT_FALSE(TLUIPanelRecords::read(cut, record, error)) << size;
        EXPECT_FALSE(error.empty());
        // Cuts of 6 to 10 bytes still contain the complete text and lose flags only. Even then the
        // action must stay empty, so a refused read leaves no half-filled record.
        EXPECT_TRUE(record.action.empty());
    }
    struct Case
    {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::uint16_t size;
    };
    // The first chunk has the right length, but its flags are 0, 1, 2, 0, 0, and a flag may be
    // just 0 or 1. The second announces 0xFFFF = 65535 bytes of text in a chunk of 3. The third
    // claims one byte more than the buffer holds.
    const Case cases[] = {
        {"a flag of 2", {4, 0, 'S', 't', 'o', 'p', 0, 1, 2, 0, 0}, 11},
        {"a text longer than the chunk", {0xFF, 0xFF, 'S'}, 3},
        {"a size past the chunk's buffer", {0, 0, 0, 0, 0, 0, 0}, NetDataChunk::MAX_DATA + 1},
    };
    for (const Case& c : cases)
    {
        NetDataChunk chunk;
        std::copy(c.bytes.begin(), c.bytes.end(), chunk.data);
        // The size is set apart from the bytes copied, so a chunk can claim more than it was
        // given.
        chunk.size = c.size;
        TLUIActionRecord record;
        TLUIPriorityRecord priority;
        std::uint32_t stance = 0;
        std::string error;
        EXPECT_FALSE(TLUIPanelRecords::read(chunk, record, error)) << c.label;
        // A size beyond the buffer has to be refused by the readers of all three record kinds. The
        // other two cases are malformed as action records and say nothing about the other readers.
        if (c.size > NetDataChunk::MAX_DATA)
        {
            EXPECT_FALSE(TLUIPanelRecords::read(chunk, priority, error)) << c.label;
            EXPECT_FALSE(TLUIPanelRecords::readStance(chunk, stance, error)) << c.label;
        }
    }
    // A kind that is not the panel's gives nothing to run.
    std::string error;
    // The refusal is an empty std::function, which tests as false; a caller has to check it before
    // calling, since calling an empty one throws.
    EXPECT_FALSE(TLUIActionPanel::readCommand(14, whole, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(TLUIActionPanelCommandTest, gridActionsActOnTheOwnedUnitsOfTheSet)
{
    // Each kind has two units of player 0 and one of player 1. Most selections put the enemy
    // between the two, so a loop that stopped at the first foreign unit would miss the second.
    TorpedoTestShip& sub1 = ship("Sub1", 0, "Submarine", TLShip::SS_PERISCOPE);
    TorpedoTestShip& sub2 = ship("Sub2", 0, "Submarine", TLShip::SS_PERISCOPE);
    TorpedoTestShip& enemySub = ship("EnemySub", 1, "Submarine", TLShip::SS_PERISCOPE);
    TLAirUnit& plane1 = aircraft("Plane1", 0);
    TLAirUnit& plane2 = aircraft("Plane2", 0);
    TLAirUnit& enemyPlane = aircraft("EnemyPlane", 1);
    struct Case
    {
        const char* action;
        std::vector<std::string> selected;
        // A command that acts on two units still gives one message, not one for each. An unknown
        // or empty action gives none.
        std::vector<std::string> messages;
    };
    // The rows share their units and build on each other. SubSurface brings Sub1 and Sub2 up, and
    // SubMaxDepthLight then sends just Sub1 down, so Sub2 is still expected at SS_SURFACE.
    // Changing the order of the rows changes what has to be expected.
    const Case cases[] = {
        {"Dontfire", {"Sub1", "EnemySub", "Sub2"}, {"13: IDS_CANT_FIRE_PRESSED"}},
        {"Canfire", {"Sub1", "EnemySub", "Sub2"}, {"13: IDS_CAN_FIRE_PRESSED"}},
        {"Throwtorpedo", {"Sub1", "EnemySub", "Sub2"}, {}},
        {"SubSurface", {"Sub1", "EnemySub", "Sub2"}, {}},
        {"SubMaxDepthLight", {"Sub1", "EnemySub"}, {}},
        {"Kamikadze", {"Plane1", "EnemyPlane", "Plane2"}, {"9: IDS_KAMIKADZE_ENABLED"}},
        {"KamikadzeLight", {"Plane1", "EnemyPlane"}, {"9: IDS_KAMIKADZE_DISABLED"}},
        {"Autolanding", {"Plane1", "EnemyPlane", "Plane2"}, {"7: <IDS_AUTOLANDING_ENABLED>"}},
        {"AutolandingLight", {"Plane2"}, {"7: <IDS_AUTOLANDING_DISABLED>"}},
        {"NoSuchAction", {"Sub1", "Plane1"}, {}},
        {"", {"Sub1"}, {}},
    };
    // With its fire off from the start, the enemy would show it at once if Canfire reached it.
    enemySub.disableFire();
    for (const Case& c : cases)
    {
        select(c.selected);
        panelHost.messages.clear();
        panel->actionPerformedFromNet(actionRecord(0, c.action));
        EXPECT_EQ(panelHost.messages, c.messages) << c.action;
        const std::string action = c.action;
        if (action == "Dontfire")
        {
            EXPECT_FALSE(sub1.canFire() || sub2.canFire()) << action;
        }
        if (action == "Canfire")
        {
            EXPECT_TRUE(sub1.canFire() && sub2.canFire() && !enemySub.canFire()) << action;
        }
        if (action == "Throwtorpedo")
        {
            EXPECT_EQ(std::vector<int>({sub1.launchTries, sub2.launchTries, enemySub.launchTries}),
                      std::vector<int>({1, 1, 0}));
        }
        if (action == "SubSurface")
        {
            EXPECT_EQ(std::vector<int>({sub1.SubmarineStatus, sub2.SubmarineStatus, enemySub.SubmarineStatus}),
                      std::vector<int>({TLShip::SS_SURFACE, TLShip::SS_SURFACE, TLShip::SS_PERISCOPE}));
        }
        if (action == "SubMaxDepthLight")
        {
            EXPECT_EQ(std::vector<int>({sub1.SubmarineStatus, sub2.SubmarineStatus, enemySub.SubmarineStatus}),
                      std::vector<int>({TLShip::SS_MAX_DEPTH, TLShip::SS_SURFACE, TLShip::SS_PERISCOPE}));
        }
        if (action == "Kamikadze")
        {
            EXPECT_TRUE(plane1.IsKamikadzeEnabled && plane2.IsKamikadzeEnabled && !enemyPlane.IsKamikadzeEnabled);
        }
        if (action == "KamikadzeLight")
        {
            // Plane2 is not selected in this row and keeps the flag that the Kamikadze row gave
            // it.
            EXPECT_TRUE(!plane1.IsKamikadzeEnabled && plane2.IsKamikadzeEnabled);
        }
        if (action == "AutolandingLight")
        {
            // Plane2 alone is selected here, so the other two must keep their flags.
            EXPECT_TRUE(plane1.IsAutolandingEnabled && !plane2.IsAutolandingEnabled && enemyPlane.IsAutolandingEnabled);
        }
    }
}

TEST_F(TLUIActionPanelCommandTest, stopStopsTheOwnedShipsAndLeavesTheEnemyAlone)
{
    // Each ship gets a user target, an attack point and a protected unit, so that Stop has all
    // three to clear and the enemy has all three to keep.
    std::vector<TorpedoTestShip*> ships = {&ship("D1", 0), &ship("D2", 0), &ship("D3", 0), &ship("Enemy", 1)};
    for (TorpedoTestShip* one : ships)
    {
        one->IsUserTarget = true;
        one->setTargetPosition(Ogre::Vector3(100, 0, 100));
        one->ProtectedUnit = "Carrier";
    }
    select({"D1", "Enemy", "D2", "D3"});
    panel->actionPerformedFromNet(actionRecord(0, "Stop"));
    for (TorpedoTestShip* one : ships)
    {
        const bool owned = one->getName() != "Enemy";
        Ogre::Vector3 attackPoint;
        EXPECT_EQ(one->IsUserTarget, !owned) << one->getName();
        // The return value tells whether there is an attack point; the vector it fills is not
        // looked at.
        EXPECT_EQ(one->getAttackPoint(attackPoint), !owned) << one->getName();
        EXPECT_EQ(one->hasProtectedUnit(), !owned) << one->getName();
    }
    EXPECT_EQ(panelHost.messages, std::vector<std::string>({"-1: IDS_STOP_PRESSED"}));
}

TEST_F(TLUIActionPanelCommandTest, anotherPlayersCommandActsForHimWithoutTouchingThisScreen)
{
    TorpedoTestShip& mine = ship("Mine", 0);
    TorpedoTestShip& his = ship("His", 1);
    mine.IsUserTarget = true;
    his.IsUserTarget = true;
    select({"Mine"});
    // Each player has a selection of his own: this one belongs to player 1 and leaves Mine
    // selected for player 0. A command works on the set of the player named in its record.
    manager->selectUnitByName(1, "His");
    panel->actionPerformedFromNet(actionRecord(1, "Stop"));
    panel->actionPerformedFromNet(actionRecord(1, "SetPriority"));
    EXPECT_FALSE(his.IsUserTarget);
    EXPECT_TRUE(mine.IsUserTarget);
    EXPECT_TRUE(panelHost.messages.empty());
    EXPECT_FALSE(panel->isPriorityMode());
    // His own SetPriority on his machine opens his menu.
    panelHost.myPlayer = 1;
    panel->actionPerformedFromNet(actionRecord(1, "SetPriority"));
    EXPECT_TRUE(panel->isPriorityMode());
}

TEST_F(TLUIActionPanelCommandTest, aClientLogsTheActionItRuns)
{
    ship("D1", 0);
    select({"D1"});
    panelHost.netClient = true;
    panel->actionPerformedFromNet(actionRecord(0, "Canfire"));
    EXPECT_EQ(world.log.countContaining("actionPerformedFromNet Action=Canfire"), 1);
    panelHost.netClient = false;
    panel->actionPerformedFromNet(actionRecord(0, "Canfire"));
    // Still 1: the second run, with netClient off, acted without adding a line to the log.
    EXPECT_EQ(world.log.countContaining("actionPerformedFromNet Action=Canfire"), 1);
}

TEST_F(TLUIActionPanelCommandTest, stanceValuesOutsideTheButtonsStoreTheDefault)
{
    TorpedoTestShip& mine = ship("Mine", 0);
    TorpedoTestShip& enemy = ship("Enemy", 1);
    select({"Mine", "Enemy"});
    struct Case
    {
        bool activity;
        std::uint32_t value;
        std::int32_t player;
        std::int32_t stored;
        std::vector<std::string> messages;
    };
    // The value 7 belongs to no button, so the activity falls back to 3 and the distance to 2, and
    // the message has nothing after its number. The last row sends a valid 2, but for player 1, so
    // Mine keeps the 3 stored by the second row; that row has to come first.
    const Case cases[] = {
        {true, 1, 0, 1, {"21: <IDS_MESSAGE_AT_PASSIVE>"}},
        {true, 7, 0, 3, {"21: "}},
        {false, 3, 0, 3, {"20: <IDS_MESSAGE_DT_NEAR>"}},
        {false, 7, 0, 2, {"20: "}},
        // Player 1 has nothing selected: nothing changes, nothing is said.
        {true, 2, 1, 3, {}},
    };
    for (const Case& c : cases)
    {
        panelHost.messages.clear();
        c.activity ? panel->setActivityType(c.player, c.value) : panel->setDistanceType(c.player, c.value);
        EXPECT_EQ(c.activity ? mine.ActivityType : mine.DistanceType, c.stored) << c.value;
        EXPECT_EQ(panelHost.messages, c.messages) << c.value;
    }
    EXPECT_EQ(enemy.ActivityType, 3);
    EXPECT_EQ(enemy.DistanceType, 2);
}

TEST_F(TLUIActionPanelCommandTest, stanceButtonsPressTheClickedOneAndSendItsValue)
{
    ship("Mine", 0);
    select({"Mine"});
    CapturingPanelSender network;
    panel->onClick("TL/Main/ActionBtn/UpperRight3", 0);
    // The first three entries are the left buttons, for the activity, and the last three the right
    // ones, for the distance. UpperRight3 is therefore the sixth entry.
    EXPECT_EQ(stancePressed(), std::vector<bool>({false, false, false, false, false, true}));
    ASSERT_EQ(network.kinds(), std::vector<std::uint16_t>({TLUIActionPanel::DISTANCE_KIND}));
    std::uint32_t value = 0;
    std::string error;
    ASSERT_TRUE(TLUIPanelRecords::readStance(*network.sent.front().chunk, value, error));
    EXPECT_EQ(value, 3u);
    // The two groups are independent: pressing the first left button leaves the third right one
    // pressed.
    panel->onClick("TL/Main/ActionBtn/UpperLeft1", 0);
    EXPECT_EQ(stancePressed(), std::vector<bool>({true, false, false, false, false, true}));
    // The buttons changed at the click, but the unit takes both values here, when the two held
    // commands run.
    network.runCycle();
    EXPECT_EQ(manager->getUnit("Mine")->DistanceType, 3);
    EXPECT_EQ(manager->getUnit("Mine")->ActivityType, 1);
}

TEST_F(TLUIActionPanelCommandTest, aGridClickRecordsTheActionAndTheKeysOfTheMoment)
{
    ship("D1", 0);
    select({"D1"});
    // The script asks for both keys. The call after it names no action and must have no effect; if
    // its script ever ran, the count would jump to 100.
    panel->setActionScript("Stop", "hits = (hits or 0) + 1", "shift|ctrl");
    panel->setActionScript("", "hits = 100", "");
    const std::string stop = gridElementOf("Stop");
    ASSERT_FALSE(stop.empty());
    CapturingPanelSender network;
    struct Case
    {
        std::vector<int> keys;
        bool shift;
        bool ctrl;
        double hitsAfter;
    };
    // Either of 0x36 and 0x2A counts as shift, and either of 0x9D and 0x1D as ctrl. One key alone
    // is not enough for the script, so the count stays at 0 for three rows and reaches 1 in the
    // last.
    const Case cases[] = {
        {{}, false, false, 0},
        {{0x36}, true, false, 0},
        {{0x9D}, false, true, 0},
        {{0x2A, 0x1D}, true, true, 1},
    };
    for (const Case& c : cases)
    {
        clickWith(stop, c.keys);
        // Exactly one command: the cycle of the previous row has emptied the list.
        ASSERT_EQ(network.kinds(), std::vector<std::uint16_t>({TLUIActionPanel::ACTION_KIND}));
        TLUIActionRecord record;
        std::string error;
        ASSERT_TRUE(TLUIPanelRecords::read(*network.sent.front().chunk, record, error));
        TLUIActionRecord expected = actionRecord(0, "Stop");
        expected.shiftDown = c.shift;
        expected.ctrlDown = c.ctrl;
        // The record carries both the keys the script needs and the keys held at the click, so the
        // two can be compared when the command runs.
        expected.shiftNeeded = expected.ctrlNeeded = expected.scripted = true;
        EXPECT_EQ(record, expected);
        // Sent, not run: the script waits for the cycle.
        network.runCycle();
        EXPECT_EQ(scriptHits(), c.hitsAfter);
    }
}

TEST_F(TLUIActionPanelCommandTest, cursorActionsSetTheCursorAndSendNothing)
{
    ship("D1", 0);
    aircraft("P1", 0);
    // Set for the attack point alone and without needed keys. The first row brings the count to 1,
    // and the other two must leave it there.
    panel->setActionScript("AttackPoint", "hits = (hits or 0) + 1", "");
    CapturingPanelSender network;
    struct Case
    {
        const char* selected;
        const char* action;
        std::int32_t cursor;
    };
    const Case cases[] = {{"D1", "AttackPoint", 1}, {"P1", "Protect", 2}, {"D1", "RotateToPoint", 3}};
    for (const Case& c : cases)
    {
        select({c.selected});
        // Cleared for each row, so a mode left by the row before cannot pass for the result of
        // this click.
        manager->ForcedCursorMode = 0;
        const std::string element = gridElementOf(c.action);
        ASSERT_FALSE(element.empty()) << c.action;
        panel->onClick(element, 0);
        EXPECT_EQ(manager->ForcedCursorMode, c.cursor) << c.action;
        EXPECT_TRUE(network.sent.empty()) << c.action;
        // Only the attack point's script, at once, on this machine.
        EXPECT_EQ(scriptHits(), 1) << c.action;
    }
}

TEST_F(TLUIActionPanelCommandTest, theUpperCentreButtonOpensAndClosesThePriorityMenu)
{
    ship("D1", 0);
    select({"D1"});
    CapturingPanelSender network;
    panel->onClick("TL/Main/ActionBtn/UpperCenter", 0);
    network.runCycle();
    EXPECT_TRUE(panel->isPriorityMode());
    // The same button now sends Back, because the menu is open. It closes when the cycle runs that
    // command, not at the click. The first cycle emptied the list, so the front of sent is this
    // second command.
    panel->onClick("TL/Main/ActionBtn/UpperCenter", 0);
    TLUIActionRecord record;
    std::string error;
    ASSERT_TRUE(TLUIPanelRecords::read(*network.sent.front().chunk, record, error));
    EXPECT_EQ(record.action, "Back");
    network.runCycle();
    EXPECT_FALSE(panel->isPriorityMode());
}

TEST_F(TLUIActionPanelCommandTest, priorityClicksStepEveryOwnedUnitWithinOneToNine)
{
    TorpedoTestShip& d1 = ship("D1", 0);
    TorpedoTestShip& d2 = ship("D2", 0);
    TorpedoTestShip& enemy = ship("Enemy", 1);
    select({"D1", "D2", "Enemy"});
    // The mode is set directly instead of by a click, and the grid has to be refreshed before its
    // buttons stand for the unit classes.
    panel->setPriorityMode(true);
    refresh();
    // Class 3's button is the grid's fourth.
    const std::string button = panel->getGUIElement(3)->getName();
    CapturingPanelSender network;
    struct Case
    {
        std::uint8_t before;
        std::vector<int> keys;
        bool right;
        std::uint8_t after;
    };
    // A left click raises the priority and a right click lowers it, by 1 without keys and by 5
    // with shift, held within 1 to 9: 2 + 5 = 7, while 7 + 5 = 12 becomes 9 and 3 - 5 = -2 becomes
    // 1. With ctrl, 3 goes up to 9 and 8 down to 1.
    const Case cases[] = {
        {4, {}, false, 5},   {4, {}, true, 3},     {2, {0x2A}, false, 7}, {7, {0x36}, false, 9},
        {7, {0x2A}, true, 2}, {3, {0x2A}, true, 1}, {3, {0x1D}, false, 9}, {8, {0x9D}, true, 1},
        {9, {}, false, 9},   {1, {}, true, 1},
    };
    for (const Case& c : cases)
    {
        // All three start each row from the same value, so the enemy has a known one to keep.
        for (TorpedoTestShip* one : {&d1, &d2, &enemy})
            one->setPriorityTarget(3, c.before);
        clickWith(button, c.keys, c.right ? OgreExt::InputEvent::BUTTON1_MASK : 0);
        // One command for each unit of the set, then the click's own.
        EXPECT_EQ(network.kinds(), std::vector<std::uint16_t>({8, 8, 8, 5}));
        // The click sends a command for the enemy as well. Ownership is checked here, when the
        // commands run, so the enemy's priority stays and a refusal is logged.
        network.runCycle();
        EXPECT_EQ(d1.PriorityTargets[3], c.after) << int(c.before) << " right " << c.right;
        EXPECT_EQ(d2.PriorityTargets[3], c.after);
        EXPECT_EQ(enemy.PriorityTargets[3], c.before);
    }
    // The enemy's command of every click was refused on its own line.
    EXPECT_EQ(world.log.countContaining("Unit Enemy is not player 0's"), 10);
}

TEST_F(TLUIActionPanelCommandTest, aPriorityCommandForNoUnitOrNoClassDoesNothing)
{
    TorpedoTestShip& d1 = ship("D1", 0);
    // Class 0 alone differs from the 1 of the others. Comparing the whole array below would
    // therefore reveal a write to any of the eight classes.
    d1.setPriorityTarget(0, 4);
    struct Case
    {
        const char* unit;
        std::uint32_t classIndex;
    };
    // The classes are numbered 0 to 7, so 8 is the first index past the end, and 0xFFFFFFFF would
    // turn into -1 if it were taken as signed. The row for Gone has a valid class but no unit.
    const Case cases[] = {{"Gone", 0}, {"D1", 8}, {"D1", 0xFFFFFFFF}};
    for (const Case& c : cases)
    {
        NetDataChunk chunk;
        TLUIPanelRecords::write(chunk, TLUIPriorityRecord{0, c.unit, c.classIndex, 1});
        std::string error;
        const std::function<void()> run = TLUIActionPanel::readCommand(TLUIActionPanel::PRIORITY_KIND, chunk, error);
        // The records are well formed, so reading them has to give something to run; the missing
        // unit or class comes to light when it is run.
        ASSERT_TRUE(run);
        run();
        EXPECT_EQ(d1.PriorityTargets, (std::array<std::uint8_t, 8>{4, 1, 1, 1, 1, 1, 1, 1})) << c.classIndex;
    }
    // One line for each of the two bad indices given for D1. The row for Gone adds none, as its
    // class 0 exists.
    EXPECT_EQ(world.log.countContaining("No unit class of priority index"), 2);
}
