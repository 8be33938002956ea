#pragma once

// The whole game in the test process with the modules the program registers:
// a copy of the staged installation (see TestInstallation.h), the application
// set up in it as the program entry does, and the main loop played one frame
// at a time on an injected clock, switching modules as the loop would.  A
// player's clicks and keys go through SDL's event queue (PlayerInput), aimed
// at an element's centre by its name.

#include "GameModuleManager.h"
#include "GameModules.h"
#include "MainMenuModule.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "QuillmarApplication.h"
#include "SLMapStateMachine.h"
#include "TestInstallation.h"

#include "OgreExt/Clock.h"
#include "PlayerInput.h"

#include <OgreImage.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

class FrontStagedGame
{
public:
    static constexpr std::uint32_t FRAME_MS = 34;

    // `prepare` changes the installation before the application reads it.
    explicit FrontStagedGame(const std::function<void(TestInstallation&)>& prepare = {})
        : mapStates(createGameMapStateMachine())
    {
        mPreviousFolder = fs::current_path();
        fs::current_path(installation.path("bin"));
        OgreExt::Clock::setSource([this] { return mTicks; });
        // Clouds drift wherever the clock-seeded picture numbers put them.
        installation.editConfig("gamecfg.xml", "<boolean name=\"ShowClouds\" value=\"true\" />",
                                "<boolean name=\"ShowClouds\" value=\"false\" />");
        // A player who has played before, unless the preparation takes it away.
        addProfile(installation, u"Player", true);
        if (prepare)
            prepare(installation);
        // Every game here is a start of the program.
        g_FirstMenuStart = true;
        application = std::make_unique<QuillmarApplication>();
        try
        {
            if (!application->setup(true))
                return;
            registerGameModules(*application);
        }
        catch (const std::exception& error)
        {
            std::cerr << "FrontStagedGame: the application's setup failed: " << error.what() << '\n';
            return;
        }
        menu = dynamic_cast<MainMenuModule*>(modules().getModule(MainMenuModule::MODULE_NAME).get());
    }

    ~FrontStagedGame()
    {
        endLoop();
        application.reset();
        OgreExt::Clock::setSource(nullptr);
        fs::current_path(mPreviousFolder);
    }

    // A preparation: the menu over its still picture, no battle to build.
    static void withoutBackground(TestInstallation& installation)
    {
        installation.editConfig("gamecfg.xml", "<boolean name=\"BackMission\" value=\"true\" />",
                                "<boolean name=\"BackMission\" value=\"false\" />");
    }

    // A profile in the installation's save folder, as the profile dialog
    // leaves it.
    static void addProfile(TestInstallation& installation, const StringW& name, bool lastUsed)
    {
        ProfileManager profiles(installation.path("save").string());
        if (Profile* profile = profiles.createProfile(name, true))
        {
            profile->putUserValue("LastUsed", lastUsed);
            profile->save();
        }
    }
    // A preparation: the first start of a new player.
    static void withoutProfiles(TestInstallation& installation) { fs::remove_all(installation.path("save")); }

    bool ready() const { return menu != nullptr; }
    GameModuleManager& modules() const { return *application->getModuleManager(); }

    // What the main loop does with a requested module: activation, then
    // the user's options.
    void start(const std::string& name)
    {
        modules().activate(name);
        enterCurrent();
    }

    // One frame the frame time after the last; false when the loop of the
    // running module ended, which then goes on to the next requested
    // module as the main loop would, when `follow` allows it.
    bool frame(bool follow = false)
    {
        mTicks += FRAME_MS;
        const bool going = application->getRoot()->renderOneFrame(float(FRAME_MS) / 1000.0f);
        if (!going)
        {
            leaveRunning();
            if (follow && modules().getModule(modules().getActiveModuleName()))
                enterCurrent();
        }
        return going;
    }
    bool frames(int count)
    {
        for (int i = 0; i < count; ++i)
            if (!frame())
                return false;
        return true;
    }
    // The running module deactivated as the loop does when it ends.
    void endLoop() { leaveRunning(); }
    bool isRunning() const { return static_cast<bool>(mRunning); }
    std::string runningName() const { return mRunning ? mRunning->getName() : std::string(); }

