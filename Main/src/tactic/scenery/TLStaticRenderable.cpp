/*
 * Copies mesh vertices into one shared world-space buffer and draws a chosen part of them through
 * an index list. addVertices appends a block and returns where it starts; beginIndices,
 * appendIndices and endIndices, in that order, write the list to be drawn. When a buffer is too
 * small, a larger one is made, the contents are copied and the vertex or index data is pointed at
 * it. Those data objects keep their address, so the renderables sharing an impl need no new
 * binding after growth.
 */
#include "TLStaticRenderable.h"

#include "OgreExt/Exception.h"
#include "TLMeshVertexSource.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMesh.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <cstring>
#include <set>

namespace
{
const char* const ADD_VERTICES = "TLStaticRenderableImpl::addVertices";
// 32 bytes over 4-byte floats give 8: position in 0 to 2, normal in 3 to 5, texture coordinates in
// 6 and 7.
constexpr std::size_t FLOATS_PER_VERTEX = TLStaticRenderableImpl::VERTEX_SIZE / sizeof(float);

Ogre::HardwareVertexBufferSharedPtr makeVertexBuffer(std::size_t capacity)
{
    // The last argument asks for the shadow copy. The usage is write-only, so the read locks and
    // copyData below depend on it.
    return Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        TLStaticRenderableImpl::VERTEX_SIZE, capacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
}

Ogre::HardwareIndexBufferSharedPtr makeIndexBuffer(std::size_t capacity)
{
    return Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_32BIT, capacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
}

// The capacity must start above zero or the doubling would never end; both buffers start at 1. For
// example, 4 with 9 needed goes to 8 and then 16.
std::size_t doubledUntil(std::size_t capacity, std::size_t needed)
{
    while (capacity < needed)
        capacity *= 2;
    return capacity;
}

// The distinct vertices a list names, each once and within the buffer;
// index lists come from cache files, so a stray index is passed over.
std::set<std::int32_t> distinctVertices(const std::int32_t* indices, std::size_t count, std::size_t vertexCount)
{
    // The set keeps a vertex shared by several triangles from being handled twice: the list 0, 1,
    // 2, 2, 1, 3 gives 0, 1, 2, 3.
    std::set<std::int32_t> vertices;
    for (std::size_t i = 0; i < count; ++i)
        if (indices[i] >= 0 && static_cast<std::size_t>(indices[i]) < vertexCount)
            vertices.insert(indices[i]);
    return vertices;
}
}

