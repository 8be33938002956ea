/*
 * Drives the tooltip with simulated mouse input and a hand-set clock, and checks when it appears,
 * how it sizes and places itself, and what happens when an element it deals with is destroyed. The
 * fixture makes a cursor and a tooltip and registers the tooltip with the GUI system; `rest` then
 * plays a mouse that stops over a panel made by `target`. Time is read from `now`, so a delay
 * passes when a test adds to it and runs a frame. The tests of wrapping, screen edges and the
 * delay setting call the tooltip directly, without the mouse.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CTooltipGuiElement.h"

#include <OgreExt/Clock.h>
#include <OgreExt/CursorOverlay.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/TextAreaGuiElement.h>
#include <OgreExt/ToolTipListener.h>
#include <OgreExt/WideText.h>

#include <OgreOverlayContainer.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{
// The game's set-up: a cursor 30 pixels high, the tooltip registered with the
// GUI system, a clock that moves only when the test says.
class CTooltipGuiElement : public GuiPluginTest
{
protected:
    void SetUp() override
    {
        GuiPluginTest::SetUp();
        // A skip in the base method returns from that method alone, so this one has to leave by
        // itself before it uses GUI singletons that need the window.
        if (IsSkipped())
            return;
        // The lambda holds `this`, so it must not outlive the fixture; TearDown replaces it with
        // an empty source.
        OgreExt::Clock::setSource([this] { return now; });
        cursor = std::make_unique<OgreExt::CursorOverlay>();
        // These sizes are fractions of the window: 30 / 600 = 0.05 of its height.
        cursor->getCursorGui()->setDimensions(0.02f, 30.0f / GuiPluginWindow::HEIGHT);
        cursor->getCursorGui()->show();
        tip = dynamic_cast<QM::CTooltipGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("ToolTip", "TT/Tip")->getOverlayElement());
        tip->setMetricsMode(Ogre::GMM_PIXELS);
        tip->setMaterialName("Test/White");
        tip->setTextAreaTemplateName("T/Text");
        tip->setShowDelay(0.5f);
        tip->hide();
        Ogre::Overlay* overlay = window().overlay("TT/TipOverlay");
        overlay->setZOrder(600);
        overlay->add2D(tip);
        // The tooltip is passed twice, as the element to show and as the listener; the last test
        // reads the two back separately.
        OgreExt::GuiSystem::getSingleton().setTooltipGui(tip, tip);
    }

    // GoogleTest also calls this after a skipped SetUp, when `cursor` is still null and resetting
    // it does nothing.
    void TearDown() override
    {
        // The cursor's overlay goes before the window clears every overlay.
        cursor.reset();
        OgreExt::Clock::setSource({});
        GuiPluginTest::TearDown();
    }

    // A pixel panel with a tooltip text.
    Ogre::OverlayContainer* target(const std::string& name, const char* tooltip, int left, int top, int width,
                                   int height, Ogre::OverlayContainer* parent = nullptr)
    {
        auto* panel = static_cast<Ogre::OverlayContainer*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("Panel", name)->getOverlayElement());
        panel->setMetricsMode(Ogre::GMM_PIXELS);
        panel->setPosition(Ogre::Real(left), Ogre::Real(top));
        panel->setDimensions(Ogre::Real(width), Ogre::Real(height));
        panel->setMaterialName("Test/Blue");
        OgreExt::GuiElement::from(panel)->setToolTip(OgreExt::WideText::toWide(tooltip));
        // A child lies at (left, top) inside its parent and shares the parent's overlay; a panel
        // without a parent gets an overlay of its own, named after it.
        if (parent != nullptr)
            parent->addChild(panel);
        else
            window().overlay(name + "/Overlay")->add2D(panel);
        return panel;
    }

    // The mouse rests at (x, y) for `ms` milliseconds.
    void rest(int x, int y, std::uint32_t ms)
    {
        // `moveTo` runs a frame itself, so the move is handled at the old time. The clock then
        // jumps by `ms`, and the last frame finds the mouse still where it was.
        window().moveTo(x, y);
        window().frame();
        now += ms;
        window().frame();
    }

    // Being visible is not enough: the tooltip can also show an element handed out by a source, so
    // it must name itself as the shown element.
    bool shown() const { return tip->getShownElement() == tip && tip->isVisible(); }

    // Milliseconds, as the clock source returns them.
    std::uint32_t now = 1000;
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
    QM::CTooltipGuiElement* tip = nullptr;
};
}

TEST_F(CTooltipGuiElement, showsBelowTheCursorAfterTheDelayAndHidesOnAnyMove)
{
    target("TT/Target", "Hello", 100, 100, 200, 50);
    // The delay is 0.5 s: after 400 ms nothing shows yet, and the 200 ms added below bring the
    // rest to 600 ms.
    rest(150, 120, 400);
    EXPECT_FALSE(shown());
    now += 200;
    window().frame();
    ASSERT_TRUE(shown());
    EXPECT_EQ("Hello", tip->getCaption().asUTF8());
    EXPECT_FLOAT_EQ(150, tip->getLeft());
    EXPECT_FLOAT_EQ(150, tip->getTop());   // below the 30-pixel cursor
    window().render();
    // The tooltip reaches from y = 150 to 150 + height, so height + 148 is two pixels above its
    // lower edge, and x = 151 is one pixel inside its left edge.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::White, window().pixel(151, tip->getHeight() + 148)));

    window().moveTo(151, 120);   // one pixel is a move
    EXPECT_FALSE(shown());
    window().render();
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(152, tip->getHeight() + 148)));
    // The hiding move starts the delay afresh: a further 600 ms at the same place bring the
    // tooltip back.
    rest(151, 120, 600);
    EXPECT_TRUE(shown());
}

TEST_F(CTooltipGuiElement, longTextWrapsAtHalfTheViewport)
{
    auto* area = dynamic_cast<OgreExt::TextAreaGuiElement*>(tip->getTextArea());
    ASSERT_NE(nullptr, area);
    EXPECT_EQ("TT/Tip//TextArea", area->getName());
    struct Case { int words; bool wraps; };
    const Case cases[] = {{3, false}, {100, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        Ogre::String text;
        for (int i = 0; i < c.words; ++i)
            text += i == 0 ? "word" : " word";
        Ogre::Real w = 0;
        Ogre::Real h = 0;
        area->getApproxTextBox(OgreExt::WideText::toWide(text), w, h);
        // Makes sure that the font really puts the text on the intended side of the limit, 400
        // being half of the 800-pixel window; otherwise the checks below would test the wrong
        // branch.
        ASSERT_EQ(c.wraps, w > 400);
        tip->setCaption(text);
        if (c.wraps)
        {
            EXPECT_FLOAT_EQ(400, tip->getWidth());
            // The tooltip is 4 pixels larger than its text in both directions, so at a width of
            // 400 the text is broken at 396.
            EXPECT_FLOAT_EQ(area->getHeightBoxWithFixWidth(OgreExt::WideText::toWide(text), 396) + 4, tip->getHeight());
            EXPECT_GT(tip->getHeight(), h + 4);
        }
        else
        {
            EXPECT_FLOAT_EQ(w + 4, tip->getWidth());
            EXPECT_FLOAT_EQ(h + 4, tip->getHeight());
        }
        EXPECT_EQ(c.wraps, area->getWordWrapMode());
    }
}

TEST_F(CTooltipGuiElement, flipsAtTheScreenEdges)
{
    tip->setCaption("Edge");
    // The size is set after the caption, because setting a caption resizes the tooltip to fit the
    // text.
    tip->setWidth(200);
    tip->setHeight(24);
    struct Case { Ogre::Real x, y; Ogre::Real left, top; };
    // With a size of 200 × 24: 700 + 200 passes 800, so left becomes 800 - 200 = 600; 590 + 24
    // passes 600, so top becomes 590 - 30 - 24 = 536. A negative left is raised to 0.
    const Case cases[] = {
        {100, 100, 100, 100},
        {700, 100, 600, 100},   // too far right: moved left
        {100, 590, 100, 536},   // too low: above the 30-pixel cursor
        {-5, 100, 0, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        tip->showToolTip(tip, c.x, c.y, 30, true);
        EXPECT_FLOAT_EQ(c.left, tip->getLeft());
        EXPECT_FLOAT_EQ(c.top, tip->getTop());
    }
    // Relative anchors are brought into the tooltip's pixels.
    tip->showToolTip(tip, 0.5f, 0.5f, 0.05f, false);
    // Half of 800 and half of 600; the last argument tells `showToolTip` whether its numbers are
    // pixels (true) or fractions of the window (false).
    EXPECT_FLOAT_EQ(400, tip->getLeft());
    EXPECT_FLOAT_EQ(300, tip->getTop());
}

TEST_F(CTooltipGuiElement, besideAnElementAtTheRightEdgeItGoesToItsLeft)
{
    Ogre::OverlayContainer* source = target("TT/Beside", "Beside the element", 600, 100, 100, 50);
    OgreExt::GuiElement::from(source)->setToolTipMode(OgreExt::GuiElement::TTM_BESIDE_ELEMENT);
    // The element ends at x = 700, which leaves 100 pixels on its right. The tooltip therefore
    // ends where the element begins, at 600, and keeps the element's top whatever the mouse's
    // position.
    rest(650, 120, 600);
    ASSERT_TRUE(shown());
    EXPECT_FLOAT_EQ(600 - tip->getWidth(), tip->getLeft());
    EXPECT_FLOAT_EQ(100, tip->getTop());
}

TEST_F(CTooltipGuiElement, barTooltipSilencesTheElementAndItsParents)
{
    Ogre::OverlayContainer* outer = target("TT/Outer", "Outer", 100, 300, 300, 100);
    target("TT/Outer/Quiet", "|", 10, 10, 50, 50, outer);
    // The child covers (110, 310) to (160, 360), so this point lies in both panels. The outer text
    // must not step in for the silenced child.
    rest(130, 330, 600);
    EXPECT_EQ(nullptr, tip->getShownElement());
    rest(300, 330, 600);   // the outer panel itself
    EXPECT_TRUE(shown());
    EXPECT_EQ("Outer", tip->getCaption().asUTF8());
}

TEST_F(CTooltipGuiElement, delayIsKeptInWholeMilliseconds)
{
    struct Case { Ogre::Real set; Ogre::Real read; };
    // 0.0015 s is 1.5 ms and is cut to 1 ms, not rounded up; a negative delay becomes 0.
    const Case cases[] = {{0.5f, 0.5f}, {0.0015f, 0.001f}, {-1, 0}};
    for (const Case& c : cases)
    {
        tip->setShowDelay(c.set);
        EXPECT_FLOAT_EQ(c.read, tip->getShowDelay());
    }
}

namespace
{
// Hands out its own element as the tooltip and records each hiding.
struct OwnTooltip : OgreExt::ToolTipListener
{
    OgreExt::GuiElement* getToolTipElement(OgreExt::GuiElement* /*source*/) override { return element; }
    void toolTipHidden(OgreExt::GuiElement* /*source*/, OgreExt::GuiElement* shown) override
    {
        hidden.push_back(shown);
    }
    OgreExt::GuiElement* element = nullptr;
    std::vector<OgreExt::GuiElement*> hidden;
};
}

