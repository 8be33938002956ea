/*
 * Carries what camera controllers share. Each frame the camera's world position is tested against
 * the front control point; reaching it runs a script, drops the point and moves the indicator to
 * the next, and a second script runs once the chain is empty. The chain, the indicator's name and
 * the script texts are the state these steps pass between them, and save and load keep them in an
 * attribute tree. Derived controllers call saveBase and loadBase, which put the shared keys in a
 * child of their own so that they cannot collide with the derived ones.
 */
#include "TLCameraController.h"

#include "BoundValues.h"
#include "ConfigValues.h"
#include "Log.h"
#include "QMIndicatorManager.h"
#include "ScriptContext.h"
#include "TLAimIndicator.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include "OgreExt/Clock.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/InputReader.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
const char* const BASE_SAVE = "TLCameraController::save";
const char* const BASE_LOAD = "TLCameraController::load";
const char* const CAMERA_BASE_CHILD = "TLCameraController";
const char* const POINTS_CHILD = "ControlPoints";
// The tick clock starts anew in every process, so a save keeps how long ago
// the controller was told, and the loading process counts back from its own
// clock.  Saves made before keep the tick itself under the older key.
const char* const ACTIVATION_AGE = "ActivationAge";
const char* const ACTIVATION_TICK = "ActivationTime";
// The indicator over a control point: the manager's default picture, bobbing
// 5 units, turning 0.12 per update, at the point's own height.
const float POINT_INDICATOR_AMPLITUDE = 5.0f;
const float POINT_INDICATOR_TURN = 0.12f;
const float POINT_INDICATOR_HEIGHT = 0.0f;

// A saved coordinate that no place can have reads as 0.
float savedPointCoordinate(const ObjectAttributeRef& point, const char* axis)
{
    const double value = readChildValue<FloatAttribute>(point, axis, 0.0, false, BASE_LOAD);
    // Tested as a double, before the cast: a value beyond float's range, about 3.4e38, has no
    // defined conversion, and the limit of 1e30 stays well below that.
    if (std::isfinite(value) && std::fabs(value) <= 1.0e30)
        return static_cast<float>(value);
    logWarning(BASE_LOAD, std::string("control point '") + point->getName() + "' has no place on " + axis + "; read as 0");
    return 0.0f;
}
}

TLCameraController::TLCameraController(OgreExt::InputReader* input, Ogre::Camera* camera)
    : mInput(input), mCamera(camera)
{
}

// The indicator lives in the indicator manager and this object holds only its name, so it has to
// be taken out before the name is gone.
TLCameraController::~TLCameraController()
{
    removeIndicator();
}

// Being activated and being deactivated both restart the time, so for an inactive controller it
// tells when it was let go.
void TLCameraController::_notifyActivated(bool /*activated*/)
{
    ActivationTime = OgreExt::Clock::getTickCount();
}

void TLCameraController::processFrameEvent(const Ogre::FrameEvent& /*event*/)
{
    checkControlPoints();
}

// One point per frame at most, and only the first: the chain is a tour the
// camera follows in order.
void TLCameraController::checkControlPoints()
{
    if (mControlPoints.empty() || mCamera == nullptr)
        return;
    // With the default radius of 200 a camera exactly 200 away has not arrived, at 199.9 it has.
    // The negated form also treats a distance that is not a number as not reached.
    if (!(mCamera->getDerivedPosition().distance(mControlPoints.front()) < ControlRadius))
        return;
    // The script still sees the reached point listed; what it adds goes
    // behind the rest, and it may have emptied the list itself.
    runScript(ScriptForOnePoint);
    // Tested again because erasing from an empty vector is undefined. With points A and B listed
    // and the script adding C, the list is A, B, C here and B, C afterwards.
    if (!mControlPoints.empty())
        mControlPoints.erase(mControlPoints.begin());
    // Must come before the next point is marked: marking overwrites CurrentIndicator, and the old
    // indicator could then no longer be named for removal.
    removeIndicator();
    if (mControlPoints.empty())
    {
        // The list is already empty here, so a point this script adds counts as the first and gets
        // its indicator from addControlPoint.
        runScript(ScriptForAllPoint);
        return;
    }
    markFirstControlPoint();
}

void TLCameraController::addControlPoint(const Ogre::Vector3& position)
{
    // Noted before the push, which would make the list non-empty in every case. A point added
    // behind others waits until checkControlPoints marks it.
    const bool first = mControlPoints.empty();
    mControlPoints.push_back(position);
    if (first)
        markFirstControlPoint();
}

