#pragma once

#include "GlWindowEngine.h"
#include "ScratchFolder.h"

#include "OgreExt/EventProcessor.h"
#include "OgreExt/GuiSystem.h"

#include <OgreCamera.h>
#include <OgreColourValue.h>
#include <OgreDataStream.h>
#include <OgreFontManager.h>
#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgrePass.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// A real GL window that draws overlays, for the tests of the layer, its GUI
// plug-in and the game's screens (run under xvfb-run; without a display
// `available()` is false and the tests skip).  It owns the overlay system and
// the layer's GUI system, made before the root initialises as the shell makes
// them; on request the event processor wired to the GUI system, the font
// "Test/Sans" and solid materials.  Input is pushed into SDL's queue and
// delivered by the next frame; grab() reads the window back for pixel probes.
// One at a time (the engine's singletons); main thread only.
class GuiTestWindow
{
public:
    struct Options
    {
        int width = 800;
        int height = 600;
        // The event processor from the start (see startEvents).
        bool events = false;
        // Plug-ins the root loads from a plugins.cfg at its start, as the game does.
        std::string pluginFolder = {};
        std::vector<std::string> plugins = {};
    };

    GuiTestWindow() : GuiTestWindow(Options()) {}
    explicit GuiTestWindow(const Options& options)
        : engine(GlWindowEngine::Deferred{writePluginsConfig(options)}),
          mWidth(options.width),
          mHeight(options.height)
    {
        if (!engine.ready())
            return;
        mOverlaySystem = std::make_unique<Ogre::OverlaySystem>();
        gui = std::make_unique<OgreExt::GuiSystem>();
        if (!engine.openWindow(std::to_string(mWidth) + " x " + std::to_string(mHeight) + " @ 32-bit colour"))
            return;
        mScene = engine.root().createSceneManager();
        mScene->addRenderQueueListener(mOverlaySystem.get());
        mCamera = mScene->createCamera("GuiTestWindowCamera");
        Ogre::Viewport* viewport = engine.window->addViewport(mCamera);
        viewport->setBackgroundColour(Ogre::ColourValue::Black);
        viewport->setOverlaysEnabled(true);
        if (options.events)
            startEvents();
    }

    ~GuiTestWindow()
    {
        if (available())
        {
            stopEvents();
            clear();
            Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
            mScene->removeRenderQueueListener(mOverlaySystem.get());
            engine.window->removeAllViewports();
            engine.root().destroySceneManager(mScene);
        }
        gui.reset();
        // Deletes every element factory, a plug-in's too; the root unloads the
        // plug-in after it.
        mOverlaySystem.reset();
    }

    GuiTestWindow(const GuiTestWindow&) = delete;
    GuiTestWindow& operator=(const GuiTestWindow&) = delete;

    bool available() const { return engine.available(); }
    // The scene the window's viewport shows, and its camera; null while unavailable.
    // Scene-drawing tests place objects here and aim the camera themselves.
    Ogre::SceneManager* sceneManager() const { return mScene; }
    Ogre::Camera* camera() const { return mCamera; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // The event processor, reading the window's SDL queue and hit-testing
    // through the GUI system; what was queued before is dropped.
    OgreExt::EventProcessor& startEvents()
    {
        stopEvents();
        processor = std::make_unique<OgreExt::EventProcessor>(engine.input.get());
        processor->initialise(engine.window);
        processor->getDispatcher().setLocator(gui.get());
        processor->startProcessingEvents(true);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return *processor;
    }
    void stopEvents()
    {
        if (processor == nullptr)
            return;
        processor->getDispatcher().setLocator(nullptr);
        processor.reset();
    }

    // The font "Test/Sans", TrueType 16 at 96 dpi, staged from the system's
    // DejaVu fonts as the game's build stages its own.
    void loadFont()
    {
        if (Ogre::FontManager::getSingleton().resourceExists("Test/Sans", "General"))
            return;
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   mScratch.path() / "DejaVuSans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(mScratch.path().string(), "FileSystem",
                                                                       "General");
        Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
        Ogre::FontPtr font = Ogre::FontManager::getSingleton().create("Test/Sans", "General");
        font->setType(Ogre::FT_TRUETYPE);
        font->setSource("DejaVuSans.ttf");
        font->setTrueTypeSize(16);
        font->setTrueTypeResolution(96);
        font->addCodePointRange(Ogre::Font::CodePointRange(32, 255));
        font->load();
    }

