#pragma once

// The game itself in the test process: a copy of the staged installation
// (see TestInstallation.h), the application set up in it as the program
// entry does, and the tactical level registered with its module manager.
// Frames are rendered one at a time with a fixed frame time, and the tick
// clock moves by the same amount per frame, so the battle runs the same
// steps on every machine.

#include "GameModuleManager.h"
#include "QuillmarApplication.h"
#include "TacticLevelModule.h"
#include "TLCameraControllerManager.h"
#include "TLUnitManager.h"
#include "TestInstallation.h"

#include "OgreExt/Clock.h"

#include <OgreControllerManager.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

class StagedGame
{
public:
    static constexpr std::uint32_t FRAME_MS = 34;
    // The window the sample configuration opens, which the pictures' probes
    // are placed in.
    static constexpr const char* WINDOW = "1024 x 768 @ 32-bit colour";
    // The smallest the game offers in a window: drawing is mostly the
    // software renderer filling pixels, and a run drawn only to show that
    // drawing changes nothing needs no large picture.
    static constexpr const char* SMALL_WINDOW = "800 x 600 @ 32-bit colour";

    // With `editor` the game starts as the map editor starts it: the flag is
    // on before the level is made.
    explicit StagedGame(bool editor = false, const std::string& videoMode = WINDOW)
    {
        // Templates that an earlier test's smaller data lacked are found here.
        TLUnitManager::forgetTemplates();
        mPreviousFolder = fs::current_path();
        fs::current_path(installation.path("bin"));
        OgreExt::Clock::setSource([this] { return mTicks; });
        // Clouds drift wherever the clock-seeded picture numbers put them: a
        // probe of the sky or the sea must not meet one by chance.  The
        // clouds' own test switches them back on.
        installation.editConfig("gamecfg.xml", "<boolean name=\"ShowClouds\" value=\"true\" />",
                                "<boolean name=\"ShowClouds\" value=\"false\" />");
        if (videoMode != WINDOW)
            installation.editConfig("gamecfg.xml", "value=\"" + std::string(WINDOW) + "\"",
                                    "value=\"" + videoMode + "\"");
        application = std::make_unique<QuillmarApplication>();
        try
        {
            if (!application->setup(true))
                return;
        }
        catch (const std::exception& error)
        {
            // Without a display the engine cannot make its window.  Thrown on,
            // it would leave the process in the copy's folder, which is gone
            // once the copy is: every later test would fail for that.  A test
            // skips without a display, or fails on ready().
            std::cerr << "StagedGame: the application's setup failed: " << error.what() << '\n';
            return;
        }
        application->setEditorMode(editor);
        level = new TacticLevelModule(application->getRootRef());
        application->getModuleManager()->addModule(SharedRef<GameModule>(level));
        application->setMapToLoadSetter([this](const std::string& map) { level->setMapToLoad(map); });
    }

    ~StagedGame()
    {
        application.reset();
        OgreExt::Clock::setSource(nullptr);
        fs::current_path(mPreviousFolder);
    }

    bool ready() const { return level != nullptr; }

    // What GameModuleManager::start does before it hands the loop to the
    // engine: the module manager picks the module, which then builds its battle.
    void activate()
    {
        application->getModuleManager()->activate(TacticLevelModule::MODULE_NAME);
        level->activate();
        application->applyUserOptions(true);
        // The pictures are taken from fixed poses, many near the ground,
        // that the overview camera's limits would move every frame.
        if (!overviewFlies && level->getCameraControllerManager() != nullptr)
            level->getCameraControllerManager()->deactivateActive();
    }
    // The overview camera stays active and flies with the player's keys.
    bool overviewFlies = false;
    // And what it does when the loop has ended.
    void deactivate() { level->deactivate(); }
    // The sample mission on the island map, built and its first frame drawn;
    // false when that frame would end the loop.
    bool startSampleMission()
    {
        level->setMapToLoad("sample_isle");
        level->setMissionToLoad("res://sample_mission.mis");
        activate();
        return frame();
    }

    // One frame the frame time after the last; false when the loop would end.
    bool frame()
    {
        mTicks += frameMs;
        return application->getRoot()->renderOneFrame(float(frameMs) / 1000.0f);
    }

    // The same frame without drawing it, for runs that only compare states:
    // the software renderer is most of a drawn frame's time on a virtual
    // display.  The battle steps in the engine's frame-start event; the
    // scene graph is brought up to date as drawing would, for checks that
    // look at what would be shown.
    bool step() { return stepWithout(true); }

    // The frame's events alone, as a game that draws nothing runs them: the
    // scene graph stays as the battle's own step leaves it, so the battle
    // reads nothing that only drawing would have refreshed.
    bool stepUndrawn() { return stepWithout(false); }

private:
    bool stepWithout(bool sceneUpToDate)
    {
        mTicks += frameMs;
        Ogre::FrameEvent event;
        event.timeSinceLastFrame = event.timeSinceLastEvent = float(frameMs) / 1000.0f;
        Ogre::Root& root = *application->getRoot();
        if (!root._fireFrameStarted(event))
            return false;
        Ogre::SceneManager* scene = level->getSceneManager();
        if (sceneUpToDate && scene != nullptr)
        {
            Ogre::ControllerManager::getSingleton().updateAllControllers();
            scene->_applySceneAnimations();
            scene->_updateSceneGraph(level->getCamera());
        }
        return root._fireFrameRenderingQueued(event) && root._fireFrameEnded(event);
    }

public:
    // `count` frames, every `drawnEvery`-th of them drawn and the others only
    // stepped: a long run's logic at a fraction of the renderer's cost, with
    // what the battle shows still drawn now and then.
    bool run(int count, int drawnEvery)
    {
        for (int i = 1; i <= count; ++i)
            if (!(i % drawnEvery == 0 ? frame() : step()))
                return false;
        return true;
    }

    Ogre::RenderWindow& window() const { return *application->getWindow(); }

    TestInstallation installation;
    std::unique_ptr<QuillmarApplication> application;
    TacticLevelModule* level = nullptr;   // owned by the module manager
    // Two machines of a network battle render at their own pace.
    std::uint32_t frameMs = FRAME_MS;

private:
    fs::path mPreviousFolder;
    std::uint32_t mTicks = 0;
};
