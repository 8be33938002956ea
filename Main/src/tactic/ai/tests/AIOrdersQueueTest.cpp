/*
 * Drives AIOrdersQueue with orders and commands that write what happens to them into a journal,
 * then compares the journal with the expected sequence. The tests follow an order from being added
 * through start, updates and checks to its end and deletion, and also cover exclusive orders,
 * descriptions, and saving and loading. Most queues here have no unit; the last two tests use a
 * real TLUnit with a fake host to check ownership and the debug trace. Tests clear the journal
 * after their setup when the setup's own events would get in the way.
 */
#include "AICommandsFactory.h"
#include "AICommandsQueue.h"
#include "AICPassToOrder.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersFactory.h"
#include "AIOrdersQueue.h"
#include "AITestKinds.h"
#include "TLUnit.h"
#include "UnitTestScene.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Entries = std::vector<std::string>;

// Used to join the entries of several labels. The result is grouped by label, so a comparison
// built this way checks the order within a label but not between labels.
Entries operator+(Entries first, const Entries& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class AIOrdersQueueTest : public ::testing::Test
{
protected:
    // Both factories need the recording kinds besides the built ones, because loading a saved
    // queue creates orders and commands by name. The journal is emptied last so that nothing noted
    // during registration reaches a test.
    AIOrdersQueueTest()
    {
        AITestFunctions::registerAll();
        orders.registerAll();
        orders.registerOrder(&AIOrdersFactory::create<RecordingOrder>);
        commands.registerAll();
        commands.registerCommand(&AICommandsFactory::create<RecordingCommand>);
        journal.entries.clear();
    }

    // An order that runs one command finishing at its `finishAt`-th update.
    static RecordingOrder* orderWith(const std::string& label, int finishAt)
    {
        auto* order = new RecordingOrder(label);
        // The added "c" keeps the command apart from its order: journal.of("A") wants "+", "." or
        // "~" right after the label, so it takes "A.u" but not "Ac.u". With finishAt 0 the command
        // runs forever and holds its order at the front.
        order->addCommand(new RecordingCommand(label + "c", finishAt));
        return order;
    }

    // Event numbers seen in the entries: 0 when an order is added, 1 before it is deleted, 2 when
    // it starts, 3 for player control and 4 for a check.
    AITestJournal journal;
    AIOrdersFactory orders;
    AICommandsFactory commands;
    OgreExt::ScopedSilentMode silent;
};

// The level as the queue's trace sees it: the debug switch, the local side
// and the lines shown.
class TraceHost : public FakeUnitHost
{
public:
    bool getDebugControlUnits() const override { return debugControls; }
    std::int32_t getMySidePlayerNum() const override { return side; }
    void showText(const std::string& key, int lineId) override { shown.emplace_back(key, lineId); }

    bool debugControls = false;
    std::int32_t side = 0;
    std::vector<std::pair<std::string, int>> shown;
};
}

TEST_F(AIOrdersQueueTest, anEmptyQueueDoesNothing)
{
    AIOrdersQueue queue(nullptr);
    queue.update();
    EXPECT_EQ("", queue.getDescription());
    EXPECT_TRUE(queue.clear(true));
    EXPECT_FALSE(queue.isActivated());
}

TEST_F(AIOrdersQueueTest, anExclusiveFrontOrderRefusesReplacementAndPoliteClearing)
{
    AIOrdersQueue queue(nullptr);
    queue.addOrder(new RecordingOrder("X"), true);
    queue.addOrder(new RecordingOrder("B"), false);
    journal.entries.clear();
    // The queue takes ownership even when it refuses: N is deleted without having received any
    // event, so the caller must not use or delete it afterwards.
    queue.setOrder(new RecordingOrder("N"), false);
    EXPECT_EQ((Entries{"N~"}), journal.entries);
    EXPECT_EQ(2u, queue.getSize());
    EXPECT_FALSE(queue.clear(true));
    EXPECT_EQ(2u, queue.getSize());
    // Passing false overrides the exclusive front. The orders go from front to back, and each gets
    // event 1 before its deletion.
    EXPECT_TRUE(queue.clear(false));
    EXPECT_EQ((Entries{"N~", "X+1", "X~", "B+1", "B~"}), journal.entries);
    EXPECT_EQ(0u, queue.getSize());
}

