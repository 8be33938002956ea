/*
 * Exercises the panel elements of the GUI layer on a headless GUI. One panel is made through the
 * manager and changed with setters and a string command, the other is read from an overlay script,
 * so both ways of filling an element are covered.
 */
#include "GuiHeadless.h"

#include "OgreExt/BorderPanelGuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/PanelGuiElement.h"


#include <gtest/gtest.h>

using namespace OgreExt;

TEST(BorderPanelGuiElement, switchedOffBorderReadsZeroAndComesBack)
{
    GuiHeadless gui;
    auto* panel = dynamic_cast<BorderPanelGuiElement*>(GuiManager::getSingleton().createGuiElement("BorderPanel", "B"));
    panel->setMetricsMode(Ogre::GMM_PIXELS);
    // The order is left, right, top, bottom, so the later reads expect 3 on the left, 4 on the
    // right and 6 at the bottom.
    panel->setBorderSize(3, 4, 5, 6);
    EXPECT_TRUE(panel->isBorderEnabled());
    EXPECT_EQ(3, panel->getLeftBorderSize());
    // The command takes an untyped pointer, so the cast must select the StringInterface base here;
    // with several bases its address can differ from the panel's.
    BorderPanelGuiElement::msCmdEnableBorder.doSet(static_cast<Ogre::StringInterface*>(panel), "false");
    EXPECT_FALSE(panel->isBorderEnabled());
    EXPECT_EQ(0, panel->getLeftBorderSize());
    EXPECT_EQ(0, panel->getRightBorderSize());
    EXPECT_EQ(0, panel->getTopBorderSize());
    EXPECT_EQ(0, panel->getBottomBorderSize());
    // The sizes return without a new setBorderSize call: switching off must only hide the stored
    // 3, 4, 5, 6 and not overwrite them with zeros.
    panel->setEnableBorder(true);
    EXPECT_EQ(4, panel->getRightBorderSize());
    EXPECT_EQ(6, panel->getBottomBorderSize());
    // Not in the border panel's own dictionary: a control registers it.
    for (const Ogre::ParameterDef& definition : panel->getParamDictionary()->getParameters())
        EXPECT_NE("border_enable", definition.name);
}

TEST(PanelGuiElement, commonParametersComeFromScripts)
{
    GuiHeadless gui;
    GuiHeadless::parse(R"(
Params
{
    container Panel(Q)
    {
        tooltip "Speichern"
        tooltip_mode 1
        event_transparent true
        auto_size false
    }
}
)", "params.overlay");
    GuiElement* element = GuiManager::getSingleton().getGuiElement("Q");
    EXPECT_EQ(u"Speichern", element->getToolTip());
    EXPECT_EQ(1, element->getToolTipMode());
    EXPECT_TRUE(element->isEventTransparent());
    EXPECT_EQ("Speichern", element->getOverlayElement()->getParameter("tooltip"));
}
