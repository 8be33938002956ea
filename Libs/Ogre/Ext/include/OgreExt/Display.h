#pragma once

#include <OgreConfigOptionMap.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace Ogre
{
class RenderWindow;
class Root;
}

namespace OgreExt
{
// The game window: an SDL window with the engine's render window on it, and the
// render-system options in the forms the game's configuration uses:
// - "Video Mode": "W x H @ 32-bit colour" for every mode of the display, plus,
//   in a window, the standard sizes 800 x 600, 1024 x 768 and 1280 x 1024 that
//   fit the desktop (the colour depth is part of the text only);
// - "Full Screen": "Yes" / "No";
// - "Rendering Device": one value, the graphics driver's renderer name (the
//   engine's GL render system has no such option);
// - "VSync": "Yes" / "No";
// - "Anti aliasing": "None" or "Level 1" to "Level 3", the multisample count
//   minus one, as the configuration tool writes it.
// It also changes the window's mode, sets the display's gamma ramp when the
// window system allows it (quietly nothing otherwise), tells whether the window
// has the focus, and keeps the system's mouse pointer hidden: the game draws
// its own cursor.  Singleton; main thread only.
class Display
{
public:
    // Starts SDL's video subsystem when the shell has not.  Without a display the
    // options are empty and no window can be made.
    explicit Display(Ogre::Root* root);
    ~Display();
    static Display* getSingletonPtr();
    // Starts SDL's subsystems `flags` (video among them) on its X11 driver, the
    // one the window is made for; false, with SDL's error set, when X11 does
    // not come up.
    static bool startX11Video(std::uint32_t flags);

    const Ogre::ConfigOptionMap& getConfigOptions();
    // Throws Ogre's invalid-parameters exception for an unknown option or a
    // value the option does not list, as a render system does.
    void setConfigOption(const std::string& name, const std::string& value);

    // Makes the window with the present options and the given name (the engine
    // finds it by that name later).  Null, with an error in the log, when it
    // cannot be made.  Initialises the root when it is not yet.
    Ogre::RenderWindow* createWindow(const std::string& name);
    Ogre::RenderWindow* getWindow() const { return mWindow; }
    SDL_Window* getSdlWindow() const { return mSdlWindow; }

    // Resizes the window (the depth is accepted and ignored); false without a
    // window or for a zero size.
    bool changeMode(unsigned width, unsigned height, unsigned depth);
    // 256 entries per channel; false when there is no window or the window
    // system refuses.
    bool setGammaRamp(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue);
    // The window exists, is shown and has the input focus.
    bool isActive() const;
    // Hides the system's pointer if something showed it again; cheap.
    void hideCursor();

    // "W x H @ 32-bit colour".
    static std::string modeText(int width, int height);
    // The "Video Mode" list: `displayModes` (width, height) in the display's
    // order without repeats, then for a window the standard sizes up to the
    // desktop, all sorted by width then height.
    static std::vector<std::string> buildModeList(const std::vector<std::pair<int, int>>& displayModes,
                                                  int desktopWidth, int desktopHeight, bool fullScreen);

private:
    void buildOptions();
    void refreshModeOption();
    std::string probeRenderer() const;

    Ogre::Root* mRoot;
    Ogre::RenderWindow* mWindow = nullptr;
    SDL_Window* mSdlWindow = nullptr;
    Ogre::ConfigOptionMap mOptions;
    bool mOptionsBuilt = false;
    bool mOwnsVideo = false;
};
}
