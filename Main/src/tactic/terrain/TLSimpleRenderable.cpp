/*
 * Queues one render operation under its own priority when there is something to draw, and answers
 * the radius and depth the engine asks for; an owned material leaves the material manager with the
 * object.
 */
#include "TLSimpleRenderable.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreNode.h>
#include <OgreRenderQueue.h>

TLSimpleRenderable::TLSimpleRenderable()
{
    setUseIdentityView(false);
    setUseIdentityProjection(false);
}

TLSimpleRenderable::~TLSimpleRenderable()
{
    if (mOwnMaterial && mMaterial)
    {
        // The handle is read first, because mMaterial is empty after the reset and the manager
        // still has to be told which material to drop.
        const Ogre::ResourceHandle handle = mMaterial->getHandle();
        mMaterial.reset();
        Ogre::MaterialManager::getSingleton().remove(handle);
    }
}

bool TLSimpleRenderable::hasGeometry() const
{
    if (mRenderOp.vertexData == nullptr || mRenderOp.vertexData->vertexCount == 0)
        return false;
    return !mRenderOp.useIndexes || (mRenderOp.indexData != nullptr && mRenderOp.indexData->indexCount > 0);
}

void TLSimpleRenderable::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    if (hasGeometry())
        queue->addRenderable(this, mRenderQueueID, Ogre::ushort(mRenderPriority));
}

Ogre::Real TLSimpleRenderable::getBoundingRadius() const
{
    // A null or infinite box has no usable half size, so it counts as radius 0.
    return mBox.isFinite() ? mBox.getHalfSize().length() : 0.0f;
}

Ogre::Real TLSimpleRenderable::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    if (mParentNode == nullptr)
        return camera->getDerivedPosition().squaredLength();
    return camera->getDerivedPosition().squaredDistance(mParentNode->_getDerivedPosition());
}

void detachAndDelete(std::unique_ptr<TLSimpleRenderable>& renderable)
{
    if (renderable && renderable->isAttached())
        renderable->detachFromParent();
    renderable.reset();
}
