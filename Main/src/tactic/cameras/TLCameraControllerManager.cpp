/*
 * Decides which registered controller moves the camera and hands it frames of a fixed length.
 * Activation asks the new controller, tells the old one, swaps them, tells the new one and then
 * calls a script function; each frame goes to the active controller alone, after which the sound
 * listener follows the camera. The map and the active reference hold controllers independently, so
 * dropping one from the map does not end it while it is active. Loading fills only controllers
 * already in the map, so registration has to come before loadAll.
 */
#include "TLCameraControllerManager.h"

#include "BoundValues.h"
#include "Log.h"
#include "NetDebugInfo.h"
#include "ScriptContext.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include "OgreExt/GuiSystem.h"

#include <OgreCamera.h>
#include <OgreFrameListener.h>

#include <exception>

TLCameraControllerManager* theTLCameraControllerManager = nullptr;

namespace
{
const char* const REGISTER_FN = "TLCameraControllerManager::registerController";
const char* const ACTIVATE_FN = "TLCameraControllerManager::activate";
const char* const SAVE_ALL = "TLCameraControllerManager::saveAll";
const char* const LOAD_ALL = "TLCameraControllerManager::loadAll";
const char* const CONTROLLERS_CHILD = "Controllers";
// Camera speeds are given per frame: every controller sees frames of this
// length, whatever the real frame took.
const float CAMERA_FRAME_SECONDS = 0.02f;
}

TLCameraControllerManager::TLCameraControllerManager()
{
    theTLCameraControllerManager = this;
}

// The controllers are released while the global pointer is still set, so their teardown can still
// reach the manager. The pointer is cleared only if it names this object; a manager made later
// keeps its place.
TLCameraControllerManager::~TLCameraControllerManager()
{
    mActive = SharedRef<TLCameraController>();
    mControllers.clear();
    if (theTLCameraControllerManager == this)
        theTLCameraControllerManager = nullptr;
}

void TLCameraControllerManager::registerController(const SharedRef<TLCameraController>& controller)
{
    if (!controller)
    {
        logError(REGISTER_FN, "a null camera controller is not registered");
        return;
    }
    const std::string name = controller->getName();
    // Replacing the entry of the active controller does not touch mActive, which holds its own
    // reference to the old object.
    mControllers[name] = controller;
    logInfo(REGISTER_FN, "Camera controller '" + name + "' registered.");
}

SharedRef<TLCameraController> TLCameraControllerManager::getController(const std::string& name) const
{
    const auto found = mControllers.find(name);
    return found != mControllers.end() ? found->second : SharedRef<TLCameraController>();
}

std::string TLCameraControllerManager::activeControllerName()
{
    const TLCameraControllerManager* manager = theTLCameraControllerManager;
    const TLCameraController* active = manager != nullptr ? manager->getActiveController() : nullptr;
    return active != nullptr ? active->getName() : std::string("none");
}

void TLCameraControllerManager::activate(const std::string& name)
{
    // Repeating an activation would restart the controller's activation time and run the script
    // again, so it ends here.
    if (mActive && mActive->getName() == name)
    {
        logInfo(ACTIVATE_FN, "Activation prevented: camera controller " + name + " is already active.");
        return;
    }
    const SharedRef<TLCameraController> next = getController(name);
    if (!next)
        return;
    // Asked before the old controller hears anything, so a refusal leaves the present camera
    // running undisturbed.
    if (!next->_preActivate())
    {
        logWarning(ACTIVATE_FN, "Failed to activate camera controller '" + name
                                 + "' - TLCameraController::_preActivate returned false.");
        return;
    }
    // The old controller is told while it is still the active one, the new one after it has become
    // so; each finds itself active when it looks at the manager.
    if (mActive)
        mActive->_notifyActivated(false);
    mActive = next;
    next->_notifyActivated(true);
    // Comes last, when the switch is complete: the script sees the new controller in place and may
    // itself activate another.
    callActivationScript(name);
}

