#include "GuiPluginWindow.h"

#include <OgreExt/GuiManager.h>

#include <OgreCamera.h>
#include <OgreDataStream.h>
#include <OgreFontManager.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace
{
GuiPluginWindow* gWindow = nullptr;

// The templates the tests build their controls from.
const char* const TEMPLATES = R"(
template element TextArea(T/Text)
{
    metrics_mode pixels
    font_name Test/Sans
    char_height 16
    colour 1 1 1
    width 100
    height 20
}
template container Panel(T/Picture)
{
    metrics_mode pixels
    material Test/Red
    width 16
    height 16
}
template container Panel(T/RowPanel)
{
    metrics_mode pixels
    material Test/Grey
    width 100
    height 20
}
template container ScrollBar(T/Scroll)
{
    metrics_mode pixels
    width 16
    height 100
    track_material Test/White
}
template container Button(T/Expand)
{
    metrics_mode pixels
    button_up_material Test/Blue
    width 16
    height 20
}
template container ListBox(T/List)
{
    metrics_mode pixels
    item_element T/Text
}
)";

class WindowEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { GuiPluginWindow::release(); }
};
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment());
}

GuiPluginWindow& GuiPluginWindow::get()
{
    if (gWindow == nullptr)
        gWindow = new GuiPluginWindow();
    return *gWindow;
}

void GuiPluginWindow::release()
{
    delete gWindow;
    gWindow = nullptr;
}

GuiPluginWindow::GuiPluginWindow()
{
    (void)gEnvironment;
    if (std::getenv("DISPLAY") == nullptr || SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return;
    mFolder = std::filesystem::temp_directory_path() / ("qmguictrls-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
    const std::filesystem::path pluginsCfg = mFolder / "plugins.cfg";
    {
        std::ofstream cfg(pluginsCfg);
        cfg << "PluginFolder=" << QMGUI_PLUGIN_FOLDER << "\nPlugin=Plugin_QuillmarGUI.so\n";
    }
    mLogs = std::make_unique<Ogre::LogManager>();
    mLogs->createLog((mFolder / "qmguictrls-tests.log").string(), true, false, true);
    mRoot = std::make_unique<Ogre::Root>(pluginsCfg.string(), "", "");
    mRoot->loadPlugin(OGRE_PLUGIN_FOLDER "/RenderSystem_GL");
    Ogre::RenderSystem* gl = mRoot->getRenderSystemByName("OpenGL Rendering Subsystem");
    if (gl == nullptr)
        return;
    mRoot->setRenderSystem(gl);
    mHub = std::make_unique<OgreExt::FrameHub>(mRoot.get());
    mInput = std::make_unique<OgreExt::InputSystem>();
    // As the shell does: the overlay system and the layer's GUI before the root
    // initialises, so the plug-in finds the overlay manager.
    mOverlaySystem = new Ogre::OverlaySystem();
    mGui = std::make_unique<OgreExt::GuiSystem>();
    mDisplay = std::make_unique<OgreExt::Display>(mRoot.get());
    mDisplay->setConfigOption("Video Mode", "800 x 600 @ 32-bit colour");
    mWindow = mDisplay->createWindow("GUI controls test window");
    if (mWindow == nullptr)
        return;
    mHub->attachRenderSystem();
    setUpScene();
    mProcessor = std::make_unique<OgreExt::EventProcessor>(mInput.get());
    mProcessor->initialise(mWindow);
    mProcessor->getDispatcher().setLocator(mGui.get());
    mProcessor->startProcessingEvents(true);
    render();
}

void GuiPluginWindow::setUpScene()
{
    // The font is staged from the system's DejaVu fonts, as the game's build does.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", mFolder / "DejaVuSans.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(mFolder.string(), "FileSystem", "General");
    Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
    Ogre::FontPtr font = Ogre::FontManager::getSingleton().create("Test/Sans", "General");
    font->setType(Ogre::FT_TRUETYPE);
    font->setSource("DejaVuSans.ttf");
    font->setTrueTypeSize(16);
    font->setTrueTypeResolution(96);
    font->addCodePointRange(Ogre::Font::CodePointRange(32, 255));
    font->load();
    for (const auto& [name, colour] : {std::pair{"Red", Ogre::ColourValue::Red},
                                       std::pair{"Green", Ogre::ColourValue::Green},
                                       std::pair{"Blue", Ogre::ColourValue::Blue},
                                       std::pair{"White", Ogre::ColourValue::White},
                                       std::pair{"Grey", Ogre::ColourValue(0.5f, 0.5f, 0.5f)}})
        solidMaterial(std::string("Test/") + name, colour);
    parse(TEMPLATES, "qmguictrls-templates.overlay");

    mScene = mRoot->createSceneManager();
    mScene->addRenderQueueListener(mOverlaySystem);
    Ogre::Camera* camera = mScene->createCamera("GuiControlsCamera");
    Ogre::Viewport* viewport = mWindow->addViewport(camera);
    viewport->setBackgroundColour(Ogre::ColourValue::Black);
    viewport->setOverlaysEnabled(true);
}

GuiPluginWindow::~GuiPluginWindow()
{
    if (mWindow != nullptr)
    {
        clear();
        mProcessor.reset();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
        mScene->removeRenderQueueListener(mOverlaySystem);
        mWindow->removeAllViewports();
        mRoot->destroySceneManager(mScene);
    }
    mGui.reset();
    // The overlay system deletes every element factory, the plug-in's too; the
    // root unloads the plug-in after it.
    delete mOverlaySystem;
    mDisplay.reset();
    mHub.reset();
    mInput.reset();
    mRoot.reset();
    mLogs.reset();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

Ogre::Overlay* GuiPluginWindow::overlay(const std::string& name)
{
    Ogre::Overlay* made = Ogre::OverlayManager::getSingleton().create(name);
    made->setZOrder(100);
    made->show();
    mOverlays.push_back(made);
    return made;
}

void GuiPluginWindow::clear()
{
    for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT})
        if (mInput->getMouseButton(button == SDL_BUTTON_LEFT ? 0 : 1))
            release(0, 0, button);
    for (SDL_Scancode code : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT})
        key(code, false);
    frame();
    for (Ogre::Overlay* made : mOverlays)
        mGui->hide(made);
    mOverlays.clear();
    Ogre::OverlayManager::getSingleton().destroyAll();
    Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
}

