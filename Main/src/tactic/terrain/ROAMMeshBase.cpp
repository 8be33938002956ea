#include "ROAMMeshBase.h"

#include "TLTerrainHost.h"

#include <OgreCamera.h>
#include <OgreExt/Exception.h>
#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>

ROAMMeshBase::ROAMMeshBase(const Ogre::String& name, const Ogre::String& materialName)
    : Ogre::MovableObject(name)
{
    mMaterial = Ogre::MaterialManager::getSingleton().getByName(materialName);
    if (!mMaterial)
        OgreExt::throwEngineException(4, "Error: Material does not exist.",
                                      "Main/src/tactic/terrain/ROAMMeshBase - ROAMMeshBase::ROAMMeshBase", __FILE__,
                                      __LINE__);
    mMaterial->load();
}

ROAMMeshBase::~ROAMMeshBase() = default;

const Ogre::String& ROAMMeshBase::getMovableType() const
{
    static const Ogre::String type = "ROAMMesh";
    return type;
}

void ROAMMeshBase::_notifyCurrentCamera(Ogre::Camera* camera)
{
    mCamera = camera;
}

void ROAMMeshBase::_updateRenderQueue(Ogre::RenderQueue*)
{
    // The patches' renderables draw the ground; the mesh itself adds nothing.
}

void ROAMMeshBase::getRenderOperation(Ogre::RenderOperation&)
{
}

void ROAMMeshBase::getWorldTransforms(Ogre::Matrix4* transform) const
{
    Ogre::SceneNode* node = getParentSceneNode();
    *transform = node != nullptr ? Ogre::Matrix4(node->_getFullTransform()) : Ogre::Matrix4::IDENTITY;
}

Ogre::Real ROAMMeshBase::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    return camera->getDerivedPosition().squaredDistance(getWorldPosition());
}

const Ogre::LightList& ROAMMeshBase::getLights() const
{
    static const Ogre::LightList none;
    return none;
}

const Ogre::Quaternion& ROAMMeshBase::getWorldOrientation() const
{
    Ogre::SceneNode* node = getParentSceneNode();
    return node != nullptr ? node->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
}

const Ogre::Vector3& ROAMMeshBase::getWorldPosition() const
{
    Ogre::SceneNode* node = getParentSceneNode();
    return node != nullptr ? node->_getDerivedPosition() : Ogre::Vector3::ZERO;
}

const Ogre::Vector3& ROAMMeshBase::getPosition() const
{
    Ogre::SceneNode* node = getParentSceneNode();
    return node != nullptr ? node->getPosition() : Ogre::Vector3::ZERO;
}

void ROAMMeshBase::setPosition(const Ogre::Vector3& position)
{
    if (Ogre::SceneNode* node = getParentSceneNode())
        node->setPosition(position);
}

Ogre::Camera* ROAMMeshBase::getMainCamera() const
{
    return mHost != nullptr ? mHost->getMainCamera() : nullptr;
}

void ROAMMeshBase::setBounds(const Ogre::AxisAlignedBox& box)
{
    mBoundingBox = box;
    mBoundingRadius = box.getSize().length() * 0.5f;
}
