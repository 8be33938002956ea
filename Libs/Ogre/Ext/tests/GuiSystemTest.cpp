/*
 * Drives GuiSystem with real Ogre overlays and checks which overlay holds the input, how z-orders
 * are raised and given back, and how elements get into an overlay. Each test builds its own
 * GuiHeadless before it fetches a singleton, so no overlay or element carries over to the next.
 * Several tests change things directly through Ogre or GuiManager and then ask GuiSystem, which
 * has to notice without being told.
 */
#include "GuiHeadless.h"

#include "OgreExt/GuiManager.h"
#include "OgreExt/MouseMotionListener.h"
#include "OgreExt/TextAreaGuiElement.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>

#include <gtest/gtest.h>

using namespace OgreExt;

TEST(GuiSystem, modalOverlayIsRaisedWhileItHoldsTheInput)
{
    GuiHeadless gui;
    GuiSystem& system = GuiSystem::getSingleton();
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    Ogre::Overlay* hud = overlays.create("Hud");
    hud->setZOrder(300);
    hud->show();
    Ogre::Overlay* menu = overlays.create("Menu");
    // The menu starts far below the HUD, 5 against 300, so the z-order comparison can pass only if
    // showModal raises it.
    menu->setZOrder(5);

    system.showModal(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_GT(menu->getZOrder(), hud->getZOrder());
    EXPECT_EQ(menu, system.getCurrentKeeper());
    system.hide(menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(5, menu->getZOrder());
    EXPECT_EQ(nullptr, system.getCurrentKeeper());
}

TEST(GuiSystem, overlaysHiddenOrDestroyedPastTheLayerLeaveTheStack)
{
    GuiHeadless gui;
    GuiSystem& system = GuiSystem::getSingleton();
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    Ogre::Overlay* menu = overlays.create("Menu");
    Ogre::Overlay* box = overlays.create("Box");
    Ogre::Overlay* other = overlays.create("Other");
    other->setZOrder(50);
    menu->setZOrder(1);
    system.showModal(menu);
    system.showModal(box);
    // Destroyed through Ogre rather than system.hide, so the stack must drop the dead pointer and
    // fall back to the menu.
    overlays.destroy(box);
    EXPECT_EQ(menu, system.getCurrentKeeper());
    menu->hide();
    EXPECT_EQ(nullptr, system.getCurrentKeeper());
    // The keeper is already null before this call; the menu's old z-order is checked only after
    // the update.
    system._update();
    EXPECT_EQ(1, menu->getZOrder());   // its own z-order again
}

TEST(GuiSystem, anyElementCanBeAddedToAnOverlaysTopLevel)
{
    GuiHeadless gui;
    GuiSystem& system = GuiSystem::getSingleton();
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("Main");
    GuiElement* label = GuiManager::getSingleton().createGuiElement("TextArea", "Label");
    GuiElement* panel = GuiManager::getSingleton().createGuiElement("Panel", "Panel");
    system.add2D(overlay, label->getOverlayElement());
    system.add2D(overlay, panel->getOverlayElement());
    // Ogre accepts only containers at an overlay's top level, so the text area gets a holder
    // around it while the panel goes in directly.
    ASSERT_EQ(2u, overlay->get2DElements().size());   // the label's holder and the panel
    Ogre::OverlayContainer* holder = label->getOverlayElement()->getParent();
    ASSERT_NE(nullptr, holder);
    EXPECT_TRUE(GuiElement::from(holder)->isEventTransparent());
    EXPECT_EQ(overlay, label->getOverlay());

    system.remove2D(overlay, label->getOverlayElement());
    EXPECT_EQ(nullptr, label->getOverlayElement()->getParent());
    system.remove2D(overlay, panel->getOverlayElement());
    // Two entries minus the panel leave one: the label's holder stays in the overlay, now empty.
    EXPECT_EQ(1u, overlay->get2DElements().size());
}

TEST(GuiSystem, destroyingTheTooltipElementUnregistersIt)
{
    // Declared before gui, so the listener is destroyed after it and the registered pointer stays
    // valid throughout.
    struct Motion : MouseMotionListener
    {
    } listener;
    GuiHeadless gui;
    GuiSystem& system = GuiSystem::getSingleton();
    GuiElement* tooltip = GuiManager::getSingleton().createGuiElement("BorderPanel", "Tooltip_default");
    system.setTooltipGui(tooltip, &listener);
    EXPECT_EQ(tooltip, system.getTooltipGui());
    EXPECT_EQ(&listener, system.getTooltipListener());
    GuiManager::getSingleton().destroyGuiElement("Tooltip_default");
    EXPECT_EQ(nullptr, system.getTooltipGui());
    EXPECT_EQ(nullptr, system.getTooltipListener());
}
