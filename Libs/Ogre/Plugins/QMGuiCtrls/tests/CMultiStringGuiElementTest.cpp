/*
 * Checks a multi-line text control whose text area and scroll bar must agree on the first visible
 * line. The fixture builds a 200 by 160 pixel control, renders once and then fetches the two parts
 * that the tests inspect. Input comes as clicks and wheel turns at window pixels, as a hand-made
 * scroll event, or as a new caption. After each kind the tests compare the area's first line with
 * the bar's top position, so a change that updates just one of them fails.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CMultiStringGuiElement.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <string>

namespace
{
Ogre::String lines(int count)
{
    Ogre::String text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "" : "\n") + std::string("line ") + std::to_string(i);
    return text;
}

// A 200 × 160 pixel control at (100, 100): ten 16-pixel lines fit.
class CMultiStringGuiElement : public GuiPluginTest
{
protected:
    QM::CMultiStringGuiElement* make(const std::string& name, const Ogre::String& caption)
    {
        auto* text = dynamic_cast<QM::CMultiStringGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("MultiString", name)->getOverlayElement());
        text->setMetricsMode(Ogre::GMM_PIXELS);
        text->setPosition(100, 100);
        text->setDimensions(200, 160);
        // The caption goes in before either template is named, so the tests also cover text that
        // arrives ahead of the parts that show it.
        text->setCaption(caption);
        text->setParameter("scroll_bar", "T/Scroll");
        text->setParameter("text_area", "T/Text");
        window().overlay(name + "/Overlay")->add2D(text);
        window().render();
        // The parts are fetched after the frame is rendered. A failed cast leaves null here, which
        // is why tests assert on these pointers before using them.
        area = dynamic_cast<OgreExt::TextAreaGuiElement*>(text->getTextArea());
        bar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(text->getScrollBar());
        return text;
    }

    // Window pixel at the centre of a part.
    static std::pair<int, int> centreOf(Ogre::OverlayElement* element)
    {
        // Derived positions are fractions of the screen, so they are scaled by the window size and
        // cut to whole pixels. In an 800 pixel wide window, a left of 0.125 and a width of 0.25
        // give (0.125 + 0.125) * 800 = 200.
        return {int((element->_getDerivedLeft() + element->_getRelativeWidth() / 2) * GuiPluginWindow::WIDTH),
                int((element->_getDerivedTop() + element->_getRelativeHeight() / 2) * GuiPluginWindow::HEIGHT)};
    }

    OgreExt::TextAreaGuiElement* area = nullptr;
    OgreExt::ScrollBarGuiElement* bar = nullptr;
};
}

TEST_F(CMultiStringGuiElement, shortTextHidesTheBarAndFillsTheControl)
{
    QM::CMultiStringGuiElement* text = make("MS/Short", "one line");
    ASSERT_NE(nullptr, area);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("MS/Short/textArea", area->getName());
    EXPECT_EQ("MS/Short/scrollBar", bar->getName());
    EXPECT_EQ("one line", text->getCaption().asUTF8());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FLOAT_EQ(200, area->getWidth());
}

TEST_F(CMultiStringGuiElement, longTextShowsTheBarWithItsLimits)
{
    make("MS/Long", lines(30));
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->isVisible());
    // The text gives up the bar's 16 pixels and one more as a gap: 200 - 16 - 1 = 183, while the
    // bar starts at 184.
    EXPECT_FLOAT_EQ(200 - 16 - 1, area->getWidth());
    EXPECT_FLOAT_EQ(200 - 16, bar->getLeft());
    EXPECT_FLOAT_EQ(160, bar->getHeight());
    EXPECT_EQ(30u, area->getLineCount());
    // The last allowed first line still fills the control: 30 lines less the 10 that fit.
    EXPECT_EQ(20u, area->getMaxFirstLine());
    EXPECT_EQ(0u, bar->getTopVisible());
    EXPECT_EQ(10u, bar->getRange());
    EXPECT_EQ(30u, bar->getTotal());
}

TEST_F(CMultiStringGuiElement, arrowsWheelAndThumbScrollWithinTheText)
{
    make("MS/Scroll", lines(30));
    ASSERT_NE(nullptr, bar);
    ASSERT_NE(nullptr, bar->getDownButton());
    // The position is taken once and used again in the loop below, which works because scrolling
    // does not move the button.
    const auto [downX, downY] = centreOf(bar->getDownButton());
    window().click(downX, downY);
    EXPECT_EQ(1u, area->getFirstLine());
    EXPECT_EQ(1u, bar->getTopVisible());

    window().wheel(150, 150, -1);
    EXPECT_EQ(2u, area->getFirstLine());
    window().wheel(150, 150, 1);
    window().wheel(150, 150, 1);
    window().wheel(150, 150, 1);   // already at the top: stays
    EXPECT_EQ(0u, area->getFirstLine());

    // What the bar reports for a thumb dragged to the middle.
    OgreExt::ScrollEvent drag(bar, 2001, 0, 0, 10, 10, 30);
    bar->processScrollEvent(&drag);
    EXPECT_EQ(10u, area->getFirstLine());
    EXPECT_EQ(10u, bar->getTopVisible());

    for (int i = 0; i < 15; ++i)
        window().click(downX, downY);
    EXPECT_EQ(20u, area->getFirstLine());   // the last ten lines
    EXPECT_EQ(20u, bar->getTopVisible());
}

TEST_F(CMultiStringGuiElement, scrollRequestDecidesWhereTheNextCaptionStarts)
{
    QM::CMultiStringGuiElement* text = make("MS/Request", lines(30));
    ASSERT_NE(nullptr, area);
    struct Step { int request; int lineCount; std::size_t first; };
    const Step steps[] = {
        {-2, 30, 20},   // the end
        {-1, 25, 15},   // kept, clamped to the shorter text
        {0, 30, 0},     // a caption without a request starts at the top
        {-2, 30, 20},
        {-1, 30, 20},   // kept as it is
        {5, 30, 0},     // any other request: the top
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.request);
        // The request has to come before the caption it applies to. No frame is rendered before
        // the checks, so setCaption itself must move both parts.
        text->setMustScrollTo(s.request);
        text->setCaption(lines(s.lineCount));
        EXPECT_EQ(s.first, area->getFirstLine());
        EXPECT_EQ(s.first, bar->getTopVisible());
    }
}
