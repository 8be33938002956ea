/*
 * Checks the overlay that shows the mouse cursor: its panel, its place on top, its movement and
 * its removal. A position goes from InputSystem, set directly or moved by SDL motion events, into
 * the panel's left and top, through update() or the event processor.
 */
#include "OgreExt/CursorOverlay.h"

#include "OgreExt/EventProcessor.h"
#include "OgreExt/InputSystem.h"

#include "HeadlessEngine.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <SDL.h>
#include <gtest/gtest.h>

using OgreExt::CursorOverlay;

namespace
{
// Each test gets a new engine, which outlives the cursor built in the test's body.
class CursorOverlayTest : public ::testing::Test
{
protected:
    HeadlessEngine engine{HeadlessEngine::withOverlays()};
};
}

TEST_F(CursorOverlayTest, cursorPanelLiesOnTopAndFollowsTheVirtualCursor)
{
    OgreExt::InputSystem input;
    CursorOverlay cursor;
    ASSERT_EQ(&cursor, CursorOverlay::getSingletonPtr());
    Ogre::OverlayContainer* element = cursor.getCursorGui();
    ASSERT_NE(nullptr, element);
    EXPECT_EQ(650, cursor.getOverlay()->getZOrder());
    // Relative metrics count in fractions of the screen, as the virtual cursor does, so its
    // position needs no scaling.
    EXPECT_EQ(Ogre::GMM_RELATIVE, element->getMetricsMode());
    EXPECT_EQ("Panel", element->getTypeName());
    input.setCursorPosition(0.25f, 0.75f);
    cursor.update();
    EXPECT_EQ(0.25f, element->getLeft());
    EXPECT_EQ(0.75f, element->getTop());
    EXPECT_EQ(0.25f, cursor.getMouseX());
}

TEST_F(CursorOverlayTest, eventProcessorMovesTheCursorAtTheStartOfTheFrame)
{
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    OgreExt::InputSystem input;
    // In a window of 100 by 100, 10 pixels right make 0.5 into 0.6, and 20 up make it 0.3.
    input.setWindowSize(100, 100);
    CursorOverlay cursor;
    OgreExt::EventProcessor processor;
    processor.startProcessingEvents(true);
    input.setCursorPosition(0.5f, 0.5f);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 10;
    motion.motion.yrel = -20;
    SDL_PushEvent(&motion);
    processor.processEvents();
    EXPECT_FLOAT_EQ(0.6f, cursor.getCursorGui()->getLeft());
    EXPECT_FLOAT_EQ(0.3f, cursor.getCursorGui()->getTop());
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(CursorOverlayTest, destroyingTheCursorRemovesItsOverlay)
{
    {
        CursorOverlay cursor;
    }
    EXPECT_EQ(nullptr, CursorOverlay::getSingletonPtr());
    // Ogre refuses duplicate names, so both must be gone before another cursor can be built.
    EXPECT_EQ(nullptr, Ogre::OverlayManager::getSingleton().getByName(CursorOverlay::OVERLAY_NAME));
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(CursorOverlay::ELEMENT_NAME));
}
