// The camera's script functions: where the camera stands and looks, its
// controllers, the units the overview camera follows, the overview camera's
// paths, turntable shots, the cockpit a unit shows, and the control points
// of the active controller.  The camera is this machine's own: nothing here
// sends a command, changes the battle or draws from the synchronised stream,
// so an interface script may call any of them on one machine alone.

#include "TLScriptFunctions.h"

#include "Log.h"
#include "LuaTableReaders.h"
#include "QMIndicatorManager.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLScriptRegistrations.h"
#include "TLScriptValues.h"
#include "TLUIMinimap.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/EngineUtil.h"
#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreMatrix3.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{
const char* const OVERVIEW = "CCGodView";
// What the marker of the set point looks like: the level's usual bobbing.
const float SET_POINT_AMPLITUDE = 5.0f;
const float SET_POINT_ANGLE_STEP = 0.12f;
// Room kept between a turntable shot's camera and the unit's bounds.
const float TURNTABLE_MARGIN = 2.5f;

// Where `tl_get_camera_pos` measures from, and the marker showing it; kept
// for the whole run, as a script measures across battles too.  The marker
// went with the battle whose indicators held it: another battle's manager
// may give its name to an indicator of its own.
Ogre::Vector3 gSetPoint = Ogre::Vector3::ZERO;
std::string gSetPointIndicator;
const QMIndicatorManager* gSetPointMarkers = nullptr;

Ogre::Camera* mainCamera()
{
    const TLUnitHost* level = TLUnitHost::get();
    return level != nullptr ? level->getMainCamera() : nullptr;
}

// The battle camera hangs from a node of its own, which every controller
// moves; the camera itself stays at the node's origin.
Ogre::SceneNode* cameraNode()
{
    Ogre::Camera* camera = mainCamera();
    return camera != nullptr ? camera->getParentSceneNode() : nullptr;
}

Ogre::Vector3 cameraPosition()
{
    const Ogre::Camera* camera = mainCamera();
    return camera != nullptr ? camera->getDerivedPosition() : Ogre::Vector3::ZERO;
}

void putCamera(const Ogre::Vector3& position)
{
    if (Ogre::SceneNode* node = cameraNode())
    {
        node->setPosition(position);
        node->_update(true, false);
    }
}

// Straight up or down leaves the fixed yaw axis no side to keep level: the
// turn then takes the shortest way, and the axis is fixed again for the
// controllers, which expect it.
void turnCamera(const Ogre::Vector3& direction)
{
    Ogre::SceneNode* node = cameraNode();
    if (node == nullptr || direction.isZeroLength())
        return;
    const Ogre::Vector3 unit = direction.normalisedCopy();
    const bool vertical = unit.crossProduct(Ogre::Vector3::UNIT_Y).squaredLength() < 1e-8f;
    if (vertical)
        node->setFixedYawAxis(false);
    node->setDirection(unit, Ogre::Node::TS_WORLD);
    if (vertical)
        node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
    node->_update(true, false);
}

// A place or direction a script gives the camera: anything beyond the world
// would reach the engine's asserting checks.
bool usableVector(const char* function, const char* what, const Ogre::Vector3& value)
{
    if (OgreExt::isWithinWorld(value))
        return true;
    logError(function, std::string(what) + " is no finite point within the world; the camera stays");
    return false;
}

TLCameraController* activeController()
{
    return theTLCameraControllerManager != nullptr ? theTLCameraControllerManager->getActiveController() : nullptr;
}

TLGodViewCameraController* overview()
{
    if (theTLCameraControllerManager == nullptr)
        return nullptr;
    return dynamic_cast<TLGodViewCameraController*>(theTLCameraControllerManager->getController(OVERVIEW).get());
}

void markSetPoint(const Ogre::Vector3& point)
{
    const TLUnitHost* level = TLUnitHost::get();
    QMIndicatorManager* markers = level != nullptr ? level->getIndicatorManager() : nullptr;
    if (markers == nullptr)
        return;
    if (!gSetPointIndicator.empty() && markers == gSetPointMarkers)
        markers->removeIndicator(gSetPointIndicator);
    gSetPointIndicator = markers->createIndicator(point, "", SET_POINT_AMPLITUDE, SET_POINT_ANGLE_STEP, 0.0f, "");
    gSetPointMarkers = markers;
}

