/*
 * Draws all trees of one kind as a single triangle list. The mesh is read once into a tree
 * template and a shadow template; the trees stand in the leaves of a cell grid, and a rebuild
 * copies the templates for the trees in cells the camera can see. Planting, removing and burning
 * down mark the geometry dirty, and the next getRenderOperation rebuilds it, as it does when the
 * camera has moved or turned far enough. The tree manager has to exist first, since the
 * constructor uses its root node.
 */
#include "TLForest.h"

#include "Log.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "TLMeshVertexSource.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"
#include "TLUnitHost.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreRay.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <algorithm>
#include <cstring>

namespace
{
const char* const FOREST_CONSTRUCTOR = "TLForest::TLForest";
const char* const FOREST_TEMPORARY_ENTITY = "temporary/TLForest::TLForest";
// Fixed bounds 250000 wide keep the forest as a whole from being culled as trees come and go;
// rebuildGeometry sorts out the cells itself, with the heights in mBox.
constexpr float FOREST_BOUNDS_HALF_SIZE = 125000.0f;
constexpr float FOREST_BOUNDS_LOW = -10.0f;
constexpr float FOREST_BOUNDS_HIGH = 300.0f;
// The tree ids of every forest, never reused while the program runs.
std::int32_t gNextTreeId = 0;

// The flat cell boxes meet the ground projection of a sphere.
Ogre::Sphere flattened(const Ogre::Sphere& s)
{
    // The radius stays the same, so this picks cells generously; where height matters the caller
    // still has to test each tree against the real sphere.
    Ogre::Vector3 centre = s.getCenter();
    centre.y = 0.0f;
    return Ogre::Sphere(centre, s.getRadius());
}

// The vertices a part lists as plain triangle triples: its own vertices in
// stored order, or, where it shares the mesh's vertices with other parts,
// the ones its indices name (a stray index is passed over).
std::vector<std::size_t> vertexOrder(const Ogre::SubMesh& subMesh, std::size_t vertexCount)
{
    std::vector<std::size_t> order;
    const Ogre::IndexData* indices = subMesh.indexData;
    if (!subMesh.useSharedVertices || indices == nullptr || indices->indexCount == 0 || !indices->indexBuffer)
    {
        for (std::size_t i = 0; i < vertexCount; ++i)
            order.push_back(i);
        return order;
    }
    const Ogre::HardwareIndexBufferSharedPtr& buffer = indices->indexBuffer;
    // An index range that runs past its buffer gives an empty list, and the part then adds nothing
    // to the templates.
    if (indices->indexStart + indices->indexCount > buffer->getNumIndexes())
        return order;
    const bool wide = buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT;
    // Offset and length are in bytes: a start of 30 with 16-bit indices locks from byte 60. The
    // loop can therefore count from 0.
    Ogre::HardwareBufferLockGuard lock(buffer, indices->indexStart * buffer->getIndexSize(),
                                       indices->indexCount * buffer->getIndexSize(),
                                       Ogre::HardwareBuffer::HBL_READ_ONLY);
    for (std::size_t i = 0; i < indices->indexCount; ++i)
    {
        const std::size_t index = wide ? static_cast<const std::uint32_t*>(lock.pData)[i]
                                       : static_cast<const std::uint16_t*>(lock.pData)[i];
        if (index < vertexCount)
            order.push_back(index);
    }
    return order;
}

TLForestVertex vertexAt(const Ogre::Vector3& position, const float* uv)
{
    return TLForestVertex{position.x, position.y, position.z, uv[0], uv[1]};
}
}

