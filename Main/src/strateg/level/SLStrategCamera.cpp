/*
 * Moves the strategic board's camera through its scene node and converts between world points,
 * pixels, cursor fractions and the ground plane y = 0. The public moves work on the node, while
 * the conversions read the resulting pose back from the camera, so attach() has to come first;
 * with nothing attached the moves do nothing. Zoom, orbit and centring refresh the 3-D labels
 * themselves. Sideways and ground scrolling and pitch do not: a caller records the pose, moves,
 * then calls keepCameraOverMap(), which keeps the move or restores that pose. Orbiting and
 * centring both hinge on getViewGroundPoint().
 */
#include "SLStrategCamera.h"

#include "SLLevelHost.h"
#include "SLScreenHelpers.h"
#include "SLStrategMap.h"
#include "Text3DManager.h"

#include <OgreExt/GuiSystem.h>
#include <OgreExt/InputSystem.h>

#include <OgreCamera.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <cmath>

namespace
{
// The camera's frame in double precision: picking and projecting the far
// corners of the board in floats loses a tenth of a unit on the way there
// and back.
struct SLViewAxes
{
    // The axes are unit vectors in world space. A view direction is forward + right * nx *
    // halfWidth + up * ny * halfHeight, with nx and ny running from -1 to 1 across the view.
    double origin[3];
    double right[3];
    double up[3];
    double forward[3];
    double halfWidth;    // of the view at distance 1
    double halfHeight;
};

void copyViewAxis(double (&to)[3], const Ogre::Vector3& from)
{
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

// The camera must not be null; the callers test it first.
SLViewAxes viewAxes(const Ogre::Camera* camera)
{
    SLViewAxes axes{};
    const Ogre::Quaternion orientation = camera->getDerivedOrientation();
    copyViewAxis(axes.origin, camera->getDerivedPosition());
    copyViewAxis(axes.right, orientation * Ogre::Vector3::UNIT_X);
    copyViewAxis(axes.up, orientation * Ogre::Vector3::UNIT_Y);
    // An Ogre camera looks down its own negative z axis.
    copyViewAxis(axes.forward, orientation * Ogre::Vector3::NEGATIVE_UNIT_Z);
    // With a vertical field of view of 45 degrees and an aspect of 4:3, halfHeight is tan(22.5°) =
    // 0.414 and halfWidth is 0.552.
    axes.halfHeight = std::tan(double(camera->getFOVy().valueRadians()) / 2);
    axes.halfWidth = axes.halfHeight * double(camera->getAspectRatio());
    return axes;
}

double viewDot(const double (&axis)[3], double x, double y, double z)
{
    return axis[0] * x + axis[1] * y + axis[2] * z;
}

// Writes a caption of the debug overlay when it exists.
void setDebugCaption(const char* name, const std::string& text)
{
    // Asking first keeps a missing overlay script from turning the lookup into an error.
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    if (overlays.hasOverlayElement(name))
        overlays.getOverlayElement(name)->setCaption(text);
}
}

namespace
{
std::string debugFloatText(float value)
{
    return Ogre::StringConverter::toString(value);
}

// A failed conversion leaves the caption's starting value.
void showMapCaptions(const SLStrategMap& map, const std::pair<float, float>& cursorOffset)
{
    const Ogre::Vector3 ground = map.screenToMap(cursorOffset.first, cursorOffset.second);
    const Ogre::Vector2 point = SLStrategMap::vector3ToMapPoint(ground);
    setDebugCaption("SL/CursorMapPos",
                    "Cursor MapPos:\nx: " + debugFloatText(point.x) + "\ny: " + debugFloatText(point.y) + "\n");
    // The bracketed figures are the map point taken to geographic coordinates and back, so they
    // can be compared with the map caption to judge the conversion.
    float longitude = -1000.0f;
    float latitude = -1000.0f;
    Ogre::Vector2 back(-1000.0f, -1000.0f);
    map.mapToGeo(point, longitude, latitude);
    map.geoToMap(longitude, latitude, back);
    setDebugCaption("SL/CursorGeoPos", "Cursor GeoPos:\nx: " + debugFloatText(longitude) + " (" + debugFloatText(back.x)
                                           + ")\ny: " + debugFloatText(latitude) + " (" + debugFloatText(back.y) + ")\n");
}
}

// The parent node is read once, here. A camera that is hung on another node later has to be
// attached again, or the moves go on turning the old node. Null detaches and turns the moves into
// no-ops.
void SLStrategCamera::attach(Ogre::Camera* camera)
{
    mCamera = camera;
    mNode = camera != nullptr ? camera->getParentSceneNode() : nullptr;
}

void SLStrategCamera::setFrustumFactors(float width, float height)
{
    mFrustumWidthFactor = width;
    mFrustumHeightFactor = height;
}

// Both sides must be positive to take effect; viewportSize() falls back to the screen size if
// either is 0 or less.
void SLStrategCamera::setFixedViewportSize(int width, int height)
{
    mFixedWidth = width;
    mFixedHeight = height;
}

void SLStrategCamera::resetCamera()
{
    if (mNode == nullptr)
        return;
    mNode->setOrientation(Ogre::Quaternion::IDENTITY);
    mNode->setPosition(0, 2000, 2000);
    // Looking straight down first gives a known orientation, whatever the pose was before; the 45
    // degree turn then lifts the view towards negative z.
    mNode->lookAt(Ogre::Vector3(0, 0, 2000), Ogre::Node::TS_WORLD);
    mNode->rotate(Ogre::Vector3::UNIT_X, Ogre::Degree(45), Ogre::Node::TS_WORLD);
    mNode->setPosition(2154, 1320, 3143);
    // Moves 500 forward along the tilted view, about 354 down and 354 towards negative z, ending
    // near (2154, 966, 2789). The line of sight then meets the ground near (2154, 0, 1823).
    mNode->translate(0, 0, -500, Ogre::Node::TS_LOCAL);
    refreshLabels();
}

void SLStrategCamera::moveSideways(float distance)
{
    if (mNode != nullptr)
        mNode->translate(distance, 0, 0, Ogre::Node::TS_LOCAL);
}

void SLStrategCamera::moveAlongGround(float distance)
{
    if (mNode == nullptr)
        return;
    Ogre::Vector3 direction = getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
    // Dropping the height and normalising again makes the scroll cover the full distance however
    // steep the view is. Looking straight down leaves a zero vector, which has no heading to
    // follow.
    direction.y = 0.0f;
    if (direction.normalise() > 1e-6f)
        mNode->translate(direction * distance, Ogre::Node::TS_WORLD);
}

void SLStrategCamera::pitch(float degrees)
{
    if (mNode != nullptr)
        mNode->pitch(Ogre::Degree(degrees), Ogre::Node::TS_LOCAL);
}

void SLStrategCamera::zoomCamera(float delta)
{
    const SLLevelHost* host = SLLevelHost::get();
    if (mNode == nullptr || host->getScreen() != 0)
        return;
    const bool debug = host->isDebugMode();
    const Ogre::Vector3 position = getPosition();
    // A camera found below the floor is lifted to it and this zoom step is dropped. That can
    // follow a step that passed the lower limit: from 401, a forward step of 100 at 45 degrees
    // ends near 330, and the next call raises it to 390.
    if (position.y < MIN_HEIGHT && !debug)
    {
        mNode->_setDerivedPosition(Ogre::Vector3(position.x, MIN_HEIGHT, position.z));
        return;
    }
    // The limits look at the height before the move: one step may pass them.
    const bool tooSmall = std::trunc(delta) == 0;
    // Each limit blocks one direction, so the camera can always leave it: at 390 a forward step is
    // refused but a backward one passes. Steps smaller than 1 in size are ignored. Debug mode
    // lifts all three tests.
    const bool tooHigh = delta > 0 && position.y >= HIGH_HEIGHT;
    const bool tooLow = delta < 0 && position.y < LOW_HEIGHT;
    if (!debug && (tooSmall || tooHigh || tooLow))
        return;
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    // A modal dialog or an interface element under the cursor takes precedence over zooming, in
    // debug mode too.
    if ((gui != nullptr && gui->getCurrentKeeper() != nullptr) || findElementUnderCursor() != nullptr)
        return;
    mNode->translate(0, 0, delta, Ogre::Node::TS_LOCAL);
    refreshLabels();
}

void SLStrategCamera::rotateCamera(float angle)
{
    if (mNode == nullptr || SLLevelHost::get()->getScreen() != 0)
        return;
    const float scaled = angle * OgreExt::InputSystem::getMouseMoveCoef();
    // Taken before the node moves, since it is the fixed centre of the orbit. If the view misses
    // the ground this is the camera's own position, the offset is zero and the camera turns on the
    // spot.
    const Ogre::Vector3 ground = getViewGroundPoint();
    const Ogre::Quaternion turn(Ogre::Radian(scaled), Ogre::Vector3::UNIT_Y);
    // Turning the offset and the orientation by the same amount keeps the ground point in the
    // middle of the view. With the ground point at (100, 0, 100), a quarter turn takes the camera
    // from (100, 500, 600) to (600, 500, 100).
    mNode->_setDerivedPosition(turn * (getPosition() - ground) + ground);
    mNode->rotate(turn, Ogre::Node::TS_WORLD);
    refreshLabels();
}

bool SLStrategCamera::centerCameraOn(const Ogre::Vector3& point)
{
    if (mNode == nullptr)
        return false;
    Ogre::Vector3 target = point;
    if (theSLStrategMap != nullptr)
    {
        // The height is left as given; x and z are held to the map, so on a map 1000 wide an x of
        // 1200 becomes 1000.
        target.x = Ogre::Math::Clamp(target.x, 0.0f, float(theSLStrategMap->getWidth()));
        target.z = Ogre::Math::Clamp(target.z, 0.0f, float(theSLStrategMap->getHeight()));
    }
    // Shifting by the difference between target and ground point leaves the angle and, for a
    // target on the ground, the height unchanged.
    mNode->_setDerivedPosition(getPosition() + target - getViewGroundPoint());
    refreshLabels();
    return false;
}

bool SLStrategCamera::keepCameraOverMap(const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
{
    if (SLLevelHost::get()->isDebugMode())
        return true;
    if (mNode == nullptr || theSLStrategMap == nullptr)
        return false;
    // Offsets are measured from the screen's centre, so (0, 0) is the middle of the view, not a
    // corner.
    const Ogre::Vector3 centre = theSLStrategMap->screenToMap(0.0f, 0.0f);
    if (centre.x >= 0 && centre.x < float(theSLStrategMap->getWidth()) && centre.z >= 0
        && centre.z < float(theSLStrategMap->getHeight()))
    {
        refreshLabels();
        return false;
    }
    // The parameters must be the pose from before the move; they are applied unchecked.
    mNode->_setDerivedOrientation(orientation);
    mNode->_setDerivedPosition(position);
    refreshLabels();
    return true;
}

Ogre::Vector3 SLStrategCamera::projectToScreen(const Ogre::Vector3& point) const
{
    if (mCamera == nullptr)
        return Ogre::Vector3::ZERO;
    const std::pair<float, float> size = viewportSize();
    const SLViewAxes axes = viewAxes(mCamera);
    const double dx = double(point.x) - axes.origin[0];
    const double dy = double(point.y) - axes.origin[1];
    const double dz = double(point.z) - axes.origin[2];
    const double along = viewDot(axes.forward, dx, dy, dz);
    if (along <= 0)
        return Ogre::Vector3(-1, -1, 0);   // behind the camera: no pixel shows it
    // Dividing by the depth gives the perspective: -1 and 1 are the view's edges. Points outside
    // the view are not clamped, so on an 800-pixel width nx = 1.5 gives x = 1000.
    const double nx = viewDot(axes.right, dx, dy, dz) / (along * axes.halfWidth);
    const double ny = viewDot(axes.up, dx, dy, dz) / (along * axes.halfHeight);
    // Pixel rows grow downwards while ny grows upwards, hence 1 - ny.
    return Ogre::Vector3(float((nx + 1) / 2 * size.first), float((1 - ny) / 2 * size.second), 0);
}

Ogre::Vector3 SLStrategCamera::screenToGround(float x, float y) const
{
    if (mCamera == nullptr)
        return Ogre::Vector3::ZERO;
    const std::pair<float, float> size = viewportSize();
    if (size.first <= 0 || size.second <= 0)
        return getPosition();
    const SLViewAxes axes = viewAxes(mCamera);
    // Inverse of the mapping in projectToScreen(): in an 800 × 600 view, pixel (600, 150) gives nx
    // = 0.5 and ny = 0.5.
    const double nx = 2.0 * x / size.first - 1;
    const double ny = 1 - 2.0 * y / size.second;
    double ray[3];
    for (int i = 0; i < 3; ++i)
        ray[i] = axes.forward[i] + axes.right[i] * nx * axes.halfWidth + axes.up[i] * ny * axes.halfHeight;
    // A ray level with the ground or rising never meets it.
    if (ray[1] >= 0 || axes.origin[1] <= 0)
        return getPosition();
    // The ray is not of unit length, so this is a multiple of it: from height 500 with a ray
    // falling 0.5 per step it is 1000.
    const double distance = -axes.origin[1] / ray[1];
    return Ogre::Vector3(float(axes.origin[0] + ray[0] * distance), 0.0f, float(axes.origin[2] + ray[2] * distance));
}

std::pair<float, float> SLStrategCamera::cursorToGround() const
{
    const std::pair<float, float> cursor = getCursorPosition();
    const std::pair<float, float> size = viewportSize();
    // The cursor comes as fractions of the screen, while screenToGround() takes pixels.
    const Ogre::Vector3 ground = screenToGround(cursor.first * size.first, cursor.second * size.second);
    return {ground.x, ground.z};
}

std::pair<float, float> SLStrategCamera::getCursorOffset() const
{
    const std::pair<float, float> cursor = getCursorPosition();
    // The centre gives (0, 0). With a width factor of 8, a cursor at 0.75 of the width gives 2.
    return {(cursor.first - 0.5f) * mFrustumWidthFactor, (cursor.second - 0.5f) * mFrustumHeightFactor};
}

bool SLStrategCamera::isCursorOverInterface() const
{
    if (SLLevelHost::get()->getScreen() != 0)
        return true;
    // A modal dialog holds the whole screen: nothing below it, the map's own
    // panels included, answers the mouse.
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (gui != nullptr && gui->getCurrentKeeper() != nullptr)
        return true;
    // A marker's info panel and the hint lie over the map but are part of it.
    const std::pair<float, float> cursor = getCursorPosition();
    // Must come before the element search below, which could find these panels and report them as
    // interface.
    if (theSLStrategMap != nullptr && theSLStrategMap->isOverMapPanel(cursor.first, cursor.second))
        return false;
    return findElementUnderCursor() != nullptr;
}

void SLStrategCamera::showDebugInfo(bool debugOverlayShown) const
{
    if (!debugOverlayShown)
        return;
    const std::pair<float, float> cursor = getCursorPosition();
    const std::pair<float, float> size = viewportSize();
    setDebugCaption("SL/CursorPos", "Cursor position:\nx: " + std::to_string(int(cursor.first * size.first))
                                        + "\ny: " + std::to_string(int(cursor.second * size.second)) + "\n");
    if (theSLStrategMap != nullptr)
        showMapCaptions(*theSLStrategMap, getCursorOffset());
    const Ogre::Vector3 position = getPosition();
    setDebugCaption("SL/CameraPos", "Camera position:\nx: " + Ogre::StringConverter::toString(position.x)
                                        + "\ny: " + Ogre::StringConverter::toString(position.y)
                                        + "\nz: " + Ogre::StringConverter::toString(position.z) + "\n");
}

float SLStrategCamera::getMapObjectScale() const
{
    // Grows linearly with height: 1 at height 300, about 1.07 at the lower zoom floor of 390 and
    // about 1.78 at 1320.
    return (getPosition().y + 1000) / 1300;
}

Ogre::Vector3 SLStrategCamera::getViewGroundPoint() const
{
    if (mCamera == nullptr)
        return Ogre::Vector3::ZERO;
    const SLViewAxes axes = viewAxes(mCamera);
    // Same rule as screenToGround() for the middle pixel, but it needs no viewport size.
    if (axes.forward[1] >= 0 || axes.origin[1] <= 0)
        return getPosition();
    const double distance = -axes.origin[1] / axes.forward[1];
    return Ogre::Vector3(float(axes.origin[0] + axes.forward[0] * distance), 0.0f,
                         float(axes.origin[2] + axes.forward[2] * distance));
}

Ogre::Vector3 SLStrategCamera::getPosition() const
{
    return mCamera != nullptr ? mCamera->getDerivedPosition() : Ogre::Vector3::ZERO;
}

Ogre::Quaternion SLStrategCamera::getOrientation() const
{
    // The node carries the camera's turn; the camera itself stays unturned.
    return mNode != nullptr ? mNode->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
}

void SLStrategCamera::setPose(const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
{
    if (mNode == nullptr)
        return;
    mNode->_setDerivedOrientation(orientation);
    mNode->_setDerivedPosition(position);
    refreshLabels();
}

std::pair<float, float> SLStrategCamera::viewportSize() const
{
    // A fixed size wins over the window, which lets the conversions work without one.
    if (mFixedWidth > 0 && mFixedHeight > 0)
        return {float(mFixedWidth), float(mFixedHeight)};
    const SLScreenSize size = getScreenSize();
    return {float(size.width), float(size.height)};
}

void SLStrategCamera::refreshLabels() const
{
    if (theText3DManager != nullptr && mCamera != nullptr)
        theText3DManager->update(mCamera);
}