bool flagSet(const LuaObject& params, const char* field)
{
    return params.isTable() && params.getField(field).getBoolean();
}

// The overview camera starts to follow the unit on its next frame; no unit
// leaves the request as it was.
void requestFollow(TLGodViewCameraController& camera, TLUnit* unit)
{
    if (unit != nullptr)
        camera.TargetForNextFrame = unit;
}

// The camera's point on a circle of turntable shots around `centre`.
Ogre::Vector3 turntablePoint(const Ogre::Vector3& centre, float distance, double first, double second)
{
    Ogre::Matrix3 rotation;
    rotation.FromEulerAnglesXYZ(Ogre::Radian(0.0f), Ogre::Radian(static_cast<float>(second)),
                                Ogre::Radian(static_cast<float>(first)));
    return centre + rotation * Ogre::Vector3(distance, 0.0f, 0.0f);
}
}

bool TLScriptFunctions::bindCameraFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_camera_dir")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setCameraDirection);
    else if (name == "tl_get_camera_dir")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getCameraDirection);
    else if (name == "tl_get_camera_pos")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getCameraPosition);
    else if (name == "tl_activate_cc")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::activateCameraController);
    else if (name == "tl_get_active_cc")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getActiveCameraController);
    else if (name == "tl_move_camera_to")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::moveCameraTo);
    else if (name == "tl_link_camera_to_last_plane")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::linkCameraToLastPlane);
    else if (name == "tl_link_camera_to_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::linkCameraToUnit);
    else if (name == "tl_link_camera_to_random_unit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::linkCameraToRandomUnit);
    else if (name == "tl_toggle_camera_tracking")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::toggleCameraTracking);
    else if (name == "tl_set_qtvr_cam")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setTurntableCamera);
    else if (name == "tl_get_active_cockpit")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getActiveCockpit);
    else if (name == "tl_toggle_direct_control")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::toggleDirectControl);
    else
        return bindCameraPathFunction(entry);
    return true;
}

bool TLScriptFunctions::bindCameraPathFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_camera_cpp_have")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::hasCameraPath);
    else if (name == "tl_camera_cpp_add")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addCameraPathPoint);
    else if (name == "tl_camera_cpp_clear")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::clearCameraPath);
    else if (name == "tl_camera_cpp_set_cicled")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setCameraPathCycled);
    else if (name == "tl_camera_cpp_set_func")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setCameraPathScript);
    else if (name == "tl_add_control_point")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addControlPoint);
    else if (name == "tl_set_script_one_point")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptForOnePoint);
    else if (name == "tl_set_script_all_point")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptForAllPoints);
    // The function a mission names here is called after every camera
    // activation, with the controller's name, and not merely kept: it is how
    // a mission learns that the player changed the view, and a save carries
    // the name so that a restored battle goes on calling it.
    else if (name == "tl_set_script_on_act_controller")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnActivateController);
    else
        return false;
    return true;
}

void TLScriptFunctions::setCameraDirection(const LuaObject& direction)
{
    const Ogre::Vector3 value = readVector3FromTable(direction, Ogre::Vector3::ZERO);
    if (usableVector("tl_set_camera_dir", "the direction", value))
        turnCamera(value);
}

LuaObject TLScriptFunctions::getCameraDirection()
{
    const Ogre::Camera* camera = mainCamera();
    const Ogre::Vector3 direction = camera != nullptr ? camera->getDerivedDirection() : Ogre::Vector3::ZERO;
    return pushVector3(direction, runningScriptContext());
}

LuaObject TLScriptFunctions::getCameraPosition(const LuaObject& params)
{
    const Ogre::Vector3 position = cameraPosition();
    const ScriptContextRef context = runningScriptContext();
    if (flagSet(params, "setpoint"))
    {
        gSetPoint = Ogre::Vector3(position.x, 0.0f, position.z);
        markSetPoint(gSetPoint);
    }
    if (!flagSet(params, "length") || !context)
        return pushVector3(position, context);
    Ogre::Vector3 moved = position - gSetPoint;
    moved.y = 0.0f;
    LuaObject result = context->newTable();
    result.setField("length", context->newNumber(moved.length()));
    result.setField("pos", pushVector3(position, context));
    return result;
}