void TLCameraController::markFirstControlPoint()
{
    if (theQMIndicatorManager == nullptr || mControlPoints.empty())
        return;
    // The returned name is the only handle for removing the indicator later, so a caller replacing
    // one removes the old one first.
    CurrentIndicator = theQMIndicatorManager->createIndicator(mControlPoints.front(), "", POINT_INDICATOR_AMPLITUDE,
                                                              POINT_INDICATOR_TURN, POINT_INDICATOR_HEIGHT, "");
}

// May be called repeatedly: the name is cleared even when there is no indicator manager, so a
// second call finds nothing to remove.
void TLCameraController::removeIndicator()
{
    if (theQMIndicatorManager != nullptr && !CurrentIndicator.empty())
        theQMIndicatorManager->removeIndicator(CurrentIndicator);
    CurrentIndicator.clear();
}

// An empty text, no host or a host without a script context runs nothing and logs nothing;
// controllers work without scripts.
void TLCameraController::runScript(const std::string& text)
{
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr;
    if (!text.empty() && context != nullptr)
        context->doString(text);
}

bool TLCameraController::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    // The bool gives the direction: false writes the member into the node, true in load reads it
    // back. The key names in both methods have to stay the same.
    bindChildValue<FloatAttribute>(node, "ControlRadius", ControlRadius, false, BASE_SAVE);
    bindChildValue<StringAttribute>(node, "CurrentIndicator", CurrentIndicator, false, BASE_SAVE);
    bindChildValue<StringAttribute>(node, "ScriptForOnePoint", ScriptForOnePoint, false, BASE_SAVE);
    bindChildValue<StringAttribute>(node, "ScriptForAllPoint", ScriptForAllPoint, false, BASE_SAVE);
    // A node saved into before may still hold the older key; it goes, so that the save gives the
    // time in one form only.
    node->removeChild(ACTIVATION_TICK);
    // Wraps with the clock: the age stays right across the wrap.
    writeChildValue<IntegerAttribute>(node, ACTIVATION_AGE,
                                      static_cast<std::int32_t>(OgreExt::Clock::getTickCount() - ActivationTime));
    // Written afresh: a node saved into before may hold more points.
    node->removeChild(POINTS_CHILD);
    const ObjectAttributeRef points = getChildObject(node, POINTS_CHILD, true);
    for (std::size_t i = 0; i < mControlPoints.size(); ++i)
    {
        // Points are named by their index, "0", "1" and so on, and load looks them up by these
        // names, so the order of the tour does not depend on how the tree orders its children.
        const ObjectAttributeRef point = getChildObject(points, std::to_string(i), true);
        writeChildValue<FloatAttribute>(point, "X", mControlPoints[i].x);
        writeChildValue<FloatAttribute>(point, "Y", mControlPoints[i].y);
        writeChildValue<FloatAttribute>(point, "Z", mControlPoints[i].z);
    }
    return true;
}

bool TLCameraController::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    bindChildValue<FloatAttribute>(node, "ControlRadius", ControlRadius, true, BASE_LOAD);
    bindChildValue<StringAttribute>(node, "CurrentIndicator", CurrentIndicator, true, BASE_LOAD);
    bindChildValue<StringAttribute>(node, "ScriptForOnePoint", ScriptForOnePoint, true, BASE_LOAD);
    bindChildValue<StringAttribute>(node, "ScriptForAllPoint", ScriptForAllPoint, true, BASE_LOAD);
    loadActivationTime(node);
    // The indicator manager restores the indicator itself with the battle.
    mControlPoints.clear();
    // A save without the list leaves the chain empty, since the old points were cleared above, and
    // still counts as loaded.
    const ObjectAttributeRef points = objectChild(node, POINTS_CHILD, false, BASE_LOAD);
    if (!points)
        return true;
    // The number of children fixes the length first. An index for which no object is found keeps
    // the zero vector, so the points after it do not move up in the tour.
    mControlPoints.resize(points->childCount(), Ogre::Vector3::ZERO);
    for (std::size_t i = 0; i < mControlPoints.size(); ++i)
    {
        const ObjectAttributeRef point = objectChild(points, std::to_string(i), false, BASE_LOAD);
        if (point)
            mControlPoints[i] = Ogre::Vector3(savedPointCoordinate(point, "X"), savedPointCoordinate(point, "Y"),
                                              savedPointCoordinate(point, "Z"));
    }
    return true;
}

