/*
 * Draws the loading screen in a real window and checks it through pixels, captions and the
 * viewport's settings. Each test shows the screen, may set its progress, and hides it again; a
 * fake tactical level supplies the hint texts and the map name. The screen, the level access and
 * the cache mode are global state, which TearDown puts back for the next test. Without a display
 * the tests are skipped.
 */
#include "LoadingScreen.h"

#include "DialogsWindow.h"
#include "GuiHeadless.h"
#include "ProgressBar.h"
#include "TacticLevelAccess.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreRenderTarget.h>
#include <OgreRenderTargetListener.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// The templates give the progress bar a grey back and a red fill, the two colours the pixel checks
// look for. The splash panel is the size of a 1024 x 768 window and holds the text element that
// the tests read.
const char* const SPLASH =
    "template container BorderPanel(Common/ProgressBarBack)\n{\n metrics_mode pixels\n material Test/Grey\n"
    " container Panel(Common/ProgressBar)\n {\n  metrics_mode pixels\n  material Test/Red\n }\n"
    " element TextArea(Common/ProgressBarInfo)\n {\n  metrics_mode pixels\n  font_name Test/Sans\n"
    "  char_height 16\n }\n}\n"
    "SplashScreen\n{\n zorder 640\n container Panel(SplashScreen/Back)\n {\n  metrics_mode pixels\n"
    "  width 1024\n  height 768\n  material Test/Splash\n"
    "  element TextArea(SplashScreen/Text)\n  {\n   metrics_mode pixels\n   left 20\n   top 20\n"
    "   font_name Test/Sans\n   char_height 16\n  }\n }\n}\n";

// Answers from plain members that a test fills in. getText throws for a key it doesn't have, so
// asking for a text without a successful hasText would make the test fail.
struct FakeTactic : TacticLevelAccess
{
    std::map<std::string, StringW> texts;
    std::string map;
    bool isPaused() const override { return false; }
    void sendSetPause(bool) override {}
    bool isNetworkGame() const override { return false; }
    bool hasText(const std::string& key) const override { return texts.count(key) != 0; }
    StringW getText(const std::string& key) const override { return texts.at(key); }
    std::string getMapToLoad() const override { return map; }
};

class LoadingScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here leaves SetUp and the test body unrun, but TearDown is still called, so it
        // has to cope with a screen that was never shown.
        if (!window.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        CProgressBar::setRenderWindowName(GlWindowEngine::WINDOW_NAME);
        DialogsWindow::solid("Test/Splash", Ogre::ColourValue::Green);
        DialogsWindow::solid("Test/Picture", Ogre::ColourValue::Blue, "Picture.tga");
        GuiHeadless::parse(SPLASH, "splash.overlay");
    }
    void TearDown() override
    {
        // Hidden first, while the tactical level is still installed; a test that stopped halfway
        // may have left the screen up.
        hideSplashScreen();
        setTacticLevelAccess(nullptr);
        setSplashCacheMode(false);
        CProgressBar::setRenderWindowName("");
    }
    static StringW splashText()
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement("SplashScreen/Text")->getCaptionW();
    }
    static bool textShown()
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement("SplashScreen/Text")->isVisible();
    }

    DialogsWindow window;
};
}

TEST_F(LoadingScreenTest, namedPictureShowsWithTheBarAndWithoutText)
{
    showSplashScreen("Test/Splash", "Picture.tga");
    EXPECT_TRUE(isSplashScreenVisible());
    EXPECT_FALSE(textShown());
    const auto& pictures = getSplashBackgrounds();
    // The count includes the named picture, which goes to the end of the list. Showing it again
    // must not add it twice.
    EXPECT_EQ(18u, pictures.size());
    EXPECT_EQ("Picture.tga", pictures.back());
    // The first frame is drawn by the show itself: the picture and an empty bar.
    window.grab();
    // The point (100, 100) lies on the picture, away from the bar. The point (330, 712) is near
    // the bar's left end, where even a little progress would turn the grey back red.
    EXPECT_TRUE(window.pixelIs(100, 100, Ogre::ColourValue::Blue));
    EXPECT_TRUE(window.pixelIs(330, 712, Ogre::ColourValue(0.5f, 0.5f, 0.5f)));

    setSplashProgress(1.0f, false, true);
    window.grab();
    // One point near each end of the bar, so a bar that is only partly filled fails on the second.
    EXPECT_TRUE(window.pixelIs(330, 712, Ogre::ColourValue::Red));
    EXPECT_TRUE(window.pixelIs(700, 712, Ogre::ColourValue::Red));
    EXPECT_FLOAT_EQ(1.0f, getSplashProgress());

    showSplashScreen("Test/Splash", "Other.tga");   // already shown: nothing changes
    EXPECT_FLOAT_EQ(1.0f, getSplashProgress());
    EXPECT_EQ(18u, getSplashBackgrounds().size());

    hideSplashScreen();
    EXPECT_FALSE(isSplashScreenVisible());
    EXPECT_EQ(0.0f, getSplashProgress());
    // Hiding unloads the picture's texture but keeps its name known to the texture manager, so
    // getByName still finds it.
    EXPECT_FALSE(Ogre::TextureManager::getSingleton().getByName("Picture.tga", "General")->isLoaded());
    // The picture has no file behind it, so its pixels have to be supplied again before the next
    // show.
    DialogsWindow::reload("Picture.tga", Ogre::ColourValue::Blue);
    showSplashScreen("Test/Splash", "Picture.tga");
    EXPECT_EQ(0.0f, getSplashProgress());           // a new bar
    EXPECT_EQ(18u, getSplashBackgrounds().size());  // the picture was known already
}

