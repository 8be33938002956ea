// The game program with one test module, for the entry and script-function
// tests: "TestModule" makes a scene, a camera and a viewport with the overlay
// system as render-queue listener (so overlays draw), and each frame calls the
// script function on_test_frame (frame number since this activation) when a
// script defined it.
// Scripts reach the module's state through test_current_keeper () (the name
// of the current modal overlay, or "") and test_frame_count (); they press and
// release keys as the player would with test_key (key code, down), and stand in
// for the profile menu with test_choose_profile (name) and
// test_current_profile (), and for the options menus with
// test_set_profile_value (key, kind, text); test_user_options () tells the
// media, display and window settings in force; test_message_box (text) shows
// the game's message box; test_splash (shown) and test_splash_progress () work
// the loading screen; test_particle_templates () lists the particle templates
// and test_add_particle_template (name) makes an empty one.

#include "GameEntry.h"
#include "GameModule.h"
#include "GameModuleManager.h"
#include "Log.h"
#include "LoadingScreen.h"
#include "MediaCenter.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "TextConvert.h"
#include "QuillmarApplication.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "ScriptTarget.h"

#include "OgreExt/GuiSystem.h"
#include "OgreExt/KeyCodeMap.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlaySystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>

#include <SDL.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace
{
class TestModule : public GameModule, public ScriptTarget
{
public:
    explicit TestModule(const SharedRef<Ogre::Root>& root) : GameModule(root, "TestModule") {}

    void activate() override
    {
        mFrames = 0;
        mScene = mRoot->createSceneManager();
        mScene->addRenderQueueListener(Ogre::OverlaySystem::getSingletonPtr());
        Ogre::Camera* camera = mScene->createCamera("TestModuleCamera");
        Ogre::Viewport* viewport = theQMApp->getWindow()->addViewport(camera);
        viewport->setBackgroundColour(Ogre::ColourValue::Black);
        viewport->setOverlaysEnabled(true);
        OgreExt::ParticleSystems::setSceneManager(mScene);
        const ScriptContextRef context = ScriptManager::getSingleton().getCurrentContext();
        context->registerFunction("test_current_keeper", this, &TestModule::currentKeeper);
        context->registerFunction("test_frame_count", this, &TestModule::frameCount);
        context->registerFunction("test_key", this, &TestModule::pressKey);
        context->registerFunction("test_choose_profile", this, &TestModule::chooseProfile);
        context->registerFunction("test_current_profile", this, &TestModule::currentProfile);
        context->registerFunction("test_set_profile_value", this, &TestModule::setProfileValue);
        context->registerFunction("test_user_options", this, &TestModule::userOptions);
        context->registerFunction("test_message_box", this, &TestModule::messageBox);
        context->registerFunction("test_splash", this, &TestModule::splash);
        context->registerFunction("test_splash_progress", this, &TestModule::splashProgress);
        context->registerFunction("test_particle_templates", this, &TestModule::particleTemplates);
        context->registerFunction("test_add_particle_template", this, &TestModule::addParticleTemplate);
        logInfo("TestModule::activate", "scene ready");
    }

    void deactivate() override
    {
        OgreExt::ParticleSystems::clear();
        OgreExt::ParticleSystems::setSceneManager(nullptr);
        theQMApp->getWindow()->removeAllViewports();
        mRoot->destroySceneManager(mScene);
        mScene = nullptr;
        logInfo("TestModule::deactivate", "frames rendered: " + std::to_string(mFrames));
    }

    bool frameStarted(const Ogre::FrameEvent&) override
    {
        if (mSwitchRequested)
        {
            mSwitchRequested = false;
            GameModuleManager::getSingletonPtr()->activate(mNextModule.empty() ? g_DefaultModuleName : mNextModule);
            return false;
        }
        // A script that never ends the run fails its test instead of hanging it.
        if (++mFrames > MAX_FRAMES)
        {
            logError("TestModule::frameStarted", "no shutdown after " + std::to_string(MAX_FRAMES) + " frames");
            GameModuleManager::getSingletonPtr()->shutdown();
            return false;
        }
        ScriptContextRef context = ScriptManager::getSingleton().getCurrentContext();
        const LuaObject hook = context->getGlobal("on_test_frame");
        if (hook.isFunction())
            context->callFunction(hook, mFrames);
        return true;
    }

    void deactivateOnNextFrame(const std::string& name) override
    {
        mSwitchRequested = true;
        mNextModule = name;
    }

    bool paused() override { return false; }

private:
    std::string currentKeeper()
    {
        Ogre::Overlay* keeper = OgreExt::GuiSystem::getSingleton().getCurrentKeeper();
        return keeper ? keeper->getName() : std::string();
    }
    int frameCount() { return mFrames; }

    // Through SDL's queue, so the key reaches the game the way a real one does.
    void pressKey(int keyCode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(OgreExt::KeyCodeMap::toScancode(keyCode));
        SDL_PushEvent(&event);
    }

    // What the profile menu does when the player picks a profile.
    void chooseProfile(const std::string& name)
    {
        ProfileManager& profiles = ProfileManager::getSingleton();
        Profile* chosen = profiles.createProfile(utf8ToUtf16(name), true);
        if (chosen == nullptr)
            return;
        for (const ProfileRef& profile : profiles.getProfiles())
            if (profile.get() != chosen && profile->isLastUsed())
                profile->setLastUsed(false);
        chosen->setLastUsed(true);
        profiles.setCurrentProfile(chosen);
    }

    // Stands for the options menus: `kind` is "bool", "int", "float" or "text".
    void setProfileValue(const std::string& key, const std::string& kind, const std::string& text)
    {
        Profile* profile = theQMApp->getCurrentProfile();
        if (profile == nullptr)
            return;
        if (kind == "bool")
            profile->setUserValue(key, text == "true");
        else if (kind == "int")
            profile->setUserValue(key, static_cast<std::int32_t>(std::stoi(text)));
        else if (kind == "float")
            profile->setUserValue(key, std::stod(text));
        else
            profile->setUserValue(key, utf8ToUtf16(text));
    }

    // The game's message box with an OK button; answering it logs "box answered".
    void messageBox(const std::string& text)
    {
        showMessageBox(utf8ToUtf16(text), MsgBox::TYPE_OK, "MsgBox/OK|log_message ('box answered')");
    }

    // The loading screen, shown or hidden, and its bar's progress.
    void splash(bool shown)
    {
        if (shown)
            showSplashScreen(std::string(), std::string());
        else
            hideSplashScreen();
    }
    double splashProgress() { return getSplashProgress(); }

    // The names of the particle-system templates, in name order, blank-separated.
    std::string particleTemplates()
    {
        std::string names;
        for (auto it = Ogre::ParticleSystemManager::getSingleton().getTemplateIterator(); it.hasMoreElements();
             it.moveNext())
            names += (names.empty() ? "" : " ") + it.peekNextKey();
        return names;
    }
    void addParticleTemplate(const std::string& name)
    {
        Ogre::ParticleSystemManager::getSingleton().createTemplate(name, "General");
    }

    // What the player hears and sees of the options, in one line.
    std::string userOptions()
    {
        const MediaCenter* media = theQMApp->getMediaCenter();
        const Ogre::RenderWindow* window = theQMApp->getWindow();
        std::ostringstream text;
        text << "music " << media->isMusicEnabled() << " " << media->getMusicVolume() << " tracks "
             << media->getTrackCount() << " sound " << media->isSoundEnabled() << " " << media->getSoundVolume()
             << " brightness " << theQMApp->getBrightness() << " contrast " << theQMApp->getContrast()
             << " window " << window->getWidth() << "x" << window->getHeight();
        return text.str();
    }

    std::string currentProfile()
    {
        Profile* profile = theQMApp->getCurrentProfile();
        return profile ? utf16ToUtf8(profile->getName()) : std::string();
    }

    static constexpr int MAX_FRAMES = 600;
    Ogre::SceneManager* mScene = nullptr;
    int mFrames = 0;
    bool mSwitchRequested = false;
    std::string mNextModule;
};

}

int main(int argc, char** argv)
{
    // Started through a link inside a test installation: that installation's
    // program folder, not the link target's.
    std::error_code error;
    std::filesystem::current_path(std::filesystem::absolute(argv[0], error).parent_path(), error);
    return runGame(joinArguments(argc, argv), [](QuillmarApplication& application) {
        application.getModuleManager()->addModule(SharedRef<GameModule>(new TestModule(application.getRootRef())));
    });
}
