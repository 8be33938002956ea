/*
 * Checks a scroll bar as its users meet it: limits and top set by code, scroll events passed in,
 * clicks on the arrows, and parts built from overlay templates. A listener writes down what each
 * event reports, so a test can compare both the bar's state and the events sent. GuiHeadless is
 * created first in each test, and the bar comes from the GuiManager after it.
 */
#include "GuiHeadless.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/MouseEvent.h"
#include "OgreExt/ScrollBarGuiElement.h"
#include "OgreExt/ScrollEvent.h"

#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
// Keeps the values of each event in parallel vectors, so index 0 of each belongs to the first
// event.
struct ScrollLog : ScrollListener
{
    void scrollPerformed(ScrollEvent* event) override
    {
        tops.push_back(event->getTopVisible());
        ranges.push_back(event->getRange());
        totals.push_back(event->getTotal());
        ids.push_back(event->getID());
        // Without a bar the listener only records. With one it sets the limits again while the
        // event is still being delivered, which must neither send another event nor disturb the
        // move under way.
        if (bar != nullptr)
            bar->setLimits(event->getTopVisible(), 5, 50);   // callers re-limit from inside
    }
    ScrollBarGuiElement* bar = nullptr;
    std::vector<unsigned> tops, ranges, totals;
    std::vector<int> ids;
};

ScrollBarGuiElement* makeBar()
{
    auto* bar = dynamic_cast<ScrollBarGuiElement*>(GuiManager::getSingleton().createGuiElement("ScrollBar", "Bar"));
    bar->setMetricsMode(Ogre::GMM_PIXELS);
    bar->setDimensions(16, 200);
    return bar;
}

void clickPart(Ogre::OverlayElement* part)
{
    GuiElement* gui = GuiElement::from(part);
    // The click is made by hand and given straight to the part, so no mouse position or hit test
    // is involved.
    MouseEvent click(gui, MouseEvent::MOUSE_CLICKED, 0, InputEvent::BUTTON0_MASK, 0, 0, InputEvent::BUTTON0_MASK);
    gui->processEvent(&click);
}
}

TEST(ScrollBarGuiElement, limitsAndTopAreSilent)
{
    GuiHeadless gui;
    ScrollBarGuiElement* bar = makeBar();
    ScrollLog log;
    bar->addScrollListener(&log);
    bar->setLimits(0, 480, 5480);
    // The highest top is total minus range, 5480 - 480 = 5000, so 6000 is cut to that. Neither
    // call may reach the listener, which is reserved for scrolling.
    bar->setTopVisible(6000);
    EXPECT_EQ(5000u, bar->getTopVisible());
    EXPECT_EQ(480u, bar->getRange());
    EXPECT_EQ(5480u, bar->getTotal());
    EXPECT_TRUE(log.tops.empty());
}

TEST(ScrollBarGuiElement, processScrollEventClampsAndTellsListeners)
{
    GuiHeadless gui;
    ScrollBarGuiElement* bar = makeBar();
    ScrollLog log;
    bar->addScrollListener(&log);
    bar->setLimits(0, 10, 100);
    // The event asks for row 120, but with 10 of 100 rows visible the last top is 90. Listeners
    // must get the corrected value and not the one asked for.
    ScrollEvent wheel(bar, ScrollEvent::SCROLL_PERFORMED, 0, 0, 120, 10, 100);
    bar->processScrollEvent(&wheel);
    EXPECT_EQ(90u, bar->getTopVisible());
    ASSERT_EQ(1u, log.tops.size());
    EXPECT_EQ(90u, log.tops[0]);
    EXPECT_EQ(10u, log.ranges[0]);
    EXPECT_EQ(100u, log.totals[0]);
    EXPECT_EQ(2001, log.ids[0]);
}

TEST(ScrollBarGuiElement, arrowsMoveByOneWithinTheLimits)
{
    GuiHeadless gui;
    ScrollBarGuiElement* bar = makeBar();
    ScrollLog log;
    log.bar = bar;
    bar->addScrollListener(&log);
    // Starting from 1, the down arrow gives 2 and the up arrow then gives 1 and 0. The limits
    // match those the listener sets, so its calls do not change the outcome.
    bar->setLimits(1, 5, 50);
    clickPart(bar->getDownButton());
    clickPart(bar->getUpButton());
    clickPart(bar->getUpButton());
    clickPart(bar->getUpButton());   // already at 0: no event
    EXPECT_EQ((std::vector<unsigned>{2, 1, 0}), log.tops);
    EXPECT_EQ(0u, bar->getTopVisible());
}

TEST(ScrollBarGuiElement, partsComeFromTemplatesAndAreNotCopied)
{
    GuiHeadless gui;
    GuiHeadless::parse(R"(
template container Button(T/Arrow) { button_up_material BaseWhite }
template container Panel(T/Thumb) { material BaseWhite }
template container ScrollBar(T/VBar)
{
    metrics_mode pixels
    width 16
    height 100
    up_button T/Arrow
    down_button T/Arrow
    thumb T/Thumb
}
)", "bars.overlay");
    auto* bar = dynamic_cast<ScrollBarGuiElement*>(
        GuiManager::getSingleton().createGuiElementFromTemplate("T/VBar", "", "List/ScrollBar"));
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("Button", bar->getUpButton()->getTypeName());
    EXPECT_EQ("List/ScrollBar/Up", bar->getUpButton()->getName());
    // The two arrows and the thumb are the only children. A higher count would mean that the
    // template's parts were copied in addition to those the bar makes itself.
    EXPECT_EQ(3u, bar->getNumChildren());
    // The arrows take 16 px at each end of the 100 px bar, which leaves 100 - 32 = 68 px of track.
    // With 10 of 20 rows visible the thumb covers half of it.
    bar->setLimits(0, 10, 20);
    EXPECT_FLOAT_EQ(16, bar->getThumb()->getTop());          // the track starts after the arrow
    EXPECT_FLOAT_EQ(34, bar->getThumb()->getHeight());       // half of the 68 px track
}
