#pragma once

#include "GuiHeadless.h"
#include "Log.h"
#include "PlayerInput.h"
#include "QMIndicatorManager.h"
#include "ScriptContext.h"
#include "TLCameraController.h"
#include "TLCameraControllerManager.h"
#include "UnitTestScene.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"

#include <OgreCamera.h>
#include <OgreFrameListener.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <SDL.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The level as the cameras see it: besides the unit host's values the
// script context, the debug controls, the battle zone and the sound
// listener, which is recorded.
class CameraTestHost : public FakeUnitHost
{
public:
    ScriptContext* getScriptContext() const override { return script; }
    bool getDebugControlUnits() const override { return debugControls; }
    bool isOutsideBattleArea(const Ogre::Vector3& position) const override
    {
        return insideZone && !insideZone(position);
    }
    struct Listener
    {
        Ogre::Vector3 position, front, up;
    };
    void moveSoundListener(const Ogre::Vector3& position, const Ogre::Vector3& front, const Ogre::Vector3& up) override
    {
        listenerMoves.push_back({position, front, up});
    }

    ScriptContext* script = nullptr;
    bool debugControls = false;
    std::function<bool(const Ogre::Vector3&)> insideZone;
    std::vector<Listener> listenerMoves;
};

// A controller that notes every call in its journal; its answer to
// _preActivate and its save's and load's results are set by the test.
class JournalCameraController : public TLCameraController
{
public:
    JournalCameraController(const std::string& name, std::vector<std::string>& journal, Ogre::Camera* camera,
                            int* destroyed = nullptr)
        : TLCameraController(nullptr, camera), mName(name), mJournal(journal), mDestroyed(destroyed)
    {
    }
    ~JournalCameraController() override
    {
        if (mDestroyed != nullptr)
            ++*mDestroyed;
    }
    void _notifyActivated(bool activated) override
    {
        TLCameraController::_notifyActivated(activated);
        note(activated ? "on" : "off");
    }
    bool _preActivate() override
    {
        note("ask");
        return agrees;
    }
    void processFrameEvent(const Ogre::FrameEvent& event) override
    {
        TLCameraController::processFrameEvent(event);
        frames.push_back(event);
    }
    std::string getName() const override { return mName; }
    void moveTo(float x, float y, float z) override { moves.emplace_back(x, y, z); }
    bool save(const ObjectAttributeRef& node) override
    {
        note("save");
        return saves && saveBase(node);
    }
    bool load(const ObjectAttributeRef& node) override
    {
        note("load");
        return loads && loadBase(node);
    }

    bool agrees = true;
    bool saves = true;
    bool loads = true;
    std::vector<Ogre::FrameEvent> frames;
    std::vector<Ogre::Vector3> moves;

private:
    void note(const std::string& what) { mJournal.push_back(mName + "." + what); }

    std::string mName;
    std::vector<std::string>& mJournal;
    int* mDestroyed;
};

// A windowless battle scene with the camera on its node, the fake host, a
// script context, the level's indicators and the player's keyboard and
// mouse through SDL's event queue.
class CameraTestScene
{
public:
    CameraTestScene()
    {
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        scene = gui.engine.root()->createSceneManager();
        camera = scene->createCamera("PlayerCam");
        node = scene->getRootSceneNode()->createChildSceneNode("CameraNode");
        node->attachObject(camera);
        node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
        camera->setAspectRatio(4.0f / 3.0f);
        host.camera = camera;
        host.script = &script;
        TLUnitHost::install(&host);
        Ogre::MaterialManager::getSingleton().createOrRetrieve("GUI/Indicator", Ogre::RGN_DEFAULT);
        indicators = std::make_unique<QMIndicatorManager>(scene, "", 10.0f, 20.0f);
    }
    ~CameraTestScene()
    {
        manager.reset();
        indicators.reset();
        TLUnitHost::install(nullptr);
        gui.engine.root()->destroySceneManager(scene);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    CameraTestScene(const CameraTestScene&) = delete;
    CameraTestScene& operator=(const CameraTestScene&) = delete;

    // The game reads what the player did once per frame.
    void capture() { reader.capture(); }
    std::string run(const std::string& chunk)
    {
        return script.doString(chunk) == 0 ? std::string() : script.getLastError();
    }
    std::string global(const std::string& name) const { return script.getGlobal(name).getString(); }
    // One frame of the active controller with the keys held, let go
    // afterwards.
    void frameHolding(std::initializer_list<SDL_Scancode> keys = {})
    {
        for (const SDL_Scancode key : keys)
            hands.key(true, key);
        capture();
        manager->processFrameEvent(Ogre::FrameEvent{});
        for (const SDL_Scancode key : keys)
            hands.key(false, key);
        capture();
    }
    void placeCamera(const Ogre::Vector3& position)
    {
        node->setPosition(position);
        node->_update(true, false);
    }

    GuiHeadless gui;
    // Information lines too: registrations and refused activations.
    RecordingLogSink log{1};
    CameraTestHost host;
    ScriptContext script{"cameras"};
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* node = nullptr;
    std::unique_ptr<QMIndicatorManager> indicators;
    OgreExt::InputSystem input;
    OgreExt::InputReader reader{&input};
    PlayerInput hands{1024, 768};
    std::unique_ptr<TLCameraControllerManager> manager = std::make_unique<TLCameraControllerManager>();
};
