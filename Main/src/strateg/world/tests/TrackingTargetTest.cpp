/*
 * Checks tracking from the target's side: its destruction, detach and releaseListeners must each
 * reach the listeners concerned and clear their end of the link. The counting listeners show how
 * often forget was called, which the final state alone would not reveal.
 */
#include "TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TrackingTarget, destructionNullsReferencesAndShrinksSetsOnce)
{
    auto doomed = std::make_unique<FakeTrackingTarget>(5);
    FakeTrackingTarget survivor(6);
    CountingTrackingRef refs[2];
    CountingTrackedObject sets[3];
    for (CountingTrackingRef& ref : refs)
        ref.link(doomed.get());
    for (CountingTrackedObject& set : sets)
    {
        set.link(doomed.get());
        set.link(&survivor);
    }
    // Two references and three sets make five listeners on the doomed target.
    ASSERT_EQ(5u, doomed->listenerCount());

    doomed.reset();

    for (const CountingTrackingRef& ref : refs)
    {
        EXPECT_EQ(nullptr, ref.getTarget());
        EXPECT_EQ(1, ref.forgetCalls);
    }
    for (const CountingTrackedObject& set : sets)
    {
        EXPECT_EQ(1u, set.size());
        EXPECT_TRUE(set.contains(&survivor));
        // One call for the doomed target and none for the survivor, which is still linked here.
        EXPECT_EQ(1, set.forgetCalls);
    }
}

TEST(TrackingTarget, detachOfAnUnknownListenerChangesNothing)
{
    FakeTrackingTarget target(1);
    TrackingRef linked;
    TrackingRef stranger;
    linked.link(&target);
    EXPECT_FALSE(target.detach(&stranger));
    EXPECT_EQ(&target, linked.getTarget());
    // Detaching from the target's side empties the reference too, without a call on the reference
    // itself.
    EXPECT_TRUE(target.detach(&linked));
    EXPECT_EQ(nullptr, linked.getTarget());
    EXPECT_EQ(0u, target.listenerCount());
}

TEST(TrackingTarget, releaseListenersLeavesNoListenerBehind)
{
    // A reference that goes after the release must not be called again by
    // the target's end.
    auto target = std::make_unique<FakeTrackingTarget>(1);
    auto ref = std::make_unique<CountingTrackingRef>();
    TrackedObject set;
    ref->link(target.get());
    set.link(target.get());

    target->releaseListeners();
    EXPECT_EQ(0u, target->listenerCount());
    EXPECT_EQ(nullptr, ref->getTarget());
    EXPECT_TRUE(set.empty());

    ref.reset();
    target.reset();   // would call the freed reference while it was still listed
}