    // The player's hands.
    PlayerInput hands() const { return PlayerInput(int(window().getWidth()), int(window().getHeight())); }
    // The cursor to the centre of the named element, pressed and released
    // there, a frame before and between each step.  False when the element is missing
    // or a frame ended the loop.
    bool click(const std::string& element)
    {
        int x = 0;
        int y = 0;
        // Drawn first: an element shown since the last frame has its place
        // on the screen only once it was drawn there.
        if (!frame() || !centreOf(element, x, y))
            return false;
        hands().moveTo(x, y);
        if (!frame())
            return false;
        hands().button(true);
        if (!frame())
            return false;
        hands().button(false);
        return frame();
    }
    // A click that ends the running module's loop, at once or within a few
    // frames; false when the element is missing or the loop goes on.
    bool clickEndsLoop(const std::string& element)
    {
        if (!Ogre::OverlayManager::getSingleton().hasOverlayElement(element))
            return false;
        if (!click(element))
            return true;
        for (int i = 0; i < 4; ++i)
            if (!frame())
                return true;
        return false;
    }
    // The named entry clicked, emptied with End and Backspace taps, and the
    // text typed into it; false when the entry is missing or the loop ended.
    bool typeInto(const std::string& element, const std::string& text)
    {
        if (!click(element) || !press(SDL_SCANCODE_END))
            return false;
        const std::size_t length = Ogre::OverlayManager::getSingleton().getOverlayElement(element)->getCaption().size();
        for (std::size_t i = 0; i < length; ++i)
            if (!press(SDL_SCANCODE_BACKSPACE))
                return false;
        hands().text(text.c_str());
        return frame();
    }
    // A key struck and let go over two frames.
    bool press(SDL_Scancode key)
    {
        hands().key(true, key);
        if (!frame())
            return false;
        hands().key(false, key);
        return frame();
    }
    bool centreOf(const std::string& name, int& x, int& y) const
    {
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        if (!overlays.hasOverlayElement(name))
            return false;
        Ogre::OverlayElement* element = overlays.getOverlayElement(name);
        const float width = float(window().getWidth());
        const float height = float(window().getHeight());
        x = int(std::floor((element->_getDerivedLeft() + element->_getWidth() / 2.0f) * width));
        y = int(std::floor((element->_getDerivedTop() + element->_getHeight() / 2.0f) * height));
        return true;
    }

    // The window drawn once more and read back, without the alpha the
    // drawing leaves, which is no part of what a player sees.
    Ogre::Image picture()
    {
        frame();
        Ogre::Image image(Ogre::PF_BYTE_RGB, window().getWidth(), window().getHeight());
        Ogre::PixelBox box = image.getPixelBox();
        window().copyContentsToMemory(box, box);
        return image;
    }
    // Kept as `name` in the stage's screenshots folder for a look by eye.
    static void keep(const Ogre::Image& image, const std::string& name)
    {
        const fs::path shots = fs::path(QM_STAGE_DIR).parent_path() / "screenshots";
        fs::create_directories(shots);
        Ogre::Image copy(image);
        copy.save((shots / name).string());
    }

    Ogre::RenderWindow& window() const { return *application->getWindow(); }
    std::string log() const { return TestInstallation::read(installation.path("Quillmar.log")); }

    // Made first, as the program entry makes it.
    std::unique_ptr<SLMapStateMachine> mapStates;
    TestInstallation installation;
    std::unique_ptr<QuillmarApplication> application;
    MainMenuModule* menu = nullptr;   // owned by the module manager

private:
    void enterCurrent()
    {
        mRunning = modules().getModule(modules().getActiveModuleName());
        if (!mRunning)
            return;
        application->setVideoMode("1024 x 768 @ 32-bit colour");
        mRunning->activate();
        application->applyUserOptions(true);
    }
    void leaveRunning()
    {
        if (!mRunning)
            return;
        application->removeAllTimers();
        SharedRef<GameModule> running = mRunning;
        mRunning = SharedRef<GameModule>();
        running->deactivate();
    }

    SharedRef<GameModule> mRunning;
    fs::path mPreviousFolder;
    std::uint32_t mTicks = 0;
};
