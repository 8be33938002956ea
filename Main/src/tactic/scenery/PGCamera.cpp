/*
 * Keeps a camera's matrices and axes in step, from one of three sources: update() works from lens
 * and rotations, lookAt() from lens and forward vector, and setTransforms() takes finished
 * matrices. All three end in deriveFromView(), which rebuilds the product and the inverses, and
 * then read axes back from the inverse view. The plain setters only store values, so the matrices
 * stay stale until update() or lookAt() is called.
 */
#include "PGCamera.h"

#include <OgreMath.h>
#include <OgreQuaternion.h>

#include <cmath>

PGCamera::PGCamera()
{
    update();
}

void PGCamera::setLens(float fovDegrees, float aspect, float nearDistance, float farDistance)
{
    mFov = fovDegrees;
    mAspect = aspect;
    mNear = nearDistance;
    mFar = farDistance;
}

void PGCamera::setRotation(float aboutX, float aboutY, float aboutZ)
{
    mRotationX = aboutX;
    mRotationY = aboutY;
    mRotationZ = aboutZ;
}

void PGCamera::update()
{
    makeProjection();
    // The rightmost factor acts on a vector first: roll, then pitch, then yaw in world terms.
    const Ogre::Quaternion orientation = Ogre::Quaternion(Ogre::Radian(mRotationY), Ogre::Vector3::UNIT_Y) *
                                         Ogre::Quaternion(Ogre::Radian(mRotationX), Ogre::Vector3::UNIT_X) *
                                         Ogre::Quaternion(Ogre::Radian(mRotationZ), Ogre::Vector3::UNIT_Z);
    mView = Ogre::Math::makeViewMatrix(mPosition, orientation);
    deriveFromView();
    // The axes come from mInverseView, so they can be read only after deriveFromView().
    mForward = toWorldDirection(Ogre::Vector3::NEGATIVE_UNIT_Z);
    mUp = toWorldDirection(Ogre::Vector3::UNIT_Y);
    mRight = toWorldDirection(Ogre::Vector3::UNIT_X);
}

void PGCamera::lookAt()
{
    makeProjection();
    const Ogre::Vector3 forward = mForward.normalisedCopy();
    // Straight up or down the world's up says nothing about which way is up
    // on the screen; any horizontal axis keeps the aim well defined.
    const bool vertical = std::fabs(forward.x) < 0.0001f && std::fabs(forward.z) < 0.0001f;
    const Ogre::Vector3 worldUp = vertical ? Ogre::Vector3::UNIT_X : Ogre::Vector3::UNIT_Y;
    const Ogre::Vector3 back = -forward;
    // With forward -z, back is +z and y cross z gives +x. Normalising is needed because worldUp
    // and back are seldom perpendicular.
    const Ogre::Vector3 right = worldUp.crossProduct(back).normalisedCopy();
    Ogre::Quaternion orientation;
    orientation.FromAxes(right, back.crossProduct(right), back);
    mView = Ogre::Math::makeViewMatrix(mPosition, orientation);
    deriveFromView();
    mRight = toWorldDirection(Ogre::Vector3::UNIT_X);
}

void PGCamera::setTransforms(const Ogre::Vector3& position, const Ogre::Matrix4& view,
                             const Ogre::Matrix4& projection, float fovDegrees, float nearDistance, float farDistance)
{
    mPosition = position;
    mView = view;
    mProjection = projection;
    mFov = fovDegrees;
    mNear = nearDistance;
    mFar = farDistance;
    deriveFromView();
    mForward = toWorldDirection(Ogre::Vector3::NEGATIVE_UNIT_Z);
    mUp = toWorldDirection(Ogre::Vector3::UNIT_Y);
    mRight = toWorldDirection(Ogre::Vector3::UNIT_X);
}

void PGCamera::makeProjection()
{
    // Half the height of the near plane: 45 degrees and near 0.1 give 0.1 * tan(22.5°), about
    // 0.041.
    const float top = mNear * std::tan(Ogre::Degree(mFov).valueRadians() * 0.5f);
    const float right = top * mAspect;
    mProjection = Ogre::Math::makePerspectiveMatrix(-right, right, -top, top, mNear, mFar);
}

void PGCamera::deriveFromView()
{
    mViewProjection = mProjection * mView;
    mInverseView = mView.inverse();
    mInverseProjection = mProjection.inverse();
    mInverseViewProjection = mViewProjection.inverse();
}

Ogre::Vector3 PGCamera::toWorldDirection(const Ogre::Vector3& direction) const
{
    // The linear part leaves out the translation, so a direction turns with the camera but does
    // not shift with its position.
    return mInverseView.linear() * direction;
}
