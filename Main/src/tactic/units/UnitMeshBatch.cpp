/*
 * Merges the parts of many small meshes by material and keeps the result for later units of the
 * same kind. While a unit is built, addMesh copies vertices into the renderables at once, but
 * index lists wait in mPendingIndices until finish writes them and puts the batch in the cache. A
 * later unit passes what getCachedBatches returns to useCached and skips the merging. Attaching
 * follows mVisible, so geometry added to a hidden batch stays off the node until show.
 */
#include "UnitMeshBatch.h"

#include "Log.h"
#include "QMCC.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <algorithm>
#include <cstring>

namespace
{
const char* const ADD_MESH = "UnitMeshBatch::addMesh";

std::map<std::string, UnitMeshBatch::BatchesRef>& cache()
{
    static std::map<std::string, UnitMeshBatch::BatchesRef> batches;
    return batches;
}

// The temporary entity goes whatever the merge throws.
struct TemporaryEntity
{
    Ogre::SceneManager* scene;
    Ogre::Entity* entity;
    ~TemporaryEntity() { scene->destroyEntity(entity); }
};

// A part draws either from its mesh's shared vertices or from its own. Its indices count within
// whichever block is returned here, so that block's size is the limit they are checked against.
const Ogre::VertexData* vertexSource(const Ogre::SubMesh& subMesh)
{
    return subMesh.useSharedVertices ? subMesh.parent->sharedVertexData : subMesh.vertexData;
}

// The part's index list as written in its mesh, 16 or 32 bits.
std::vector<std::int32_t> readIndices(const Ogre::IndexData& data)
{
    std::vector<std::int32_t> indices(data.indexCount);
    if (indices.empty() || !data.indexBuffer)
        return {};
    const std::size_t size = data.indexBuffer->getIndexSize();
    // The lock takes bytes: with 16-bit indices, an indexStart of 300 locks from byte 600. The
    // locked pointer already stands at the part's first index, so no offset is added below.
    Ogre::HardwareBufferLockGuard lock(data.indexBuffer, data.indexStart * size, data.indexCount * size,
                                       Ogre::HardwareBuffer::HBL_READ_ONLY);
    if (size == sizeof(std::uint16_t))
    {
        const auto* source = static_cast<const std::uint16_t*>(lock.pData);
        std::copy(source, source + data.indexCount, indices.begin());
    }
    else
    {
        const auto* source = static_cast<const std::uint32_t*>(lock.pData);
        // An index too large for the signed type comes out negative, 3000000000 as -1294967296,
        // and indicesFit then turns the part away.
        std::transform(source, source + data.indexCount, indices.begin(),
                       [](std::uint32_t index) { return static_cast<std::int32_t>(index); });
    }
    return indices;
}

// An index past the part's own vertices would draw from its neighbours' or
// from beyond the buffer.
bool indicesFit(const std::vector<std::int32_t>& indices, std::size_t vertexCount)
{
    // With 4 vertices, 0 to 3 pass and 4 fails. A count of zero refuses any index, while an empty
    // list always passes.
    return std::all_of(indices.begin(), indices.end(), [vertexCount](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < vertexCount;
    });
}
}

UnitMeshBatch::UnitMeshBatch(Ogre::SceneNode* node) : mNode(node) {}

UnitMeshBatch::~UnitMeshBatch()
{
    clear();
    mBatches.reset();
}

void UnitMeshBatch::addMesh(const std::string& meshName, const Ogre::Matrix4& transform)
{
    Ogre::SceneManager* scene = mNode->getCreator();
    // Entity names must be unique within a scene. If the mesh fails to load, the guard was never
    // built and there is nothing to destroy.
    TemporaryEntity temporary{scene, scene->createEntity(QMCC::makeUniqueNumberedName(QMCC::NEXT_NAME), meshName)};
    const std::size_t parts = temporary.entity->getNumSubEntities();
    for (std::size_t i = 0; i < parts; ++i)
    {
        Ogre::SubEntity* part = temporary.entity->getSubEntity(i);
        const Renderable renderable = getBatch(part->getMaterial());
        const Ogre::VertexData* vertices = vertexSource(*part->getSubMesh());
        std::vector<std::int32_t> indices = readIndices(*part->getSubMesh()->indexData);
        if (!indicesFit(indices, vertices != nullptr ? vertices->vertexCount : 0))
        {
            logWarning(ADD_MESH, "a part of mesh " + meshName + " indexes past its vertices and is left out");
            continue;
        }
        // Stays -1 when the merge throws, so the part adds no indices and the loop goes on with
        // the next one.
        int first = -1;
        try
        {
            first = renderable->getImpl().addVertices(part, transform, renderable->boundingBox());
        }
        catch (const Ogre::Exception& error)
        {
            logWarning(ADD_MESH, error.getDescription());
        }
        if (first < 0)
            continue;
        // Mesh indices start at 0 for each part, but the merged buffer holds earlier parts too:
        // with first at 120, the triangle 0, 1, 2 becomes 120, 121, 122.
        for (std::int32_t& index : indices)
            index += first;
        std::vector<std::int32_t>& pending = mPendingIndices[renderable.get()];
        pending.insert(pending.end(), indices.begin(), indices.end());
    }
}

