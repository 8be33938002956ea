/*
 * Draws a single loading frame in a real window and checks that the engine counts the frame while
 * a registered frame listener hears nothing of it.
 */
#include "OgreExt/LoadingFrame.h"

#include "GlWindowEngine.h"

#include <gtest/gtest.h>

namespace
{
class Counter : public OgreExt::FrameListener
{
public:
    int started = 0;
    bool frameStarted(const Ogre::FrameEvent&) override
    {
        ++started;
        return true;
    }
};
}

TEST(LoadingFrame, drawsAFrameWithoutTheGamesListeners)
{
    EXPECT_FALSE(OgreExt::LoadingFrame::render(nullptr));
    GlWindowEngine engine;
    if (!engine.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Counter counter;
    engine.hub->addFrameListener(&counter);
    const unsigned long frame = engine.root().getNextFrameNumber();
    EXPECT_TRUE(OgreExt::LoadingFrame::render(engine.window));
    EXPECT_EQ(frame + 1, engine.root().getNextFrameNumber());
    EXPECT_EQ(0, counter.started);
    EXPECT_FALSE(engine.hub->isSkippingListeners());
    EXPECT_TRUE(engine.hub->hasFrameListener(&counter));
    engine.root().renderOneFrame();
    // The listener kept its registration, so the next ordinary frame reaches it again. The direct
    // call to the hub below then raises the count to two.
    EXPECT_EQ(1, counter.started);
    Ogre::FrameEvent event{0.0f, 0.0f};
    engine.hub->frameStarted(event);
    EXPECT_EQ(2, counter.started);
}
