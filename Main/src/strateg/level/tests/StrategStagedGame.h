#pragma once

// The game in the test process with the campaign registered: a copy of the
// staged installation (see TestInstallation.h), the application set up in it
// as the program entry does, the tactical level, the campaign, and a module
// standing in for the main menu.  Frames go to the campaign directly, one
// at a time.

#include "GameModuleManager.h"
#include "MessageBox.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "SLDateTime.h"
#include "SLMapStateMachine.h"
#include "SLMessageManager.h"
#include "StrategLevelModule.h"
#include "TacticLevelModule.h"
#include "TestInstallation.h"

#include <OgreImage.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A module that only counts its activations.
class StandInModule : public GameModule
{
public:
    StandInModule(const SharedRef<Ogre::Root>& root, const std::string& name) : GameModule(root, name) {}
    void activate() override { ++activations; }
    void deactivate() override {}
    bool frameStarted(const Ogre::FrameEvent&) override { return true; }
    void deactivateOnNextFrame(const std::string&) override {}
    bool paused() override { return false; }

    int activations = 0;
};

class StrategStagedGame
{
public:
    // `prepare` changes the installation before the application reads it.
    explicit StrategStagedGame(const std::function<void(TestInstallation&)>& prepare = {})
        : mapStates(createGameMapStateMachine())
    {
        mPreviousFolder = fs::current_path();
        fs::current_path(installation.path("bin"));
        if (prepare)
            prepare(installation);
        application = std::make_unique<QuillmarApplication>();
        if (!application->setup(true))
            return;
        GameModuleManager& modules = *application->getModuleManager();
        tactic = new TacticLevelModule(application->getRootRef());
        modules.addModule(SharedRef<GameModule>(tactic));
        menu = new StandInModule(application->getRootRef(), "MainMenu");
        modules.addModule(SharedRef<GameModule>(menu));
        campaign = new StrategLevelModule(application->getRootRef());
        modules.addModule(SharedRef<GameModule>(campaign));
    }

    ~StrategStagedGame()
    {
        application.reset();
        fs::current_path(mPreviousFolder);
    }

    bool ready() const { return campaign != nullptr; }

    // What GameModuleManager::start does around the campaign's frames.
    void activate()
    {
        application->getModuleManager()->activate(StrategLevelModule::MODULE_NAME);
        campaign->activate();
    }
    void deactivate() { campaign->deactivate(); }
    bool frame()
    {
        Ogre::FrameEvent event{0.034f, 0.034f};
        return campaign->frameStarted(event);
    }
    std::string activeModule() const { return application->getModuleManager()->getActiveModuleName(); }
    // The window drawn once more, kept as `name` in the stage's screenshots
    // folder for a look by eye and returned for probing.
    Ogre::Image savePicture(const std::string& name)
    {
        Ogre::Root::getSingleton().renderOneFrame();
        Ogre::RenderTarget& window = *campaign->getRenderWindow();
        Ogre::Image image(Ogre::PF_BYTE_RGBA, window.getWidth(), window.getHeight());
        Ogre::PixelBox frame = image.getPixelBox();
        window.copyContentsToMemory(frame, frame);
        const std::filesystem::path shots = std::filesystem::path(QM_STAGE_DIR).parent_path() / "screenshots";
        std::filesystem::create_directories(shots);
        image.save((shots / name).string());
        return image;
    }
    // The log written so far.
    std::string log() const { return TestInstallation::read(installation.path("Quillmar.log")); }

    // Made first, as the program entry makes it.
    std::unique_ptr<SLMapStateMachine> mapStates;
    TestInstallation installation;
    std::unique_ptr<QuillmarApplication> application;
    TacticLevelModule* tactic = nullptr;   // the modules are owned by the module manager
    StandInModule* menu = nullptr;
    StrategLevelModule* campaign = nullptr;

private:
    fs::path mPreviousFolder;
};

// The campaign deactivated and activated again loads the tree it was given:
// the saved calendar comes back and the tree is used up.
inline void expectReactivationLoadsTheSavedMonth(StrategStagedGame& game, int year, int month)
{
    game.deactivate();
    game.activate();
    ASSERT_NE(nullptr, theSLDateTime);
    EXPECT_EQ(year, theSLDateTime->getYear());
    EXPECT_EQ(month, theSLDateTime->getMonth());
    EXPECT_FALSE(game.campaign->getLoadTree());
    game.deactivate();
}

// News that pauses the calendar (a government task, a finished building, a
// founded base) is read by the player, who closes its box and lets the time
// run on at the speed it had.
inline void readPausingNews(std::int32_t speed)
{
    if (theSLDateTime == nullptr || theSLDateTime->getScale() != 0 || speed == 0)
        return;
    while (msgBoxShown())
        hideMessageBox();
    if (theSLMessageManager != nullptr)
        theSLMessageManager->closeImportantMessages();
    theSLDateTime->setTimeScale(speed);
}

// A saved tree as text, for comparing two saves.
inline std::string treeText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}
