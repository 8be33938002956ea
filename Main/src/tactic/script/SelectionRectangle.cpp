/*
 * Keeps the rectangle's outline in a small vertex buffer that is made once and refilled whenever
 * the corners move. The render operation only borrows the vertex data by raw pointer, so both must
 * live in the same object.
 */
#include "SelectionRectangle.h"

#include "Log.h"

#include <OgreHardwareBufferManager.h>
#include <OgreVertexIndexData.h>

SelectionRectangle::SelectionRectangle()
{
    Ogre::HardwareBufferManager* buffers = Ogre::HardwareBufferManager::getSingletonPtr();
    if (!buffers)
    {
        logError("SelectionRectangle::SelectionRectangle", "no hardware buffer manager: nothing to draw");
        return;
    }
    const std::size_t vertexSize = Ogre::VertexElement::getTypeSize(Ogre::VET_FLOAT3);
    // Five vertices of three 4-byte floats make 60 bytes, exactly what setCorners writes each
    // time.
    mBuffer = buffers->createVertexBuffer(vertexSize, VERTEX_COUNT, Ogre::HardwareBuffer::HBU_STATIC, false);
    mVertexData = std::make_unique<Ogre::VertexData>();
    mVertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    mVertexData->vertexBufferBinding->setBinding(0, mBuffer);
    mVertexData->vertexStart = 0;
    mVertexData->vertexCount = VERTEX_COUNT;
    mOperation.vertexData = mVertexData.get();
    mOperation.operationType = Ogre::RenderOperation::OT_LINE_STRIP;
    mOperation.useIndexes = false;
}

SelectionRectangle::~SelectionRectangle() = default;

void SelectionRectangle::setCorners(float x1, float y1, float x2, float y2)
{
    // Stored before the buffer is tested, so the getters answer even when nothing can be drawn.
    mX1 = x1;
    mY1 = y1;
    mX2 = x2;
    mY2 = y2;
    if (!mBuffer)
        return;
    // At the near plane (z = -1) with identity matrices, so nothing of the
    // scene hides the outline.
    const float points[VERTEX_COUNT * 3] = {x1, y1, -1.0f, x2, y1, -1.0f, x2, y2, -1.0f,
                                            x1, y2, -1.0f, x1, y1, -1.0f};
    // The whole buffer is replaced, so its old contents may be discarded.
    mBuffer->writeData(0, sizeof(points), points, true);
}
