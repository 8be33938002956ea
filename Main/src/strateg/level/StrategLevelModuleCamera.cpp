/*
 * Passes the module's camera calls on to mView and adds what the map and the panels need
 * afterwards. Zooming also rescales the map objects, and movePanelsWithCamera refreshes the fish
 * panels once the camera has really moved. The input code moves the camera first and then calls
 * keepCameraOverMap with the pose it had before.
 */
#include "StrategLevelModule.h"

#include "SLFishInfoManager.h"
#include "SLStrategMap.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>

// The camera's work belongs to SLStrategCamera; the module lends it the
// camera and, through SLLevelHost, its screen, debug mode and window.

void StrategLevelModule::resetCamera()
{
    mView.resetCamera();
}

void StrategLevelModule::zoomCamera(float delta)
{
    mView.zoomCamera(delta);
    // The map is null until createEnvironment has built it; createGame rescales the objects once
    // more.
    if (mMap != nullptr)
        mMap->rescaleMapObjects();
}

void StrategLevelModule::rotateCamera(float angle)
{
    mView.rotateCamera(angle);
}

bool StrategLevelModule::centerCameraOn(const Ogre::Vector3& point)
{
    return mView.centerCameraOn(point);
}

// Both arguments are the pose from before the move, so callers must save them first.
bool StrategLevelModule::keepCameraOverMap(const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
{
    return mView.keepCameraOverMap(position, orientation);
}

Ogre::Vector3 StrategLevelModule::projectToScreen(const Ogre::Vector3& point) const
{
    return mView.projectToScreen(point);
}

Ogre::Vector3 StrategLevelModule::screenToGround(float x, float y) const
{
    return mView.screenToGround(x, y);
}

std::pair<float, float> StrategLevelModule::cursorToGround() const
{
    return mView.cursorToGround();
}

std::pair<float, float> StrategLevelModule::getCursorOffset() const
{
    return mView.getCursorOffset();
}

bool StrategLevelModule::isCursorOverInterface() const
{
    return mView.isCursorOverInterface();
}

void StrategLevelModule::showDebugInfo()
{
    mView.showDebugInfo(mDebugOverlayShown);
}

float StrategLevelModule::getMapObjectScale() const
{
    return mView.getMapObjectScale();
}

void StrategLevelModule::movePanelsWithCamera()
{
    // Ogre's getCamera throws for an unknown name, hence the hasCamera test.
    if (theSLFishInfoManager == nullptr || mSceneManager == nullptr || !mSceneManager->hasCamera("Camera"))
        return;
    const Ogre::Camera* camera = mSceneManager->getCamera("Camera");
    const Ogre::Vector3 position = camera->getDerivedPosition();
    const Ogre::Quaternion orientation = camera->getDerivedOrientation();
    // An exact comparison is enough: a camera at rest returns the same values, and the panels are
    // left alone.
    if (position == mPanelCameraPosition && orientation == mPanelCameraOrientation)
        return;
    mPanelCameraPosition = position;
    mPanelCameraOrientation = orientation;
    theSLFishInfoManager->updateAll(false);
}
