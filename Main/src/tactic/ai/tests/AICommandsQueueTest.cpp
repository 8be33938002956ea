/*
 * Pins down how a command queue steps, clears, saves and loads its commands. One update starts the
 * front command, updates it, and on its finish removes it and goes straight on to the next, until
 * one is still running or the queue is empty. Recording commands write each event to a journal: +0
 * queued, +2 started, .u updated, +1 taken out, ~ deleted. Loading creates commands through the
 * factory, so the fixture registers the recording kind before any test runs.
 */
#include "AICommandsFactory.h"
#include "AICommandsQueue.h"
#include "AITestKinds.h"
#include "StringUtils.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Entries = std::vector<std::string>;

class AICommandsQueueTest : public ::testing::Test
{
protected:
    AICommandsQueueTest()
    {
        factory.registerKinds({&AICommandsFactory::create<RecordingCommand>});
        journal.entries.clear();
    }

    // The entry of `index` under "Commands".
    static ObjectAttributeRef entry(const ObjectAttributeRef& saved, int index)
    {
        return getChildObject(getChildObject(saved, "Commands", false), intToString(index), false);
    }

    AITestJournal journal;
    AICommandsFactory factory;
    OgreExt::ScopedSilentMode silent;
};
}

TEST_F(AICommandsQueueTest, oneUpdateRunsCommandsUntilOneIsStillRunning)
{
    struct Case
    {
        const char* name;
        // The update at which each command finishes: 1 is the first, 2 the second, and 0 leaves it
        // running.
        int finishAt[3];
        // The answer to being started: 3 goes on to the update, 4 has the command removed without
        // one.
        int startAnswer[3];
        Entries expected;
        std::size_t left;
    };
    const Case cases[] = {
        {"three finish at once",
         {1, 1, 1},
         {3, 3, 3},
         {"A+0", "B+0", "C+0", "A+2", "A.u", "A+1", "A~", "B+2", "B.u", "B+1", "B~", "C+2", "C.u", "C+1", "C~"},
         0},
        {"a skipped command is never updated",
         {4, 1, 0},
         {4, 3, 3},
         {"A+0", "B+0", "C+0", "A+2", "A+1", "A~", "B+2", "B.u", "B+1", "B~", "C+2", "C.u"},
         1},
        {"a running front stops the pass",
         {2, 1, 1},
         {3, 3, 3},
         {"A+0", "B+0", "C+0", "A+2", "A.u"},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        journal.entries.clear();
        {
            AICommandsQueue queue(nullptr);
            for (int i = 0; i < 3; ++i)
                queue.addCommand(new RecordingCommand(std::string(1, static_cast<char>('A' + i)), c.finishAt[i],
                                                      c.startAnswer[i]));
            queue.update();
            // Compared while the queue is still alive, so nothing recorded during its teardown can
            // enter the list.
            EXPECT_EQ(c.expected, journal.entries);
            EXPECT_EQ(c.left, queue.getSize());
        }
    }
}

TEST_F(AICommandsQueueTest, clearingTellsEveryCommandStartedOrNot)
{
    AICommandsQueue queue(nullptr);
    queue.addCommand(new RecordingCommand("A", 0));
    queue.addCommand(new RecordingCommand("B", 0));
    journal.entries.clear();
    // Neither command has started, yet each is told of its removal before it is deleted, and A is
    // finished with before B's turn.
    queue.clear();
    EXPECT_EQ((Entries{"A+1", "A~", "B+1", "B~"}), journal.entries);
    EXPECT_EQ(0u, queue.getSize());
    EXPECT_FALSE(queue.isActivated());
}

TEST_F(AICommandsQueueTest, aCommandThatPutsOthersInFrontIsStillTheOneUpdatedAndRemoved)
{
    AICommandsQueue queue(nullptr);
    auto* planner = new RecordingCommand("P", 1);
    // Runs inside the planner's own start. Y goes to the front first and X before it, so the queue
    // then reads X, Y, P, N while the update is still busy with P.
    planner->onStart = [&queue](RecordingCommand&) {
        queue.addCommandFront(new RecordingCommand("Y", 0));
        queue.addCommandFront(new RecordingCommand("X", 0));
    };
    queue.addCommand(planner);
    queue.addCommand(new RecordingCommand("N", 0));
    queue.update();
    // P is updated and removed from third place, so the queue has to hold on to the command it
    // started and not look at the front again. X then starts in the same pass and keeps running,
    // which leaves X, Y and N.
    EXPECT_EQ((Entries{"P+0", "N+0", "P+2", "Y+0", "X+0", "P.u", "P+1", "P~", "X+2", "X.u"}), journal.entries);
    ASSERT_EQ(3u, queue.getSize());
    EXPECT_EQ("X", dynamic_cast<RecordingCommand*>(queue.getFront())->label());
}

TEST_F(AICommandsQueueTest, savedFormNamesEachCommandByIndex)
{
    AICommandsQueue queue(nullptr);
    // A needs three updates, so after one it is still at the front and the queue is saved as
    // activated.
    queue.addCommand(new RecordingCommand("A", 3));
    queue.addCommand(new RecordingCommand("B", 1));
    queue.update();
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    ASSERT_TRUE(queue.saveAll(saved));
    EXPECT_TRUE(readChildValue<BooleanAttribute>(saved, "IsCommandActivated", false, false, "test"));
    EXPECT_EQ(2u, getChildObject(saved, "Commands", false)->childCount());
    for (int i : {0, 1})
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(entry(saved, i));
        EXPECT_EQ(RecordingCommand::NAME,
                  readChildValue<StringAttribute>(entry(saved, i), "CommandType", "", false, "t"));
    }
}