TLStaticRenderableImpl::TLStaticRenderableImpl()
{
    // The offsets 0, 12 and 24 must match the layout addVertices writes; the other methods read
    // the position from the start of each vertex.
    mVertexData.vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    mVertexData.vertexDeclaration->addElement(0, 12, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
    mVertexData.vertexDeclaration->addElement(0, 24, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    mVertexData.vertexStart = 0;
    mVertexData.vertexCount = 0;
    bindVertexBuffer(makeVertexBuffer(mVertexCapacity));
    mIndexBuffer = makeIndexBuffer(mIndexCapacity);
    mIndexData.indexBuffer = mIndexBuffer;
    mIndexData.indexStart = 0;
    mIndexData.indexCount = 0;
}

TLStaticRenderableImpl::~TLStaticRenderableImpl()
{
    // A fill still open here would leave the buffer locked when it is released.
    endIndices();
}

void TLStaticRenderableImpl::bindVertexBuffer(const Ogre::HardwareVertexBufferSharedPtr& buffer)
{
    mVertexBuffer = buffer;
    // The binding holds a reference of its own, so it must change together with mVertexBuffer, or
    // drawing would go on from the old buffer.
    mVertexData.vertexBufferBinding->setBinding(0, buffer);
}

// Takes the total number of vertices wanted, not the number to add.
void TLStaticRenderableImpl::growVertices(std::size_t needed)
{
    if (mVertexCapacity >= needed)
        return;
    mVertexCapacity = doubledUntil(mVertexCapacity, needed);
    Ogre::HardwareVertexBufferSharedPtr grown = makeVertexBuffer(mVertexCapacity);
    // Copies the vertices in use, so callers raise vertexCount only afterwards; a count raised
    // earlier would read past the end of the old buffer.
    if (mVertexData.vertexCount > 0)
        grown->copyData(*mVertexBuffer, 0, 0, mVertexData.vertexCount * VERTEX_SIZE, true);
    bindVertexBuffer(grown);
}

void TLStaticRenderableImpl::growIndices(std::size_t needed)
{
    if (mIndexCapacity >= needed)
        return;
    mIndexCapacity = doubledUntil(mIndexCapacity, needed);
    Ogre::HardwareIndexBufferSharedPtr grown = makeIndexBuffer(mIndexCapacity);
    const std::size_t written = mIndexData.indexCount * sizeof(std::int32_t);
    if (isFilling())
    {
        // The fill goes on in the new buffer: it stays open, the old one closes.
        auto* memory = static_cast<std::int32_t*>(grown->lock(Ogre::HardwareBuffer::HBL_DISCARD));
        // The indices written so far are read through the old pointer, so the copy has to come
        // before the unlock.
        std::memcpy(memory, mWriteStart, written);
        mIndexBuffer->unlock();
        mWriteStart = memory;
        // The count does not yet include the indices about to be appended: with 5 written, the
        // pointer lands on element 5.
        mWritePointer = memory + mIndexData.indexCount;
    }
    else if (written > 0)
    {
        grown->copyData(*mIndexBuffer, 0, 0, written, true);
    }
    mIndexBuffer = grown;
    mIndexData.indexBuffer = grown;
}

void TLStaticRenderableImpl::resetVertices()
{
    // Back to the capacity of a new impl, so the grown buffer is let go; zeroing the count alone
    // would keep it. The index list is not touched.
    mVertexCapacity = 1;
    mVertexData.vertexCount = 0;
    bindVertexBuffer(makeVertexBuffer(mVertexCapacity));
}

void TLStaticRenderableImpl::writeVertices(std::string& out) const
{
    const auto count = static_cast<std::uint32_t>(mVertexData.vertexCount);
    out.append(reinterpret_cast<const char*>(&count), sizeof count);
    // An empty impl writes just the count 0 and locks nothing.
    if (count == 0)
        return;
    const std::size_t bytes = count * VERTEX_SIZE;
    Ogre::HardwareBufferLockGuard lock(mVertexBuffer, 0, bytes, Ogre::HardwareBuffer::HBL_READ_ONLY);
    out.append(static_cast<const char*>(lock.pData), bytes);
}

void TLStaticRenderableImpl::readVertices(const char* data, std::size_t count, Ogre::AxisAlignedBox& box)
{
    // The count drops to 0 first, so growVertices does not copy old vertices that are about to be
    // replaced.
    mVertexData.vertexCount = 0;
    if (count == 0)
        return;
    growVertices(count);
    {
        Ogre::HardwareBufferLockGuard lock(mVertexBuffer, 0, count * VERTEX_SIZE, Ogre::HardwareBuffer::HBL_DISCARD);
        std::memcpy(lock.pData, data, count * VERTEX_SIZE);
    }
    mVertexData.vertexCount = count;
    // The positions come from the caller's bytes, which saves locking the buffer again. The box is
    // only widened, not reset.
    for (std::size_t i = 0; i < count; ++i)
        box.merge(readMeshVector3(reinterpret_cast<const unsigned char*>(data) + i * VERTEX_SIZE));
}

void TLStaticRenderableImpl::beginIndices()
{
    // The whole list is written anew; the index count bounds the draw.
    mWriteStart = static_cast<std::int32_t*>(mIndexBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    mWritePointer = mWriteStart;
    // The count follows each append from here on; growIndices uses it to know how much to carry
    // over.
    mIndexData.indexCount = 0;
}

void TLStaticRenderableImpl::appendIndices(const std::int32_t* indices, std::size_t count)
{
    if (!isFilling() || count == 0)
        return;
    // This may move the fill to a new buffer, so mWritePointer must not be read before it.
    growIndices(mIndexData.indexCount + count);
    std::memcpy(mWritePointer, indices, count * sizeof(std::int32_t));
    mWritePointer += count;
    mIndexData.indexCount += count;
}

void TLStaticRenderableImpl::endIndices()
{
    if (!isFilling())
        return;
    mIndexBuffer->unlock();
    // Clearing mWriteStart is what makes isFilling false again.
    mWritePointer = nullptr;
    mWriteStart = nullptr;
}

void TLStaticRenderableImpl::clearIndices()
{
    if (!isFilling())
        mIndexData.indexCount = 0;
}

int TLStaticRenderableImpl::addVertices(Ogre::SubEntity* subEntity, const Ogre::Matrix4& world,
                                        Ogre::AxisAlignedBox& box)
{
    const Ogre::SubMesh* subMesh = subEntity->getSubMesh();
    const std::string& meshName = subMesh->parent->getName();
    const Ogre::VertexData* data = subMesh->useSharedVertices ? subMesh->parent->sharedVertexData : subMesh->vertexData;
    if (data == nullptr)
        QM_THROW(9, "Cannot find position data for mesh " + meshName + ". Re-export PLEASE!!!", ADD_VERTICES);
    // All three elements are looked up before the count or the buffer changes, so a throw leaves
    // both as they were.
    const TLMeshElement position = findMeshElement(*data, Ogre::VES_POSITION, 3, "Cannot find position data for mesh ",
                                                   meshName, ADD_VERTICES);
    const TLMeshElement normal =
        findMeshElement(*data, Ogre::VES_NORMAL, 3, "Cannot find normals for mesh ", meshName, ADD_VERTICES);
    const TLMeshElement uv = findMeshElement(*data, Ogre::VES_TEXTURE_COORDINATES, 2,
                                             "Cannot find texture coordinates for mesh ", meshName, ADD_VERTICES);

    // Mesh vertex i lands at first + i: with 100 vertices already here, mesh vertex 7 becomes 107.
    const std::size_t first = mVertexData.vertexCount;
    const std::size_t count = data->vertexCount;
    if (count == 0)
        return static_cast<int>(first);
    // Growing can replace mVertexBuffer, so it has to happen before the target lock is taken.
    growVertices(first + count);
    mVertexData.vertexCount = first + count;

    TLMeshVertexLocks sources(*data);
    const unsigned char* positions = sources.first(position);
    const unsigned char* normals = sources.first(normal);
    const unsigned char* uvs = sources.first(uv);
    // The three elements may lie in different source buffers, so each is stepped by its own
    // stride.
    const std::size_t positionStride = position.buffer->getVertexSize();
    const std::size_t normalStride = normal.buffer->getVertexSize();
    const std::size_t uvStride = uv.buffer->getVertexSize();
    // Subtracting the image of the zero point takes the translation out of the normals. With a
    // move of (100, 0, 0), the normal (0, 1, 0) becomes (100, 1, 0) and then (0, 1, 0) again.
    const Ogre::Vector3 origin = world * Ogre::Vector3::ZERO;

    // A discarding lock would lose the vertices before this block.
    Ogre::HardwareBufferLockGuard target(mVertexBuffer, first * VERTEX_SIZE, count * VERTEX_SIZE,
                                         Ogre::HardwareBuffer::HBL_NORMAL);
    auto* out = static_cast<float*>(target.pData);
    for (std::size_t i = 0; i < count; ++i, out += FLOATS_PER_VERTEX)
    {
        const Ogre::Vector3 worldPosition = world * readMeshVector3(positions + i * positionStride);
        box.merge(worldPosition);
        Ogre::Vector3 worldNormal = world * readMeshVector3(normals + i * normalStride) - origin;
        // A scale in the matrix changes the length, so it is brought back to 1.
        worldNormal.normalise();
        std::memcpy(out, worldPosition.ptr(), 3 * sizeof(float));
        std::memcpy(out + 3, worldNormal.ptr(), 3 * sizeof(float));
        std::memcpy(out + 6, uvs + i * uvStride, 2 * sizeof(float));
    }
    return static_cast<int>(first);
}

void TLStaticRenderableImpl::transformVertices(const std::int32_t* indices, std::size_t count,
                                               const Ogre::Matrix4& matrix)
{
    const std::set<std::int32_t> vertices = distinctVertices(indices, count, mVertexData.vertexCount);
    if (vertices.empty())
        return;
    Ogre::HardwareBufferLockGuard lock(mVertexBuffer, 0, mVertexData.vertexCount * VERTEX_SIZE,
                                       Ogre::HardwareBuffer::HBL_NORMAL);
    auto* base = static_cast<unsigned char*>(lock.pData);
    for (std::int32_t vertex : vertices)
    {
        unsigned char* at = base + vertex * VERTEX_SIZE;
        const Ogre::Vector3 moved = matrix * readMeshVector3(at);
        // Only the 12 position bytes are written back; the normal and the texture coordinates
        // stay.
        std::memcpy(at, moved.ptr(), 3 * sizeof(float));
    }
}

void TLStaticRenderableImpl::accumulateBounds(const std::int32_t* indices, std::size_t count,
                                              Ogre::AxisAlignedBox& box, Ogre::Vector3& sum, int& vertexCount)
{
    // The box, the sum and the count are added to, not reset, so several lists can be gathered
    // into one result. A vertex named in two calls counts twice.
    const std::set<std::int32_t> vertices = distinctVertices(indices, count, mVertexData.vertexCount);
    if (vertices.empty())
        return;
    Ogre::HardwareBufferLockGuard lock(mVertexBuffer, 0, mVertexData.vertexCount * VERTEX_SIZE,
                                       Ogre::HardwareBuffer::HBL_READ_ONLY);
    const auto* base = static_cast<const unsigned char*>(lock.pData);
    for (std::int32_t vertex : vertices)
    {
        const Ogre::Vector3 position = readMeshVector3(base + vertex * VERTEX_SIZE);
        box.merge(position);
        sum += position;
        ++vertexCount;
    }
}

TLStaticRenderable::TLStaticRenderable(const Ogre::MaterialPtr& material)
    : mImpl(std::make_shared<TLStaticRenderableImpl>())
{
    setMaterial(material);
    bindImpl();
}

// Vertices and indices changed through one renderable show in the other, while the box is a copy
// that goes its own way.
TLStaticRenderable::TLStaticRenderable(const TLStaticRenderable& other) : TLSimpleRenderable(), mImpl(other.mImpl)
{
    setMaterial(other.mMaterial);
    mBox = other.mBox;
    bindImpl();
}

void TLStaticRenderable::bindImpl()
{
    // The material belongs to the material manager and the meshes that use it.
    setOwnMaterial(false);
    setRenderPriority(RENDER_PRIORITY);
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = true;
    // These pointers lead into the impl, which mImpl keeps alive as long as this renderable.
    mRenderOp.vertexData = mImpl->getVertexData();
    mRenderOp.indexData = mImpl->getIndexData();
}
