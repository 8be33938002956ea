/*
 * Makes the game's window through SDL on X11 and lets Ogre render into a window of its own inside
 * it. The constructor starts SDL video, the option map is built when first asked for, and
 * createWindow() reads the values chosen by then. Later option changes do not touch an existing
 * window; changeMode() resizes it instead, keeping the SDL window, the Ogre window and the
 * InputSystem at one size.
 */
#include "OgreExt/Display.h"

#include "OgreExt/InputSystem.h"
#include "OgreExt/LayerLog.h"
#include "OgreExt/XErrorFilter.h"

#include <OgreException.h>
#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace OgreExt
{
namespace
{
// Set by the constructor and cleared by the destructor, so it is null when there is no display.
Display* gDisplay = nullptr;

const char* const VIDEO_MODE = "Video Mode";
const char* const FULL_SCREEN = "Full Screen";
const char* const RENDERING_DEVICE = "Rendering Device";
// Must match the text of modeText(1024, 768) exactly, as it is looked up in the mode list by
// comparison.
const char* const PREFERRED_MODE = "1024 x 768 @ 32-bit colour";
const char* const VSYNC = "VSync";
const char* const ANTI_ALIASING = "Anti aliasing";
const char* const NO_ANTI_ALIASING = "None";
const char* const ANTI_ALIASING_LEVELS[] = {"Level 1", "Level 2", "Level 3"};

// The configuration names a multisample level by its sample count minus one.
int samplesOf(const std::string& level)
{
    // "Level 3" gives 4 samples. "None" does not match and gives 0, for which createWindow() asks
    // for no multisampling.
    int number = 0;
    return std::sscanf(level.c_str(), "Level %d", &number) == 1 && number > 0 ? number + 1 : 0;
}

// Width and height are the first two digit runs of a mode text.
bool parseMode(const std::string& text, int& width, int& height)
{
    // "1024 x 768 @ 32-bit colour" gives 1024 and 768, and the rest is ignored. An empty text or a
    // size of 0 is refused.
    return std::sscanf(text.c_str(), "%d x %d", &width, &height) == 2 && width > 0 && height > 0;
}
}

Display::Display(Ogre::Root* root)
    : mRoot(root)
{
    gDisplay = this;
    // Video that is already running belongs to someone else, and the destructor then leaves it
    // running. A failed start is only logged; the object stays usable but has no options to offer.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        if (!startX11Video(SDL_INIT_VIDEO))
            LayerLog::error("Display::Display", std::string("no video: ") + SDL_GetError());
        else
            mOwnsVideo = true;
    }
}

// Left to choose, SDL quietly takes its off-screen driver when X11 does not
// come up at once, which happens on a loaded machine when a process starts
// video again after an earlier window (the window then cannot be made): X11
// is asked for by name and given a few more tries.
bool Display::startX11Video(std::uint32_t flags)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    for (int attempt = 1;; ++attempt)
    {
        if (SDL_InitSubSystem(flags) == 0)
            return true;
        // Ten tries with nine pauses between them, so a final failure takes at least 0.9 seconds.
        if (attempt == 10)
            return false;
        SDL_Delay(100);
    }
}

// Takes things down in reverse order: the Ogre window lies inside the SDL window and so goes
// first, and video stops last.
Display::~Display()
{
    if (mWindow != nullptr && mRoot != nullptr && mRoot->getRenderSystem() != nullptr)
        mRoot->destroyRenderTarget(mWindow);
    mWindow = nullptr;
    if (mSdlWindow != nullptr)
        SDL_DestroyWindow(mSdlWindow);
    if (mOwnsVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    gDisplay = nullptr;
}

Display* Display::getSingletonPtr()
{
    return gDisplay;
}

std::string Display::modeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " @ 32-bit colour";
}

// The set drops duplicates, such as one size at several refresh rates, and sorts by width and then
// height, so the first mode is the narrowest.
std::vector<std::string> Display::buildModeList(const std::vector<std::pair<int, int>>& displayModes,
                                                int desktopWidth, int desktopHeight, bool fullScreen)
{
    std::set<std::pair<int, int>> sizes;
    for (const auto& size : displayModes)
        if (size.first > 0 && size.second > 0)
            sizes.insert(size);
    // A window need not match a display mode, so common sizes that fit the desktop are added. A
    // desktop of 1280 by 800 adds 800 x 600 and 1024 x 768, but not 1280 x 1024, which is too
    // high.
    if (!fullScreen)
    {
        const std::pair<int, int> standard[] = {{800, 600}, {1024, 768}, {1280, 1024}};
        for (const auto& size : standard)
            if (size.first <= desktopWidth && size.second <= desktopHeight)
                sizes.insert(size);
    }
    std::vector<std::string> modes;
    for (const auto& size : sizes)
        modes.push_back(modeText(size.first, size.second));
    return modes;
}

