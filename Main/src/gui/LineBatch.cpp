#include "LineBatch.h"

#include "LinesManager.h"
#include "Log.h"

#include <OgreExt/ColourPacking.h>
#include <OgreExt/NodeBounds.h>
#include <OgreExt/TextureQuality.h>

#include <OgreMaterialManager.h>
#include <OgreRenderQueue.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
// The box a batch starts from and rebuilds from: inverted, so that no line
// lies inside it.
const Ogre::Vector3 START_MINIMUM(100000, 100000, 100000);
const Ogre::Vector3 START_MAXIMUM(-100000, -100000, -100000);

// Thin lines (2 vertices) and bands (6) are nearly every line: copies of a
// size known here are inlined, where a general copy is a call per line.  Only
// the gathering calls it, so that it is inlined there.
void copyVertices(unsigned char* target, const LineVertex* vertices, std::size_t count)
{
    switch (count)
    {
    case 2: std::memcpy(target, vertices, 2 * sizeof(LineVertex)); break;
    case 6: std::memcpy(target, vertices, 6 * sizeof(LineVertex)); break;
    default: std::memcpy(target, vertices, count * sizeof(LineVertex)); break;
    }
}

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
    std::vector<Slot> lines;
    lines.swap(mLines);
    mBoxes.clear();
    for (const Slot& slot : lines)
    {
        slot.line->setOwner(nullptr);
        slot.line->rebuild();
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

bool LineBatch::before(const Slot& slot, const LineShape* line)
{
    return std::less<const LineShape*>()(slot.line, line);
}

const LineBatch::Slot* LineBatch::find(const LineShape* line) const
{
    auto found = std::lower_bound(mLines.begin(), mLines.end(), line, before);
    return found != mLines.end() && found->line == line ? &*found : nullptr;
}

LineBatch::Slot* LineBatch::find(const LineShape* line)
{
    return const_cast<Slot*>(static_cast<const LineBatch*>(this)->find(line));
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
    if (line == nullptr || find(line) != nullptr)
        return;
    auto at = std::lower_bound(mLines.begin(), mLines.end(), line, before);
    const std::ptrdiff_t index = at - mLines.begin();
    const auto count = std::uint32_t(line->getVertexCount());
    mLines.insert(at, Slot{line, Slot::makePlace(NOT_WRITTEN, 0), count, false});
    mVertexTotal += count;
    mStagedValid = false;
    LineBox& box = *mBoxes.insert(mBoxes.begin() + index, LineBox());
    line->setOwner(this);
    line->rebuild();
    updateBounds(box, true, true, line);
    if (refill)
        this->refill();
}

void LineBatch::removeLine(LineShape* line)
{
    if (find(line) == nullptr)
        return;
    leave(line);
    line->setOwner(nullptr);
    line->rebuild();
    refill();
}

void LineBatch::forgetLine(LineShape* line)
{
    if (find(line) == nullptr)
        return;
    leave(line);
    line->setOwner(nullptr);
    refill();
}

void LineBatch::lineChanged(const LineShape* line, std::size_t count)
{
    Slot* slot = find(line);
    if (slot == nullptr)
        return;
    mVertexTotal = mVertexTotal - slot->count + count;
    slot->count = std::uint32_t(count);
    // A rebuild clears, then appends: whether the line still fits its staged
    // place is known only at the next fill.
    if (!slot->changed)
    {
        slot->changed = true;
        mChangedLines.push_back(line);
    }
}

void LineBatch::leave(LineShape* line)
{
    const std::ptrdiff_t index = find(line) - mLines.data();
    LineBox box = mBoxes[std::size_t(index)];
    mVertexTotal -= mLines[std::size_t(index)].count;
    mStagedValid = false;
    mLines.erase(mLines.begin() + index);
    mBoxes.erase(mBoxes.begin() + index);
    updateBounds(box, true, false, line);
}

std::size_t LineBatch::fillBuffer(std::size_t start)
{
    const std::size_t capacity = mBuffer->getNumVertices();
    if (start <= capacity && mVertexTotal <= capacity - start)
        return fillAll(start);
    return fillPlaced(start, capacity);
}

std::size_t LineBatch::fillAll(std::size_t start)
{
    const std::size_t end = start + mVertexTotal;
    mRenderOp.vertexData->vertexStart = start;
    mRenderOp.vertexData->vertexCount = end - start;
    if (mStagedValid)
        restageChangedLines();
    mChangedLines.clear();
    if (!mStagedValid)
        stageLines();
    if (end == start)
        return end;
    // One lock for the whole range: the lines fill it without gaps, and the
    // other batches' vertices around it stay.
    void* target =
        mBuffer->lock(start * VERTEX_SIZE, (end - start) * VERTEX_SIZE, Ogre::HardwareBuffer::HBL_WRITE_ONLY);
    std::memcpy(target, mStaged.data(), (end - start) * VERTEX_SIZE);
    mBuffer->unlock();
    return end;
}

// Places the lines one after another and gathers their vertices in that order.
void LineBatch::stageLines()
{
    mStaged.resize(mVertexTotal);
    auto* staged = reinterpret_cast<unsigned char*>(mStaged.data());
    std::uint32_t offset = 0;
    for (Slot& slot : mLines)
    {
        slot.place = Slot::makePlace(slot.count != 0 ? offset : NOT_WRITTEN, slot.count);
        slot.changed = false;
        copyVertices(staged + offset * VERTEX_SIZE, slot.line->getVertexData(slot.count), slot.count);
        offset += slot.count;
    }
    mStagedValid = true;
}

// Lines changed in place (as many vertices as before) are copied to their
// staged place; any other change leaves the staging to be gathered afresh.
void LineBatch::restageChangedLines()
{
    for (const LineShape* line : mChangedLines)
    {
        Slot* slot = find(line);
        if (slot == nullptr)
            continue;
        slot->changed = false;
        if (slot->count != slot->vertexCount())
        {
            mStagedValid = false;
            return;
        }
        if (slot->count != 0)
            std::memcpy(&mStaged[slot->offset()], line->getVertexData(slot->count), slot->count * VERTEX_SIZE);
    }
}

// The general fill, for a batch that reaches past the buffer's end: lines
// that do not fit are skipped, and later ones that fit are still written.
std::size_t LineBatch::fillPlaced(std::size_t start, std::size_t capacity)
{
    // The places given here leave out the refused lines: the next fill with
    // room for every line places and gathers afresh.
    mStagedValid = false;
    const std::size_t end = placeLines(start, capacity);
    mRenderOp.vertexData->vertexStart = start;
    mRenderOp.vertexData->vertexCount = end - start;
    if (end == start)
        return end;
    auto* target = static_cast<unsigned char*>(
        mBuffer->lock(start * VERTEX_SIZE, (end - start) * VERTEX_SIZE, Ogre::HardwareBuffer::HBL_WRITE_ONLY));
    for (const Slot& slot : mLines)
        if (slot.offset() != NOT_WRITTEN)
            std::memcpy(target + slot.offset() * VERTEX_SIZE, slot.line->getVertexData(slot.vertexCount()),
                        slot.vertexCount() * VERTEX_SIZE);
    mBuffer->unlock();
    return end;
}

// Places by the present counts, which every line tells its batch as it
// rebuilds; never by the counts of an earlier fill.
std::size_t LineBatch::placeLines(std::size_t start, std::size_t capacity)
{
    std::size_t next = start;
    bool refused = false;
    for (Slot& slot : mLines)
    {
        const std::uint32_t count = slot.count;
        std::uint32_t vertex = NOT_WRITTEN;
        // A branch, not a select: lines nearly always fit, and a select would
        // chain every line's place on the previous comparison.
        if (next + count <= capacity)
        {
            vertex = count != 0 ? std::uint32_t(next - start) : NOT_WRITTEN;
            next += count;
        }
        else
            refused = true;
        slot.place = Slot::makePlace(vertex, count);
    }
    if (refused && !mOverflowLogged)
    {
        logWarning("LineBatch::fillBuffer", "'" + getName() + "': lines past the shared buffer's "
                                                + std::to_string(capacity) + " vertices are not drawn");
        mOverflowLogged = true;
    }
    return next;
}

void LineBatch::updateLine(LineShape* line)
{
    Slot* slot = find(line);
    if (slot == nullptr)
        return;
    const LineVertexRange vertices = line->getVertices();
    if (slot->offset() != NOT_WRITTEN && vertices.size() == slot->vertexCount() && !vertices.empty())
        mBuffer->writeData((getVertexStart() + slot->offset()) * VERTEX_SIZE, vertices.size() * VERTEX_SIZE,
                           vertices.data(), false);
    updateBounds(mBoxes[std::size_t(slot - mLines.data())], true, true, line);
}

void LineBatch::refill()
{
    if (theLinesManager != nullptr && theLinesManager->holds(this))
        theLinesManager->rebuildLayer(mLayer);
    else
        fillBuffer(getVertexStart());
}

bool LineBatch::isStrictlyInside(const LineBox& box) const
{
    return box.minimum.x > mMinimum.x && box.minimum.y > mMinimum.y && box.minimum.z > mMinimum.z
           && box.maximum.x < mMaximum.x && box.maximum.y < mMaximum.y && box.maximum.z < mMaximum.z;
}

// Adding and rewriting a line recompute its box and leave the batch's box alone
// when the line lies strictly inside it; removing a line (changed, not
// recomputed) leaves it alone when the line's last box lay strictly inside.
// Otherwise the box is rebuilt over every vertex of every line.
void LineBatch::updateBounds(LineBox& box, bool changed, bool recompute, const LineShape* line)
{
    const LineVertexRange vertices = line->getVertices();
    if (vertices.empty())
        return;
    if (recompute)
    {
        box.minimum = box.maximum = vertices.front().position;
        for (const LineVertex& vertex : vertices)
        {
            box.minimum.makeFloor(vertex.position);
            box.maximum.makeCeil(vertex.position);
        }
        if (isStrictlyInside(box))
            return;
    }
    else if (!changed || isStrictlyInside(box))
        return;
    rebuildBounds();
}

void LineBatch::rebuildBounds()
{
    mMinimum = START_MINIMUM;
    mMaximum = START_MAXIMUM;
    for (const Slot& slot : mLines)
        for (const LineVertex& vertex : slot.line->getVertices())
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

std::vector<LineShape*> LineBatch::getLines() const
{
    std::vector<LineShape*> lines;
    lines.reserve(mLines.size());
    for (const Slot& slot : mLines)
        lines.push_back(slot.line);
    return lines;
}