TEST_F(AIOrdersQueueTest, setOrderReplacesAQueueWhoseFrontIsNotExclusive)
{
    AIOrdersQueue queue(nullptr);
    queue.addOrder(new RecordingOrder("A"), false);
    // The old order is ended and deleted before N hears that it was added. The second argument
    // becomes the exclusive flag of N, whatever A had.
    queue.setOrder(new RecordingOrder("N"), true);
    EXPECT_EQ((Entries{"A+0", "A+1", "A~", "N+0"}), journal.entries);
    ASSERT_EQ(1u, queue.getSize());
    EXPECT_TRUE(queue.getFront()->isExclusive());
    EXPECT_EQ(&queue, queue.getFront()->getQueue());
}

TEST_F(AIOrdersQueueTest, oneUpdateRunsOrdersUntilOneIsStillRunning)
{
    struct Case
    {
        const char* name;
        int finishAt[3];   // -1: no command at all
        Entries expected;
        // Orders still queued after the single update. In the first case A has no command and
        // ends, B starts and keeps running, and C waits untouched, which leaves 2.
        std::size_t left;
    };
    const Case cases[] = {
        {"an order without commands finishes with its start and the next starts",
         {-1, 0, 0},
         {"A+2", "A.u", "A+1", "A~", "B+2", "B.u"},
         2},
        {"two orders finishing at once both go and the third starts",
         {1, 1, 0},
         {"A+2", "A.u", "A+1", "A~", "B+2", "B.u", "B+1", "B~", "C+2", "C.u"},
         1},
        {"a running front order holds the others",
         {2, 1, 1},
         {"A+2", "A.u"},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AIOrdersQueue queue(nullptr);
        for (int i = 0; i < 3; ++i)
        {
            const std::string label(1, static_cast<char>('A' + i));
            queue.addOrder(c.finishAt[i] < 0 ? new RecordingOrder(label) : orderWith(label, c.finishAt[i]), false);
        }
        journal.entries.clear();
        queue.update();
        Entries seen;
        // Keeps the orders' entries and skips those of their commands, whose second character is
        // "c" as in "Ac.u". The size test guards the index.
        for (const std::string& entry : journal.entries)
            if (entry.size() > 1 && entry[1] != 'c')
                seen.push_back(entry);
        EXPECT_EQ(c.expected, seen);
        EXPECT_EQ(c.left, queue.getSize());
        EXPECT_TRUE(queue.isActivated());
    }
}

TEST_F(AIOrdersQueueTest, executeCommandsWithoutCommandsEndsInItsFirstUpdateAndTheNextStarts)
{
    AIOrdersQueue queue(nullptr);
    // AIOExecuteCommands writes nothing to the journal, so its end is seen from the new front
    // order and from the start of B within the same update.
    queue.addOrder(new AIOExecuteCommands(), false);
    queue.addOrder(orderWith("B", 0), false);
    journal.entries.clear();
    queue.update();
    ASSERT_EQ(1u, queue.getSize());
    EXPECT_EQ(RecordingOrder::NAME, queue.getFront()->getName());
    EXPECT_EQ((Entries{"B+2", "B.u"}), journal.of("B"));
    EXPECT_TRUE(queue.isActivated());
}

TEST_F(AIOrdersQueueTest, checkOrdersDropsThoseThatCannotGoOn)
{
    AIOrdersQueue queue(nullptr);
    // The queue owns these orders and checkOrders deletes the ones that answer ANSWER_DROP, so
    // front and last must not be used after that call.
    auto* front = orderWith("A", 0);
    front->checkAnswer = AIOrder::ANSWER_DROP;
    queue.addOrder(front, false);
    queue.addOrder(orderWith("B", 0), false);
    auto* last = orderWith("C", 0);
    last->checkAnswer = AIOrder::ANSWER_DROP;
    queue.addOrder(last, false);
    // Starts A first. Otherwise the queue would not be activated anyway, and the later check that
    // dropping the front order resets this would prove nothing.
    queue.update();
    journal.entries.clear();
    queue.checkOrders();
    EXPECT_EQ((Entries{"A+4", "A+1", "A~", "B+4", "C+4", "C+1", "C~"}),
              journal.of("A") + journal.of("B") + journal.of("C"));
    EXPECT_EQ(1u, queue.getSize());
    EXPECT_FALSE(queue.isActivated());
    journal.entries.clear();
    // B moved to the front without being started by checkOrders; the start comes with this update.
    queue.update();
    EXPECT_EQ((Entries{"B+2", "B.u"}), journal.of("B"));
}

TEST_F(AIOrdersQueueTest, notifyPlayerControlTellsEveryOrderAndChangesNothing)
{
    AIOrdersQueue queue(nullptr);
    queue.addOrder(orderWith("A", 0), false);
    queue.addOrder(orderWith("B", 0), false);
    queue.update();
    journal.entries.clear();
    queue.notifyPlayerControl();
    EXPECT_EQ((Entries{"A+3", "B+3"}), journal.entries);
    EXPECT_EQ(2u, queue.getSize());
    EXPECT_TRUE(queue.isActivated());
}

TEST_F(AIOrdersQueueTest, theDescriptionNamesTheFrontOrderAndItsFrontCommand)
{
    AIOrdersQueue queue(nullptr);
    auto* order = new AIOExecuteCommands();
    order->addCommand(new AICPassToOrder(&AITestFunctions::no));
    queue.addOrder(order, false);
    EXPECT_EQ("AIOExecuteCommands.AICPassToOrder", queue.getDescription());
    // The new front order has no command, and then the description is empty instead of giving the
    // order name alone.
    queue.setOrder(new AIOExecuteCommands(), false);
    EXPECT_EQ("", queue.getDescription());
}

TEST_F(AIOrdersQueueTest, aQueueSavedInTheMiddleOfAnOrderResumesWithoutASecondStart)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    {
        AIOrdersQueue queue(nullptr);
        queue.addOrder(orderWith("A", 2), true);
        queue.addOrder(orderWith("B", 0), false);
        // One update brings A's command to 1 of its 2 updates, so the state is saved with A
        // started but unfinished. After the load a single further update must finish it.
        queue.update();
        ASSERT_TRUE(queue.saveAll(saved));
    }
    EXPECT_TRUE(readChildValue<BooleanAttribute>(saved, "IsOrderActivated", false, false, "t"));
    const ObjectAttributeRef first = getChildObject(getChildObject(saved, "Orders", false), "0", false);
    ASSERT_TRUE(first);
    EXPECT_EQ(RecordingOrder::NAME, readChildValue<StringAttribute>(first, "OrderType", "", false, "t"));
    EXPECT_TRUE(readChildValue<BooleanAttribute>(first, "IsExclusive", false, false, "t"));
    EXPECT_TRUE(getChildObject(first, "CommandsQueue", false));

    journal.entries.clear();
    AIOrdersQueue loaded(nullptr);
    ASSERT_TRUE(loaded.loadAll(saved));
    ASSERT_TRUE(loaded.postLoad());
    EXPECT_EQ(2u, loaded.getSize());
    EXPECT_TRUE(loaded.getFront()->isExclusive());
    EXPECT_EQ(&loaded, loaded.getFront()->getQueue());
    // Starting with ".u" and not "+2" shows that A was not started again. Its command has Updates
    // 1 and FinishAt 2, so this update finishes it, A ends, and B gets its first start in the same
    // call.
    loaded.update();
    // The loaded orders keep no label: only the commands' labels were saved.
    EXPECT_EQ((Entries{".u", "Ac.u", "Ac+1", "Ac~", "+1", "~", "+2", ".u", "Bc+2", "Bc.u"}), journal.entries);
}