// The renderer's name can be asked only with a current OpenGL context, so a hidden window of one
// pixel is made for it and destroyed again.
std::string Display::probeRenderer() const
{
    std::string renderer;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe != nullptr)
    {
        SDL_GLContext context = SDL_GL_CreateContext(probe);
        if (context != nullptr)
        {
            using GetString = const unsigned char* (*)(unsigned);
            auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned GL_RENDERER_NAME = 0x1F01;
            const unsigned char* name = getString != nullptr ? getString(GL_RENDERER_NAME) : nullptr;
            // Copied now, because the text belongs to the context deleted next.
            if (name != nullptr)
                renderer = reinterpret_cast<const char*>(name);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(probe);
    }
    if (renderer.empty())
    {
        // Still one device to choose: the render system stands for it.
        Ogre::RenderSystem* system = mRoot != nullptr ? mRoot->getRenderSystem() : nullptr;
        renderer = system != nullptr ? system->getName() : "OpenGL";
    }
    return renderer;
}

void Display::buildOptions()
{
    // Set even if video is not running: the map then stays empty and is not built again later.
    mOptionsBuilt = true;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    Ogre::ConfigOption fullScreen{FULL_SCREEN, "No", {"Yes", "No"}, false};
    mOptions[FULL_SCREEN] = fullScreen;
    Ogre::ConfigOption device{RENDERING_DEVICE, "", {}, false};
    device.currentValue = probeRenderer();
    device.possibleValues.push_back(device.currentValue);
    mOptions[RENDERING_DEVICE] = device;
    // Starts without a value; refreshModeOption() fills it in below and needs the full screen
    // entry to exist by then.
    mOptions[VIDEO_MODE] = Ogre::ConfigOption{VIDEO_MODE, "", {}, false};
    mOptions[VSYNC] = Ogre::ConfigOption{VSYNC, "No", {"Yes", "No"}, false};
    Ogre::ConfigOption antiAliasing{ANTI_ALIASING, NO_ANTI_ALIASING, {NO_ANTI_ALIASING}, false};
    for (const char* level : ANTI_ALIASING_LEVELS)
        antiAliasing.possibleValues.push_back(level);
    mOptions[ANTI_ALIASING] = antiAliasing;
    refreshModeOption();
}

// Rebuilds the mode list for the present full screen setting. The chosen mode is kept if still
// listed; otherwise it becomes the preferred mode, else the first one, else empty, which
// createWindow() refuses.
void Display::refreshModeOption()
{
    std::vector<std::pair<int, int>> displayModes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            displayModes.emplace_back(mode.w, mode.h);
    }
    // Zeroed, so that a failed query gives a desktop of 0 by 0 and no standard size is added.
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    Ogre::ConfigOption& option = mOptions[VIDEO_MODE];
    option.possibleValues =
        buildModeList(displayModes, desktop.w, desktop.h, mOptions[FULL_SCREEN].currentValue == "Yes");
    const auto& values = option.possibleValues;
    if (std::find(values.begin(), values.end(), option.currentValue) == values.end())
    {
        const bool hasPreferred = std::find(values.begin(), values.end(), PREFERRED_MODE) != values.end();
        option.currentValue = hasPreferred ? PREFERRED_MODE : (values.empty() ? "" : values.front());
    }
}

const Ogre::ConfigOptionMap& Display::getConfigOptions()
{
    if (!mOptionsBuilt)
        buildOptions();
    return mOptions;
}

// Throws for an unknown option or a value not in its list, and changes nothing in that case.
void Display::setConfigOption(const std::string& name, const std::string& value)
{
    getConfigOptions();
    auto option = mOptions.find(name);
    if (option == mOptions.end())
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "Option named '" + name + "' does not exist.",
                    "Display::setConfigOption");
    const auto& values = option->second.possibleValues;
    if (std::find(values.begin(), values.end(), value) == values.end())
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS,
                    "Option '" + name + "' does not accept the value '" + value + "'.",
                    "Display::setConfigOption");
    option->second.currentValue = value;
    // The mode list depends on this option, and the chosen mode may be replaced. Set full screen
    // before the video mode: 800 x 600 chosen for a window is lost if the display lacks that mode.
    if (name == FULL_SCREEN)
        refreshModeOption();
}

