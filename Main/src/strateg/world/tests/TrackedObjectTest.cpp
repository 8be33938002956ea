/*
 * Checks the set side of target tracking: what a TrackedObject holds after linking, unlinking,
 * emptying and its own destruction, and whether the targets' listener counts agree. Contents are
 * compared through trackedKeys, which lists the keys in walking order, so these checks cover order
 * as well as membership.
 */
#include "TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

TEST(TrackedObject, walksInKeyOrderWhateverTheLinkOrderOrAddresses)
{
    // In one array the addresses rise with the index, against the keys.
    FakeTrackingTarget targets[3] = {FakeTrackingTarget(42), FakeTrackingTarget(3), FakeTrackingTarget(17)};
    // Must start sorted: next_permutation returns false on wrapping round to the sorted order, so
    // the loop covers all 6 link orders.
    std::vector<int> order = {0, 1, 2};
    do
    {
        TrackedObject set;
        for (int index : order)
            set.link(&targets[index]);
        EXPECT_EQ((std::vector<int>{3, 17, 42}), trackedKeys(set));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(TrackedObject, linkTwiceKeepsOneEntryAndNullIsIgnored)
{
    FakeTrackingTarget target(7);
    TrackedObject set;
    set.link(&target);
    set.link(&target);
    set.link(nullptr);
    EXPECT_EQ(1u, set.size());
    EXPECT_EQ(1u, target.listenerCount());
}

TEST(TrackedObject, forgetAndUnlinkOfOneTarget)
{
    FakeTrackingTarget a(1);
    FakeTrackingTarget b(2);
    TrackedObject set;
    set.link(&a);
    set.link(&b);
    EXPECT_TRUE(set.unlink(&a));
    EXPECT_FALSE(set.unlink(&a));
    EXPECT_FALSE(a.hasListener(&set));
    EXPECT_EQ((std::vector<int>{2}), trackedKeys(set));
    // The earlier unlink already took the target out, so there is nothing left to forget and the
    // answer is false.
    EXPECT_FALSE(set.forget(&a));
}

TEST(TrackedObject, unlinkAllEmptiesBothSides)
{
    FakeTrackingTarget targets[4] = {FakeTrackingTarget(4), FakeTrackingTarget(1), FakeTrackingTarget(3), FakeTrackingTarget(2)};
    TrackedObject set;
    for (FakeTrackingTarget& target : targets)
        set.link(&target);
    set.unlinkAll();
    EXPECT_TRUE(set.empty());
    for (const FakeTrackingTarget& target : targets)
        EXPECT_EQ(0u, target.listenerCount());
    // Refilled after emptying, as a load does.
    set.link(&targets[2]);
    // Index 2 holds the target with key 3.
    EXPECT_EQ((std::vector<int>{3}), trackedKeys(set));
}

TEST(TrackedObject, endOfTheSetLeavesEveryTarget)
{
    FakeTrackingTarget a(1);
    FakeTrackingTarget b(2);
    CountingTrackingRef ref;
    ref.link(&a);
    {
        TrackedObject set;
        set.link(&a);
        set.link(&b);
    }
    // Only the set's link to a is gone; the reference outside the block still listens, hence 1 and
    // not 0.
    EXPECT_EQ(1u, a.listenerCount());
    EXPECT_TRUE(a.hasListener(&ref));
    EXPECT_EQ(0u, b.listenerCount());
}

TEST(TrackedObject, keyChangeAfterLinkingStillLeavesCleanly)
{
    // The set keeps the key it read at link time, so a target whose key moved
    // is still found when it goes.
    auto target = std::make_unique<FakeTrackingTarget>(5);
    FakeTrackingTarget other(6);
    TrackedObject set;
    set.link(target.get());
    set.link(&other);
    // Moves the key from 5 to 99, across the neighbour's 6, so the current key no longer matches
    // the place the target was linked at.
    target->setKey(99);
    target.reset();
    EXPECT_EQ((std::vector<int>{6}), trackedKeys(set));
}