TEST_F(AIOrdersQueueTest, anUnknownOrderKindThrowsSeven)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    // Builds the smallest tree that reaches the failure: one order node that holds nothing but an
    // unknown kind name. Passing true creates the nodes on the way.
    writeChildValue<StringAttribute>(getChildObject(getChildObject(saved, "Orders", true), "0", true), "OrderType",
                                     "AIONoSuchOrder");
    AIOrdersQueue queue(nullptr);
    try
    {
        queue.loadAll(saved);
        // Reached only if loadAll returns normally, which would otherwise let the test pass
        // without checking the exception.
        ADD_FAILURE() << "no exception";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(7, e.getNumber());
        EXPECT_EQ("Can't create order \"AIONoSuchOrder\".", e.getDescription());
        EXPECT_EQ("AIOrdersQueue::loadAll", e.getSource());
    }
    EXPECT_EQ(0u, queue.getSize());
}

TEST_F(AIOrdersQueueTest, aMissingOrderIndexEndsTheLoadKeepingTheOrdersBefore)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    const ObjectAttributeRef list = getChildObject(saved, "Orders", true);
    // The gap is at index 1: order 0 is loaded, the load stops there with false, and the order
    // stored under 2 is left out, so the queue holds 1.
    for (const char* index : {"0", "2"})
    {
        const ObjectAttributeRef node = getChildObject(list, index, true);
        writeChildValue<StringAttribute>(node, "OrderType", "AIOExecuteCommands");
        getChildObject(node, "CommandsQueue", true);
    }
    AIOrdersQueue queue(nullptr);
    EXPECT_FALSE(queue.loadAll(saved));
    EXPECT_EQ(1u, queue.getSize());
}

