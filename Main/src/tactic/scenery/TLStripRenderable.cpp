/*
 * Sets up a strip in steps: a derived class calls makeBuffer, declares the elements and writes the
 * vertices, then setVertexCount says how many are drawn.
 */
#include "TLStripRenderable.h"

#include <OgreHardwareBufferManager.h>
#include <OgreVertexIndexData.h>

TLStripRenderable::TLStripRenderable()
{
    setOwnMaterial(false);
    setCastShadows(false);
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
    mRenderOp.useIndexes = false;
    setBoundingBox(Ogre::AxisAlignedBox(-BOUND, -BOUND, -BOUND, BOUND, BOUND, BOUND));
}

TLStripRenderable::~TLStripRenderable()
{
    // mVertexData is destroyed before the base class is, so the render operation must not still
    // point at it.
    mRenderOp.vertexData = nullptr;
}

Ogre::VertexData& TLStripRenderable::makeBuffer(std::size_t vertexSize, std::size_t capacity)
{
    mVertexData = std::make_unique<Ogre::VertexData>();
    // A shadow copy keeps the written vertices readable for the checks that
    // look at the geometry.
    mBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, capacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    mVertexData->vertexBufferBinding->setBinding(0, mBuffer);
    mVertexData->vertexStart = 0;
    // Stays 0 until setVertexCount, which needs makeBuffer to have run.
    mVertexData->vertexCount = 0;
    mRenderOp.vertexData = mVertexData.get();
    return *mVertexData;
}

void TLStripRenderable::setVertexCount(std::size_t count)
{
    mVertexData->vertexCount = count;
}
