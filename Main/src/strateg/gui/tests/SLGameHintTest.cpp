/*
 * Checks when and where the strategic screen's hint appears, using a clock the test moves by hand
 * instead of real waiting. The fixture sets the cursor element and passes the same point to
 * update(), which drives the hint between HIDDEN, WAITING and SHOWN. Most tests go through
 * waitWith(), which sets a text, lets time pass and updates once more, and then read the panel's
 * visibility, position or size. Without a render window the tests are skipped.
 */
#include "SLGameHint.h"

#include "SLGuiTestSupport.h"

#include <OgreExt/Clock.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class SLGameHintTest : public ::testing::Test, public SLGuiWindow
{
protected:
    void SetUp() override
    {
        if (!available())
            GTEST_SKIP() << "no window";
        // The source reads `now` through the fixture, so time stands still until a test adds to
        // it, and TearDown must remove it before the fixture dies.
        OgreExt::Clock::setSource([this] { return now; });
        Ogre::OverlayManager::getSingleton().getByName("SL/MainPanel")->show();
        hint = std::make_unique<SLGameHint>("SL/MainPanel", "SL/Templates/HintPanel");
        ASSERT_NE(nullptr, hint->getPanel());
    }
    void TearDown() override
    {
        // This also runs after a skipped SetUp, when the pointer is still null and the reset does
        // nothing.
        hint.reset();
        OgreExt::Clock::setSource({});
    }
    // The cursor rests at the point for one frame's update.
    void rest(float x, float y)
    {
        setCursor(x, y);
        hint->update(x, y);
    }
    // The text is set with the cursor resting at the point, then time passes.
    void waitWith(const StringW& text, float x, float y, std::uint32_t elapsed)
    {
        // The cursor is put in place before the text is set, so the later update at the same point
        // sees no movement and `elapsed` is exactly the time waited.
        rest(x, y);
        hint->setText(text);
        now += elapsed;
        rest(x, y);
    }
    Ogre::OverlayContainer* panel() const { return hint->getPanel(); }

    std::uint32_t now = 10000;
    std::unique_ptr<SLGameHint> hint;
};
}

TEST_F(SLGameHintTest, theHintShowsAfterTheCursorRestedHalfASecond)
{
    // One millisecond below the limit the hint still waits; the step to 500 below shows it.
    waitWith(u"Task force 16", 0.5f, 0.5f, 499);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(SLGameHint::WAITING, hint->getState());
    now += 1;
    rest(0.5f, 0.5f);
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_EQ(SLGameHint::SHOWN, hint->getState());
    // Above and right of the cursor's hot spot.
    EXPECT_FLOAT_EQ(0.5f * WIDTH + 1, panel()->getLeft());
    // The bottom edge lies one pixel above the cursor's point, so the top depends on the panel's
    // height.
    EXPECT_FLOAT_EQ(0.5f * HEIGHT - 1 - panel()->getHeight(), panel()->getTop());
    EXPECT_EQ(Ogre::String("SL/GameHint"), panel()->getName());
}

TEST_F(SLGameHintTest, atTheEdgesTheHintMovesLeftOfOrBelowTheCursor)
{
    waitWith(u"Task force 16", 0.99f, 0.005f, 500);
    ASSERT_TRUE(panel()->isVisible());
    // The usual corner would be at x 1014.76 and y 2.84, with no room to the right or above. The
    // hint flips on both axes, each time keeping 32 pixels of distance from that corner, so its
    // top is at 34.84.
    const float px = 0.99f * WIDTH + 1;
    const float py = 0.005f * HEIGHT - 1;
    EXPECT_FLOAT_EQ(px - 32 - panel()->getWidth(), panel()->getLeft());
    EXPECT_FLOAT_EQ(py + 32, panel()->getTop());
}

TEST_F(SLGameHintTest, aMovingCursorHidesTheHint)
{
    waitWith(u"Task force 16", 0.5f, 0.5f, 600);
    ASSERT_TRUE(panel()->isVisible());
    rest(0.51f, 0.5f);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(SLGameHint::HIDDEN, hint->getState());
    // A cursor moving while the text waits drops it as well.
    waitWith(u"Another", 0.3f, 0.3f, 100);
    rest(0.31f, 0.3f);
    // Well past the half second, which shows that the text was dropped and not merely delayed.
    now += 1000;
    rest(0.31f, 0.3f);
    EXPECT_FALSE(panel()->isVisible());
}

