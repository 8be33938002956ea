#include "LineBatch.h"

#include "LinesManager.h"
#include "Log.h"

#include <OgreExt/ColourPacking.h>
#include <OgreExt/NodeBounds.h>
#include <OgreExt/TextureQuality.h>

#include <OgreMaterialManager.h>
#include <OgreRenderQueue.h>
#include <OgreSceneNode.h>

#include <cstring>
#include <vector>

namespace
{
// The box a batch starts from and rebuilds from: inverted, so that no line
// lies inside it.
const Ogre::Vector3 START_MINIMUM(100000, 100000, 100000);
const Ogre::Vector3 START_MAXIMUM(-100000, -100000, -100000);

Ogre::AxisAlignedBox boxOf(const Ogre::Vector3& minimum, const Ogre::Vector3& maximum)
{
    Ogre::AxisAlignedBox box;
    if (minimum.x <= maximum.x && minimum.y <= maximum.y && minimum.z <= maximum.z)
        box.setExtents(minimum, maximum);
    return box;
}
}

LineBatch::LineBatch(const Ogre::String& name, const Ogre::HardwareVertexBufferSharedPtr& buffer,
                     const Ogre::String& material)
    : Ogre::SimpleRenderable(name), mBuffer(buffer), mMinimum(START_MINIMUM), mMaximum(Ogre::Vector3::ZERO)
{
    mRenderOp.vertexData = new Ogre::VertexData();
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = 0;
    Ogre::VertexDeclaration* declaration = mRenderOp.vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    declaration->addElement(0, 12, OgreExt::ColourPacking::vertexElementType(), Ogre::VES_DIFFUSE);
    declaration->addElement(0, 16, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    mRenderOp.vertexData->vertexBufferBinding->setBinding(0, mBuffer);
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = false;
    setVisible(true);
    useMaterial(material);
}

LineBatch::~LineBatch()
{
    if (Ogre::SceneNode* node = getParentSceneNode())
        OgreExt::NodeBounds::setAABB(node, false, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
    delete mRenderOp.vertexData;
    mRenderOp.vertexData = nullptr;
    // Taken out first: a line's rebuild may not find itself in a dying batch.
    std::map<LineShape*, Entry> lines;
    lines.swap(mLines);
    for (auto& [line, entry] : lines)
    {
        line->setOwner(nullptr);
        line->rebuild();
    }
}

void LineBatch::useMaterial(const Ogre::String& material)
{
    // The engine's own unlit material: switching lighting off on the shared
    // default would change every object that draws with it.
    setMaterial(Ogre::MaterialManager::getSingleton().getByName("BaseWhiteNoLighting"));
    if (material.empty())
        return;
    Ogre::MaterialPtr chosen = Ogre::MaterialManager::getSingleton().getByName(material);
    if (!chosen)
    {
        logWarning("LineBatch::LineBatch", "'" + getName() + "': no material '" + material + "'; drawn unlit white");
        return;
    }
    // The engine loads a renderable's material as it is set.
    OgreExt::TextureQuality::ScalingOff fullSize;
    setMaterial(chosen);
    chosen->load();
}

std::size_t LineBatch::getVertexStart() const
{
    return mRenderOp.vertexData->vertexStart;
}

std::size_t LineBatch::getVertexCount() const
{
    return mRenderOp.vertexData->vertexCount;
}

void LineBatch::addLine(LineShape* line, bool refill)
{
    if (line == nullptr || mLines.count(line) != 0)
        return;
    Entry& entry = mLines[line];
    line->setOwner(this);
    line->rebuild();
    updateBounds(entry, true, true, line);
    if (refill)
        this->refill();
}

void LineBatch::removeLine(LineShape* line)
{
    if (mLines.count(line) == 0)
        return;
    leave(line);
    line->setOwner(nullptr);
    line->rebuild();
    refill();
}

void LineBatch::forgetLine(LineShape* line)
{
    if (mLines.count(line) == 0)
        return;
    leave(line);
    line->setOwner(nullptr);
    refill();
}

void LineBatch::leave(LineShape* line)
{
    const Entry entry = mLines.at(line);
    mLines.erase(line);
    updateBounds(entry, true, false, line);
}

std::size_t LineBatch::fillBuffer(std::size_t start)
{
    const std::size_t capacity = mBuffer->getNumVertices();
    std::vector<const LineShape*> written;
    std::size_t next = start;
    for (auto& [line, entry] : mLines)
    {
        const std::size_t count = line->getVertices().size();
        entry.offset = NOT_WRITTEN;
        entry.vertexCount = count;
        if (count == 0)
            continue;
        if (next + count > capacity)
        {
            if (!mOverflowLogged)
                logWarning("LineBatch::fillBuffer", "'" + getName() + "': lines past the shared buffer's "
                                                        + std::to_string(capacity) + " vertices are not drawn");
            mOverflowLogged = true;
            continue;
        }
        entry.offset = next * VERTEX_SIZE;
        next += count;
        written.push_back(line);
    }
    mRenderOp.vertexData->vertexStart = start;
    mRenderOp.vertexData->vertexCount = next - start;
    if (next == start)
        return next;
    // One lock for the whole range: the written lines fill it without gaps, and
    // the other batches' vertices around it stay.
    auto* target = static_cast<unsigned char*>(
        mBuffer->lock(start * VERTEX_SIZE, (next - start) * VERTEX_SIZE, Ogre::HardwareBuffer::HBL_WRITE_ONLY));
    for (const LineShape* line : written)
    {
        const std::size_t bytes = line->getVertices().size() * VERTEX_SIZE;
        std::memcpy(target, line->getVertices().data(), bytes);
        target += bytes;
    }
    mBuffer->unlock();
    return next;
}

void LineBatch::updateLine(LineShape* line)
{
    auto found = mLines.find(line);
    if (found == mLines.end())
        return;
    Entry& entry = found->second;
    const std::vector<LineVertex>& vertices = line->getVertices();
    if (entry.offset != NOT_WRITTEN && vertices.size() == entry.vertexCount && !vertices.empty())
        mBuffer->writeData(entry.offset, vertices.size() * VERTEX_SIZE, vertices.data(), false);
    updateBounds(entry, true, true, line);
}

void LineBatch::refill()
{
    if (theLinesManager != nullptr && theLinesManager->holds(this))
        theLinesManager->rebuildLayer(mLayer);
    else
        fillBuffer(getVertexStart());
}

bool LineBatch::isStrictlyInside(const Entry& entry) const
{
    return entry.minimum.x > mMinimum.x && entry.minimum.y > mMinimum.y && entry.minimum.z > mMinimum.z
           && entry.maximum.x < mMaximum.x && entry.maximum.y < mMaximum.y && entry.maximum.z < mMaximum.z;
}

// Adding and rewriting a line recompute its box and leave the batch's box alone
// when the line lies strictly inside it; removing a line (changed, not
// recomputed) leaves it alone when the line's last box lay strictly inside.
// Otherwise the box is rebuilt over every vertex of every line.
void LineBatch::updateBounds(const Entry& entry, bool changed, bool recompute, LineShape* line)
{
    const std::vector<LineVertex>& vertices = line->getVertices();
    if (vertices.empty())
        return;
    if (recompute)
    {
        Entry& own = mLines.at(line);
        own.minimum = own.maximum = vertices.front().position;
        for (const LineVertex& vertex : vertices)
        {
            own.minimum.makeFloor(vertex.position);
            own.maximum.makeCeil(vertex.position);
        }
        if (isStrictlyInside(own))
            return;
    }
    else if (!changed || isStrictlyInside(entry))
        return;
    rebuildBounds();
}

void LineBatch::rebuildBounds()
{
    mMinimum = START_MINIMUM;
    mMaximum = START_MAXIMUM;
    for (const auto& [line, entry] : mLines)
        for (const LineVertex& vertex : line->getVertices())
        {
            mMinimum.makeFloor(vertex.position);
            mMaximum.makeCeil(vertex.position);
        }
    setBoundingBox(boxOf(mMinimum, mMaximum));
    if (Ogre::SceneNode* node = getParentSceneNode())
    {
        OgreExt::NodeBounds::setAABB(node, true, mMinimum, mMaximum);
        node->needUpdate();
    }
}

void LineBatch::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    if (mRenderOp.vertexData == nullptr || mRenderOp.vertexData->vertexCount == 0)
        return;
    queue->addRenderable(this, mRenderQueueIDSet ? mRenderQueueID : queue->getDefaultQueueGroup(), RENDER_PRIORITY);
}
