/*
 * Checks the listener that turns wheel movement into single-row steps of a scroll bar. Most tests
 * hand it mouse events made by `wheel` and read the outcome from the bar and from `log`; one sends
 * real wheel input through the window. The bar is created from the scroll template by `bar`, which
 * also attaches the log.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/ZZZ.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/MouseEvent.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>

namespace
{
struct ScrollLog : OgreExt::ScrollListener
{
    // Keeps the top row of each event, so a test can check both the position and how many events
    // came.
    void scrollPerformed(OgreExt::ScrollEvent* event) override { tops.push_back(event->getTopVisible()); }
    std::vector<unsigned> tops;
};

class ZZZ : public GuiPluginTest
{
protected:
    OgreExt::ScrollBarGuiElement* bar(const std::string& name)
    {
        auto* made = dynamic_cast<OgreExt::ScrollBarGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate("T/Scroll", "", name)
                ->getOverlayElement());
        // The bar starts with row 5 on top, the value from which the tests below count.
        made->setLimits(5, 5, 20);
        made->addScrollListener(&log);
        return made;
    }

    static OgreExt::MouseEvent wheel(float relZ)
    {
        OgreExt::MouseEvent event(nullptr, OgreExt::MouseEvent::MOUSE_MOVED, 0, 0, 0.5f, 0.5f);
        event.setMotion(0, 0, relZ, relZ);
        return event;
    }
    ScrollLog log;
};
}

TEST_F(ZZZ, eachWheelMovementIsOneRow)
{
    struct Case { unsigned top; float relZ; unsigned expected; };
    // The sign alone decides: -3 and -120 both go one row down, 1 and 120 one row up. At row 0 the
    // position stays.
    const Case cases[] = {{5, -3, 6}, {5, -120, 6}, {5, 120, 4}, {5, 1, 4}, {0, 120, 0}};
    OgreExt::ScrollBarGuiElement* scroll = bar("Z/Bar");
    QM::ZZZ listener;
    listener.setScrollBar(scroll);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.relZ);
        scroll->setTopVisible(c.top);
        // Drops whatever setting the start position reported, leaving the events of the wheel.
        log.tops.clear();
        OgreExt::MouseEvent event = wheel(c.relZ);
        listener.mouseMoved(&event);
        EXPECT_EQ(std::vector<unsigned>{c.expected}, log.tops);   // also at the top: one event
        EXPECT_EQ(c.expected, scroll->getTopVisible());
        // The event stays open to other listeners.
        EXPECT_FALSE(event.isConsumed());
    }
}

TEST_F(ZZZ, staysQuietWithoutWheelHiddenBarConsumedEventOrDetached)
{
    OgreExt::ScrollBarGuiElement* scroll = bar("Z/Quiet");
    QM::ZZZ listener;
    listener.setScrollBar(scroll);
    OgreExt::MouseEvent still = wheel(0);
    listener.mouseMoved(&still);
    OgreExt::MouseEvent consumed = wheel(-120);
    consumed.consume();
    listener.mouseMoved(&consumed);
    scroll->hide();
    OgreExt::MouseEvent hidden = wheel(-120);
    listener.mouseMoved(&hidden);
    // Shown again, so that the last event is ignored for the missing bar and not because the bar
    // is hidden.
    scroll->show();
    listener.setScrollBar(nullptr);
    EXPECT_FALSE(scroll->hasMouseMotionListener(&listener));
    OgreExt::MouseEvent detached = wheel(-120);
    listener.mouseMoved(&detached);
    EXPECT_TRUE(log.tops.empty());
    EXPECT_EQ(5u, scroll->getTopVisible());
}

TEST_F(ZZZ, wheelOverTheBarMovesItByOneInEitherDirection)
{
    Ogre::Overlay* overlay = window().overlay("Z/Overlay");
    OgreExt::ScrollBarGuiElement* scroll = bar("Z/Live");
    scroll->setPosition(400, 100);
    overlay->add2D(scroll);
    QM::ZZZ listener;
    listener.setScrollBar(scroll);
    window().render();
    // The middle of the track, between the thumb and the arrows.
    window().wheel(408, 160, -1);
    // One notch down goes from 5 to 6; the two notches up then give 5 and 4.
    EXPECT_EQ(6u, scroll->getTopVisible());
    window().wheel(408, 160, 1);
    window().wheel(408, 160, 1);
    EXPECT_EQ(4u, scroll->getTopVisible());
}

TEST_F(ZZZ, aDestroyedBarIsNeverTouched)
{
    QM::ZZZ listener;
    listener.setScrollBar(bar("Z/Gone"));
    OgreExt::GuiManager::getSingleton().destroyGuiElement("Z/Gone");
    // The listener must drop its pointer when the bar is destroyed, or the event below would reach
    // freed memory.
    EXPECT_EQ(nullptr, listener.getScrollBar());
    OgreExt::MouseEvent event = wheel(-120);
    listener.mouseMoved(&event);
    // Losing a bar does not use up the listener: it accepts another.
    listener.setScrollBar(bar("Z/Next"));
    EXPECT_NE(nullptr, listener.getScrollBar());
}
