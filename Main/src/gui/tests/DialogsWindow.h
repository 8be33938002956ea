#pragma once

#include "GlWindowEngine.h"

#include <OgreExt/GuiSystem.h>

#include <OgreCamera.h>
#include <OgreFontManager.h>
#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgrePass.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A 1024 x 768 GL window with the overlay and GUI systems, the font
// "Test/Sans" and solid materials "Test/Red", "Test/Green", "Test/Blue" and
// "Test/Grey", for tests that draw overlays and probe their pixels.
// `available()` is false without a display (run under xvfb-run).
class DialogsWindow
{
public:
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 768;

    DialogsWindow() : engine("1024 x 768 @ 32-bit colour")
    {
        if (!engine.available())
            return;
        mOverlaySystem = std::make_unique<Ogre::OverlaySystem>();
        gui = std::make_unique<OgreExt::GuiSystem>();
        const std::filesystem::path fonts = std::filesystem::temp_directory_path() / "qm-dialogs-test-fonts";
        std::filesystem::create_directories(fonts);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts / "DejaVuSans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(fonts.string(), "FileSystem", "General");
        Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
        Ogre::FontPtr font = Ogre::FontManager::getSingleton().create("Test/Sans", "General");
        font->setType(Ogre::FT_TRUETYPE);
        font->setSource("DejaVuSans.ttf");
        font->setTrueTypeSize(16);
        font->setTrueTypeResolution(96);
        font->addCodePointRange(Ogre::Font::CodePointRange(32, 255));
        font->load();
        mScene = engine.root().createSceneManager();
        mScene->addRenderQueueListener(mOverlaySystem.get());
        Ogre::Viewport* viewport = engine.window->addViewport(mScene->createCamera("DialogsCamera"));
        viewport->setBackgroundColour(Ogre::ColourValue::Black);
        viewport->setOverlaysEnabled(true);
        solid("Test/Red", Ogre::ColourValue::Red);
        solid("Test/Green", Ogre::ColourValue::Green);
        solid("Test/Blue", Ogre::ColourValue::Blue);
        solid("Test/Grey", Ogre::ColourValue(0.5f, 0.5f, 0.5f));
    }
    ~DialogsWindow()
    {
        if (!engine.available())
            return;
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
        mScene->removeRenderQueueListener(mOverlaySystem.get());
        engine.window->removeAllViewports();
        engine.root().destroySceneManager(mScene);
        gui.reset();
        mOverlaySystem.reset();
    }
    DialogsWindow(const DialogsWindow&) = delete;
    DialogsWindow& operator=(const DialogsWindow&) = delete;

    bool available() const { return engine.available(); }

    // A material of one colour; `texture` names its texture.
    static void solid(const std::string& name, const Ogre::ColourValue& colour, const std::string& texture = "")
    {
        const std::string textureName = texture.empty() ? name + "Tex" : texture;
        std::vector<Ogre::uchar> pixels;
        Ogre::TextureManager::getSingleton().loadImage(textureName, "General", image(colour, pixels));
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, "General");
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->createTextureUnitState(textureName);
    }

    // Loads an unloaded texture of `solid` again (it has no file to reload from).
    static void reload(const std::string& texture, const Ogre::ColourValue& colour)
    {
        std::vector<Ogre::uchar> pixels;
        Ogre::TextureManager::getSingleton().getByName(texture, "General")->loadImage(image(colour, pixels));
    }

    // What the window shows now (the code under test rendered it).
    void grab()
    {
        mFrame.assign(std::size_t(WIDTH) * HEIGHT * 4, 0);
        Ogre::PixelBox box(WIDTH, HEIGHT, 1, Ogre::PF_BYTE_RGBA, mFrame.data());
        engine.window->copyContentsToMemory(Ogre::Box(0, 0, WIDTH, HEIGHT), box);
    }
    Ogre::ColourValue pixel(int x, int y) const
    {
        const Ogre::uchar* p = &mFrame[(std::size_t(y) * WIDTH + std::size_t(x)) * 4];
        return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    bool pixelIs(int x, int y, const Ogre::ColourValue& colour) const
    {
        const Ogre::ColourValue p = pixel(x, y);
        return std::abs(p.r - colour.r) < 0.05f && std::abs(p.g - colour.g) < 0.05f
               && std::abs(p.b - colour.b) < 0.05f;
    }

    GlWindowEngine engine;
    std::unique_ptr<OgreExt::GuiSystem> gui;

private:
    static Ogre::Image image(const Ogre::ColourValue& colour, std::vector<Ogre::uchar>& pixels)
    {
        pixels.assign(4 * 4, 255);
        for (int i = 0; i < 4; ++i)
        {
            pixels[i * 4 + 0] = Ogre::uchar(colour.r * 255);
            pixels[i * 4 + 1] = Ogre::uchar(colour.g * 255);
            pixels[i * 4 + 2] = Ogre::uchar(colour.b * 255);
        }
        Ogre::Image result;
        result.loadDynamicImage(pixels.data(), 2, 2, Ogre::PF_BYTE_RGBA);
        return result;
    }

    std::unique_ptr<Ogre::OverlaySystem> mOverlaySystem;
    Ogre::SceneManager* mScene = nullptr;
    std::vector<Ogre::uchar> mFrame;
};
