#pragma once

#include "ObjectAttribute.h"
#include "SharedRef.h"
#include "TLCameraController.h"

#include <map>
#include <string>

namespace Ogre
{
struct FrameEvent;
}

// The battle's camera controllers by name and the one that moves the camera
// now.  The tactical level makes the manager and registers the controllers
// when a battle activates and deletes it when the battle ends; meanwhile
// everything reaches it through `theTLCameraControllerManager`.  Only the
// active controller gets frames; after each the sound listener stands at the
// camera.  Main thread only.
class TLCameraControllerManager
{
public:
    // Sets theTLCameraControllerManager.
    TLCameraControllerManager();
    // Releases the active and every registered controller, then clears
    // theTLCameraControllerManager.
    ~TLCameraControllerManager();
    TLCameraControllerManager(const TLCameraControllerManager&) = delete;
    TLCameraControllerManager& operator=(const TLCameraControllerManager&) = delete;

    // Stores the controller under its name, releasing one stored there
    // before; logs the registration.  A null controller is refused (logged).
    void registerController(const SharedRef<TLCameraController>& controller);
    // Null, silently, for a name no controller bears.
    SharedRef<TLCameraController> getController(const std::string& name) const;
    // Null before the first activation.
    TLCameraController* getActiveController() const { return mActive.get(); }
    // The active controller's name; "none" without a manager or an active one.
    static std::string activeControllerName();

    // Makes the named controller the active one, when it agrees; then calls
    // the script function named by ScriptOnActivate with the name.  An
    // error of that script is logged and the activation stands.
    void activate(const std::string& name);
    // The battle ends: the active controller is told so and let go.
    void deactivateActive();
    void unregisterAll();

    // Once per rendered frame: the active controller's frame, always of
    // 0.02 s, and the sound listener moved to the camera; nothing while a
    // modal overlay holds the input in a battle.
    void processFrameEvent(const Ogre::FrameEvent& event);

    // "Controllers" with one child per controller in name order,
    // "ActiveController" and "ScriptOnActivate"; the first controller that
    // fails ends the save with false.
    bool saveAll(const ObjectAttributeRef& node);
    // Registered controllers read their children, others are skipped; the
    // saved active controller becomes active without being asked or told.
    // A null node is nothing to load.
    bool loadAll(const ObjectAttributeRef& node);

    // Set for each logic step while the free-look key is held.
    void setLookFlags(bool held)
    {
        mLookKeyHeld = held;
        mLookAround = held;
    }
    bool isLookKeyHeld() const { return mLookKeyHeld; }
    bool isLookingAround() const { return mLookAround; }

    // The global script function called with a controller's name after each
    // activation; empty calls nothing.
    std::string ScriptOnActivate;

private:
    void callActivationScript(const std::string& name) const;
    void moveSoundListener() const;

    // Ordered by the names' bytes: saves walk it.
    std::map<std::string, SharedRef<TLCameraController>> mControllers;
    SharedRef<TLCameraController> mActive;
    bool mLookKeyHeld = false;
    bool mLookAround = false;
};

extern TLCameraControllerManager* theTLCameraControllerManager;