void GuiPluginWindow::parse(const std::string& script, const std::string& name)
{
    Ogre::DataStreamPtr stream(
        new Ogre::MemoryDataStream(name, const_cast<char*>(script.data()), script.size(), false, true));
    Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
}

void GuiPluginWindow::push(SDL_Event& event)
{
    SDL_PushEvent(&event);
    frame();
}

void GuiPluginWindow::moveTo(int x, int y)
{
    mInput->setCursorPosition(float(x) / WIDTH, float(y) / HEIGHT);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(mDisplay->getSdlWindow());
    push(event);
}

void GuiPluginWindow::press(int x, int y, Uint8 button)
{
    moveTo(x, y);
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = SDL_GetWindowID(mDisplay->getSdlWindow());
    event.button.button = button;
    event.button.state = SDL_PRESSED;
    push(event);
}

void GuiPluginWindow::release(int x, int y, Uint8 button)
{
    moveTo(x, y);
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(mDisplay->getSdlWindow());
    event.button.button = button;
    event.button.state = SDL_RELEASED;
    push(event);
}

void GuiPluginWindow::click(int x, int y, Uint8 button)
{
    press(x, y, button);
    release(x, y, button);
}

void GuiPluginWindow::wheel(int x, int y, int notches)
{
    moveTo(x, y);
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(mDisplay->getSdlWindow());
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(event);
}

void GuiPluginWindow::key(SDL_Scancode code, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(mDisplay->getSdlWindow());
    event.key.keysym.scancode = code;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(event);
}

void GuiPluginWindow::frame()
{
    mRoot->renderOneFrame();
}

void GuiPluginWindow::render()
{
    frame();
    frame();
    mFrame.assign(std::size_t(WIDTH) * HEIGHT * 4, 0);
    Ogre::PixelBox box(WIDTH, HEIGHT, 1, Ogre::PF_BYTE_RGBA, mFrame.data());
    mWindow->copyContentsToMemory(Ogre::Box(0, 0, WIDTH, HEIGHT), box);
}

Ogre::ColourValue GuiPluginWindow::pixel(int x, int y) const
{
    const unsigned char* p = &mFrame[(std::size_t(y) * WIDTH + std::size_t(x)) * 4];
    return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
}

bool GuiPluginWindow::near(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f && std::abs(a.b - b.b) < 0.05f;
}

void GuiPluginWindow::solidMaterial(const std::string& name, const Ogre::ColourValue& colour)
{
    // The engine keeps a pointer to the pixels of a dynamic image.
    static std::vector<std::vector<unsigned char>> pixels;
    pixels.emplace_back(2 * 2 * 4, 0);
    std::vector<unsigned char>& p = pixels.back();
    for (std::size_t i = 0; i < 4; ++i)
    {
        p[i * 4 + 0] = static_cast<unsigned char>(colour.r * 255);
        p[i * 4 + 1] = static_cast<unsigned char>(colour.g * 255);
        p[i * 4 + 2] = static_cast<unsigned char>(colour.b * 255);
        p[i * 4 + 3] = 255;
    }
    Ogre::Image image;
    image.loadDynamicImage(p.data(), 2, 2, Ogre::PF_BYTE_RGBA);
    Ogre::TextureManager::getSingleton().loadImage(name + "Tex", "General", image);
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, "General");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    pass->createTextureUnitState(name + "Tex");
}
