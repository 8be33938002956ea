/*
 * Exercises a command that calls a function on its order, and an IF command that uses such a
 * function to pick one of two branches. The tests queue them beside recording commands, step the
 * queue and compare the journal. An entry is a label followed by +0 when the command is queued, +2
 * when it starts, .u when it is updated, +1 when it is taken out and ~ when it is deleted. Loading
 * finds commands and functions by name, so the fixture registers both before a test body runs.
 */
#include "AICPassToOrder.h"
#include "AICommandIF.h"
#include "AICommandsFactory.h"
#include "AICommandsQueue.h"
#include "AIOExecuteCommands.h"
#include "AITestKinds.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Entries = std::vector<std::string>;

class AICommandIFTest : public ::testing::Test
{
protected:
    AICommandIFTest()
    {
        AITestFunctions::registerAll();
        // The counter is static and survives from test to test, so without this the counts of 2
        // and 3 expected below would depend on what ran before.
        AITestFunctions::calls = 0;
        factory.registerAll();
        factory.registerCommand(&AICommandsFactory::create<RecordingCommand>);
        // Emptied last, so that nothing recorded during registration gets into an expected list.
        journal.entries.clear();
    }

    // Declared first and therefore destroyed last, after the commands that are still queued in the
    // order.
    AITestJournal journal;
    AICommandsFactory factory;
    AIOExecuteCommands order;
    OgreExt::ScopedSilentMode silent;
};

// Throws the plan away, itself included, and queues another.
bool replacesThePlan(AIOrder* order)
{
    // Deletes the very command that is making this call, so the caller must not touch its own
    // members after the function returns, and the queue must not remove it a second time.
    order->getCommands().clear();
    order->addCommand(new RecordingCommand("R", 0));
    return true;
}

bool remembersItsOrder(AIOrder* order)
{
    static AIOrder* seen = nullptr;
    // Being static and set only here, it makes later calls answer true even for a null order once
    // one real order has been seen.
    if (order != nullptr)
        seen = order;
    return seen != nullptr;
}
}

TEST_F(AICommandIFTest, passToOrderRunsItsFunctionEachStepUntilItAnswersTrue)
{
    order.addCommand(new AICPassToOrder(&AITestFunctions::third));
    order.addCommand(new RecordingCommand("N", 0));
    order.update();
    order.update();
    EXPECT_EQ(2, AITestFunctions::calls);
    EXPECT_EQ(2u, order.getCommands().getSize());
    // The third call answers true. The command leaves, and N starts and updates within the same
    // step, then stays because a finish count of 0 keeps it running.
    order.update();
    EXPECT_EQ(3, AITestFunctions::calls);
    EXPECT_EQ(1u, order.getCommands().getSize());
    EXPECT_EQ((Entries{"N+0", "N+2", "N.u"}), journal.entries);
}

TEST_F(AICommandIFTest, aFunctionThatReplacesThePlanStartsTheNewOneAtOnce)
{
    order.addCommand(new AICPassToOrder(&replacesThePlan));
    order.addCommand(new RecordingCommand("N", 0));
    // Drops the N+0 that queueing has just recorded, so the list begins with what the update does.
    journal.entries.clear();
    order.update();
    EXPECT_EQ((Entries{"N+1", "N~", "R+0", "R+2", "R.u"}), journal.entries);
    EXPECT_EQ(1u, order.getCommands().getSize());
}

TEST_F(AICommandIFTest, passToOrderCallsTheFunctionWithItsOrder)
{
    AICommandsQueue& commands = order.getCommands();
    // The queue deletes the command when it finishes, so this pointer is good only until the
    // update below.
    auto* pass = new AICPassToOrder(&remembersItsOrder);
    commands.addCommand(pass);
    EXPECT_EQ(&order, pass->getOrder());
    commands.update();
    // An empty queue means the function answered true, which its first call does only if it was
    // handed an order.
    EXPECT_EQ(0u, commands.getSize());
}

