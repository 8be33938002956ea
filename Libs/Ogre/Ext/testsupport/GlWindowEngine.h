#pragma once

#include "WindowTestSkip.h"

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

#ifndef QM_OGRE_PLUGIN_FOLDER
#define QM_OGRE_PLUGIN_FOLDER "/usr/lib/x86_64-linux-gnu/OGRE"
#endif

// The engine with its GL render system and one real window, for the tests that
// need a display (run under xvfb-run).  `available()` is false without one and
// the tests skip; why is reported once (see WindowTestSkip.h), and under
// CI=true the test fails.
class GlWindowEngine
{
public:
    static constexpr const char* WINDOW_NAME = "Layer test window";
    static constexpr const char* DEFAULT_MODE = "800 x 600 @ 32-bit colour";

    // The window waits for `openWindow`, so that what must exist when the root
    // initialises (the overlay system, for plug-ins that register element
    // factories then) can be made first.  `pluginsConfig` names a plugins.cfg
    // the root reads at its start, as the game's does; empty: none.
    struct Deferred
    {
        std::string pluginsConfig;
    };

    explicit GlWindowEngine(const std::string& videoMode = DEFAULT_MODE)
    {
        start("");
        openWindow(videoMode);
    }
    explicit GlWindowEngine(const Deferred& deferred) { start(deferred.pluginsConfig); }

    ~GlWindowEngine()
    {
        display.reset();
        hub.reset();
        input.reset();
        mRoot.reset();
        mLogs.reset();
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    GlWindowEngine(const GlWindowEngine&) = delete;
    GlWindowEngine& operator=(const GlWindowEngine&) = delete;

    // The render system is chosen: the window can open.
    bool ready() const { return display != nullptr; }

    // Initialises the root with the window; false when it cannot.
    bool openWindow(const std::string& videoMode)
    {
        if (!ready() || window != nullptr)
            return window != nullptr;
        display->setConfigOption("Video Mode", videoMode);
        window = display->createWindow(WINDOW_NAME);
        if (window != nullptr)
            hub->attachRenderSystem();
        else
            reportWindowUnavailable("the GL window '" + videoMode + "' cannot open (SDL: " + SDL_GetError() + ")");
        return window != nullptr;
    }

    bool available() const { return window != nullptr; }
    Ogre::Root& root() { return *mRoot; }

    std::unique_ptr<OgreExt::FrameHub> hub;
    std::unique_ptr<OgreExt::InputSystem> input;
    std::unique_ptr<OgreExt::Display> display;
    Ogre::RenderWindow* window = nullptr;

private:
    void start(const std::string& pluginsConfig)
    {
        if (std::getenv("DISPLAY") == nullptr)
        {
            reportWindowUnavailable("no DISPLAY");
            return;
        }
        if (!OgreExt::Display::startX11Video(SDL_INIT_VIDEO | SDL_INIT_EVENTS))
        {
            reportWindowUnavailable(std::string("no SDL video: ") + SDL_GetError());
            return;
        }
        mLogs = std::make_unique<Ogre::LogManager>();
        mLogs->createLog("gl-window-test.log", true, false, true);
        mRoot = std::make_unique<Ogre::Root>(pluginsConfig, "", "");
        mRoot->loadPlugin(QM_OGRE_PLUGIN_FOLDER "/RenderSystem_GL");
        mRoot->loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Plugin_ParticleFX");
        Ogre::RenderSystem* gl = mRoot->getRenderSystemByName("OpenGL Rendering Subsystem");
        if (gl == nullptr)
        {
            reportWindowUnavailable("no GL render system");
            return;
        }
        mRoot->setRenderSystem(gl);
        hub = std::make_unique<OgreExt::FrameHub>(mRoot.get());
        input = std::make_unique<OgreExt::InputSystem>();
        display = std::make_unique<OgreExt::Display>(mRoot.get());
    }

    std::unique_ptr<Ogre::LogManager> mLogs;
    std::unique_ptr<Ogre::Root> mRoot;
};