TLForest::TLForest(const TLForestKind& kind) : Ogre::SimpleRenderable("Forest/" + kind.name), mKind(kind)
{
    mGrid = TLForestCell::makeGrid();
    // These offsets have to match TLForestVertex: three floats of position fill bytes 0 to 11, and
    // the two texture coordinates follow at 12.
    mVertexData.vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    mVertexData.vertexDeclaration->addElement(0, 12, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    mVertexData.vertexStart = 0;
    mVertexData.vertexCount = 0;
    mRenderOp.vertexData = &mVertexData;
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = false;
    setBoundingBox(Ogre::AxisAlignedBox(-FOREST_BOUNDS_HALF_SIZE, FOREST_BOUNDS_LOW, -FOREST_BOUNDS_HALF_SIZE, FOREST_BOUNDS_HALF_SIZE,
                                        FOREST_BOUNDS_HIGH, FOREST_BOUNDS_HALF_SIZE));
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(kind.materialName);
    if (material)
        setMaterial(material);
    else
        logWarning(FOREST_CONSTRUCTOR, "the material '" + kind.materialName + "' of the trees '" + kind.name +
                                    "' does not exist; they are drawn plain");
    // Read before the forest is attached: if the mesh is refused, the constructor throws, and the
    // destructor that detaches the forest does not run.
    readTemplates();
    theTLTreeManager->getRootNode()->attachObject(this);
}

TLForest::~TLForest()
{
    // Burning entries refer to leaves of the grid, so they go while the grid is still there.
    mBurning.clear();
    if (Ogre::SceneNode* node = getParentSceneNode())
        node->detachObject(this);
}

void TLForest::readTemplates()
{
    Ogre::SceneManager* scene = theTLTreeManager->getRootNode()->getCreator();
    // The entity only gives access to the parts and their material names; it is attached to no
    // node and so is not drawn. Its name is fixed, and Ogre refuses a second entity of the same
    // name, so it must be gone before the next forest is made.
    Ogre::Entity* entity = scene->createEntity(FOREST_TEMPORARY_ENTITY, mKind.meshName);
    try
    {
        // Parts are read from last to first: of parts 0, 1 and 2, the vertices of part 2 come
        // first in the template and are drawn first. The test before the decrement also copes with
        // a mesh of no parts.
        for (std::size_t i = entity->getNumSubEntities(); i-- > 0;)
            readSubEntity(*entity->getSubEntity(i));
    }
    catch (...)
    {
        // Without this a refused mesh would keep the name taken, and the next forest could not
        // create its entity.
        scene->destroyEntity(entity);
        throw;
    }
    scene->destroyEntity(entity);
}

void TLForest::readSubEntity(Ogre::SubEntity& subEntity)
{
    const Ogre::SubMesh* subMesh = subEntity.getSubMesh();
    const Ogre::VertexData* data = subMesh->useSharedVertices ? subMesh->parent->sharedVertexData : subMesh->vertexData;
    if (data == nullptr)
        QM_THROW(9, "Cannot find position data for mesh " + mKind.meshName + ". Re-export PLEASE!!!", FOREST_CONSTRUCTOR);
    const TLMeshElement position = findMeshElement(*data, Ogre::VES_POSITION, 3, "Cannot find position data for mesh ",
                                                   mKind.meshName, FOREST_CONSTRUCTOR);
    const TLMeshElement uv = findMeshElement(*data, Ogre::VES_TEXTURE_COORDINATES, 2,
                                             "Cannot find texture coordinates for mesh ", mKind.meshName, FOREST_CONSTRUCTOR);
    // The material alone tells a shadow part from a tree part. Shadow vertices do not enter this
    // forest's buffer but go to the tree manager.
    std::vector<TLForestVertex>& target = subEntity.getMaterialName() == SHADOW_MATERIAL ? mShadowTemplate : mTemplate;
    const std::vector<std::size_t> order = vertexOrder(*subMesh, data->vertexCount);
    if (order.empty())
        return;
    TLMeshVertexLocks locks(*data);
    const unsigned char* positions = locks.first(position);
    const unsigned char* uvs = locks.first(uv);
    // Position and texture coordinates may lie in different buffers, so each is stepped by the
    // vertex size of its own.
    const std::size_t positionStride = position.buffer->getVertexSize();
    const std::size_t uvStride = uv.buffer->getVertexSize();
    for (std::size_t i : order)
    {
        float coordinates[2];
        // Copied as bytes, since a vertex layout need not place the floats where they could be
        // read through a float pointer.
        std::memcpy(coordinates, uvs + i * uvStride, sizeof(coordinates));
        target.push_back(vertexAt(readMeshVector3(positions + i * positionStride), coordinates));
    }
}

bool TLForest::dropOntoTerrain(Ogre::Vector3& p) const
{
    if (theTLTerrainManager == nullptr)
        return false;
    // The direction has length 1, so the hit's second value is the distance down from DROP_HEIGHT.
    // On a miss p keeps its old value.
    const Ogre::Ray ray(Ogre::Vector3(p.x, DROP_HEIGHT, p.z), -Ogre::Vector3::UNIT_Y);
    const TLRayHit hit = theTLTerrainManager->rayIntersect(ray, true);
    if (!hit.first)
        return false;
    p = ray.getPoint(hit.second);
    return true;
}

void TLForest::addTree(const Ogre::Vector3& position)
{
    Ogre::Vector3 p = position;
    // In the editor the terrain's height replaces the given one, and a point without terrain below
    // it gets no tree. Otherwise the caller's height stands.
    if (TLUnitHost::editorModeOn() && !dropOntoTerrain(p))
        return;
    // Written as a negation so that a height that is not a number is refused too; a plain
    // less-than would let it through.
    if (!(p.y >= LOWEST_TREE))
        return;
    // The new tree wins over older ones within minDistance. This has to come before the insertion,
    // or the tree would remove itself at distance 0.
    removeTreesInSphere(Ogre::Sphere(p, mKind.minDistance));
    TLForestCell* leaf = mGrid->findLeaf(p);
    if (leaf == nullptr)
        return;
    const std::vector<Ogre::Matrix4>& transforms = theTLTreeManager->getTransforms();
    const auto index = static_cast<std::size_t>(
        OgreExt::Math::RangeRandomNoNet(0.0f, static_cast<float>(transforms.size() - 1)));
    // The tree points into the manager's transform list, so that list must not be moved or
    // shortened while trees stand. The id names the tree for the burning list, as its place in the
    // leaf can change.
    leaf->getTrees().push_back(TLTreeInstance{gNextTreeId++, p, &transforms[std::min(index, transforms.size() - 1)]});
    const Ogre::Vector3 reach(mKind.treeSize);
    // The box grows from the foot by treeSize along each axis: a tree of size 8 at (100, 20, 50)
    // stretches it to (108, 28, 58). Removing trees does not shrink it.
    mBox.merge(p);
    mBox.merge(p + reach);
    mDirty = true;
    // Counts plantings: removeTreesInSphere and expireBurningTrees do not lower it. It is thus an
    // upper bound for the trees standing, which growBuffer relies on for its room.
    ++mTreeCounter;
}

void TLForest::createTrees(const Ogre::Vector3& c)
{
    const float b = mKind.brushRadius;
    const std::int32_t wanted = mKind.brushTreeCount;
    // Bounds the loop where the ground is too steep to find enough places. The product is taken in
    // 64 bits so that it cannot overflow, and a negative count gives a limit of 0.
    const long long drawLimit = static_cast<long long>(BRUSH_DRAWS_PER_TREE) * std::max<std::int32_t>(wanted, 0);
    std::int32_t accepted = 0;
    for (long long draws = 0; accepted < wanted && draws < drawLimit; ++draws)
    {
        const float dx = OgreExt::Math::RangeRandomNoNet(-b, b);
        const float dz = OgreExt::Math::RangeRandomNoNet(-b, b);
        const float h = theTLTerrainManager != nullptr ? theTLTerrainManager->getHeight(c.x + dx, c.z + dz) : -1000.0f;
        const float dy = h - c.y;
        // Draws fill a square, and this keeps those within the brush's sphere, height included.
        // With a radius of 10, offsets 6, 2, 6 add up to 76 and pass; a height difference of 6
        // gives 108 and fails.
        if (b * b > dx * dx + dy * dy + dz * dz)
        {
            addTree(c + Ogre::Vector3(dx, dy, dz));
            ++accepted;
        }
    }
    if (accepted < wanted)
        logWarning("TLForest::createTrees", "the brush of '" + mKind.name + "' found ground for " +
                                                std::to_string(accepted) + " of " + std::to_string(wanted) +
                                                " trees: planted fewer");
    rebuildGeometry();
}

void TLForest::removeTreesInSphere(const Ogre::Sphere& s)
{
    // The flat sphere only chooses cells. Each tree is then measured from the real centre: with
    // radius 10, a tree 12 above the centre stays.
    const Ogre::Sphere flat = flattened(s);
    const Ogre::Vector3& centre = s.getCenter();
    const float radiusSq = s.getRadius() * s.getRadius();
    mGrid->walk([&](const Ogre::AxisAlignedBox& box) { return flat.intersects(box); },
                [&](TLForestCell::Trees& trees) {
                    trees.erase(std::remove_if(trees.begin(), trees.end(),
                                               [&](const TLTreeInstance& tree) {
                                                   return tree.position.squaredDistance(centre) <= radiusSq;
                                               }),
                                trees.end());
                });
    mDirty = true;
}

void TLForest::applyBlast(const Ogre::Sphere& s)
{
    const Ogre::Sphere flat = flattened(s);
    // With burning off the trees go at once. With it on they only catch fire here, and
    // expireBurningTrees takes them away later.
    if (!theTLTreeManager->fireableTrees)
    {
        removeTreesInSphere(flat);
        return;
    }
    const std::int32_t now = TLUnitHost::logicStepsNow();
    mGrid->walk([&](const Ogre::AxisAlignedBox& box) { return flat.intersects(box); },
                [&](TLForestCell::Trees& trees) { igniteTreesInCell(trees, s, now); });
}

void TLForest::igniteTreesInCell(TLForestCell::Trees& leaf, const Ogre::Sphere& s, std::int32_t now)
{
    const float radiusSq = s.getRadius() * s.getRadius();
    for (const TLTreeInstance& tree : leaf)
        if (tree.position.squaredDistance(s.getCenter()) <= radiusSq)
        {
            // Each tree draws its own burning time, so trees hit by one blast do not all vanish in
            // the same step.
            const float steps = OgreExt::Math::RangeRandomNoNet(BURN_STEPS_LEAST, BURN_STEPS_MOST);
            igniteTree(leaf, tree, now + static_cast<std::int32_t>(steps));
        }
}

void TLForest::igniteTree(TLForestCell::Trees& leaf, const TLTreeInstance& tree, std::int32_t endStep)
{
    // A tree already on fire keeps its first end step; another blast neither prolongs the fire nor
    // adds a second one.
    if (mBurningIds.count(tree.id) != 0)
        return;
    const Ogre::Vector3 above = tree.position + Ogre::Vector3(0.0f, mKind.treeSize * FIRE_HEIGHT, 0.0f);
    // The entry keeps a reference to the leaf's tree list, so the leaves must stay at their
    // addresses while trees burn. mBurningIds has to hold the same ids as mBurning.
    mBurning.emplace_back(tree.id, endStep, leaf, above, *theTLTreeManager->getRootNode()->getCreator());
    mBurningIds.insert(tree.id);
}

void TLForest::expireBurningTrees()
{
    const std::int32_t now = TLUnitHost::logicStepsNow();
    const bool burning = theTLTreeManager->fireableTrees;
    for (auto entry = mBurning.begin(); entry != mBurning.end();)
    {
        // A tree with end step 500 still stands at 499 and goes at 500. Switching burning off ends
        // all fires on the next call, whatever their end steps.
        if (burning && now < entry->getEndStep())
        {
            ++entry;
            continue;
        }
        const std::int32_t id = entry->getTreeId();
        TLForestCell::Trees& leaf = entry->getLeaf();
        mBurningIds.erase(id);
        // The tree may already be gone, for instance through removeTreesInSphere; then nothing is
        // erased, and only the fire ends.
        leaf.erase(std::remove_if(leaf.begin(), leaf.end(), [id](const TLTreeInstance& tree) { return tree.id == id; }),
                   leaf.end());
        entry->putOut();
        // The entry is moved, not destroyed, so it outlives its fire. The iterator steps on before
        // the move; otherwise the loop would carry on inside mSpentFires.
        mSpentFires.splice(mSpentFires.end(), mBurning, entry++);
        mDirty = true;
    }
}

void TLForest::rebuildIfDirty(bool force)
{
    if (force || mDirty)
        rebuildGeometry();
    mDirty = false;
}

bool TLForest::needsRebuild(const Ogre::Camera& camera)
{
    const Ogre::Vector3 position = camera.getDerivedPosition();
    const Ogre::Vector3 direction = camera.getDerivedDirection();
    const float reach = mKind.visibilityRange * MOVE_FRACTION;
    // Movement is measured from the last view stored here, not from the last frame, so a slow
    // drift adds up until it counts. The dot product of the two directions is the cosine of the
    // turn, hence smaller means turned further.
    if (position.squaredDistance(mLastCameraPosition) > reach * reach ||
        direction.dotProduct(mLastCameraDirection) < TURN_COSINE)
    {
        mLastCameraPosition = position;
        mLastCameraDirection = direction;
        return true;
    }
    return false;
}

void TLForest::growBuffer()
{
    if (mCapacity >= static_cast<std::uint32_t>(mTreeCounter))
        return;
    // Capacity is counted in trees: the first tree gives 2, the third 6, and a jump to 20 trees
    // from there gives 20, as doubling would reach only 14.
    mCapacity = std::max(mCapacity * 2 + 2, static_cast<std::uint32_t>(mTreeCounter));
    // The old contents need no copying, because rebuildGeometry writes the trees in view again. A
    // mesh with shadow parts only is left without a buffer.
    mBuffer.reset();
    if (mTemplate.empty())
        return;
    mBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        sizeof(TLForestVertex), mTemplate.size() * mCapacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
}

void TLForest::rebuildGeometry()
{
    ++mRebuilds;
    mTreesWritten = 0;
    // The walk below adds this forest's shadow vertices again, so the earlier ones have to go
    // first.
    theTLTreeManager->clearShadows(this);
    mVertexData.vertexCount = 0;
    if (mTreeCounter == 0 || mCamera == nullptr)
        return;
    growBuffer();
    const Ogre::Vector3 eye = mCamera->getDerivedPosition();
    const Ogre::Sphere range(eye, mKind.visibilityRange);
    TLForestVertex* out = nullptr;
    // The buffer holds room for every tree of the map, and a discarding lock
    // has the driver allocate all of it anew: the trees in view are written
    // over its start as it stands, so a rebuild costs what is in view.
    if (mBuffer)
        out = static_cast<TLForestVertex*>(mBuffer->lock(Ogre::HardwareBuffer::HBL_NORMAL));
    // A cell is seen when the trees standing in it could be: its flat box
    // raised to the forest's height, since ground (and the trees on it)
    // reaches hundreds above the sea.
    const float low = mBox.getMinimum().y;
    const float high = mBox.getMaximum().y;
    const auto seen = [&](const Ogre::AxisAlignedBox& box) {
        const Ogre::AxisAlignedBox standing(box.getMinimum().x, low, box.getMinimum().z, box.getMaximum().x, high,
                                            box.getMaximum().z);
        // The range sphere sits at the eye's height while the cell boxes are flat, so it covers
        // less ground as the camera climbs: a range of 1000 from a height of 600 reaches 800
        // across.
        return mCamera->isVisible(standing) && range.intersects(box);
    };
    mGrid->walk(seen,
                [&](TLForestCell::Trees& trees) {
                    for (const TLTreeInstance& tree : trees)
                        writeTreeVertices(tree, eye, out);
                });
    if (mBuffer)
    {
        mBuffer->unlock();
        // Bound on each rebuild, because growBuffer may have put a new buffer in place of the old
        // one.
        mVertexData.vertexBufferBinding->setBinding(0, mBuffer);
    }
    mVertexData.vertexStart = 0;
    // Limits the draw to what was just written: 50 trees of 36 vertices make 1800, and leftovers
    // of an earlier rebuild behind them are not drawn.
    mVertexData.vertexCount = mTemplate.size() * mTreesWritten;
}

void TLForest::writeTreeVertices(const TLTreeInstance& tree, const Ogre::Vector3& eye, TLForestVertex*& out)
{
    ++mTreesWritten;
    const float shadowReach = mKind.visibilityRange * SHADOW_FRACTION;
    // Only nearer trees give a shadow. It is shifted to the tree's foot but does not take on the
    // tree's transform.
    if (tree.position.squaredDistance(eye) < shadowReach * shadowReach)
        for (const TLForestVertex& vertex : mShadowTemplate)
            theTLTreeManager->addShadowVertex(this, TLForestVertex{vertex.x + tree.position.x,
                                                                   vertex.y + tree.position.y,
                                                                   vertex.z + tree.position.z, vertex.u, vertex.v});
    if (out == nullptr)
        return;
    for (const TLForestVertex& vertex : mTemplate)
    {
        // The transform is applied about the tree's own foot and the position added afterwards;
        // the other way round would swing the tree about the world's origin.
        const Ogre::Vector3 moved = *tree.transform * Ogre::Vector3(vertex.x, vertex.y, vertex.z) + tree.position;
        *out++ = TLForestVertex{moved.x, moved.y, moved.z, vertex.u, vertex.v};
    }
}

void TLForest::getRenderOperation(Ogre::RenderOperation& op)
{
    // Comes before the test because it can set mDirty, so trees that have burnt down are missing
    // from this very draw.
    expireBurningTrees();
    if (mDirty || (mCamera != nullptr && needsRebuild(*mCamera)))
    {
        rebuildGeometry();
        mDirty = false;
    }
    op = mRenderOp;
}

Ogre::Real TLForest::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    // The fixed bounds make the whole forest sort as one object, measured from a point 145 above
    // its node rather than from its nearest tree.
    return camera != nullptr ? getWorldBoundingBox().getCenter().squaredDistance(camera->getDerivedPosition()) : 0.0f;
}

Ogre::Real TLForest::getBoundingRadius() const
{
    // Uses the box around the planted trees, not the much larger fixed bounds set in the
    // constructor.
    return mBox.getHalfSize().length();
}

std::vector<Ogre::Vector3> TLForest::getTreePositions()
{
    std::vector<Ogre::Vector3> positions;
    mGrid->walk([](const Ogre::AxisAlignedBox&) { return true; },
                [&](const TLForestCell::Trees& trees) {
                    for (const TLTreeInstance& tree : trees)
                        positions.push_back(tree.position);
                });
    return positions;
}

std::size_t TLForest::countTrees()
{
    // Walks the grid and copies each position, so it costs more than reading mTreeCounter, but it
    // gives the trees standing now.
    return getTreePositions().size();
}
