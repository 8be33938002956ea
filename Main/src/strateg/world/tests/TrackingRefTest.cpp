/*
 * Checks the single-target side of tracking: a TrackingRef holds at most one target, and linking,
 * unlinking or destroying it must keep its pointer and the target's listener list in agreement.
 * Most tests therefore look at both ends after a step.
 */
#include "TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TrackingRef, relinkLeavesTheFirstTarget)
{
    auto first = std::make_unique<FakeTrackingTarget>(1);
    FakeTrackingTarget second(2);
    CountingTrackingRef ref;
    ref.link(first.get());
    ref.setTarget(&second);

    EXPECT_EQ(&second, ref.getTarget());
    EXPECT_FALSE(first->hasListener(&ref));
    EXPECT_TRUE(second.hasListener(&ref));
    // Taken after the relink, so that a forget call made by the relink itself doesn't count. The
    // end of the first target must add none.
    const int callsBefore = ref.forgetCalls;
    first.reset();
    EXPECT_EQ(&second, ref.getTarget());
    EXPECT_EQ(callsBefore, ref.forgetCalls);
}

TEST(TrackingRef, linkingNullEmptiesIt)
{
    FakeTrackingTarget target(1);
    TrackingRef ref;
    ref.link(&target);
    ref.link(nullptr);
    EXPECT_EQ(nullptr, ref.getTarget());
    EXPECT_EQ(0u, target.listenerCount());
}

TEST(TrackingRef, relinkToTheSameTargetKeepsOneLink)
{
    FakeTrackingTarget target(1);
    TrackingRef ref;
    ref.link(&target);
    ref.link(&target);
    EXPECT_EQ(&target, ref.getTarget());
    EXPECT_EQ(1u, target.listenerCount());
}

TEST(TrackingRef, endOfTheReferenceLeavesItsTarget)
{
    FakeTrackingTarget target(1);
    {
        TrackingRef ref;
        ref.link(&target);
        EXPECT_EQ(&target, ref.getAs<FakeTrackingTarget>());
    }
    EXPECT_EQ(0u, target.listenerCount());
}

TEST(TrackingRef, unlinkRemovesBothSides)
{
    FakeTrackingTarget target(1);
    FakeTrackingTarget other(2);
    TrackingRef ref;
    ref.link(&target);
    // Unlinking a target that isn't held, or null, reports false and keeps the link, as the
    // successful unlink after it shows.
    EXPECT_FALSE(ref.unlink(&other));
    EXPECT_FALSE(ref.unlink(nullptr));
    EXPECT_TRUE(ref.unlink(&target));
    EXPECT_EQ(nullptr, ref.getTarget());
    EXPECT_EQ(0u, target.listenerCount());
}