TEST_F(CTooltipGuiElement, sourceElementIsShownHiddenAndMayBeDestroyed)
{
    // The local variable hides the fixture's method of the same name, hence `this->`.
    Ogre::OverlayContainer* target = this->target("TT/Source", "", 100, 100, 200, 50);
    OwnTooltip source;
    Ogre::OverlayElement* own =
        OgreExt::GuiManager::getSingleton().createGuiElement("Panel", "TT/Own")->getOverlayElement();
    own->setMetricsMode(Ogre::GMM_PIXELS);
    own->setDimensions(50, 20);
    window().overlay("TT/OwnOverlay")->add2D(static_cast<Ogre::OverlayContainer*>(own));
    source.element = OgreExt::GuiElement::from(own);
    OgreExt::GuiElement::from(target)->setToolTipSource(&source);

    rest(150, 120, 600);
    ASSERT_EQ(source.element, tip->getShownElement());
    EXPECT_TRUE(own->isVisible());
    window().moveTo(152, 120);
    EXPECT_FALSE(own->isVisible());
    // One hiding is reported once, with the element that was shown.
    EXPECT_EQ(std::vector<OgreExt::GuiElement*>{source.element}, source.hidden);

    rest(152, 120, 600);
    ASSERT_EQ(source.element, tip->getShownElement());
    OgreExt::GuiManager::getSingleton().destroyGuiElement(source.element, false);
    // Without this the source would offer a dangling pointer at the next request.
    source.element = nullptr;   // the source hands out nothing more
    EXPECT_EQ(nullptr, tip->getShownElement());
    window().moveTo(154, 120);   // nothing left to hide
    // The count stays at the one from the first hiding: destroying the element reports nothing to
    // the source, and neither does the move after it.
    EXPECT_EQ(1u, source.hidden.size());
    OgreExt::GuiElement::from(target)->setToolTipSource(nullptr);   // the source goes with this test
}

TEST_F(CTooltipGuiElement, destroyedTooltipLeavesTheGuiSystemAndTheMotionTargetWhileWhole)
{
    OgreExt::MouseMotionTarget& motion = OgreExt::EventProcessor::getSingletonPtr()->getDispatcher().getToolTipTarget();
    // Registering the tooltip in SetUp attached it to the motion target; without this check the
    // empty list below would prove nothing.
    ASSERT_TRUE(motion.hasListenerOf(tip));
    OgreExt::GuiManager::getSingleton().destroyGuiElement(tip, false);
    tip = nullptr;
    const OgreExt::GuiSystem& gui = OgreExt::GuiSystem::getSingleton();
    EXPECT_EQ(nullptr, gui.getTooltipGui());
    EXPECT_EQ(nullptr, gui.getTooltipListener());
    EXPECT_TRUE(motion.listenersOf().empty());
    window().moveTo(10, 10);   // a motion with no tooltip left
}
