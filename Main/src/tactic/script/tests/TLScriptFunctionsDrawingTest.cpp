/*
 * Renders real frames and reads pixels back to check the outline that the script facade draws for
 * its selection rectangle. The facade is registered as a listener of the window, so its drawing
 * happens inside window.render, and the tests vary what comes before that: visibility, the
 * viewport's clear flag, the registration or the facade's life. Without a display the tests are
 * skipped.
 */
#include "TLScriptFunctions.h"

#include "GuiTestWindow.h"
#include "SelectionRectangle.h"
#include "TLScriptTestSupport.h"

#include <OgreMaterialManager.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
const Ogre::ColourValue OUTLINE = Ogre::ColourValue::Green;

class TLScriptFunctionsDrawingTest : public testing::Test
{
protected:
    // A skip leaves here before the facade is made. The test body then does not run, but TearDown
    // does, where resetting the empty pointer has no effect.
    void SetUp() override
    {
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        loadSelectionMaterial();
        // The host is filled before the facade is built over it, and listening comes last, once
        // there is a facade to register.
        host.target = window.engine.window;
        host.scene = window.sceneManager();
        facade = std::make_unique<TLScriptFunctions>(&host);
        facade->listenTo(window.engine.window);
    }
    void TearDown() override { facade.reset(); }

    static void loadSelectionMaterial()
    {
        std::ifstream file(QM_DATA_DIR "/arch0000/tactic/SelectionRect.material");
        std::stringstream text;
        text << file.rdbuf();
        const std::string script = text.str();
        ASSERT_FALSE(script.empty());
        // The stream wraps the string's buffer without copying it, so the string must live until
        // parsing is done. The cast is needed because the constructor takes a non-const pointer.
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(const_cast<char*>(script.data()), script.size()));
        Ogre::MaterialManager::getSingleton().parseScript(stream, "General");
    }

    // The outline's colour at or beside a pixel: a line may fall on either
    // side of a pixel boundary.
    bool outlineNear(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (window.pixelIs(x + dx, y + dy, OUTLINE))
                    return true;
        return false;
    }

    // Members are destroyed in reverse order, so the window, declared first, outlasts the host and
    // the facade that use it.
    GuiTestWindow window;
    ScriptLevelEnvironment level;
    FakeScriptHost host;
    std::unique_ptr<TLScriptFunctions> facade;
};
}

TEST_F(TLScriptFunctionsDrawingTest, visibleRectangleDrawsItsOutlineOverTheFrame)
{
    facade->getSelectionRect().setVisible(true);
    window.render();
    // (-0.5, -0.5) to (0.5, 0.5) of an 800 × 600 window.
    const int left = 200, right = 600, top = 150, bottom = 450;
    struct Probe { int x; int y; };
    // A screen coordinate c maps to (c + 1) / 2 of the width, so -0.5 gives 200 and 0.5 gives 600
    // of 800; the height runs from the top, giving 150 and 450 of 600. The probes touch all four
    // sides.
    const Probe outline[] = {{left, 300}, {right, 300}, {400, top}, {400, bottom}, {300, top}, {500, bottom}};
    for (const Probe& p : outline)
        EXPECT_TRUE(outlineNear(p.x, p.y)) << p.x << ", " << p.y;
    // The centre must stay free, as only the outline is drawn, and so must a point left of the
    // rectangle.
    EXPECT_FALSE(outlineNear(400, 300));
    EXPECT_FALSE(outlineNear(100, 300));
    EXPECT_TRUE(window.engine.window->getViewport(0)->getClearEveryFrame());
}

TEST_F(TLScriptFunctionsDrawingTest, hiddenRectangleDrawsNothingAndTheViewportStillClears)
{
    window.render();
    EXPECT_EQ(0, window.pixelsOf(OUTLINE, 0, 0, window.width(), window.height()));
    EXPECT_TRUE(window.engine.window->getViewport(0)->getClearEveryFrame());
}

// Destroying the facade has to end its registration too, or the next frame would call into a
// deleted listener.
TEST_F(TLScriptFunctionsDrawingTest, deletedFacadeNoLongerDraws)
{
    facade->getSelectionRect().setVisible(true);
    facade.reset();
    window.render();
    EXPECT_EQ(0, window.pixelsOf(OUTLINE, 0, 0, window.width(), window.height()));
}

TEST_F(TLScriptFunctionsDrawingTest, aFrameDrawnWithoutClearingIsDrawnOverAndTheNextOneClearsAgain)
{
    // The hidden case matters as well: the clear flag must be restored even when there is no
    // outline to draw.
    for (bool visible : {false, true})
    {
        SCOPED_TRACE(visible);
        // A cleared frame first: the one under test keeps what it does not draw.
        Ogre::Viewport* viewport = window.engine.window->getViewport(0);
        viewport->setClearEveryFrame(true);
        facade->getSelectionRect().setVisible(false);
        window.render();
        viewport->setClearEveryFrame(false);
        facade->getSelectionRect().setVisible(visible);
        window.render();
        EXPECT_EQ(visible, outlineNear(200, 300));
        // Left without clearing, the depth of this frame would hide the next.
        EXPECT_TRUE(viewport->getClearEveryFrame());
    }
}

// Here the facade lives on with its rectangle visible, so the missing outline can come only from
// the ended registration.
TEST_F(TLScriptFunctionsDrawingTest, aFacadeThatStoppedListeningDrawsNothing)
{
    facade->getSelectionRect().setVisible(true);
    facade->listenTo(nullptr);
    window.render();
    EXPECT_EQ(0, window.pixelsOf(OUTLINE, 0, 0, window.width(), window.height()));
}