namespace
{
class AIOrdersQueueUnitTest : public AIOrdersQueueTest
{
protected:
    AIOrdersQueueUnitTest() { TLUnitHost::install(&host); }
    // Runs before the member host is destroyed, so TLUnitHost does not keep a pointer to a dead
    // object. Units are locals of the tests and are gone by then.
    ~AIOrdersQueueUnitTest() override { TLUnitHost::install(nullptr); }

    UnitTestScene world;
    TraceHost host;
};
}

TEST_F(AIOrdersQueueUnitTest, aUnitOwnsItsQueueFromItsConstructionAndItsDestructionTellsEveryOrder)
{
    // The counters are static and keep growing across tests, so only the differences from these
    // starting values are compared.
    const int constructed = RecordingOrder::msConstructed;
    const int destroyed = RecordingOrder::msDestroyed;
    {
        TLUnit unit("QueueOwner", makeObjectAttribute("QueueOwnerTemplate"), world.root());
        AIOrdersQueue* queue = unit.getOrdersQueue();
        ASSERT_NE(nullptr, queue);
        EXPECT_EQ(&unit, queue->getUnit());
        queue->addOrder(orderWith("A", 0), false);
        queue->addOrder(orderWith("B", 0), false);
        queue->update();
        // The command was given to its order before the order joined the queue, and still has to
        // find the unit that owns the queue.
        EXPECT_EQ(&unit, queue->getFront()->getCommands().getFront()->getUnit());
        journal.entries.clear();
    }
    // The queue died with its unit at the end of the block; both orders, the running A and the
    // waiting B, got event 1 before deletion.
    EXPECT_EQ((Entries{"A+1", "A~", "B+1", "B~"}), journal.of("A") + journal.of("B"));
    EXPECT_EQ(2, RecordingOrder::msConstructed - constructed);
    EXPECT_EQ(RecordingOrder::msConstructed - constructed, RecordingOrder::msDestroyed - destroyed);
}

TEST_F(AIOrdersQueueUnitTest, updatesAreTracedOnOneLineOnlyWithDebugControlsForAUnitOfTheLocalSide)
{
    struct Case
    {
        const char* name;
        bool debugControls;
        int side;
        bool selected;
        bool shown;
    };
    const Case cases[] = {
        {"debug controls and selected by the local side", true, 2, true, true},
        {"debug controls off", false, 2, true, false},
        {"not selected", true, 2, false, false},
        {"selected by another side", true, 3, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.debugControls = c.debugControls;
        host.side = c.side;
        host.shown.clear();
        TLUnit unit("Traced", makeObjectAttribute("TracedTemplate"), world.root());
        // Only the entry of side 2 is set. In the last case the local side is 3, so the unit
        // counts as not selected and nothing is shown.
        unit.SelectedByPlayer[2] = c.selected;
        auto* order = new AIOExecuteCommands();
        order->addCommand(new RecordingCommand("X", 0));
        unit.getOrdersQueue()->addOrder(order, false);
        unit.getOrdersQueue()->update();
        unit.getOrdersQueue()->update();
        // Makes 2 or 0 copies of the same pair. The command never finishes, so both updates give
        // the same text, and both must carry the same line id.
        const std::vector<std::pair<std::string, int>> expected(
            c.shown ? 2 : 0, {"Now updating AIOExecuteCommands.TestRecordingCommand Unit: Traced", 119919});
        EXPECT_EQ(expected, host.shown);
    }
}
