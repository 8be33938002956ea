#pragma once

#include "TLTerrainPiece.h"

#include <OgreMaterial.h>
#include <OgreMovableObject.h>
#include <OgreRenderable.h>

class TLTerrainHost;

// The engine side of a height-map terrain piece: a movable object hung on the
// piece's scene node that draws nothing itself (its patches draw) and answers
// the piece's transform, name and box.  Main thread.
class ROAMMeshBase : public Ogre::MovableObject, public Ogre::Renderable, public TLTerrainPiece
{
public:
    // Throws OgreExt::Exception 4 when the material does not exist.
    ROAMMeshBase(const Ogre::String& name, const Ogre::String& materialName);
    ~ROAMMeshBase() override;

    // The level that lends the main camera; not owned, may be null.
    void setHost(const TLTerrainHost* host) { mHost = host; }

    // Ogre::MovableObject
    const Ogre::String& getMovableType() const override;
    void _notifyCurrentCamera(Ogre::Camera* camera) override;
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBoundingBox; }
    Ogre::Real getBoundingRadius() const override { return mBoundingRadius; }
    void _updateRenderQueue(Ogre::RenderQueue* queue) override;

    // Ogre::Renderable
    const Ogre::MaterialPtr& getMaterial() const override { return mMaterial; }
    void getRenderOperation(Ogre::RenderOperation& op) override;
    void getWorldTransforms(Ogre::Matrix4* transform) const override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;
    const Ogre::LightList& getLights() const override;
    const Ogre::Quaternion& getWorldOrientation() const;
    const Ogre::Vector3& getWorldPosition() const;

    // TLTerrainPiece
    const Ogre::String& getName() const override { return Ogre::MovableObject::getName(); }
    const Ogre::Vector3& getPosition() const override;
    void setPosition(const Ogre::Vector3& position) override;
    Ogre::SceneNode* getSceneNode() const override { return getParentSceneNode(); }
    void getWorldTransform(Ogre::Matrix4* transform) const override { getWorldTransforms(transform); }

protected:
    Ogre::Camera* getCamera() const { return mCamera; }
    Ogre::Camera* getMainCamera() const;
    void setBounds(const Ogre::AxisAlignedBox& box);

    int mForcedUpdates = 2;
    bool mBuilt = false;

private:
    Ogre::MaterialPtr mMaterial;
    Ogre::AxisAlignedBox mBoundingBox;
    Ogre::Real mBoundingRadius = 0.0f;
    Ogre::Camera* mCamera = nullptr;
    const TLTerrainHost* mHost = nullptr;
};