void TLScriptFunctions::activateCameraController(const std::string& name)
{
    if (theTLCameraControllerManager != nullptr)
        theTLCameraControllerManager->activate(name);
}

std::string TLScriptFunctions::getActiveCameraController()
{
    const TLCameraController* active = activeController();
    return active != nullptr ? active->getName() : std::string();
}

void TLScriptFunctions::moveCameraTo(const LuaObject& params)
{
    const Ogre::Vector3 target = readVector3FromTable(params, Ogre::Vector3::ZERO);
    if (!usableVector("tl_move_camera_to", "the point", target))
        return;
    if (TLCameraController* active = activeController())
        active->moveTo(target.x, target.y, target.z);
    if (flagSet(params, "quick"))
        putCamera(target);
    if (!flagSet(params, "rmini"))
        return;
    if (TLUIMinimap* minimap = interfaceMinimap())
    {
        minimap->setCentre(target.x, target.z);
        minimap->invalidate();
    }
}

void TLScriptFunctions::linkCameraToLastPlane(int player)
{
    TLGodViewCameraController* camera = overview();
    const TLUnitHost* level = TLUnitHost::get();
    if (camera == nullptr || theTLUnitManager == nullptr || level == nullptr)
        return;
    TLUnitManager::UnitVector planes;
    if (player == level->getMySidePlayerNum())
        theTLUnitManager->getPlanesByType(&planes, std::string(), false, -1);
    else
        theTLUnitManager->getAllEnemyAirUnits(&planes, std::string());
    for (auto plane = planes.rbegin(); plane != planes.rend(); ++plane)
        if (((*plane)->Flags & TLUnit::UF_INACTIVE) == 0)
        {
            requestFollow(*camera, *plane);
            camera->NewCameraDistanceToUnit = (*plane)->BoundingRadius;
            return;
        }
}

void TLScriptFunctions::linkCameraToUnit(const std::string& name)
{
    TLGodViewCameraController* camera = overview();
    if (camera != nullptr && theTLUnitManager != nullptr)
        requestFollow(*camera, theTLUnitManager->getUnit(name, false).get());
}

void TLScriptFunctions::linkCameraToRandomUnit()
{
    TLGodViewCameraController* camera = overview();
    if (camera == nullptr || theTLUnitManager == nullptr)
        return;
    TLUnitManager::UnitVector candidates;
    theTLUnitManager->getShipsAndPlanes(&candidates, -1);
    if (candidates.size() < 2)
        return;
    // This machine's view only: the synchronised stream must not move.
    const float top = static_cast<float>(candidates.size()) - 0.1f;
    TLUnit* drawn = nullptr;
    do
    {
        const auto index = static_cast<std::size_t>(OgreExt::Math::RangeRandomNoNet(0.0f, top));
        drawn = candidates[std::min(index, candidates.size() - 1)];
    } while (drawn == camera->getFollowedUnit());
    requestFollow(*camera, drawn);
}

void TLScriptFunctions::toggleCameraTracking()
{
    TLGodViewCameraController* camera = overview();
    const TLUnitHost* level = TLUnitHost::get();
    if (camera == nullptr || theTLUnitManager == nullptr || level == nullptr)
        return;
    const auto& selected = theTLUnitManager->getSelection(level->getMyPlayerNum()).getMembers();
    if (!selected.empty())
        requestFollow(*camera, selected.begin()->second.get());
}

void TLScriptFunctions::toggleDirectControl()
{
    if (TLUnitHost* level = TLUnitHost::get())
        level->sendUnitDirectControlClick(level->getMyPlayerNum(), nullptr);
}

bool TLScriptFunctions::hasCameraPath()
{
    const TLGodViewCameraController* camera = overview();
    return camera != nullptr && camera->hasPath();
}

