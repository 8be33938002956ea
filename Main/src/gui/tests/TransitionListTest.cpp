/*
 * Drives TransitionList with transitions that write their calls into a shared journal, so that the
 * order across transitions can be compared as well as the values. Each tick passes elapsed time
 * divided by duration to update, and a transition that reaches its end is finished and dropped in
 * the same tick.
 */
#include "TransitionList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records what the list asked of it into a shared journal.
class RecordingTransition : public Transition
{
public:
    RecordingTransition(const std::string& name, float duration, std::vector<std::string>& journal)
        : Transition(duration), mName(name), mJournal(journal)
    {
    }
    void update(float fraction) override
    {
        mJournal.push_back(mName + " " + std::to_string(fraction));
        if (onUpdate)
            onUpdate();
    }
    void finish() override { mJournal.push_back(mName + " finish"); }
    // Optional hook run after the journal entry is made, letting a test change the list in the
    // middle of a tick.
    std::function<void()> onUpdate;

private:
    std::string mName;
    // Held by reference, so the journal must outlive the transition; the tests declare it before
    // the list.
    std::vector<std::string>& mJournal;
};
}

TEST(TransitionList, updatesInOrderFinishesAndDropsFinishedOnes)
{
    std::vector<std::string> journal;
    TransitionList list;
    list.add(makeShared<RecordingTransition>("a", 1.0f, journal));
    list.add(makeShared<RecordingTransition>("b", 0.5f, journal));
    list.add(makeShared<RecordingTransition>("c", 2.0f, journal));

    list.tick(0.5f);
    // After 0.5 seconds the fractions are 0.5 / 1, 0.5 / 0.5 and 0.5 / 2, printed by to_string
    // with six decimals. Finishing b comes before c is updated, and dropping b does not make the
    // tick skip c.
    EXPECT_EQ(std::vector<std::string>({"a 0.500000", "b 1.000000", "b finish", "c 0.250000"}),
              journal);
    EXPECT_EQ(2u, list.size());

    journal.clear();
    list.tick(0.75f);   // a overshoots: the fraction passes 1 on its last step
    EXPECT_EQ(std::vector<std::string>({"a 1.250000", "a finish", "c 0.625000"}), journal);
    EXPECT_EQ(1u, list.size());
}

TEST(TransitionList, zeroDurationIsNeverUpdatedAndGoesAtTheFirstTick)
{
    std::vector<std::string> journal;
    TransitionList list;
    list.add(makeShared<RecordingTransition>("zero", 0.0f, journal));
    list.tick(0.1f);
    // Neither update nor finish reaches a transition of zero duration, which also avoids dividing
    // by it.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(0u, list.size());
}

TEST(TransitionList, transitionAddedDuringATickStartsOnTheNext)
{
    std::vector<std::string> journal;
    TransitionList list;
    auto first = makeShared<RecordingTransition>("first", 1.0f, journal);
    first->onUpdate = [&] {
        // Adds only once: by the second tick the list holds two, so the hook does nothing.
        if (list.size() == 1)
            list.add(makeShared<RecordingTransition>("later", 1.0f, journal));
    };
    list.add(first);
    list.tick(0.25f);
    EXPECT_EQ(std::vector<std::string>({"first 0.250000"}), journal);
    ASSERT_EQ(2u, list.size());
    // The added transition is updated after the first one and starts from its own zero, giving
    // 0.25 here and not 0.5.
    list.tick(0.25f);
    EXPECT_EQ("later 0.250000", journal.back());
}