    // "Test/Red", "Test/Green", "Test/Blue", "Test/White" and "Test/Grey" (half
    // of each channel).
    static void makeSolidMaterials()
    {
        solid("Test/Red", Ogre::ColourValue::Red);
        solid("Test/Green", Ogre::ColourValue::Green);
        solid("Test/Blue", Ogre::ColourValue::Blue);
        solid("Test/White", Ogre::ColourValue::White);
        solid("Test/Grey", Ogre::ColourValue(0.5f, 0.5f, 0.5f));
    }

    // An unlit material of one colour; `texture` names its texture (default:
    // the material's name and "Tex").
    static void solid(const std::string& name, const Ogre::ColourValue& colour, const std::string& texture = "")
    {
        const std::string textureName = texture.empty() ? name + "Tex" : texture;
        Ogre::TextureManager::getSingleton().loadImage(textureName, "General", image(colour));
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, "General");
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->createTextureUnitState(textureName);
    }

    // Loads an unloaded texture of `solid` again (it has no file to reload from).
    static void reload(const std::string& texture, const Ogre::ColourValue& colour)
    {
        Ogre::TextureManager::getSingleton().getByName(texture, "General")->loadImage(image(colour));
    }

    // Compiles an overlay script given as text.
    static void parse(const std::string& script, const std::string& name)
    {
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream(name, const_cast<char*>(script.data()), script.size(), false, true));
        Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
    }

    // A shown overlay, destroyed by `clear`.
    Ogre::Overlay* overlay(const std::string& name, Ogre::ushort zOrder = 100)
    {
        Ogre::Overlay* made = Ogre::OverlayManager::getSingleton().create(name);
        made->setZOrder(zOrder);
        made->show();
        own(made);
        return made;
    }
    // An overlay made elsewhere (by a script), hidden and destroyed by `clear`.
    void own(Ogre::Overlay* overlay) { mOverlays.push_back(overlay); }

    // Destroys every overlay and every element that is not a template; the
    // overlays of `overlay` are hidden through the GUI system first, so none
    // stays a keeper.
    void clear()
    {
        for (Ogre::Overlay* made : mOverlays)
            gui->hide(made);
        mOverlays.clear();
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
    }

    // One frame: the event processor, a frame-hub listener, delivers everything
    // pushed so far; then the overlays are laid out and drawn, which is what
    // hit tests read.
    void frame() { engine.root().renderOneFrame(); }

    // Two frames (pixel-metric elements settle in their second), then grab().
    void render()
    {
        frame();
        frame();
        grab();
    }

    // Input through the window system, delivered by the next frame.
    void moveBy(int dx, int dy)
    {
        SDL_Event event = windowEvent(SDL_MOUSEMOTION);
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        SDL_PushEvent(&event);
    }
    // The cursor placed at a pixel, then a motion of no distance.
    void moveTo(int x, int y)
    {
        engine.input->setCursorPosition(float(x) / float(mWidth), float(y) / float(mHeight));
        moveBy(0, 0);
    }
    void button(bool down, Uint8 which = SDL_BUTTON_LEFT)
    {
        SDL_Event event = windowEvent(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
        event.button.button = which;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    // Positive notches turn the wheel away from the user.
    void wheel(int notches)
    {
        SDL_Event event = windowEvent(SDL_MOUSEWHEEL);
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&event);
    }
    void key(bool down, SDL_Scancode code)
    {
        SDL_Event event = windowEvent(down ? SDL_KEYDOWN : SDL_KEYUP);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        SDL_PushEvent(&event);
    }
    // A key struck and let go; `text` is what the keyboard layout types with it.
    void tap(SDL_Scancode code, const char* text = nullptr)
    {
        key(true, code);
        if (text != nullptr)
        {
            SDL_Event typed = windowEvent(SDL_TEXTINPUT);
            std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", text);
            SDL_PushEvent(&typed);
        }
        key(false, code);
    }

    // What the window shows now, at its present size.
    void grab()
    {
        mFrameWidth = int(engine.window->getWidth());
        mFrameHeight = int(engine.window->getHeight());
        mFrame.assign(std::size_t(mFrameWidth) * std::size_t(mFrameHeight) * 4, 0);
        Ogre::PixelBox box(mFrameWidth, mFrameHeight, 1, Ogre::PF_BYTE_RGBA, mFrame.data());
        engine.window->copyContentsToMemory(Ogre::Box(0, 0, mFrameWidth, mFrameHeight), box);
    }

    // A pixel of the last grab().
    Ogre::ColourValue pixel(int x, int y) const
    {
        const unsigned char* p = &mFrame[(std::size_t(y) * std::size_t(mFrameWidth) + std::size_t(x)) * 4];
        return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    // Colours alike in each channel, alpha aside.
    static bool near(const Ogre::ColourValue& a, const Ogre::ColourValue& b, float tolerance = 0.05f)
    {
        return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
    }
    bool pixelIs(int x, int y, const Ogre::ColourValue& colour, float tolerance = 0.05f) const
    {
        return near(pixel(x, y), colour, tolerance);
    }
    // Pixels of the rectangle [left, right) × [top, bottom) that show `colour`.
    int pixelsOf(const Ogre::ColourValue& colour, int left, int top, int right, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (pixelIs(x, y, colour))
                    ++count;
        return count;
    }
    // Pixels of the rectangle that are not the black background.
    int litPixels(int left, int top, int right, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const Ogre::ColourValue p = pixel(x, y);
                if (p.r + p.g + p.b > 0.3f)
                    ++count;
            }
        return count;
    }

private:
    // Files the engine reads (plugins.cfg, the font), gone with the window;
    // one per process, so test programs running side by side do not share it.

    std::string writePluginsConfig(const Options& options) const
    {
        if (options.plugins.empty())
            return "";
        const std::filesystem::path file = mScratch.path() / "plugins.cfg";
        std::ofstream cfg(file);
        cfg << "PluginFolder=" << options.pluginFolder << "\n";
        for (const std::string& plugin : options.plugins)
            cfg << "Plugin=" << plugin << "\n";
        return file.string();
    }

    static Ogre::Image image(const Ogre::ColourValue& colour)
    {
        Ogre::Image result(Ogre::PF_BYTE_RGBA, 2, 2);
        Ogre::uchar* p = result.getData();
        for (int i = 0; i < 4; ++i)
        {
            p[i * 4 + 0] = Ogre::uchar(colour.r * 255);
            p[i * 4 + 1] = Ogre::uchar(colour.g * 255);
            p[i * 4 + 2] = Ogre::uchar(colour.b * 255);
            p[i * 4 + 3] = 255;
        }
        return result;
    }

    // Every event of a window keeps the window's id at the same place, after
    // its type and time.
    SDL_Event windowEvent(Uint32 type) const
    {
        SDL_Event event{};
        event.type = type;
        event.window.windowID = SDL_GetWindowID(engine.display->getSdlWindow());
        return event;
    }

    ScratchFolder mScratch{"qm-test-window"};

public:
    GlWindowEngine engine;
    std::unique_ptr<OgreExt::GuiSystem> gui;
    // Null until startEvents().
    std::unique_ptr<OgreExt::EventProcessor> processor;

private:
    int mWidth;
    int mHeight;
    std::unique_ptr<Ogre::OverlaySystem> mOverlaySystem;
    Ogre::SceneManager* mScene = nullptr;
    Ogre::Camera* mCamera = nullptr;
    std::vector<Ogre::Overlay*> mOverlays;
    std::vector<unsigned char> mFrame;
    int mFrameWidth = 0;
    int mFrameHeight = 0;
};
