/*
 * Runs frames through a FrameHub and checks which listeners it calls and in what order. Probes
 * write "name:phase" into a shared list, and one of them can change the hub's listeners from
 * inside its own callback. The fixture calls frameStarted and frameEnded directly, without an
 * engine; the second start phase comes out of the hub's frameStarted.
 */
#include "OgreExt/FrameHub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using OgreExt::FrameHub;

namespace
{
std::vector<std::string> gCalls;

class Probe : public OgreExt::FrameListener
{
public:
    // The result is what frameStarted returns; the other two frame callbacks return true
    // regardless.
    explicit Probe(std::string name, bool result = true) : mName(std::move(name)), mResult(result) {}
    // Runs after the call is logged, in the middle of the hub's pass over its listeners.
    std::function<void()> onStart;

    bool frameStarted(const Ogre::FrameEvent&) override
    {
        gCalls.push_back(mName + ":start");
        if (onStart)
            onStart();
        return mResult;
    }
    bool frameStartedSecond(const Ogre::FrameEvent&) override
    {
        gCalls.push_back(mName + ":second");
        return true;
    }
    bool frameEnded(const Ogre::FrameEvent&) override
    {
        gCalls.push_back(mName + ":end");
        return true;
    }
    void _onDeviceLost() override { gCalls.push_back(mName + ":lost"); }
    void _onDeviceRestored() override { gCalls.push_back(mName + ":restored"); }

private:
    std::string mName;
    bool mResult;
};

class FrameHubTest : public ::testing::Test
{
protected:
    void SetUp() override { gCalls.clear(); }
    void frame()
    {
        // Only the answer of the start call is kept; that is the one the tests check for ending
        // the loop.
        result = hub.frameStarted(event);
        hub.frameEnded(event);
    }
    FrameHub hub;
    Ogre::FrameEvent event{0.0f, 0.02f};
    bool result = true;
};
}

TEST_F(FrameHubTest, callsListenersInRegistrationOrderThenSecondStartThenEnd)
{
    Probe b("b"), a("a"), input("input");
    hub.addFrameListener(&b);
    hub.addFrameListener(&a);
    // With true the listener goes ahead of those already registered. Adding b a second time below
    // neither moves it nor has it called twice.
    hub.addFrameListener(&input, true);
    hub.addFrameListener(&b);
    frame();
    EXPECT_EQ((std::vector<std::string>{"input:start", "b:start", "a:start", "input:second",
                                        "b:second", "a:second", "input:end", "b:end", "a:end"}),
              gCalls);
    EXPECT_TRUE(result);
    EXPECT_EQ(&hub, FrameHub::getSingletonPtr());
}

TEST_F(FrameHubTest, falseFromAnyListenerEndsTheLoopAfterTheFrame)
{
    Probe stop("stop", false), after("after");
    hub.addFrameListener(&stop);
    hub.addFrameListener(&after);
    frame();
    EXPECT_FALSE(result);
    // Two probes times three phases: the false answer of the first cuts off neither the second
    // probe nor the rest of the frame.
    EXPECT_EQ(6u, gCalls.size());
}

TEST_F(FrameHubTest, listenerAddedDuringFrameJoinsNextFrameAndRemovedOneIsNotCalledAgain)
{
    Probe a("a"), b("b"), late("late");
    hub.addFrameListener(&a);
    hub.addFrameListener(&b);
    // The list changes while the hub goes through it. late has to wait for the next frame, whereas
    // b is dropped at once and misses even the start call that was due next.
    a.onStart = [&] { hub.addFrameListener(&late); hub.removeFrameListener(&b); };
    frame();
    EXPECT_EQ((std::vector<std::string>{"a:start", "a:second", "a:end"}), gCalls);
    // Otherwise the second frame would add and remove listeners again.
    a.onStart = nullptr;
    gCalls.clear();
    frame();
    EXPECT_EQ((std::vector<std::string>{"a:start", "late:start", "a:second", "late:second",
                                        "a:end", "late:end"}),
              gCalls);
}

TEST_F(FrameHubTest, destroyedListenerLeavesTheHub)
{
    Probe a("a");
    {
        Probe gone("gone");
        hub.addFrameListener(&gone);
        hub.addFrameListener(&a);
        // gone is destroyed at the end of this block without a call to removeFrameListener; the
        // next frame must not reach it.
        frame();
    }
    gCalls.clear();
    frame();
    EXPECT_EQ((std::vector<std::string>{"a:start", "a:second", "a:end"}), gCalls);
}

TEST_F(FrameHubTest, skippingRunsFramesWithoutListeners)
{
    Probe a("a");
    hub.addFrameListener(&a);
    hub.setSkipListeners(true);
    frame();
    // No callback at all while skipping; the registration survives and gives the three phases
    // again afterwards.
    EXPECT_TRUE(gCalls.empty());
    hub.setSkipListeners(false);
    frame();
    EXPECT_EQ(3u, gCalls.size());
}

TEST_F(FrameHubTest, forwardsDeviceEventsInOrder)
{
    Probe a("a"), b("b");
    hub.addFrameListener(&a);
    hub.addFrameListener(&b);
    hub.eventOccurred("DeviceLost");
    // An event name the hub does not know is dropped without a call.
    hub.eventOccurred("SomethingElse");
    hub.eventOccurred("DeviceRestored");
    EXPECT_EQ((std::vector<std::string>{"a:lost", "b:lost", "a:restored", "b:restored"}), gCalls);
    // The fixture's hub was made without an engine root, and forwarding works all the same.
    EXPECT_FALSE(hub.hasRenderSystem());
}
