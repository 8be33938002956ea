/*
 * Checks the video mode texts and list, the config options, the render window and the path of key
 * events through Display. The text and list tests need no window; the others open a GL window and
 * skip without a display. DisplayWindowTest shares one engine among its tests, so a change such as
 * a new window size is seen by the tests that run later, while the vsync test builds an engine for
 * each case.
 */
#include "OgreExt/Display.h"

#include "GlWindowEngine.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/MouseEvent.h"

#include <OgreException.h>
#include <gtest/gtest.h>

using OgreExt::Display;

TEST(Display, modeTextsCarryTheColourDepth)
{
    EXPECT_EQ("1024 x 768 @ 32-bit colour", Display::modeText(1024, 768));
    EXPECT_EQ("800 x 600 @ 32-bit colour", Display::modeText(800, 600));
}

TEST(Display, modeListJoinsDisplayModesAndStandardWindowSizes)
{
    using Modes = std::vector<std::pair<int, int>>;
    using List = std::vector<std::string>;
    struct Case { Modes display; int desktopW; int desktopH; bool fullScreen; List expected; };
    // A windowed list adds the standard sizes that fit the desktop, a size equal to it included;
    // full screen offers the display's own modes alone. In the third case the repeated 1920 x 1080
    // appears once and 0 x 0 is dropped. In the fourth, 1280 x 1024 is left out because its 1024
    // rows exceed the desktop's 900.
    const Case cases[] = {
        {{{1280, 1024}}, 1280, 1024, false,
         {"800 x 600 @ 32-bit colour", "1024 x 768 @ 32-bit colour", "1280 x 1024 @ 32-bit colour"}},
        {{{1280, 1024}}, 1280, 1024, true, {"1280 x 1024 @ 32-bit colour"}},
        {{{1920, 1080}, {1024, 768}, {1920, 1080}, {0, 0}}, 1920, 1080, false,
         {"800 x 600 @ 32-bit colour", "1024 x 768 @ 32-bit colour", "1280 x 1024 @ 32-bit colour",
          "1920 x 1080 @ 32-bit colour"}},
        {{{1600, 900}}, 1600, 900, false,
         {"800 x 600 @ 32-bit colour", "1024 x 768 @ 32-bit colour", "1600 x 900 @ 32-bit colour"}},
        {{}, 1024, 768, false, {"800 x 600 @ 32-bit colour", "1024 x 768 @ 32-bit colour"}},
        {{}, 0, 0, true, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(c.expected, Display::buildModeList(c.display, c.desktopW, c.desktopH, c.fullScreen));
    }
}

namespace
{
// The engine is created before the suite's first test and deleted after its last, so the window is
// opened once.
class DisplayWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { engine = new GlWindowEngine(); }
    static void TearDownTestSuite()
    {
        delete engine;
        engine = nullptr;
    }
    // A skip here keeps the test's body from running, so the bodies may use the window without
    // asking for it again.
    void SetUp() override
    {
        if (!engine->available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    static GlWindowEngine* engine;
};
GlWindowEngine* DisplayWindowTest::engine = nullptr;

// Keeps codes in order of arrival, so a key delivered twice would show as two entries.
class KeyRecorder : public OgreExt::KeyListener
{
public:
    std::vector<int> pressed;
    void keyPressed(OgreExt::KeyEvent* e) override { pressed.push_back(e->getKey()); }
};
}

TEST_F(DisplayWindowTest, optionsUseTheGamesFormsAndRejectUnlistedValues)
{
    const Ogre::ConfigOptionMap& options = engine->display->getConfigOptions();
    ASSERT_EQ(1u, options.count("Rendering Device"));
    EXPECT_EQ(1u, options.at("Rendering Device").possibleValues.size());
    EXPECT_FALSE(options.at("Rendering Device").currentValue.empty());
    const auto& modes = options.at("Video Mode").possibleValues;
    EXPECT_NE(modes.end(), std::find(modes.begin(), modes.end(), "1024 x 768 @ 32-bit colour"));
    EXPECT_EQ("No", options.at("Full Screen").currentValue);
    // The second blank before 768 is deliberate: values are matched as exact text, not parsed for
    // their numbers.
    EXPECT_THROW(engine->display->setConfigOption("Video Mode", "1024 x  768"), Ogre::Exception);
    EXPECT_THROW(engine->display->setConfigOption("No Such Option", "x"), Ogre::Exception);
}

TEST(DisplayWindow, vsyncAndAntiAliasingOptionsReachTheRenderWindow)
{
    // Software GL under a virtual display offers no multisampling or four samples.
    struct Case { const char* vsync; const char* antiAliasing; bool vsyncEnabled; unsigned samples; };
    // Level 3 must reach the window as four samples and None as 0.
    const Case cases[] = {{"No", "None", false, 0}, {"Yes", "Level 3", true, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.vsync) + " / " + c.antiAliasing);
        GlWindowEngine engine(GlWindowEngine::Deferred{});
        if (!engine.ready())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // The options take effect when the window opens, so they are set between the deferred
        // construction and openWindow().
        engine.display->setConfigOption("VSync", c.vsync);
        engine.display->setConfigOption("Anti aliasing", c.antiAliasing);
        ASSERT_TRUE(engine.openWindow(GlWindowEngine::DEFAULT_MODE));
        EXPECT_EQ(c.vsyncEnabled, engine.window->isVSyncEnabled());
        EXPECT_EQ(c.samples, engine.window->getFSAA());
    }
    GlWindowEngine engine(GlWindowEngine::Deferred{});
    if (engine.ready())
    {
        // With four samples the most on offer, the next level is not listed and must be refused
        // rather than lowered.
        EXPECT_THROW(engine.display->setConfigOption("Anti aliasing", "Level 4"), Ogre::Exception);
    }
}

TEST_F(DisplayWindowTest, windowIsFoundByNameAndModeChangeResizesIt)
{
    EXPECT_EQ(engine->window, engine->root().getRenderTarget(GlWindowEngine::WINDOW_NAME));
    // Holds only while no earlier test has resized the shared window; a new test that changes the
    // mode belongs after this one.
    EXPECT_EQ(800u, engine->window->getWidth());
    ASSERT_TRUE(engine->display->changeMode(1024, 768, 32));
    EXPECT_EQ(1024u, engine->window->getWidth());
    EXPECT_EQ(768u, engine->window->getHeight());
    int w = 0, h = 0;
    // Ogre's window and SDL's each report a size, and a mode change must reach both.
    SDL_GetWindowSize(engine->display->getSdlWindow(), &w, &h);
    EXPECT_EQ(1024, w);
    EXPECT_EQ(768, h);
    EXPECT_FALSE(engine->display->changeMode(0, 768, 32));
}

TEST_F(DisplayWindowTest, systemCursorStaysHidden)
{
    EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
    // Shown by hand first, to give hideCursor() something to undo; SDL_QUERY only reads the state.
    SDL_ShowCursor(SDL_ENABLE);
    engine->display->hideCursor();
    EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
}

TEST_F(DisplayWindowTest, gammaRampIsSetOrQuietlyRefused)
{
    // A straight ramp over the full 16-bit range: 257 * 255 = 65535.
    std::vector<std::uint16_t> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<std::uint16_t>(257 * i);
    // The result is not checked, since a display may refuse gamma ramps; the call just must not
    // throw. A null channel, below, must give false on any display.
    engine->display->setGammaRamp(ramp.data(), ramp.data(), ramp.data());
    EXPECT_FALSE(engine->display->setGammaRamp(nullptr, ramp.data(), ramp.data()));
}

TEST_F(DisplayWindowTest, pushedEventsReachThePolledReaderAndTheEventProcessor)
{
    OgreExt::EventProcessor processor;
    processor.initialise(engine->window);
    processor.startProcessingEvents(true);
    KeyRecorder recorder;
    processor.addKeyListener(&recorder);
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(engine->display->getSdlWindow());
    event.key.keysym.scancode = SDL_SCANCODE_F5;
    SDL_PushEvent(&event);
    // Nothing here calls processEvents(): rendering a frame must itself deliver the queued event,
    // both to the polled key state and to the listener.
    engine->root().renderOneFrame();
    EXPECT_TRUE(processor.getInputReader()->isKeyDown(OgreExt::KC_F5));
    EXPECT_EQ(std::vector<int>{OgreExt::KC_F5}, recorder.pressed);
}