TEST_F(SLGameHintTest, theHintWaitsWhileTheCursorRestsOnAnElement)
{
    Ogre::Overlay* overlay = window.overlay("HT/Overlay");
    auto* cover = static_cast<Ogre::OverlayContainer*>(
        OgreExt::GuiManager::getSingleton().createGuiElement("Panel", "HT/Cover")->getOverlayElement());
    // The metrics mode comes first so that 200 is taken as pixels and not as a share of the
    // screen.
    cover->setMetricsMode(Ogre::GMM_PIXELS);
    cover->setDimensions(200, 200);
    overlay->add2D(cover);
    window.frame();
    // The point is about (51, 38) in pixels, inside the cover at the top left corner. Even four
    // times the usual wait leaves the hint waiting, not hidden.
    waitWith(u"Task force 16", 0.05f, 0.05f, 2000);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(SLGameHint::WAITING, hint->getState());
}

TEST_F(SLGameHintTest, aLongTextIsLimitedToThreeHundredPixels)
{
    waitWith(u"A hint so long that its one line would run far beyond the three hundred pixels allowed", 0.3f,
             0.5f, 500);
    EXPECT_FLOAT_EQ(306, panel()->getWidth());
    const auto* text = dynamic_cast<OgreExt::TextAreaGuiElement*>(
        Ogre::OverlayManager::getSingleton().getOverlayElement("SL/GameHint/Hint"));
    ASSERT_NE(nullptr, text);
    EXPECT_FLOAT_EQ(303, text->getWidth());
}

TEST_F(SLGameHintTest, aTextWiderThanTheLimitBreaksIntoLinesThatTheBoxHolds)
{
    struct Case
    {
        const char16_t* text;
        std::size_t fewestLines;
    };
    // The counts are lower bounds, since the breaks depend on the font. In the last text the short
    // line, the empty line and a sentence that needs at least two lines make 4.
    const Case cases[] = {
        {u"Task force 16", 1},
        {u"A hint so long that its one line would run far beyond the three hundred pixels allowed", 2},
        {u"Task force 16\n\nLeft click selects the division, a right click on the sea sends it there at once", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        // Ends the hint of the case before, so each text goes through its own full wait.
        hint->hide();
        waitWith(c.text, 0.3f, 0.5f, 500);
        const auto* text = dynamic_cast<OgreExt::TextAreaGuiElement*>(
            Ogre::OverlayManager::getSingleton().getOverlayElement("SL/GameHint/Hint"));
        ASSERT_NE(nullptr, text);
        const std::size_t lines = text->getLineCount();
        EXPECT_GE(lines, c.fewestLines);
        // The text area must be high enough for the lines it reports, and the checks below keep it
        // inside the box, with two pixels of tolerance at the bottom.
        EXPECT_GE(text->getHeight(), Ogre::Real(lines) * text->pixelCharHeight());
        EXPECT_LE(text->getTop() + text->getHeight(), panel()->getHeight() + 2);
        EXPECT_LE(text->getLeft() + text->getWidth(), panel()->getWidth());
    }
}

TEST_F(SLGameHintTest, theSameTextAgainKeepsTheWaitGoing)
{
    waitWith(u"Task force 16", 0.5f, 0.5f, 300);
    // Had this restarted the wait, only 200 of the 500 milliseconds would have passed at the next
    // update; 300 + 200 just reaches the limit.
    hint->setText(u"Task force 16");
    now += 200;
    rest(0.5f, 0.5f);
    EXPECT_TRUE(panel()->isVisible());
    // A new text starts the wait again.
    hint->setText(u"Task force 17");
    EXPECT_FALSE(panel()->isVisible());
    // Counted from the new text, this is again one millisecond short.
    now += 499;
    rest(0.5f, 0.5f);
    EXPECT_FALSE(panel()->isVisible());
}

TEST_F(SLGameHintTest, theGlobalPointerLivesWithTheHint)
{
    EXPECT_EQ(hint.get(), theSLGameHint);
    // Destroying the hint must clear the global pointer and also free the element's name, which a
    // later hint needs.
    hint.reset();
    EXPECT_EQ(nullptr, theSLGameHint);
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement("SL/GameHint"));
}
