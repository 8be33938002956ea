/*
 * Brings up SDL, the engine and then the layer's own objects, each step building on the one
 * before, and takes them down in a fixed order. Giving up early leaves window null, which is what
 * available() reports; the other members are for use only when it returns true.
 */
#pragma once

#include "OgreExt/Display.h"
#include "OgreExt/FrameHub.h"
#include "OgreExt/InputSystem.h"

#include <OgreLogManager.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

// The engine with its GL render system and one real window, for the tests that
// need a display (run under xvfb-run).  `available()` is false without one and
// the tests skip.
class GlWindowEngine
{
public:
    static constexpr const char* WINDOW_NAME = "Layer test window";

    explicit GlWindowEngine(const std::string& videoMode = "800 x 600 @ 32-bit colour")
    {
        // Without DISPLAY the test ends here before SDL is touched.
        if (std::getenv("DISPLAY") == nullptr || SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return;
        // Made before the root, which would otherwise create a log manager of its own. The log is
        // the default one and writes no file.
        mLogs = std::make_unique<Ogre::LogManager>();
        mLogs->createLog("gl-window-test.log", true, false, true);
        mRoot = std::make_unique<Ogre::Root>("", "", "");
        const std::string folder = "/usr/lib/x86_64-linux-gnu/OGRE/";
        // The plugin registers the render system, so it must be loaded before the lookup by name.
        mRoot->loadPlugin(folder + "RenderSystem_GL");
        mRoot->loadPlugin(folder + "Plugin_ParticleFX");
        Ogre::RenderSystem* gl = mRoot->getRenderSystemByName("OpenGL Rendering Subsystem");
        if (gl == nullptr)
            return;
        mRoot->setRenderSystem(gl);
        hub = std::make_unique<OgreExt::FrameHub>(mRoot.get());
        input = std::make_unique<OgreExt::InputSystem>();
        display = std::make_unique<OgreExt::Display>(mRoot.get());
        display->setConfigOption("Video Mode", videoMode);
        window = display->createWindow(WINDOW_NAME);
        hub->attachRenderSystem();
    }

    ~GlWindowEngine()
    {
        // Spelled out because the members' own destruction would run in reverse order of
        // declaration and take the root away before the display and the hub. Resetting an empty
        // pointer does nothing, so this also serves a constructor that gave up early.
        display.reset();
        hub.reset();
        input.reset();
        mRoot.reset();
        mLogs.reset();
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool available() const { return window != nullptr; }
    // Dereferences without a check, so ask available() first.
    Ogre::Root& root() { return *mRoot; }

    std::unique_ptr<OgreExt::FrameHub> hub;
    std::unique_ptr<OgreExt::InputSystem> input;
    std::unique_ptr<OgreExt::Display> display;
    // Not owned; no longer valid once the display and root are gone.
    Ogre::RenderWindow* window = nullptr;

private:
    std::unique_ptr<Ogre::LogManager> mLogs;
    std::unique_ptr<Ogre::Root> mRoot;
};
