/*
 * Checks panels that can be dragged with the mouse, in a plain and a bordered form, and their
 * relative move and resize calls. make() builds a 100 × 50 blue panel at (100, 100); the drag
 * tests put it on an overlay and render before they use the mouse. While dragged, the panel keeps
 * the distance between its corner and the point where it was pressed, and the expected positions
 * follow from that. They are compared with a small tolerance, as mouse positions are fractions of
 * the window while the panel counts in pixels.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CFlyPanelGuiElement.h"

#include <OgreExt/GuiManager.h>

namespace
{
class CFlyPanelGuiElement : public GuiPluginTest
{
protected:
    // The type string must name the class given as Panel, otherwise the cast yields null.
    template <class Panel>
    Panel* make(const std::string& type, const std::string& name)
    {
        auto* panel = dynamic_cast<Panel*>(
            OgreExt::GuiManager::getSingleton().createGuiElement(type, name)->getOverlayElement());
        panel->setMetricsMode(Ogre::GMM_PIXELS);
        panel->setPosition(100, 100);
        panel->setDimensions(100, 50);
        panel->setMaterialName("Test/Blue");
        return panel;
    }
};
}

TEST_F(CFlyPanelGuiElement, pressedPanelFollowsTheMouseUntilReleased)
{
    Ogre::Overlay* overlay = window().overlay("FP/Overlay");
    auto* panel = make<QM::CFlyPanelGuiElement>("FlyPanel", "FP/Panel");
    overlay->add2D(panel);
    window().render();

    window().press(160, 120);   // (0.2, 0.2) of the window
    window().moveTo(200, 120);   // (0.25, 0.2)
    // The press was 60 right of and 20 below the panel's corner, so the mouse at (200, 120) puts
    // the corner at (140, 100).
    EXPECT_NEAR(140, panel->getLeft(), 0.01);
    EXPECT_NEAR(100, panel->getTop(), 0.01);
    window().moveTo(230, 90);
    EXPECT_NEAR(170, panel->getLeft(), 0.01);
    EXPECT_NEAR(70, panel->getTop(), 0.01);
    window().release(230, 90);
    // After the release, mouse moves no longer reach the panel's position.
    window().moveTo(300, 300);
    EXPECT_NEAR(170, panel->getLeft(), 0.01);
    window().render();
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Blue, window().pixel(175, 75)));
    // This point is inside the panel's first place but outside the new one, so black shows that
    // nothing was left behind.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(105, 135)));
}

// The press is 10 units inside the corner on both axes, so the mouse at (0, 0) gives -10. The
// position is not clamped to the window, and the release does not pull it back.
TEST_F(CFlyPanelGuiElement, borderedPanelMayBeDraggedOffTheScreen)
{
    Ogre::Overlay* overlay = window().overlay("FP/OffOverlay");
    auto* panel = make<QM::CFlyBorderPanelGuiElement>("FlyBorderPanel", "FP/Border");
    overlay->add2D(panel);
    window().render();
    window().press(110, 110);
    window().moveTo(0, 0);
    EXPECT_NEAR(-10, panel->getLeft(), 0.01);
    EXPECT_NEAR(-10, panel->getTop(), 0.01);
    window().release(0, 0);
    EXPECT_NEAR(-10, panel->getLeft(), 0.01);
}

// A drag counts only after a press on the panel itself. The first half sends a drag event with no
// press before it, the second presses at a point outside the panel.
TEST_F(CFlyPanelGuiElement, dragWithoutPressOnThePanelLeavesIt)
{
    Ogre::Overlay* overlay = window().overlay("FP/NoPressOverlay");
    auto* panel = make<QM::CFlyPanelGuiElement>("FlyPanel", "FP/Still");
    overlay->add2D(panel);
    window().render();
    OgreExt::MouseEvent drag(nullptr, OgreExt::MouseEvent::MOUSE_DRAGGED, 0, 0, 0.5f, 0.5f);
    panel->mouseDragged(&drag);
    EXPECT_NEAR(100, panel->getLeft(), 0.01);
    // A press elsewhere drags nothing here.
    window().press(600, 500);
    window().moveTo(650, 550);
    window().release(650, 550);
    EXPECT_NEAR(100, panel->getLeft(), 0.01);
    EXPECT_NEAR(100, panel->getTop(), 0.01);
}

// Both calls add to the current values: 10 + 5 = 15 and 10 - 5 = 5 for the position, 100 + 10 =
// 110 for the width.
TEST_F(CFlyPanelGuiElement, moveAndResizeAreRelative)
{
    auto* panel = make<QM::CFlyPanelGuiElement>("FlyPanel", "FP/Move");
    panel->setPosition(10, 10);
    panel->move(5, -5);
    EXPECT_NEAR(15, panel->getLeft(), 0.01);
    EXPECT_NEAR(5, panel->getTop(), 0.01);
    panel->resize(10, 0);
    EXPECT_NEAR(110, panel->getWidth(), 0.01);
    EXPECT_NEAR(50, panel->getHeight(), 0.01);
}