UnitMeshBatch::Renderable UnitMeshBatch::getBatch(const Ogre::MaterialPtr& material)
{
    if (!mBatches)
        mBatches = std::make_shared<Batches>();
    Renderable& renderable = (*mBatches)[material];
    if (!renderable)
    {
        renderable = std::make_shared<TLStaticRenderable>(material);
        // A hidden batch takes its new renderables out of the scene too.
        if (mVisible)
            mNode->attachObject(renderable.get());
    }
    return renderable;
}

void UnitMeshBatch::finish(const std::string& prototypeName)
{
    if (mBatches)
        for (const auto& entry : *mBatches)
        {
            TLStaticRenderableImpl& impl = entry.second->getImpl();
            // A renderable whose parts were all left out gets an empty list here, so its index
            // section is still opened and closed.
            const std::vector<std::int32_t>& indices = mPendingIndices[entry.second.get()];
            impl.beginIndices();
            impl.appendIndices(indices.data(), indices.size());
            impl.endIndices();
        }
    mPendingIndices.clear();
    mFinished = true;
    // The cache shares this very map, not a copy, so the renderables outlive the unit that built
    // them. An empty batch is not stored, and a lookup of its name finds nothing new.
    if (mBatches && !mBatches->empty())
        cache()[prototypeName] = mBatches;
}

void UnitMeshBatch::useCached(const BatchesRef& cached)
{
    if (!cached || (mBatches && !mBatches->empty()))
        return;
    mFromCache = true;
    mBatches = std::make_shared<Batches>();
    for (const auto& entry : *cached)
    {
        // An engine object can hang on only one node at a time, so each unit needs its own copy.
        Renderable copy = std::make_shared<TLStaticRenderable>(*entry.second);
        if (mVisible)
            mNode->attachObject(copy.get());
        mBatches->emplace(entry.first, std::move(copy));
    }
}

void UnitMeshBatch::hide()
{
    if (!mVisible)
        return;
    mVisible = false;
    detachAll();
}

void UnitMeshBatch::show()
{
    if (mVisible)
        return;
    mVisible = true;
    if (mBatches)
        for (const auto& entry : *mBatches)
            if (!entry.second->isAttached())
                mNode->attachObject(entry.second.get());
}

void UnitMeshBatch::hideTemporarily()
{
    if (!mVisible)
        return;
    // Repeated calls return early above and leave this set, so one restore undoes them all.
    mHiddenForCockpit = true;
    hide();
}

void UnitMeshBatch::restore()
{
    if (!mHiddenForCockpit)
        return;
    show();
    mHiddenForCockpit = false;
}

void UnitMeshBatch::clear()
{
    mVisible = false;
    // The renderables of a prototype's first unit live on in the cache:
    // none may stay on a node that outlives this batch.
    detachAll();
    mBatches.reset();
    // The keys are bare addresses. A list left behind could be picked up by a new renderable that
    // happens to get the same address.
    mPendingIndices.clear();
}

void UnitMeshBatch::detachAll()
{
    if (mBatches)
        for (const auto& entry : *mBatches)
            if (entry.second->isAttached())
                entry.second->detachFromParent();
}

UnitMeshBatch::BatchesRef UnitMeshBatch::getCachedBatches(const std::string& prototypeName)
{
    // Uses find because indexing would add a null entry for each unknown name.
    const auto found = cache().find(prototypeName);
    return found != cache().end() ? found->second : BatchesRef();
}

// Drops only the cache's own references; a batch still in use keeps its renderables until it is
// cleared.
void UnitMeshBatch::clearCache() { cache().clear(); }
