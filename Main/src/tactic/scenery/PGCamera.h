#pragma once

#include <OgreMatrix4.h>
#include <OgreVector.h>

// A camera as the water surface sees it: the rendering camera of the frame,
// or the projector the surface derives from it.  The engine's conventions
// hold throughout: right-handed, column vectors, looking down -z, clip depth
// from -1 to 1.  A plain value; the surface copies it freely.
class PGCamera
{
public:
    // At the origin looking down -z, 45 degrees, aspect 1, clipping 0.1 to 10.
    PGCamera();

    // The lens and the three rotations make the transforms; forward, up and
    // right follow from them.  Rotations are radians about the camera's own
    // axes, applied yaw (y), pitch (x), roll (z); positive pitch looks up.
    void update();
    // Aims along the current forward, kept upright unless it points straight
    // up or down; forward and up stay as they were, right follows the aim.
    void lookAt();
    // The frame's engine camera: its transforms as the device uses them.
    void setTransforms(const Ogre::Vector3& position, const Ogre::Matrix4& view, const Ogre::Matrix4& projection,
                       float fovDegrees, float nearDistance, float farDistance);

    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    void setForward(const Ogre::Vector3& forward) { mForward = forward; }
    void setLens(float fovDegrees, float aspect, float nearDistance, float farDistance);
    void setRotation(float aboutX, float aboutY, float aboutZ);

    const Ogre::Vector3& getPosition() const { return mPosition; }
    const Ogre::Vector3& getForward() const { return mForward; }
    const Ogre::Vector3& getUp() const { return mUp; }
    const Ogre::Vector3& getRight() const { return mRight; }
    float getFov() const { return mFov; }
    float getAspect() const { return mAspect; }
    float getNear() const { return mNear; }
    float getFar() const { return mFar; }
    const Ogre::Matrix4& getView() const { return mView; }
    const Ogre::Matrix4& getInverseView() const { return mInverseView; }
    const Ogre::Matrix4& getProjection() const { return mProjection; }
    const Ogre::Matrix4& getInverseProjection() const { return mInverseProjection; }
    const Ogre::Matrix4& getViewProjection() const { return mViewProjection; }
    const Ogre::Matrix4& getInverseViewProjection() const { return mInverseViewProjection; }

private:
    void makeProjection();
    void deriveFromView();
    Ogre::Vector3 toWorldDirection(const Ogre::Vector3& direction) const;

    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 mForward = Ogre::Vector3::NEGATIVE_UNIT_Z;
    Ogre::Vector3 mUp = Ogre::Vector3::UNIT_Y;
    Ogre::Vector3 mRight = Ogre::Vector3::UNIT_X;
    float mFov = 45.0f;
    float mAspect = 1.0f;
    float mNear = 0.1f;
    float mFar = 10.0f;
    float mRotationX = 0.0f;
    float mRotationY = 0.0f;
    float mRotationZ = 0.0f;
    Ogre::Matrix4 mView = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseView = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mProjection = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseProjection = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mViewProjection = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseViewProjection = Ogre::Matrix4::IDENTITY;
};