TEST_F(LoadingScreenTest, loadingTextComesFromTheTacticalTexts)
{
    FakeTactic tactic;
    // Hints are numbered from 1 and the first gap ends them: 1 and 2 are found, 3 is not, so 4 is
    // out of reach.
    tactic.texts = {{"IDS_LOADTEXT_1", u"Check your fuel"}, {"IDS_LOADTEXT_2", u"Mind the reefs"},
                    {"IDS_LOADTEXT_4", u"Never shown: 3 is missing"}};
    setTacticLevelAccess(&tactic);
    // Which of the two hints appears is not fixed, so either is accepted. Several rounds give a
    // wrong one more chances to turn up.
    for (int i = 0; i < 6; ++i)
    {
        showSplashScreen("Test/Splash", "");
        EXPECT_TRUE(textShown());
        const StringW text = splashText();
        EXPECT_TRUE(text == u"Check your fuel" || text == u"Mind the reefs") << utf16ToUtf8(text);
        hideSplashScreen();
    }
}

TEST_F(LoadingScreenTest, textWithoutTacticalTextsOrInCacheModeNamesNoHintOrTheMap)
{
    struct Case { bool tactic; bool cacheMode; const char* map; StringW text; };
    // In cache mode the text names the map. "Level/Midway.map" loses its directory and extension,
    // "a.map" without a directory stays whole, and an empty map name gives the same text as having
    // no tactical level.
    const Case cases[] = {{false, false, "", u"No message"},
                          {true, true, "", u"No message"},
                          {true, true, "Level/Midway.map", u"Load map Midway"},
                          {true, true, "a.map", u"Load map a.map"}};
    FakeTactic tactic;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        tactic.map = c.map;
        setTacticLevelAccess(c.tactic ? &tactic : nullptr);
        setSplashCacheMode(c.cacheMode);
        showSplashScreen("Test/Splash", "");
        EXPECT_EQ(c.text, splashText());
        hideSplashScreen();
    }
}

// What each frame's viewport was asked to draw of the scene.
struct ViewportWatch : Ogre::RenderTargetListener
{
    std::vector<Ogre::uint32> masks;
    std::vector<bool> skies;
    // Called right before a viewport is drawn, so it sees the settings in force for that frame.
    // Reading them afterwards would not do, as they are put back once the frame is done.
    void preViewportUpdate(const Ogre::RenderTargetViewportEvent& event) override
    {
        masks.push_back(event.source->getVisibilityMask());
        skies.push_back(event.source->getSkiesEnabled());
    }
};

// The loading screen's picture covers the whole window, so the frames drawn
// under it leave out the scene, which would cost most of each one, and the
// window's viewports come back as they were.
TEST_F(LoadingScreenTest, framesUnderTheLoadingScreenLeaveOutTheSceneItCovers)
{
    Ogre::Viewport* viewport = window.camera()->getViewport();
    // A mask other than the default, so that putting back the default instead of the previous
    // value would be noticed.
    viewport->setVisibilityMask(0x5u);
    Ogre::RenderTarget& target = *viewport->getTarget();
    ViewportWatch watch;
    target.addListener(&watch);

    showSplashScreen("Test/Splash", "Picture.tga");
    setSplashProgress(0.5f, false, false);
    // The screen is still up here: the settings are put back after each of its frames and not just
    // when it is hidden.
    EXPECT_EQ(0x5u, viewport->getVisibilityMask());
    EXPECT_TRUE(viewport->getSkiesEnabled());
    window.grab();
    EXPECT_TRUE(window.pixelIs(100, 100, Ogre::ColourValue::Blue)) << "the picture";
    hideSplashScreen();
    // One frame with the screen gone, which the checks below expect as the last entry.
    target.update();
    // The watch is a local object, so the target must let go of it before the test ends.
    target.removeListener(&watch);

    // The show, the progress and the hide drew their frames under the
    // screen; the last frame is the window's own again.
    ASSERT_GE(watch.masks.size(), 4u);
    // The bound i + 1 leaves out the last frame, which was drawn without the loading screen. The
    // size check above also makes back() valid.
    for (std::size_t i = 0; i + 1 < watch.masks.size(); ++i)
    {
        EXPECT_EQ(0u, watch.masks[i]) << "frame " << i;
        EXPECT_FALSE(watch.skies[i]) << "frame " << i;
    }
    EXPECT_EQ(0x5u, watch.masks.back());
    EXPECT_TRUE(watch.skies.back());
}