int TLScriptFunctions::addCameraPathPoint(const LuaObject& position, const LuaObject& direction, int frameCount)
{
    TLGodViewCameraController* camera = overview();
    if (camera == nullptr)
        return 0;
    const Ogre::Vector3 point = readVector3FromTable(position, Ogre::Vector3::ZERO);
    const Ogre::Vector3 towards = readVector3FromTable(direction, Ogre::Vector3::UNIT_X);
    const auto count = static_cast<int>(camera->getPathPoints().size());
    if (!usableVector("tl_camera_cpp_add", "the point", point) ||
        !usableVector("tl_camera_cpp_add", "the direction", towards))
        return count;
    if (frameCount < 0)
    {
        logError("tl_camera_cpp_add",
                 "a frame count below 0 (" + std::to_string(frameCount) + "); the point is left out");
        return count;
    }
    // The overview camera gives up a dragged selection frame as it adds the point.
    return static_cast<int>(camera->addPathPoint(point, towards, static_cast<std::uint32_t>(frameCount)));
}

void TLScriptFunctions::clearCameraPath()
{
    if (TLGodViewCameraController* camera = overview())
        camera->clearPathPoints();
}

void TLScriptFunctions::setCameraPathCycled(bool cycled)
{
    if (TLGodViewCameraController* camera = overview())
        camera->setPathCycled(cycled);
}

void TLScriptFunctions::setCameraPathScript(const char* script)
{
    TLGodViewCameraController* camera = overview();
    if (camera != nullptr && script != nullptr)
        camera->FuncOnPathIsOver = script;
}

void TLScriptFunctions::setTurntableCamera(const std::string& unitName, int i, int j, int countI, int countJ,
                                           const LuaObject& limits, const LuaObject& scale)
{
    const char* const function = "tl_set_qtvr_cam";
    // The shots divide the circles by the counts.
    if (countI <= 0 || countJ <= 0)
    {
        logError(function, "the counts must be above 0, not " + std::to_string(countI) + " and " +
                               std::to_string(countJ) + "; no shot");
        return;
    }
    const Ogre::Camera* camera = mainCamera();
    const TLUnit* unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(unitName, false).get() : nullptr;
    if (camera == nullptr || unit == nullptr)
        return;
    const double factor = scale.isNil() ? 1.0 : scale.getNumber();
    auto limit = [&limits](const char* field) { return limits.getField(field).getNumber(); };
    const double ramin = limit("ramin");
    const double camin = limit("camin");
    const double first = -Ogre::Math::DegreesToRadians(1.0f) * (ramin + (limit("ramax") - ramin) * i / countI);
    const double second = Ogre::Math::DegreesToRadians(1.0f) * (camin + (limit("camax") - camin) * j / countJ);
    const double distance = (camera->getNearClipDistance() + unit->BoundingRadius + TURNTABLE_MARGIN) * factor;
    const Ogre::Vector3 centre = unit->getPosition();
    const Ogre::Vector3 place = turntablePoint(centre, static_cast<float>(distance), first, second);
    if (!usableVector(function, "the shot's place", place))
        return;
    putCamera(place);
    turnCamera(centre - place);
}

int TLScriptFunctions::getActiveCockpit(const char* unitName)
{
    if (unitName == nullptr || theTLUnitManager == nullptr)
        return -1;
    TLUnit* unit = theTLUnitManager->getUnit(unitName, false).get();
    TLUnitCockpitManager* cockpits = unit != nullptr ? unit->getCockpitManager(true) : nullptr;
    const TLUnitCockpit* active = cockpits != nullptr ? cockpits->getCurrentCockpit() : nullptr;
    return active != nullptr ? active->id : -1;
}

void TLScriptFunctions::addControlPoint(const LuaObject& point)
{
    const Ogre::Vector3 position = readVector3FromTable(point, Ogre::Vector3::ZERO);
    TLCameraController* active = activeController();
    if (active != nullptr && usableVector("tl_add_control_point", "the point", position))
        active->addControlPoint(position);
}

void TLScriptFunctions::setScriptForOnePoint(const std::string& script)
{
    if (TLCameraController* active = activeController())
        active->ScriptForOnePoint = script;
}

void TLScriptFunctions::setScriptForAllPoints(const std::string& script)
{
    if (TLCameraController* active = activeController())
        active->ScriptForAllPoint = script;
}

void TLScriptFunctions::setScriptOnActivateController(const std::string& script)
{
    if (theTLCameraControllerManager != nullptr)
        theTLCameraControllerManager->ScriptOnActivate = script;
}
