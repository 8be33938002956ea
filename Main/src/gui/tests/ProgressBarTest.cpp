/*
 * Checks CProgressBar in a real render window, reading back pixels to see what was drawn and
 * asking the overlay elements for their sizes. The fixture tells the bar class the window's name,
 * parses the templates for the bar's elements and shows an overlay to hold them. A test then moves
 * the bar with updateProgress, which also decides whether a frame is drawn now or can wait. The
 * window name, the clock source and the sound control don't belong to a single bar, so they are
 * set back after use.
 */
#include "ProgressBar.h"

#include "DialogsWindow.h"
#include "GuiHeadless.h"
#include "ScriptTestSupport.h"
#include "SoundVolumeControl.h"

#include <OgreExt/Clock.h>
#include <OgreExt/Exception.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>

#include <gtest/gtest.h>

namespace
{
const char* const BAR_TEMPLATE =
    "template container BorderPanel(Common/ProgressBarBack)\n{\n metrics_mode pixels\n material Test/Grey\n"
    " container Panel(Common/ProgressBar)\n {\n  metrics_mode pixels\n  material Test/Red\n }\n"
    " element TextArea(Common/ProgressBarInfo)\n {\n  metrics_mode pixels\n  font_name Test/Sans\n"
    "  char_height 16\n }\n}\n";

class ProgressBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves the overlay null and the test body unrun, but TearDown still runs.
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        CProgressBar::setRenderWindowName(GlWindowEngine::WINDOW_NAME);
        GuiHeadless::parse(BAR_TEMPLATE, "bar.overlay");
        overlay = Ogre::OverlayManager::getSingleton().create("Bars");
        overlay->show();
    }
    void TearDown() override { CProgressBar::setRenderWindowName(""); }

    // The bar's drawn width in pixels along its middle row.
    int redRun(const CProgressBar& bar)
    {
        // Each call grabs the window afresh. The red pixels of the whole row are counted, not just
        // an unbroken run, so text drawn over the bar lowers the number.
        window.grab();
        const Ogre::OverlayElement* back = bar.getBackElement();
        const int y = int(back->getTop() + back->getHeight() / 2);
        int count = 0;
        for (int x = 0; x < DialogsWindow::WIDTH; ++x)
            count += window.pixelIs(x, y, Ogre::ColourValue::Red) ? 1 : 0;
        return count;
    }

    DialogsWindow window;
    Ogre::Overlay* overlay = nullptr;
};

struct FakeSound : SoundVolumeControl
{
    float volume = 40.0f;
    float getSoundVolume() const override { return volume; }
    void setSoundVolume(float v) override { volume = v; }
};
}