TEST_F(AICommandIFTest, theChosenBranchDecidesTheIF)
{
    struct Case
    {
        const char* name;
        AIOrderFunction function;
        // The true branch's answer to being started: 3 lets it run, 4 asks to be skipped.
        int trueStart;
        bool withFalse;
        Entries expected;
        std::size_t left;
    };
    const Case cases[] = {
        {"true runs the true branch", &AITestFunctions::yes, 3, true,
         {"T+0", "F+0", "T+2", "T.u", "I+2", "I.u"}, 1},
        {"false without an else finishes at once", &AITestFunctions::no, 3, false,
         {"T+0", "I+2", "I.u"}, 1},
        {"false runs the else branch", &AITestFunctions::no, 3, true,
         {"T+0", "F+0", "F+2", "F.u", "I+2", "I.u"}, 1},
        {"a branch that asks to be skipped skips the IF", &AITestFunctions::yes, 4, true,
         {"T+0", "F+0", "T+2", "I+2", "I.u"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        journal.entries.clear();
        AICommandsQueue queue(nullptr);
        queue.addCommand(new AICommandIF(c.function, new RecordingCommand("T", 1, c.trueStart),
                                         c.withFalse ? new RecordingCommand("F", 1) : nullptr));
        queue.addCommand(new RecordingCommand("I", 0));
        journal.entries.erase(std::remove(journal.entries.begin(), journal.entries.end(), "I+0"),
                              journal.entries.end());
        queue.update();
        Entries seen;
        // Deletions are filtered out here; the next test pins their order.
        for (const std::string& entry : journal.entries)
            if (entry.back() != '~')
                seen.push_back(entry);
        EXPECT_EQ(c.expected, seen);
        EXPECT_EQ(c.left, queue.getSize());
    }
}

// T finishes at its first update and takes the IF with it. Neither T+1 nor F+1 is recorded, and F
// is deleted although it was not chosen and did not start.
TEST_F(AICommandIFTest, branchesAreDeletedWithTheIFWithoutBeingToldOfItsRemoval)
{
    {
        AICommandsQueue queue(nullptr);
        queue.addCommand(
            new AICommandIF(&AITestFunctions::yes, new RecordingCommand("T", 1), new RecordingCommand("F")));
        queue.update();
    }
    EXPECT_EQ((Entries{"T+0", "F+0", "T+2", "T.u", "T~", "F~"}), journal.entries);
}

TEST_F(AICommandIFTest, anIFRoundTripsWithItsBranchesAndLosesItsChoice)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    {
        AICommandsQueue queue(nullptr);
        // T has a finish count of 0, so the IF is saved in the middle of its run, with a branch
        // already chosen.
        queue.addCommand(
            new AICommandIF(&AITestFunctions::yes, new RecordingCommand("T", 0), new RecordingCommand("F")));
        queue.update();
        ASSERT_TRUE(queue.saveAll(saved));
    }
    const ObjectAttributeRef node = getChildObject(getChildObject(saved, "Commands", false), "0", false);
    EXPECT_EQ("AITest::yes", readChildValue<StringAttribute>(getChildObject(node, "AICPassToOrder", false), "Func", "",
                                                             false, "t"));
    // A branch stores its kind under "Type", while the queue's own entries use "CommandType".
    for (const char* branch : {"CommandOnTrue", "CommandOnFalse"})
        EXPECT_EQ(RecordingCommand::NAME,
                  readChildValue<StringAttribute>(getChildObject(node, branch, false), "Type", "", false, "t"))
            << branch;

    AICommandsQueue loaded(nullptr);
    ASSERT_TRUE(loaded.loadAll(saved));
    auto* command = dynamic_cast<AICommandIF*>(loaded.getFront());
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(&AITestFunctions::yes, command->getFunction());
    EXPECT_EQ(nullptr, command->getChosen());
    // Saving the loaded queue once more is how the test reads the label of the restored branch.
    const ObjectAttributeRef again = makeObjectAttribute("Again");
    ASSERT_TRUE(loaded.saveAll(again));
    EXPECT_EQ("T", readChildValue<StringAttribute>(
                       getChildObject(getChildObject(getChildObject(again, "Commands", false), "0", false),
                                      "CommandOnTrue", false),
                       "Label", "", false, "t"));
    // Without its choice the loaded IF finishes at its next update.
    loaded.update();
    EXPECT_EQ(0u, loaded.getSize());
}

TEST_F(AICommandIFTest, anIFWithoutATrueBranchDoesNotLoad)
{
    const ObjectAttributeRef node = makeObjectAttribute("IF");
    // The function alone is valid, so the failure comes from the absent "CommandOnTrue".
    writeChildValue<StringAttribute>(getChildObject(node, "AICPassToOrder", true), "Func", "AITest::yes");
    AICommandIF command;
    EXPECT_FALSE(command.load(node));
}

TEST_F(AICommandIFTest, passToOrderSavesAndLoadsOnlyRegisteredFunctions)
{
    const ObjectAttributeRef node = makeObjectAttribute("Pass");
    // The function is stored by its registered name: one without a name cannot be saved, nor can a
    // command that has no function.
    EXPECT_FALSE(AICPassToOrder(&remembersItsOrder).save(node));
    EXPECT_FALSE(AICPassToOrder().save(node));
    ASSERT_TRUE(AICPassToOrder(&AITestFunctions::no).save(node));
    AICPassToOrder loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(&AITestFunctions::no, loaded.getFunction());
    writeChildValue<StringAttribute>(node, "Func", "AITest::noSuchFunction");
    EXPECT_FALSE(AICPassToOrder().load(node));
}