// The node must not be null; load has tested it. The age wins when present, otherwise the tick of
// an older save is taken as it stands.
void TLCameraController::loadActivationTime(const ObjectAttributeRef& node)
{
    if (!node->getChild(ACTIVATION_AGE))
    {
        bindChildValue<IntegerAttribute>(node, ACTIVATION_TICK, ActivationTime, true, BASE_LOAD);
        return;
    }
    // The age was stored as a signed 32-bit number; casting it back to unsigned restores ages
    // above 2147483647 ms, about 24.8 days, that were stored as negative.
    const auto age = static_cast<std::uint32_t>(readChildValue<IntegerAttribute>(node, ACTIVATION_AGE, 0, false, BASE_LOAD));
    // May wrap below zero, which is harmless in unsigned arithmetic. With the clock at 1000 and an
    // age of 5000 the result is 4294963296; when the clock reads 1500, the difference is 5500 as
    // it should be.
    ActivationTime = OgreExt::Clock::getTickCount() - age;
}

bool TLCameraController::saveBase(const ObjectAttributeRef& node)
{
    // The class name in the call switches off virtual dispatch. A plain save would enter the
    // derived override, which calls saveBase again, without end.
    return node && TLCameraController::save(boundObjectChild(node, CAMERA_BASE_CHILD, BASE_SAVE));
}

// A missing child is no failure: true lets the derived load go on to its own keys. Only a null
// node gives false.
bool TLCameraController::loadBase(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const AttributeRef child = node->getChild(CAMERA_BASE_CHILD);
    if (!child || child->typeCode() != ATTR_OBJECT)
    {
        logWarning(BASE_LOAD, "'" + getName() + "' has no object '" + CAMERA_BASE_CHILD + "'; its control points stay as they are");
        return true;
    }
    return TLCameraController::load(ObjectAttributeRef(child));
}

Ogre::SceneNode* TLCameraController::getCameraNode() const
{
    return mCamera != nullptr ? mCamera->getParentSceneNode() : nullptr;
}

bool TLCameraController::isKeyDown(int keyCode) const
{
    return mInput != nullptr && mInput->isKeyDown(keyCode);
}

// Without a cursor overlay the reader's cursor is left alone too. The position is set before the
// overlay updates, and hiding comes last.
void TLCameraController::centreCursor() const
{
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    if (cursor == nullptr)
        return;
    if (mInput != nullptr)
    {
        mInput->setCursorX(0.5f);
        mInput->setCursorY(0.5f);
    }
    cursor->update();
    TLAimIndicator::setCursorShown(false);
}

// The two distances are applied independently. The camera's present distance is passed as the
// fallback, so reading a setting without a usable number changes nothing.
void TLCameraController::applyConfiguredClipDistances() const
{
    if (mCamera == nullptr)
        return;
    if (const AttributeRef nearClip = TLUnitHost::configValue("TLevel.Defaults.NearClipDist"))
        mCamera->setNearClipDistance(static_cast<float>(getFloatValue(nearClip, mCamera->getNearClipDistance())));
    if (const AttributeRef farClip = TLUnitHost::configValue("TLevel.Defaults.FarClipDist"))
        mCamera->setFarClipDistance(static_cast<float>(getFloatValue(farClip, mCamera->getFarClipDistance())));
}

void TLCameraController::bindVectorKey(const ObjectAttributeRef& node, const std::string& name, Ogre::Vector3& value,
                                       bool loading, const char* function)
{
    if (loading)
    {
        value = readVector3(objectChild(node, name, false, function), Ogre::Vector3::ZERO);
        // A place no camera can take would stop the engine on its checks.
        if (!OgreExt::isFinite(value) || value.length() > 1.0e30f)
        {
            logWarning(function, "'" + name + "' is no place; read as 0");
            value = Ogre::Vector3::ZERO;
        }
        return;
    }
    // Removed first so that a node saved into before ends up with the new vector alone.
    node->removeChild(name);
    node->addChild(writeVector3(name, value));
}

// The empty name written for no unit is what loadUnitKey reads back as null, so "watching nobody"
// survives a save.
void TLCameraController::saveUnitKey(const ObjectAttributeRef& node, const TLUnit* unit)
{
    writeChildValue<StringAttribute>(node, "Unit", unit != nullptr ? unit->getName() : std::string());
}

TLUnit* TLCameraController::loadUnitKey(const ObjectAttributeRef& node, const char* function)
{
    const std::string name = readChildValue<StringAttribute>(node, "Unit", std::string(), true, function);
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    // The unit is looked up by name now, so the battle's units must exist before the controllers
    // load. The caller gets a plain pointer and no share in the unit's lifetime.
    return theTLUnitManager->getUnit(name, false).get();
}