TEST_F(ProgressBarTest, barIsDrawnAtItsFractionOfTheUsableWidth)
{
    CProgressBar bar(overlay, 400, 24, 312, 700);
    ASSERT_TRUE(bar.hasElements());
    bar.updateProgress(0.5f, false, true);
    // The bar starts 4 px in (400 / 100) and may use 400 - 2 × 4 px.
    EXPECT_EQ(196, redRun(bar));
    // The back starts at x 312, so the bar starts at 316, and row 712 is halfway down the 24 px
    // from y 700. Past the bar's 196 px the grey back shows, and x 300 lies to the left of it.
    EXPECT_TRUE(window.pixelIs(316 + 10, 712, Ogre::ColourValue::Red));
    EXPECT_TRUE(window.pixelIs(316 + 196 + 10, 712, Ogre::ColourValue(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(window.pixelIs(300, 712, Ogre::ColourValue::Black));
    bar.updateProgress(0.0f, false, true);
    EXPECT_EQ(0, redRun(bar));
}

// Loading moves the bar far more often than a screen needs to show it: a bar
// that only grew since a frame drawn within 40 ms waits, anything else draws.
TEST_F(ProgressBarTest, aBarThatOnlyGrewWaitsUntilItsLastGrowthFrameIsOld)
{
    std::uint32_t now = 1000;
    // The clock reads the local variable by reference, so the source must be set back before this
    // test returns.
    OgreExt::Clock::setSource([&now] { return now; });
    CProgressBar bar(overlay, 400, 24, 312, 700);
    bar.updateProgress(0.25f, false, true);
    EXPECT_EQ(98, redRun(bar)) << "the first growth after the bar was placed";
    bar.updateProgress(0.5f, false, true);
    now += 39;
    // The time is 1039 and the last frame was drawn at 1000. Calls that wait don't restart the
    // interval, so 1 ms more is enough.
    bar.updateProgress(0.5f, false, true);
    EXPECT_EQ(98, redRun(bar)) << "grown within 40 ms of the last frame";
    now += 1;
    bar.updateProgress(0.5f, false, true);
    EXPECT_EQ(196, redRun(bar)) << "40 ms later";
    // The clock stands at 1040 from here on, so no later frame is due to time passing. At 0.75 the
    // bar would be 294 px wide, but it waits at 196 until the text changes.
    bar.updateProgress(0.25f, false, true);
    EXPECT_EQ(98, redRun(bar)) << "a shorter bar at once";
    bar.updateProgress(0.5f, false, true);
    EXPECT_EQ(196, redRun(bar)) << "the first growth after it";
    bar.updateProgress(0.75f, false, true);
    EXPECT_EQ(196, redRun(bar));
    bar.setInfoText(u"Loading units");
    bar.updateProgress(0.75f, false, true);
    EXPECT_GT(redRun(bar), 196) << "a new text at once (the text covers part of the bar)";
    OgreExt::Clock::setSource(nullptr);
}

TEST_F(ProgressBarTest, progressValuesAddScaleAndClamp)
{
    CProgressBar bar(overlay, 400, 24, 312, 700);
    struct Case { float value; bool add; bool fullWidth; float scale; float progress; float barWidth; };
    // The cases share one bar and run in order: the second adds 0.6 to the 0.6 left by the first,
    // and 1.2 is cut to 1. In the fourth, 0.002 × 392 is 0.78 px, so even the progress reads 0. In
    // the last the value is multiplied by the scale: 0.5 × 0.5 = 0.25.
    const Case cases[] = {
        {0.6f, false, true, 1.0f, 0.6f, 392 * 0.6f},
        {0.6f, true, true, 1.0f, 1.0f, 392},                  // a sum above 1 fills the bar
        {1.0f, false, false, 1.0f, 1.0f, 392 * 0.985f},       // scripts never reach the last 1.5 %
        {0.002f, false, true, 1.0f, 0.0f, 0},                 // under one pixel: empty
        {0.5f, false, true, 0.5f, 0.25f, 392 * 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bar.setCurrentMax(c.scale);
        bar.updateProgress(c.value, c.add, c.fullWidth);
        EXPECT_FLOAT_EQ(c.progress, bar.getProgress());
        EXPECT_NEAR(c.barWidth, bar.getBarElement()->getWidth(), 0.01f);
    }
    // The scale is still 0.5 from the last case, so hiding must reset it as well as the progress.
    bar.hide();
    EXPECT_EQ(1.0f, bar.getCurrentMax());
    EXPECT_EQ(0.0f, bar.getProgress());
}

TEST_F(ProgressBarTest, sizeSetsTheBarInsetAndPositionZeroCentres)
{
    struct Case { int width; int height; float barLeft; float barHeight; float barTop; };
    // Worked for the last case: the inset is 900 / 100 = 9, the bar height two thirds of 10
    // rounded to 7, and its top (10 - 7) / 2 = 1.5 cut to 1. At width 199 the inset rounds to 2.
    const Case cases[] = {{150, 30, 2, 20, 5}, {199, 24, 2, 16, 4}, {400, 24, 4, 16, 4}, {900, 10, 9, 7, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        CProgressBar bar(overlay, c.width, c.height, 0, 0);
        EXPECT_FLOAT_EQ(c.barLeft, bar.getBarElement()->getLeft());
        EXPECT_FLOAT_EQ(c.barHeight, bar.getBarElement()->getHeight());
        EXPECT_FLOAT_EQ(c.barTop, bar.getBarElement()->getTop());
        EXPECT_FLOAT_EQ(512 - c.width / 2.0f, bar.getBackElement()->getLeft());
        EXPECT_FLOAT_EQ(384 - c.height / 2.0f, bar.getBackElement()->getTop());
        bar.destroyElements();
    }
}

TEST_F(ProgressBarTest, infoTextShowsOnlyWhenItHasText)
{
    CProgressBar bar(overlay, 400, 24, 312, 700);
    EXPECT_FALSE(bar.getInfoElement()->isVisible());
    bar.setInfoText(u"Loading units");
    bar.updateProgress(0.1f, false, false);
    EXPECT_TRUE(bar.getInfoElement()->isVisible());
}

TEST_F(ProgressBarTest, loadingBarSilencesSoundWhileShown)
{
    FakeSound sound;
    setSoundVolumeControl(&sound);
    CProgressBar bar(overlay, 400, 24, 312, 700);
    bar.setSilencesSound(true);
    bar.show();
    EXPECT_EQ(0.0f, sound.volume);
    bar.hide();
    EXPECT_EQ(40.0f, sound.volume);
    setSoundVolumeControl(nullptr);
}

TEST_F(ProgressBarTest, destroyElementsFreesEveryElementName)
{
    CProgressBar bar(overlay, 400, 24, 312, 700);
    // The names are copied now because the elements they belong to are gone after destroyElements.
    const std::string back = bar.getBackElement()->getName();
    const std::string inner = bar.getBarElement()->getName();
    bar.destroyElements();
    EXPECT_FALSE(bar.hasElements());
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(back));
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(inner));
    bar.updateProgress(0.5f, false, false);   // ignored without elements
}

TEST_F(ProgressBarTest, updateWithoutTheRenderWindowRaisesSeven)
{
    CProgressBar bar(overlay, 400, 24, 312, 700);
    // The name is changed after the bar is built, since the update is what needs the window.
    // TearDown clears it again.
    CProgressBar::setRenderWindowName("No such window");
    OgreExt::ScopedSilentMode quiet;
    try
    {
        bar.updateProgress(0.5f, false, false);
        FAIL() << "no exception";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(7, e.getNumber());
    }
}

TEST(CProgressBar, missingTemplateIsLoggedAndTheBarIgnoresCalls)
{
    ScriptTestEnvironment env;
    GuiHeadless gui;
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("Bars");
    CProgressBar bar(overlay, 400, 24, 312, 700);
    EXPECT_FALSE(bar.hasElements());
    EXPECT_TRUE(env.log.has("ERROR: In function CProgressBar::initElements: can not create progressbar back!!!"));
    bar.show();
    EXPECT_FALSE(bar.isVisible());
}
