/*
 * Builds a flat grid of lines once, in the constructor, and hands it to the engine as an unindexed
 * line list. The plane and the up vector become a transform, and each line's end points are laid
 * out around the origin in local x and y, then moved through that transform into a temporary
 * vertex array. The array is copied into a static hardware buffer whose declaration must match
 * GridVertex byte for byte. After that the object only answers the engine's questions about size
 * and depth.
 */
#include "Grid.h"

#include <OgreExt/ColourPacking.h>
#include <OgreExt/Exception.h>

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreNode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// The plane's local frame as the engine's plane meshes build it: z along the
// normal, y along `up`, and the plane moved along the normal by -distance.
Ogre::Affine3 planeTransform(const Ogre::Plane& plane, const Ogre::Vector3& up)
{
    const Ogre::Vector3 zAxis = plane.normal.normalisedCopy();
    const Ogre::Vector3 yAxis = up.normalisedCopy();
    const Ogre::Vector3 xAxis = yAxis.crossProduct(zAxis);
    if (xAxis.length() == 0)
        QM_THROW(4, "The upVector you supplied is parallel to the plane normal, so is not valid.",
                 "MeshManager::createPlane");
    Ogre::Matrix3 rotation;
    rotation.FromAxes(xAxis, yAxis, zAxis);
    // The engine's planes satisfy normal · p + d = 0, so the origin moves by minus d: normal (0,
    // 1, 0) with d = -5 puts the grid at height 5. This takes the normal to be of unit length.
    return Ogre::Affine3(plane.normal * -plane.d, Ogre::Quaternion(rotation));
}

// Copied raw into the hardware buffer, so the offsets 0, 12 and 16 in the constructor's
// declaration must follow any change of fields here.
struct GridVertex
{
    float position[3];
    std::uint32_t colour;
    float uv[2];
};
static_assert(sizeof(GridVertex) == Grid::VERTEX_SIZE, "the vertex declaration assumes packed vertices");
}

Grid::Grid(const Ogre::String& name, const Ogre::Plane& plane, Ogre::Real width, Ogre::Real height, int xSegments,
           int ySegments, const Ogre::Vector3& up, const Ogre::ColourValue& colour)
    : Ogre::SimpleRenderable(name)
{
    // Done first because it may throw: the destructor does not run for a half-built object, so
    // vertex data allocated earlier would leak.
    const Ogre::Affine3 transform = planeTransform(plane, up);
    // The segment counts are divisors below, so 0 must not get through.
    xSegments = std::max(1, xSegments);
    ySegments = std::max(1, ySegments);
    const float halfWidth = width / 2;
    const float halfHeight = height / 2;
    const std::uint32_t packed = OgreExt::ColourPacking::pack(colour);

    std::vector<GridVertex> vertices;
    vertices.reserve(std::size_t(2 * (xSegments + 1) + 2 * (ySegments + 1)));
    const auto line = [&](const Ogre::Vector3& from, const Ogre::Vector3& to) {
        const Ogre::Vector3 a = transform * from;
        const Ogre::Vector3 b = transform * to;
        vertices.push_back({{a.x, a.y, a.z}, packed, {0, 0}});
        vertices.push_back({{b.x, b.y, b.z}, packed, {0, 100}});
    };
    // Both edges are included, so the lines number one more than the segments: width 100 in 4
    // segments puts them at -50, -25, 0, 25 and 50.
    for (int i = 0; i <= xSegments; ++i)
    {
        const float x = float(i) * width / float(xSegments) - halfWidth;
        line(Ogre::Vector3(x, -halfHeight, 0), Ogre::Vector3(x, halfHeight, 0));
    }
    for (int j = 0; j <= ySegments; ++j)
    {
        const float y = float(j) * height / float(ySegments) - halfHeight;
        line(Ogre::Vector3(-halfWidth, y, 0), Ogre::Vector3(halfWidth, y, 0));
    }

    mRenderOp.vertexData = new Ogre::VertexData();
    mRenderOp.vertexData->vertexCount = vertices.size();
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.operationType = Ogre::RenderOperation::OT_LINE_LIST;
    mRenderOp.useIndexes = false;
    Ogre::VertexDeclaration* declaration = mRenderOp.vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    // The colour's element type comes from the same helper that packed the colours, so the two
    // have to be changed together.
    declaration->addElement(0, 12, OgreExt::ColourPacking::vertexElementType(), Ogre::VES_DIFFUSE);
    declaration->addElement(0, 16, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        VERTEX_SIZE, vertices.size(), Ogre::HardwareBuffer::HBU_STATIC, false);
    buffer->writeData(0, vertices.size() * VERTEX_SIZE, vertices.data(), true);
    mRenderOp.vertexData->vertexBufferBinding->setBinding(0, buffer);

    Ogre::AxisAlignedBox box;
    box.merge(transform * Ogre::Vector3(-halfWidth, -halfHeight, 0));
    box.merge(transform * Ogre::Vector3(halfWidth, halfHeight, 0));
    setBoundingBox(box);
    setVisible(true);
    // The engine's own unlit material: switching lighting off on the shared
    // default would change every object that draws with it.
    setMaterial(Ogre::MaterialManager::getSingleton().getByName("BaseWhiteNoLighting"));
}

Grid::~Grid()
{
    delete mRenderOp.vertexData;
}

Ogre::Real Grid::getBoundingRadius() const
{
    // Half the diagonal of the box: half sizes 3, 4 and 0 give 5. An empty or infinite box has no
    // usable half size and answers 0.
    return mBox.isFinite() ? mBox.getHalfSize().length() : 0;
}

Ogre::Real Grid::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    // Depth is that of the parent node, not of the nearest line; a grid not attached to a node
    // answers 0.
    return getParentNode() != nullptr ? getParentNode()->getSquaredViewDepth(camera) : 0;
}
