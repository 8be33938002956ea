/*
 * Checks that the shared tooltip panel takes over the text of the hovered element and grows to fit
 * it at a fixed width. The overlay script below supplies the panel, its text area and an element
 * to hover, and has to be parsed before a CommonToolTip is constructed. The last test leaves those
 * elements out.
 */
#include "CommonToolTip.h"

#include "DialogsWindow.h"
#include "GuiHeadless.h"
#include "ScriptTestSupport.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/TextAreaGuiElement.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

namespace
{
// Defines two overlays: the tooltip's own elements under the names the tests look up, and Hud/Gun,
// which stands for the hovered element. The panel's width of 100 differs from the tooltip's, so
// the width check proves that it was changed.
const char* const TOOLTIP =
    "TL/CommonToolTip\n{\n zorder 600\n container Panel(TL/CommonToolTip/Panel)\n {\n  metrics_mode pixels\n"
    "  width 100\n  height 20\n"
    "  element TextArea(TL/CommonToolTip/Text)\n  {\n   metrics_mode pixels\n   font_name Test/Sans\n"
    "   char_height 16\n  }\n }\n}\n"
    "Hud\n{\n container Panel(Hud/Gun)\n {\n  metrics_mode pixels\n  width 10\n  height 10\n }\n}\n";

class CommonToolTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp(), and the test body is then not run.
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        GuiHeadless::parse(TOOLTIP, "tooltip.overlay");
    }
    static OgreExt::GuiElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement(name);
    }
    DialogsWindow window;
};
}

TEST_F(CommonToolTipTest, panelTakesTheHoveredElementsTextAtItsWidth)
{
    CommonToolTip tip("Test/Green");
    OgreExt::GuiElement* gun = element("Hud/Gun");
    auto* text = dynamic_cast<OgreExt::TextAreaGuiElement*>(element("TL/CommonToolTip/Text"));
    Ogre::OverlayElement* panel = element("TL/CommonToolTip/Panel")->getOverlayElement();
    struct Case { StringW tip; };
    // Ordered from short to long, since each height is compared with the one before. The two words
    // of 60 letters force the last text to wrap.
    const Case cases[] = {{u""}, {u"Gun"}, {StringW(60, u'w') + u" " + StringW(60, u'w') + u" end"}};
    // Below any real height, so the first case passes the comparison.
    float previous = -1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(utf16ToUtf8(c.tip));
        gun->setToolTip(c.tip);
        EXPECT_EQ(element("TL/CommonToolTip/Panel"), tip.getToolTipElement(gun));
        EXPECT_FLOAT_EQ(CommonToolTip::PANEL_WIDTH, panel->getWidth());
        EXPECT_FLOAT_EQ(text->getHeightBoxWithFixWidth(c.tip, 512), panel->getHeight());
        EXPECT_FLOAT_EQ(2, text->getLeft());
        EXPECT_EQ(c.tip, text->getCaptionW());
        EXPECT_GE(panel->getHeight(), previous);   // longer texts grow downwards only
        previous = panel->getHeight();
    }
    // One line is 16 pixels high, so more than 32 means at least three lines.
    EXPECT_GT(panel->getHeight(), 2 * 16.0f);      // the long text wrapped into several lines
    EXPECT_TRUE(Ogre::OverlayManager::getSingleton().getByName("TL/CommonToolTip")->isVisible());
    EXPECT_EQ("Test/Green", panel->getMaterialName());
    EXPECT_TRUE(text->getWordWrapMode());
}

// Does without the fixture, so the tooltip overlay is never parsed and the constructor cannot find
// its elements. It must log this and later return null instead of throwing.
TEST(CommonToolTip, withoutItsElementsItLogsAndShowsNothing)
{
    ScriptTestEnvironment env;
    GuiHeadless gui;
    CommonToolTip tip("Test/Green");
    EXPECT_TRUE(env.log.contains("CommonToolTip::CommonToolTip"));
    EXPECT_EQ(nullptr, tip.getToolTipElement(nullptr));
}
