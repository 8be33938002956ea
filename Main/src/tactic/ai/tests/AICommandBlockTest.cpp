/*
 * Checks how the serial, AND and OR blocks start, update and end their children, and how a block
 * is saved and loaded. The children are RecordingCommands, which write their label to a shared
 * journal: +2 for the start, .u for an update, +1 for the end and ~ for destruction, with +0
 * coming before any start. The number given to a child is the count of updates it needs to finish,
 * so the journal shows the order of control as plain text.
 */
#include "AICommandBlockAND.h"
#include "AICommandBlockOR.h"
#include "AICommandBlockSerial.h"
#include "AICommandsFactory.h"
#include "AICommandsQueue.h"
#include "AITestKinds.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Entries = std::vector<std::string>;

class AICommandBlockTest : public ::testing::Test
{
protected:
    AICommandBlockTest()
    {
        // Loading makes commands by their type name, so the test's own kind has to be registered
        // besides the built-in ones. The journal is emptied last so that nothing recorded during
        // the set-up counts.
        factory.registerAll();
        factory.registerCommand(&AICommandsFactory::create<RecordingCommand>);
        journal.entries.clear();
    }

    AITestJournal journal;
    AICommandsFactory factory;
    OgreExt::ScopedSilentMode silent;
};
}

TEST_F(AICommandBlockTest, serialBlockStartsAndRunsTheNextChildInTheStepTheFirstFinishes)
{
    AICommandsQueue queue(nullptr);
    auto* block = new AICommandBlockSerial();
    block->addCommand(new RecordingCommand("A", 1)).addCommand(new RecordingCommand("B", 1));
    queue.addCommand(block);
    // A child belongs to the queue, not to the block around it.
    EXPECT_EQ(&queue, block->getChild(1)->getOwner());
    queue.update();
    // A finished child is not removed at once: A+1 and A~ come after B has run, when the block
    // itself ends.
    EXPECT_EQ((Entries{"A+0", "B+0", "A+2", "A.u", "B+2", "B.u", "A+1", "A~", "B+1", "B~"}), journal.entries);
    EXPECT_EQ(0u, queue.getSize());
}

TEST_F(AICommandBlockTest, andBlockRemovesEachChildAsItFinishesAndEndsWithTheLast)
{
    AICommandsQueue queue(nullptr);
    auto* block = new AICommandBlockAND();
    block->addCommand(new RecordingCommand("A", 2)).addCommand(new RecordingCommand("B", 1));
    block->addCommand(new RecordingCommand("C", 3));
    queue.addCommand(block);
    queue.update();
    EXPECT_EQ(2u, block->getSize());
    // B needs one update and is ended and destroyed in that same step, leaving A and C. A goes in
    // the second step and C in the third.
    EXPECT_EQ((Entries{"B+0", "B+2", "B.u", "B+1", "B~"}), journal.of("B"));
    queue.update();
    EXPECT_EQ(1u, queue.getSize());
    EXPECT_EQ(1u, block->getSize());
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_EQ((Entries{"C+0", "C+2", "C.u", "C.u", "C.u", "C+1", "C~"}), journal.of("C"));
}

TEST_F(AICommandBlockTest, orBlockEndsAtItsFirstFinishingChildAndTellsEveryChildTwice)
{
    AICommandsQueue queue(nullptr);
    auto* block = new AICommandBlockOR();
    block->addCommand(new RecordingCommand("A", 1)).addCommand(new RecordingCommand("B", 1));
    block->addCommand(new RecordingCommand("C", 0));
    queue.addCommand(block);
    queue.update();
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_EQ((Entries{"A+0", "A+2", "A.u", "A+1", "A+1", "A~"}), journal.of("A"));
    for (const std::string label : {"B", "C"})
    {
        SCOPED_TRACE(label);
        // B and C were started along with A but not updated, since A finished ahead of them. C
        // would have needed no updates, yet being later in the order it did not decide the end.
        EXPECT_EQ((Entries{label + "+0", label + "+2", label + "+1", label + "+1", label + "~"}), journal.of(label));
    }
}

TEST_F(AICommandBlockTest, emptyBlocksAnswerAsTheirKindFinishes)
{
    EXPECT_EQ(AICommand::FINISHED, AICommandBlockSerial().update());
    EXPECT_EQ(AICommand::FINISHED, AICommandBlockAND().update());
    // An OR block waits for a first child to finish. Without children that does not come, so an
    // empty one keeps running, while the other two have nothing left to do.
    EXPECT_EQ(AICommand::RUNNING, AICommandBlockOR().update());
}

TEST_F(AICommandBlockTest, serialBlockSavedAtItsThirdChildResumesThereWithoutStartingItAgain)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    {
        AICommandsQueue queue(nullptr);
        auto* block = new AICommandBlockSerial();
        block->addCommand(new RecordingCommand("A", 1)).addCommand(new RecordingCommand("B", 1));
        block->addCommand(new RecordingCommand("C", 2)).addCommand(new RecordingCommand("D", 1));
        queue.addCommand(block);
        // A and B finish within this step and C makes the first of its two updates, so the block
        // is saved at index 2.
        queue.update();
        ASSERT_TRUE(queue.saveAll(saved));
    }
    const ObjectAttributeRef node = getChildObject(getChildObject(saved, "Commands", false), "0", false);
    ASSERT_TRUE(node);
    EXPECT_EQ("AICommandBlockSerial", readChildValue<StringAttribute>(node, "CommandType", "", false, "t"));
    EXPECT_EQ(2, readChildValue<IntegerAttribute>(node, "CurrentCommandIterator", -1, false, "t"));
    const ObjectAttributeRef third =
        getChildObject(getChildObject(getChildObject(node, "AICommandBlock", false), "Commands", false), "2", false);
    ASSERT_TRUE(third);
    // A command directly in the queue is saved with its kind under CommandType, a child of a block
    // under Type.
    EXPECT_EQ(RecordingCommand::NAME, readChildValue<StringAttribute>(third, "Type", "", false, "t"));
    EXPECT_FALSE(third->getChild("CommandType"));

    // Drops what the first queue recorded, including the destruction of its commands at the end of
    // the scope above.
    journal.entries.clear();
    AICommandsQueue loaded(nullptr);
    ASSERT_TRUE(loaded.loadAll(saved));
    auto* block = dynamic_cast<AICommandBlockSerial*>(loaded.getFront());
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(2u, block->getCurrentIndex());
    EXPECT_EQ(&loaded, block->getChild(3)->getOwner());
    loaded.update();
    // C finishes on its first update after loading, so the update made before saving was kept. It
    // gets no second +2, while D, not yet reached when saved, is started as usual.
    EXPECT_EQ((Entries{"C.u", "D+2", "D.u"}), Entries(journal.entries.begin(), journal.entries.begin() + 3));
    EXPECT_EQ(0u, loaded.getSize());
}

TEST_F(AICommandBlockTest, aBlockOfAnUnknownKindThrowsSevenAtTheBlock)
{
    const ObjectAttributeRef node = makeObjectAttribute("Block");
    // Passing true creates the missing nodes, which builds the smallest saved block: one child
    // with nothing but a kind.
    writeChildValue<StringAttribute>(getChildObject(getChildObject(node, "Commands", true), "0", true), "Type",
                                     "AICNoSuchCommand");
    AICommandBlockAND block;
    try
    {
        block.load(node);
        // Reached only if load returns normally, which would otherwise pass unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(7, e.getNumber());
        EXPECT_EQ("Can't create command \"AICNoSuchCommand\".", e.getDescription());
        EXPECT_EQ("AICommandBlock::loadAll", e.getSource());
    }
}