TEST_F(AICommandsQueueTest, aQueueSavedWhileItsFrontRunsResumesWithoutASecondStart)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    {
        AICommandsQueue queue(nullptr);
        // Finishes at its second update. One is spent before the save, so the loaded copy must
        // finish at its first, which shows that the count is saved too.
        queue.addCommand(new RecordingCommand("A", 2));
        queue.addCommand(new RecordingCommand("B", 0));
        queue.update();
        ASSERT_TRUE(queue.saveAll(saved));
    }
    // Forgets the first queue, so that the list below holds only what the loaded one does.
    journal.entries.clear();
    AICommandsQueue loaded(nullptr);
    ASSERT_TRUE(loaded.loadAll(saved));
    EXPECT_TRUE(loaded.isActivated());
    EXPECT_EQ(&loaded, loaded.getFront()->getOwner());
    loaded.update();
    // There is no A+2: the saved activated flag tells the queue that its front has already
    // started. B has not, so it gets its start as usual.
    EXPECT_EQ((Entries{"A.u", "A+1", "A~", "B+2", "B.u"}), journal.entries);
    const ObjectAttributeRef again = makeObjectAttribute("Again");
    ASSERT_TRUE(loaded.saveAll(again));
    EXPECT_EQ("B", readChildValue<StringAttribute>(entry(again, 0), "Label", "", false, "t"));
}

TEST_F(AICommandsQueueTest, anUnknownOrMissingKindThrowsSeven)
{
    // A missing "CommandType" reads as an empty name, which no kind has, so both rows fail in the
    // same way with the name quoted in the text.
    struct Case
    {
        const char* kind;   // null: no "CommandType"
        const char* description;
    };
    const Case cases[] = {{"AICNoSuchCommand", "Can't create command \"AICNoSuchCommand\"."},
                          {nullptr, "Can't create command \"\"."}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        const ObjectAttributeRef saved = makeObjectAttribute("Saved");
        const ObjectAttributeRef first = getChildObject(getChildObject(saved, "Commands", true), "0", true);
        if (c.kind != nullptr)
            writeChildValue<StringAttribute>(first, "CommandType", c.kind);
        AICommandsQueue queue(nullptr);
        try
        {
            queue.loadAll(saved);
            ADD_FAILURE() << "no exception";
        }
        catch (const OgreExt::Exception& e)
        {
            EXPECT_EQ(7, e.getNumber());
            EXPECT_EQ(c.description, e.getDescription());
            EXPECT_EQ("AICommandsQueue::loadAll", e.getSource());
        }
        // The exception leaves no half-made command in the queue.
        EXPECT_EQ(0u, queue.getSize());
    }
}

TEST_F(AICommandsQueueTest, aCommandThatCannotSaveFailsTheSave)
{
    AICommandsQueue queue(nullptr);
    queue.addCommand(new RecordingCommand("A", 0));
    auto* refusing = new RecordingCommand("B", 0);
    // One refusal is enough to fail the whole save, even though A before it can be saved.
    refusing->saveAnswer = false;
    queue.addCommand(refusing);
    EXPECT_FALSE(queue.saveAll(makeObjectAttribute("Saved")));
}

// Loading counts up from index 0 and stops at the first one it cannot find, so an entry at 2 is
// not reached when 1 is missing. A command that fails its own load is already in the queue by
// then, which is why the second row keeps two and not one.
TEST_F(AICommandsQueueTest, aMissingIndexOrAFailedCommandEndsTheLoadKeepingTheCommandsBefore)
{
    struct Case
    {
        const char* name;
        const char* secondIndex;
        const char* secondLabel;
        std::size_t kept;
    };
    const Case cases[] = {{"index 1 missing", "2", "B", 1}, {"second fails", "1", "refuses to load", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef saved = makeObjectAttribute("Saved");
        const ObjectAttributeRef commands = getChildObject(saved, "Commands", true);
        for (const auto& [index, label] :
             {std::pair<const char*, const char*>{"0", "A"}, {c.secondIndex, c.secondLabel}})
        {
            const ObjectAttributeRef node = getChildObject(commands, index, true);
            // Both entries name a kind that exists, so creation succeeds; in the second row it is
            // the label that makes the command's own load fail.
            writeChildValue<StringAttribute>(node, "CommandType", RecordingCommand::NAME);
            writeChildValue<StringAttribute>(node, "Label", label);
        }
        AICommandsQueue queue(nullptr);
        EXPECT_FALSE(queue.loadAll(saved));
        ASSERT_EQ(c.kept, queue.getSize());
        EXPECT_EQ("A", dynamic_cast<RecordingCommand*>(queue.getFront())->label());
    }
}
