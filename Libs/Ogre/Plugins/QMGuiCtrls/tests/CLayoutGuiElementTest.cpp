/*
 * Checks a container that places its children by a set of words such as "left|top". One word per
 * axis aligns the child to that edge, two opposite words stretch it, and center or middle centre
 * it; an axis without a word keeps the child's own position and size. makeLayout() builds a layout
 * with one child, and most tests set the words and then run or read the layout directly. The last
 * one renders and looks at pixels instead.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CLayoutGuiElement.h"

#include <OgreExt/GuiManager.h>

#include <string>

namespace
{
class CLayoutGuiElement : public GuiPluginTest
{
protected:
    // The metrics mode is set before any position or size, so that the numbers given later are
    // read in that unit.
    static Ogre::OverlayElement* make(const std::string& type, const std::string& name, Ogre::GuiMetricsMode mode)
    {
        Ogre::OverlayElement* element =
            OgreExt::GuiManager::getSingleton().createGuiElement(type, name)->getOverlayElement();
        element->setMetricsMode(mode);
        return element;
    }

    // A 200 × 100 pixel layout with one 40 × 20 red child at (5, 7).
    QM::CLayoutGuiElement* makeLayout(const std::string& name, Ogre::OverlayElement*& child)
    {
        auto* layout = dynamic_cast<QM::CLayoutGuiElement*>(make("Layout", name, Ogre::GMM_PIXELS));
        layout->setPosition(100, 100);
        layout->setDimensions(200, 100);
        child = make("Panel", name + "/Child", Ogre::GMM_PIXELS);
        child->setMaterialName("Test/Red");
        child->setPosition(5, 7);
        child->setDimensions(40, 20);
        layout->addChild(child);
        return layout;
    }
};
}

// Right gives x = 200 - 40 = 160 and bottom y = 100 - 20 = 80, while center gives (200 - 40) / 2 =
// 80 and middle (100 - 20) / 2 = 40. Center wins over left and right together, so the width stays
// 40. Spaces around a word are ignored, but its case matters.
TEST_F(CLayoutGuiElement, flagsPlaceAndStretchTheChild)
{
    struct Case { const char* layout; Ogre::Real x, y, w, h; };
    const Case cases[] = {
        {"left|top", 0, 0, 40, 20},
        {" right |  bottom ", 160, 80, 40, 20},
        {"left|right", 0, 7, 200, 20},
        {"top|bottom", 5, 0, 40, 100},
        {"center|left|right", 80, 7, 40, 20},
        {"middle|top", 5, 40, 40, 20},
        {"Left|Bottom", 5, 7, 40, 20},   // no word: the child keeps its place
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        Ogre::OverlayElement* child = nullptr;
        // Each case needs a fresh child, because a layout overwrites the position and size that
        // the next case would start from.
        QM::CLayoutGuiElement* layout = makeLayout("LY/Case" + std::to_string(n++), child);
        layout->setParameter("layout", c.layout);
        layout->layoutChildren();
        EXPECT_FLOAT_EQ(c.x, child->getLeft());
        EXPECT_FLOAT_EQ(c.y, child->getTop());
        EXPECT_FLOAT_EQ(c.w, child->getWidth());
        EXPECT_FLOAT_EQ(c.h, child->getHeight());
    }
}

// The unknown word does not leave the default in place: the earlier left and top are dropped, and
// an empty set reads back as an empty string.
TEST_F(CLayoutGuiElement, newLayoutIsLeftTopAndAnUnknownWordClearsTheFlags)
{
    Ogre::OverlayElement* child = nullptr;
    QM::CLayoutGuiElement* layout = makeLayout("LY/Words", child);
    EXPECT_EQ("left|top", layout->getParameter("layout"));
    layout->setParameter("layout", "Left");
    EXPECT_EQ(0u, layout->getLayoutFlags());
    EXPECT_EQ("", layout->getParameter("layout"));
}

// The parent's size is a fraction of the window, so it has to be converted to the child's unit.
// Without that, the child would become 0.25 pixels wide instead of a quarter of the window.
TEST_F(CLayoutGuiElement, pixelChildOfRelativeLayoutStretchesInPixels)
{
    auto* layout = dynamic_cast<QM::CLayoutGuiElement*>(make("Layout", "LY/Mixed", Ogre::GMM_RELATIVE));
    layout->setDimensions(0.25f, 0.5f);
    Ogre::OverlayElement* child = make("Panel", "LY/Mixed/Child", Ogre::GMM_PIXELS);
    child->setDimensions(10, 10);
    layout->addChild(child);
    layout->setLayout("left|right|top|bottom");
    layout->layoutChildren();
    EXPECT_FLOAT_EQ(0.25f * GuiPluginWindow::WIDTH, child->getWidth());
    EXPECT_FLOAT_EQ(0.5f * GuiPluginWindow::HEIGHT, child->getHeight());
}

// The child ends up at x 260 to 300 and y 180 to 200, so (280, 190) is its centre. The point (120,
// 110) lies where the child stood before the layout, so black there shows both that it moved and
// that the layout draws no background.
TEST_F(CLayoutGuiElement, drawsTheChildAtTheBottomRightAndNothingOfItsOwn)
{
    Ogre::OverlayElement* child = nullptr;
    QM::CLayoutGuiElement* layout = makeLayout("LY/Shot", child);
    layout->setLayout("right|bottom");
    Ogre::Overlay* overlay = window().overlay("LY/Shot/Overlay");
    overlay->add2D(layout);
    // There is no layoutChildren() call in this test, so the layout has to have run by the time
    // the frame is drawn.
    window().render();
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Red, window().pixel(280, 190)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(120, 110)));

    // Hiding the layout must take the child off the screen too, although the child itself is not
    // hidden.
    layout->hide();
    window().render();
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(280, 190)));
}