// Returns null, with an error logged, if a window exists or can't be made. The window stays owned
// by this object, which destroys it in its destructor.
Ogre::RenderWindow* Display::createWindow(const std::string& name)
{
    const char* const where = "Display::createWindow";
    if (mWindow != nullptr)
    {
        LayerLog::error(where, "the window exists already; '" + name + "' is not made");
        return nullptr;
    }
    getConfigOptions();
    int width = 0;
    int height = 0;
    if (mRoot == nullptr || mRoot->getRenderSystem() == nullptr
        || !parseMode(mOptions[VIDEO_MODE].currentValue, width, height))
    {
        LayerLog::error(where, "no render system or no video mode for '" + name + "'");
        return nullptr;
    }
    const bool fullScreen = mOptions[FULL_SCREEN].currentValue == "Yes";
    mSdlWindow = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
    SDL_SysWMinfo info;
    // SDL reads the version from the structure to know its layout, so it must be filled in before
    // the query.
    SDL_VERSION(&info.version);
    if (mSdlWindow == nullptr || !SDL_GetWindowWMInfo(mSdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        LayerLog::error(where, std::string("cannot make an X11 window: ") + SDL_GetError());
        if (mSdlWindow != nullptr)
            SDL_DestroyWindow(mSdlWindow);
        mSdlWindow = nullptr;
        return nullptr;
    }
    XErrorFilter::install(info.info.x11.display);
    // False keeps Ogre from making a window of its own accord; the one wanted is made below, once
    // its parent is known.
    if (!mRoot->isInitialised())
        mRoot->initialise(false);
    // The engine makes its own window inside ours (so that it can resize it);
    // input still arrives at ours.
    Ogre::NameValuePairList misc;
    misc["parentWindowHandle"] = std::to_string(info.info.x11.window);
    misc["vsync"] = mOptions[VSYNC].currentValue == "Yes" ? "true" : "false";
    const int samples = samplesOf(mOptions[ANTI_ALIASING].currentValue);
    if (samples > 0)
        misc["FSAA"] = std::to_string(samples);
    // Full screen is false here even in full screen mode, because the outer SDL window already
    // takes care of it.
    mWindow = mRoot->createRenderWindow(name, width, height, false, &misc);
    if (InputSystem* input = InputSystem::getSingletonPtr())
        input->setWindowSize(width, height);
    // The game draws its own cursor; relative mode also keeps the pointer in the
    // window.  Where the window system refuses it, the pointer is only hidden.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    hideCursor();
    return mWindow;
}

// Returns false without a window or for a size of 0. The third argument is ignored.
bool Display::changeMode(unsigned width, unsigned height, unsigned)
{
    if (mWindow == nullptr || mSdlWindow == nullptr || width == 0 || height == 0)
        return false;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // In full screen, SDL takes the resolution from the display mode and not from the window size,
    // so the closest mode is set first.
    if ((SDL_GetWindowFlags(mSdlWindow) & SDL_WINDOW_FULLSCREEN) != 0)
    {
        SDL_DisplayMode mode{SDL_PIXELFORMAT_UNKNOWN, w, h, 0, nullptr};
        SDL_DisplayMode closest;
        if (SDL_GetClosestDisplayMode(0, &mode, &closest) != nullptr)
            SDL_SetWindowDisplayMode(mSdlWindow, &closest);
    }
    SDL_SetWindowSize(mSdlWindow, w, h);
    // The inner window is resized separately, and the InputSystem is told so that it works with
    // the new size.
    mWindow->resize(width, height);
    if (InputSystem* input = InputSystem::getSingletonPtr())
        input->setWindowSize(w, h);
    return true;
}

// SDL reads 256 entries from each ramp.
bool Display::setGammaRamp(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue)
{
    if (mSdlWindow == nullptr || red == nullptr || green == nullptr || blue == nullptr)
        return false;
    return SDL_SetWindowGammaRamp(mSdlWindow, red, green, blue) == 0;
}

// A hidden or minimised window is not active. Without an InputSystem to ask about focus, a visible
// window counts as active.
bool Display::isActive() const
{
    if (mWindow == nullptr || mSdlWindow == nullptr)
        return false;
    if ((SDL_GetWindowFlags(mSdlWindow) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
        return false;
    const InputSystem* input = InputSystem::getSingletonPtr();
    return input == nullptr || input->isWindowActive();
}

void Display::hideCursor()
{
    // The query changes nothing, so the cursor is switched off only if it is showing.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE)
        SDL_ShowCursor(SDL_DISABLE);
}
}
