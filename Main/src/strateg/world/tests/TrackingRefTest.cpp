#include "TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TrackingRef, relinkLeavesTheFirstTarget)
{
    auto first = std::make_unique<FakeTarget>(1);
    FakeTarget second(2);
    CountingRef ref;
    ref.link(first.get());
    ref.setTarget(&second);

    EXPECT_EQ(&second, ref.getTarget());
    EXPECT_FALSE(first->hasListener(&ref));
    EXPECT_TRUE(second.hasListener(&ref));
    const int callsBefore = ref.forgetCalls;
    first.reset();
    EXPECT_EQ(&second, ref.getTarget());
    EXPECT_EQ(callsBefore, ref.forgetCalls);
}

TEST(TrackingRef, linkingNullEmptiesIt)
{
    FakeTarget target(1);
    TrackingRef ref;
    ref.link(&target);
    ref.link(nullptr);
    EXPECT_EQ(nullptr, ref.getTarget());
    EXPECT_EQ(0u, target.listenerCount());
}

TEST(TrackingRef, relinkToTheSameTargetKeepsOneLink)
{
    FakeTarget target(1);
    TrackingRef ref;
    ref.link(&target);
    ref.link(&target);
    EXPECT_EQ(&target, ref.getTarget());
    EXPECT_EQ(1u, target.listenerCount());
}

TEST(TrackingRef, endOfTheReferenceLeavesItsTarget)
{
    FakeTarget target(1);
    {
        TrackingRef ref;
        ref.link(&target);
        EXPECT_EQ(&target, ref.getAs<FakeTarget>());
    }
    EXPECT_EQ(0u, target.listenerCount());
}

TEST(TrackingRef, unlinkRemovesBothSides)
{
    FakeTarget target(1);
    FakeTarget other(2);
    TrackingRef ref;
    ref.link(&target);
    EXPECT_FALSE(ref.unlink(&other));
    EXPECT_FALSE(ref.unlink(nullptr));
    EXPECT_TRUE(ref.unlink(&target));
    EXPECT_EQ(nullptr, ref.getTarget());
    EXPECT_EQ(0u, target.listenerCount());
}
