/*
 * Draws a straight line from the element's top left to its bottom right corner. The element owns
 * one two-vertex buffer, built on the first `initialise`, and hands it to the renderer through
 * `getRenderOperation`. `updatePositionGeometry` rewrites both vertices from the derived position,
 * the size and the colour, and does nothing until the buffer exists.
 */
#include "QMGuiCtrls/CLineGuiElement.h"

#include <OgreExt/ColourPacking.h>

#include <OgreHardwareBufferManager.h>

namespace QM
{
namespace
{
// The layout must match the vertex declaration in `initialise`: twelve bytes of position, then
// four of packed colour.
struct LineVertex
{
    float x, y, z;
    std::uint32_t colour;
};
}

CLineGuiElement::CLineGuiElement(const Ogre::String& name) : CContainerHelper<OgreExt::PanelGuiElement>(name)
{
    mLineOp.vertexData = nullptr;
    mLineOp.indexData = nullptr;
}

CLineGuiElement::~CLineGuiElement()
{
    OGRE_DELETE mLineOp.vertexData;
}

const Ogre::String& CLineGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CLineGuiElement::initialise()
{
    const bool first = mLineOp.vertexData == nullptr;
    CContainerHelper<OgreExt::PanelGuiElement>::initialise();
    // A repeated call keeps the first buffer; making another would leak the old vertex data.
    if (!first)
        return;
    auto* data = OGRE_NEW Ogre::VertexData();
    Ogre::VertexDeclaration* declaration = data->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    // Packed in the order the running render system reads, or red and blue swap.
    declaration->addElement(0, Ogre::VertexElement::getTypeSize(Ogre::VET_FLOAT3),
                            OgreExt::ColourPacking::vertexElementType(), Ogre::VES_DIFFUSE);
    data->vertexStart = 0;
    data->vertexCount = 2;
    // A shadow copy lets the vertices be read back without a stall on the card.
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        declaration->getVertexSize(0), 2, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    data->vertexBufferBinding->setBinding(0, buffer);
    mLineOp.vertexData = data;
    mLineOp.operationType = Ogre::RenderOperation::OT_LINE_LIST;
    mLineOp.useIndexes = false;
    // Makes Ogre call `updatePositionGeometry`, since the new buffer holds no vertices yet.
    mGeomPositionsOutOfDate = true;
}

void CLineGuiElement::getRenderOperation(Ogre::RenderOperation& op)
{
    op = mLineOp;
}

void CLineGuiElement::updatePositionGeometry()
{
    if (mLineOp.vertexData == nullptr)
        return;
    const Ogre::Real left = _getDerivedLeft();
    const Ogre::Real top = _getDerivedTop();
    const Ogre::Real right = left + _getRelativeWidth();
    const Ogre::Real bottom = top + _getRelativeHeight();
    const std::uint32_t colour = OgreExt::ColourPacking::pack(getColour());
    // Screen fractions 0 to 1 become clip space -1 to 1 with y turned upwards: left 0.25 gives
    // -0.5 and top 0.25 gives 0.5.
    const LineVertex vertices[2] = {{2 * left - 1, 1 - 2 * top, -1, colour},
                                    {2 * right - 1, 1 - 2 * bottom, -1, colour}};
    Ogre::HardwareVertexBufferSharedPtr buffer = mLineOp.vertexData->vertexBufferBinding->getBuffer(0);
    buffer->writeData(0, sizeof(vertices), vertices, true);
}
}
