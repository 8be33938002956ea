/*
 * Checks the helpers that place elements on the screen and report the cursor, the element under it
 * and the window's size. Cursor and placement points are fractions of the window, while elements
 * are measured in pixels, so the expected values follow from the window's size.
 */
#include "SLScreenHelpers.h"

#include "SLGuiTestSupport.h"

#include <OgreExt/GuiManager.h>

#include <gtest/gtest.h>

namespace
{
class SLScreenHelpersTest : public ::testing::Test, public SLGuiWindow
{
protected:
    void SetUp() override
    {
        if (!available())
            GTEST_SKIP() << "no window";
    }
    // Makes a panel measured in pixels. The metrics mode is set before the dimensions, since Ogre
    // reads them in the mode in force.
    static Ogre::OverlayElement* panel(const std::string& name, float width, float height)
    {
        Ogre::OverlayElement* made =
            OgreExt::GuiManager::getSingleton().createGuiElement("Panel", name)->getOverlayElement();
        made->setMetricsMode(Ogre::GMM_PIXELS);
        made->setDimensions(width, height);
        return made;
    }
};
}

TEST_F(SLScreenHelpersTest, placeOnScreenKeepsTheElementInsideTheWindow)
{
    const Ogre::OverlayElement* element = panel("SH/Placed", 200, 50);
    struct Case { float rx; float ry; bool centred; float x; float y; };
    // The window is 1024 by 768 and the panel 200 by 50. 0.95 gives x 972.8, which is pulled back
    // to 1024 - 200 = 824. Centring at 0.5 gives 512 - 100 = 412 and 384 - 25 = 359.
    const Case cases[] = {
        {0.95f, 0.5f, false, 824, 384},   // past the right edge
        {0.5f, 0.5f, true, 412, 359},     // centred on the point
        {0.5f, 0.99f, false, 512, 718},   // past the bottom
        {-0.1f, -0.2f, false, 0, 0},      // never above or left of the window
        {0.02f, 0.01f, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rx) + " " + std::to_string(c.ry));
        const std::pair<float, float> placed = placeOnScreen(element, c.rx, c.ry, c.centred);
        EXPECT_NEAR(c.x, placed.first, 0.01);
        EXPECT_NEAR(c.y, placed.second, 0.01);
    }
}

TEST_F(SLScreenHelpersTest, theElementUnderTheCursorIsNamedWithItsType)
{
    Ogre::Overlay* overlay = window.overlay("SH/Overlay");
    auto* target = static_cast<Ogre::OverlayContainer*>(panel("SH/Target", 100, 100));
    target->setPosition(100, 100);
    overlay->add2D(target);
    // A frame lets the overlay work out its elements' positions before the cursor is looked up.
    window.frame();
    // Pixel 150 is the middle of the panel, which spans 100 to 200 both ways; 0.9 lies far outside
    // it.
    setCursor(150.0f / WIDTH, 150.0f / HEIGHT);
    EXPECT_EQ("SH/Target", getElementNameUnderCursor());
    EXPECT_EQ("Panel", getElementTypeUnderCursor());
    setCursor(0.9f, 0.9f);
    EXPECT_EQ("", getElementNameUnderCursor());
    EXPECT_EQ("", getElementTypeUnderCursor());
}

TEST_F(SLScreenHelpersTest, theScreenIsTheHostsRenderWindow)
{
    const SLScreenSize size = getScreenSize();
    EXPECT_EQ(WIDTH, size.width);
    EXPECT_EQ(HEIGHT, size.height);
    setCursor(0.25f, 0.75f);
    EXPECT_EQ(std::make_pair(0.25f, 0.75f), getCursorPosition());
}
