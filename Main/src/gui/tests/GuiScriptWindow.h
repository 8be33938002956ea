#pragma once

#include "GlWindowEngine.h"
#include "ScriptTestSupport.h"

#include <OgreExt/EventProcessor.h>
#include <OgreExt/GuiSystem.h>

#include <OgreCamera.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>

#include <SDL.h>

#include <memory>

// A real 800 x 600 window with the overlay system, the GUI system and the
// event processor, so tests drive elements with window-system events pushed
// into SDL's queue.  `available()` is false without a display.
class GuiScriptWindow
{
public:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    GuiScriptWindow() : engine("800 x 600 @ 32-bit colour")
    {
        if (!engine.available())
            return;
        mOverlaySystem = std::make_unique<Ogre::OverlaySystem>();
        gui = std::make_unique<OgreExt::GuiSystem>();
        processor = std::make_unique<OgreExt::EventProcessor>();
        processor->initialise(engine.window);
        processor->getDispatcher().setLocator(gui.get());
        processor->startProcessingEvents(true);
        mScene = engine.root().createSceneManager();
        mScene->addRenderQueueListener(mOverlaySystem.get());
        engine.window->addViewport(mScene->createCamera("GuiScriptWindowCamera"))->setOverlaysEnabled(true);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~GuiScriptWindow()
    {
        if (!engine.available())
            return;
        processor->getDispatcher().setLocator(nullptr);
        mScene->removeRenderQueueListener(mOverlaySystem.get());
        engine.window->removeAllViewports();
        engine.root().destroySceneManager(mScene);
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
        processor.reset();
        gui.reset();
        mOverlaySystem.reset();
    }
    GuiScriptWindow(const GuiScriptWindow&) = delete;
    GuiScriptWindow& operator=(const GuiScriptWindow&) = delete;

    bool available() const { return engine.available(); }

    // One frame: the event processor, a frame-hub listener, delivers
    // everything pushed so far; then the overlays are laid out and drawn,
    // which is what hit tests read.
    void frame() { engine.root().renderOneFrame(); }

    void moveBy(int dx, int dy)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId();
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        SDL_PushEvent(&event);
    }
    void button(bool down, Uint8 which = SDL_BUTTON_LEFT)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId();
        event.button.button = which;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    void key(bool down, SDL_Scancode scancode)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }
    void tap(SDL_Scancode scancode)
    {
        key(true, scancode);
        key(false, scancode);
    }

    GlWindowEngine engine;
    std::unique_ptr<OgreExt::GuiSystem> gui;
    std::unique_ptr<OgreExt::EventProcessor> processor;

private:
    Uint32 windowId() const { return SDL_GetWindowID(engine.display->getSdlWindow()); }

    std::unique_ptr<Ogre::OverlaySystem> mOverlaySystem;
    Ogre::SceneManager* mScene = nullptr;
};
