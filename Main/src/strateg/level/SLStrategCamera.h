#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <utility>

namespace Ogre
{
class Camera;
class SceneNode;
}

// The strategic board's camera work: the start pose, zoom between fixed
// heights, the orbit about the point the player looks at, centring on map
// objects, and the conversions between the screen, the cursor and the ground
// plane y = 0.  Works on the module's camera through the scene node it hangs
// on; reads the screen and the debug mode from SLLevelHost and the window
// size from the module's render window, unless a fixed size is given (a
// camera without a window).  After a change it keeps it refreshes the 3-D
// labels.  Owned by StrategLevelModule.  Main thread only.
class SLStrategCamera
{
public:
    // Heights of the zoom limits.
    static constexpr float MIN_HEIGHT = 390.0f;
    static constexpr float LOW_HEIGHT = 400.0f;
    static constexpr float HIGH_HEIGHT = 1320.0f;

    // Not owned; the camera must hang on a scene node of its own.
    void attach(Ogre::Camera* camera);
    Ogre::Camera* getCamera() const { return mCamera; }
    // Half the view's width and height at distance 10 (the module's).
    void setFrustumFactors(float width, float height);
    // Pixels of the view; 0 × 0 goes back to the render window's size.
    void setFixedViewportSize(int width, int height);

    void resetCamera();
    // Scrolls: to the camera's right (positive) or left, and along its view
    // direction laid flat on the ground (positive forward); nothing while
    // the camera looks straight down or up.
    void moveSideways(float distance);
    void moveAlongGround(float distance);
    // Tilts the camera about its own x axis (degrees).
    void pitch(float degrees);
    // Moves the camera back (positive) or forward along its view axis.
    void zoomCamera(float delta);
    // Orbits about the vertical through the ground point of the view; the
    // angle is scaled by the mouse factor.
    void rotateCamera(float angle);
    // Moves the camera parallel to itself: the ground point of the view
    // becomes the point (a point above the ground raises the camera), kept
    // within the map's sides while there is a map.  Always false.
    bool centerCameraOn(const Ogre::Vector3& point);
    // After a move: when the map point at the centre of the view lies off
    // the map, the camera goes back to the recorded pose and the answer is
    // true.  Debug mode lets the camera go anywhere (true, nothing tested).
    bool keepCameraOverMap(const Ogre::Vector3& position, const Ogre::Quaternion& orientation);

    // Pixel position (x, y, 0) from the top left corner; (-1, -1, 0) for a
    // point behind the camera.
    Ogre::Vector3 projectToScreen(const Ogre::Vector3& point) const;
    // The point of y = 0 seen at the pixel; the camera's own position when
    // the ray misses the ground.
    Ogre::Vector3 screenToGround(float x, float y) const;
    // (x, z) of the ground point under the cursor.
    std::pair<float, float> cursorToGround() const;
    // The cursor's offset from the screen's centre in frustum units, as the
    // map's screen-to-map conversion takes it.
    std::pair<float, float> getCursorOffset() const;
    bool isCursorOverInterface() const;
    // The cursor's screen, map and geographic captions and the camera's
    // caption of the debug overlay, when it is shown.
    void showDebugInfo(bool debugOverlayShown) const;
    // How large map objects are drawn for the camera's height.
    float getMapObjectScale() const;

    // Where the camera's line of sight meets y = 0; the camera's own position
    // when it looks level or up.
    Ogre::Vector3 getViewGroundPoint() const;
    Ogre::Vector3 getPosition() const;
    Ogre::Quaternion getOrientation() const;
    // Puts the camera's node where the camera stood (a loaded campaign).
    void setPose(const Ogre::Vector3& position, const Ogre::Quaternion& orientation);

private:
    std::pair<float, float> viewportSize() const;
    void refreshLabels() const;

    Ogre::Camera* mCamera = nullptr;
    Ogre::SceneNode* mNode = nullptr;
    float mFrustumWidthFactor = 0.0f;
    float mFrustumHeightFactor = 0.0f;
    int mFixedWidth = 0;
    int mFixedHeight = 0;
};
