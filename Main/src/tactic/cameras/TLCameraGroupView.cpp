/*
 * Turns and moves the active controller's camera when a unit group asks for focus, and reports
 * false when no controller is active to do it.
 */
#include "TLCameraGroupView.h"

#include "TLCameraControllerManager.h"

#include <OgreSceneNode.h>
#include <OgreCamera.h>

bool TLCameraGroupView::focusActiveCamera(const Ogre::Vector3& direction, const Ogre::Vector3& position)
{
    TLCameraController* active =
        theTLCameraControllerManager != nullptr ? theTLCameraControllerManager->getActiveController() : nullptr;
    if (active == nullptr)
        return false;
    Ogre::Camera* camera = active->getCamera();
    Ogre::SceneNode* node = camera != nullptr ? camera->getParentSceneNode() : nullptr;
    // A direction shorter than about 1e-6 gives no usable heading, so the camera then keeps its
    // facing and only moves.
    if (node != nullptr && direction.squaredLength() > 1e-12f)
        node->setDirection(direction, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    active->moveTo(position.x, position.y, position.z);
    return true;
}

bool TLCameraGroupView::getFormationDisplayName(std::int32_t /*id*/, StringW& /*name*/) const
{
    return false;
}