// Activations come from command executors and the frame loop: a mission's
// faulty script must not end the battle there.
void TLCameraControllerManager::callActivationScript(const std::string& name) const
{
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr;
    if (ScriptOnActivate.empty() || context == nullptr)
        return;
    // A call can fail by a non-zero result or by an exception; both leave their text here, so one
    // log line below serves both.
    std::string failure;
    try
    {
        if (context->callFunction(context->getGlobal(ScriptOnActivate), name) != 0)
            failure = context->getLastError();
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    if (!failure.empty())
        logError(ACTIVATE_FN, "The activation script '" + ScriptOnActivate + "' of camera controller '" + name
                               + "' failed: " + failure);
}

void TLCameraControllerManager::deactivateActive()
{
    if (!mActive)
        return;
    // The local reference keeps the controller alive through its notification, while mActive is
    // already null. Unlike in activate, it is no longer the active one when told.
    const SharedRef<TLCameraController> last = mActive;
    mActive = SharedRef<TLCameraController>();
    last->_notifyActivated(false);
}

void TLCameraControllerManager::unregisterAll()
{
    // The active controller lives on through mActive until deactivateActive, another activation or
    // the destructor lets it go.
    mControllers.clear();
}

void TLCameraControllerManager::processFrameEvent(const Ogre::FrameEvent& /*event*/)
{
    const NetDebugInfo scope("TLCameraControllerManager::processFrameEvent");
    // Both the time since the last event and the time since the last frame get the constant; the
    // real event is ignored.
    const Ogre::FrameEvent fixed{CAMERA_FRAME_SECONDS, CAMERA_FRAME_SECONDS};
    if (!mActive)
        return;
    // A dialog over the battle has the keys and the mouse; the main menu's
    // background battle goes on under its own windows.
    const TLUnitHost* host = TLUnitHost::get();
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    // Without a host the battle does not count as the main menu's, so a window that keeps the
    // input then stops the camera as well.
    const bool mainMenu = host != nullptr && host->isMainMenuActive();
    if (gui != nullptr && gui->getCurrentKeeper() != nullptr && !mainMenu)
        return;
    // The frame may activate another controller, which would release this one.
    const SharedRef<TLCameraController> active = mActive;
    active->processFrameEvent(fixed);
    // Runs after the controller has moved the camera, so the sound does not lag a frame behind. It
    // reads mActive afresh and so follows a controller activated during this very frame.
    moveSoundListener();
}

void TLCameraControllerManager::moveSoundListener() const
{
    TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = mActive ? mActive->getCamera() : nullptr;
    if (host == nullptr || camera == nullptr)
        return;
    host->moveSoundListener(camera->getDerivedPosition(), camera->getDerivedDirection(), camera->getDerivedUp());
}

bool TLCameraControllerManager::saveAll(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const ObjectAttributeRef controllers = boundObjectChild(node, CONTROLLERS_CHILD, SAVE_ALL);
    for (const auto& [name, controller] : mControllers)
    {
        // On a failure the node keeps the children written so far but does not get the two keys
        // below from this save.
        if (!controller->save(boundObjectChild(controllers, name, SAVE_ALL)))
            return false;
    }
    // An empty name stands for no active controller; loadAll finds no controller for it and leaves
    // none active.
    writeChildValue<StringAttribute>(node, "ActiveController", mActive ? mActive->getName() : std::string());
    writeChildValue<StringAttribute>(node, "ScriptOnActivate", ScriptOnActivate);
    return true;
}

bool TLCameraControllerManager::loadAll(const ObjectAttributeRef& node)
{
    if (!node)
        return true;
    const ObjectAttributeRef controllers = objectChild(node, CONTROLLERS_CHILD, false, LOAD_ALL);
    if (controllers)
    {
        // Goes through the saved children, not the registered controllers: a controller without a
        // child keeps its present state.
        for (auto child = controllers->childrenBegin(); child != controllers->childrenEnd(); ++child)
        {
            // Looked up before the child's type is tested, so a name nobody bears is passed over
            // silently and only a known controller with bad data is logged.
            const SharedRef<TLCameraController> controller = getController(child->first);
            if (!controller)
                continue;
            if (!child->second || child->second->typeCode() != ATTR_OBJECT)
            {
                logWarning(LOAD_ALL, "the saved camera controller '" + child->first + "' is no object; skipped");
                continue;
            }
            if (!controller->load(ObjectAttributeRef(child->second)))
                return false;
        }
    }
    // The loaded controllers already describe their views: nobody is asked
    // or told.
    mActive = getController(readChildValue<StringAttribute>(node, "ActiveController", std::string(), true, LOAD_ALL));
    ScriptOnActivate = readChildValue<StringAttribute>(node, "ScriptOnActivate", std::string(), true, LOAD_ALL);
    return true;
}
