#include "ROAMPatch.h"

#include "ROAMNodeRay.h"
#include "TLSimpleRenderable.h"

#include <OgreMaterialManager.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The measure of a triangle that straddles the sea level: no stop rule lets
// it through, so the coast is always drawn at full resolution.
const float STRADDLES_WATER = 22255.0f;
// Heightmaps at least this wide tolerate more height range in wide triangles.
const int LARGE_MAP = 2048;
// Queue groups of ground below and above the sea level.
const Ogre::uint8 UNDERWATER_QUEUE = 10;
const Ogre::uint8 SURFACE_QUEUE = 30;

std::unique_ptr<TLSimpleRenderable> makeRenderable(const Ogre::String& material, Ogre::uint8 queue)
{
    auto renderable = std::make_unique<TLSimpleRenderable>();
    renderable->setOwnMaterial(false);
    renderable->setMaterial(Ogre::MaterialManager::getSingleton().getByName(material));
    // The mesh culls whole patches itself; the engine must never cull these.
    renderable->setBoundingBox(Ogre::AxisAlignedBox(Ogre::Vector3(-1000000.0f), Ogre::Vector3(1000000.0f)));
    renderable->setRenderQueueGroup(queue);
    return renderable;
}

bool stops(float v, int extent, float roughness, bool largeMap)
{
    return (v < 0.1f && extent <= 32) || (largeMap && v < 20.0f && extent <= 32) || (v < 10.0f && extent <= 8) ||
           (v < 5.0f && extent <= 4) || (v < 1000.0f && roughness < 0.2f);
}
}

ROAMPatch::ROAMPatch(const ROAMHeightMap& map, int x0, int z0, int size, float waterLevel,
                     const Ogre::String& material)
    : mMap(map),
      mHeights(map.getPatchView(x0, z0)),
      mX0(x0),
      mZ0(z0),
      mSize(size),
      mWaterLevel(waterLevel),
      mBox(Ogre::Vector3(float(x0 - 4), 0.0f, float(z0 - 4)),
           Ogre::Vector3(float(x0 + size + 4), 256.0f, float(z0 + size + 4))),
      mStore(new ROAMPatchStore()),
      mUnderwaterList(new ROAMIndexList()),
      mSurfaceList(new ROAMIndexList())
{
    mUnderwaterRenderable = makeRenderable(material, UNDERWATER_QUEUE);
    mSurfaceRenderable = makeRenderable(material, SURFACE_QUEUE);
    mLeftRoot.store = mStore.get();
    mRightRoot.store = mStore.get();
    reset();
}

ROAMPatch::~ROAMPatch() = default;

void ROAMPatch::reset()
{
    mLeftRoot.leftChild = mLeftRoot.rightChild = nullptr;
    mRightRoot.leftChild = mRightRoot.rightChild = nullptr;
    mLeftRoot.baseNeighbour = &mRightRoot;
    mRightRoot.baseNeighbour = &mLeftRoot;
    mLeftRoot.leftNeighbour = mLeftRoot.rightNeighbour = nullptr;
    mRightRoot.leftNeighbour = mRightRoot.rightNeighbour = nullptr;
    dirty = true;
    visible = true;
}

ROAMPatch::Corners ROAMPatch::leftRootCorners() const
{
    return {{mX0, mZ0 + mSize}, {mX0 + mSize, mZ0}, {mX0, mZ0}};
}

ROAMPatch::Corners ROAMPatch::rightRootCorners() const
{
    return {{mX0 + mSize, mZ0}, {mX0, mZ0 + mSize}, {mX0 + mSize, mZ0 + mSize}};
}

namespace
{
// Puts `replacement` where `neighbour` pointed at `old`, trying the links in
// the given order.
void relink(ROAMTriNode* neighbour, ROAMTriNode* old, ROAMTriNode* replacement, ROAMTriNode* ROAMTriNode::*first,
            ROAMTriNode* ROAMTriNode::*second)
{
    if (neighbour->baseNeighbour == old)
        neighbour->baseNeighbour = replacement;
    else if (neighbour->*first == old)
        neighbour->*first = replacement;
    else if (neighbour->*second == old)
        neighbour->*second = replacement;
}
}

void ROAMPatch::split(ROAMTriNode* node)
{
    if (node->leftChild != nullptr && node->rightChild != nullptr)
        return;
    // Only a diamond (two triangles that are each other's base) splits
    // together; otherwise the base neighbour is split first so no crack opens.
    if (node->baseNeighbour != nullptr && node->baseNeighbour->baseNeighbour != node)
        split(node->baseNeighbour);

    node->leftChild = node->store->allocateNode();
    node->rightChild = node->store->allocateNode();
    if (node->leftChild == nullptr)
        return;
    ROAMTriNode* left = node->leftChild;
    ROAMTriNode* right = node->rightChild;
    left->baseNeighbour = node->leftNeighbour;
    left->leftNeighbour = right;
    right->baseNeighbour = node->rightNeighbour;
    right->rightNeighbour = left;

    if (node->leftNeighbour != nullptr)
        relink(node->leftNeighbour, node, left, &ROAMTriNode::leftNeighbour, &ROAMTriNode::rightNeighbour);
    if (node->rightNeighbour != nullptr)
        relink(node->rightNeighbour, node, right, &ROAMTriNode::rightNeighbour, &ROAMTriNode::leftNeighbour);

    ROAMTriNode* base = node->baseNeighbour;
    if (base == nullptr)
    {
        left->rightNeighbour = nullptr;
        right->leftNeighbour = nullptr;
        return;
    }
    if (base->leftChild != nullptr)
    {
        base->leftChild->rightNeighbour = right;
        base->rightChild->leftNeighbour = left;
        left->rightNeighbour = base->rightChild;
        right->leftNeighbour = base->leftChild;
    }
    else
        split(base);
}

void ROAMPatch::tessellate()
{
    if (!dirty)
        return;
    dirty = false;
    const Corners l = leftRootCorners();
    recursTessellate(&mLeftRoot, l.left, l.right, l.apex);
    const Corners r = rightRootCorners();
    recursTessellate(&mRightRoot, r.left, r.right, r.apex);
}

void ROAMPatch::recursTessellate(ROAMTriNode* node, const ROAMPoint& left, const ROAMPoint& right,
                                 const ROAMPoint& apex)
{
    const ROAMPoint centre = roamCentre(left, right);
    const float hL = height(left), hR = height(right), hA = height(apex), hC = height(centre);
    const int minX = std::min({left.x, right.x, apex.x}), maxX = std::max({left.x, right.x, apex.x});
    const int minZ = std::min({left.z, right.z, apex.z}), maxZ = std::max({left.z, right.z, apex.z});

    float maxH = std::max({hL, hR, hA, hC});
    float minH = std::min({hL, hR, hA, hC});
    // Roughness: the largest change of slope between neighbouring samples of
    // a column, over the triangle's bounding rectangle.
    float roughness = 0.0f;
    for (int x = minX; x < maxX; ++x)
    {
        float prev = -100.0f;
        float prevStep = -100.0f;
        for (int z = minZ; z < maxZ; ++z)
        {
            const float h = mHeights.at(x - mX0, z - mZ0);
            if (prev >= -1.0f && prevStep >= -1.0f)
                roughness = std::max(roughness, std::abs(prevStep - std::abs(h - prev)));
            if (prev >= -1.0f)
                prevStep = std::abs(h - prev);
            maxH = std::max(maxH, h);
            minH = std::min(minH, h);
            prev = h;
        }
    }

    float v = maxH - minH;
    if (minH < mWaterLevel && mWaterLevel <= maxH)
        v = STRADDLES_WATER;
    else if (maxH < mWaterLevel)
        v = 0.0f;
    const int extent = std::max({std::abs(left.x - right.x), std::abs(left.x - apex.x), std::abs(right.x - apex.x)});
    if (stops(v, extent, roughness, mHeights.size >= LARGE_MAP))
        return;

    split(node);
    if (std::abs(left.x - right.x) + std::abs(left.z - right.z) <= 3 || node->leftChild == nullptr)
        return;
    recursTessellate(node->leftChild, apex, left, centre);
    recursTessellate(node->rightChild, right, apex, centre);
}

namespace
{
void walkLeaves(const ROAMTriNode* node, const ROAMPoint& left, const ROAMPoint& right, const ROAMPoint& apex,
                const ROAMPatch::LeafVisitor& visitor)
{
    if (node->leftChild == nullptr)
    {
        visitor(left, right, apex);
        return;
    }
    const ROAMPoint centre = roamCentre(left, right);
    walkLeaves(node->leftChild, apex, left, centre, visitor);
    walkLeaves(node->rightChild, right, apex, centre, visitor);
}
}

void ROAMPatch::visitLeaves(const LeafVisitor& visitor) const
{
    const Corners l = leftRootCorners();
    walkLeaves(&mLeftRoot, l.left, l.right, l.apex, visitor);
    const Corners r = rightRootCorners();
    walkLeaves(&mRightRoot, r.left, r.right, r.apex, visitor);
}

Ogre::Vector3 ROAMPatch::normalAt(const ROAMPoint& p) const
{
    const int n = mMap.size;
    const float h = mMap.at(p.x, p.z);
    // Normals come from samples 15 cells away, in heightmap units: broad
    // shading that ignores the node's scale, with the map edge taken as flat.
    const float hL = p.x - 15 < 0 ? h : mMap.at(p.x - 15, p.z);
    const float hR = p.x + 15 > n - 1 ? h : mMap.at(p.x + 15, p.z);
    const float hD = p.z - 15 < 0 ? h : mMap.at(p.x, p.z - 15);
    const float hU = p.z + 15 > n - 1 ? h : mMap.at(p.x, p.z + 15);
    Ogre::Vector3 normal(-30.0f * (hR - hL), 900.0f, -30.0f * (hU - hD));
    normal.normalise();
    return normal * 4.0f;
}

void ROAMPatch::emitVertex(const ROAMPoint& p, std::vector<float>& out) const
{
    const int n = mMap.size;
    const float h = height(p);
    const Ogre::Vector3 normal = normalAt(p);
    const float vertex[ROAMPatchStore::VERTEX_FLOATS] = {
        float(p.x), h, float(p.z), normal.x, normal.y, normal.z, float(p.x) / float(n), float(p.z) / float(n)};
    out.insert(out.end(), vertex, vertex + ROAMPatchStore::VERTEX_FLOATS);
}

void ROAMPatch::rebuild()
{
    mStore->resetPool();
    std::vector<float> vertices;
    std::vector<std::uint32_t> underwater;
    std::vector<std::uint32_t> surface;
    std::uint32_t vertexCounter = 0;
    visitLeaves([&](const ROAMPoint& left, const ROAMPoint& right, const ROAMPoint& apex) {
        emitVertex(left, vertices);
        emitVertex(right, vertices);
        emitVertex(apex, vertices);
        const float hL = height(left), hR = height(right), hA = height(apex);
        const std::uint32_t triangle[3] = {vertexCounter, vertexCounter + 1, vertexCounter + 2};
        if (hL < mWaterLevel || hR < mWaterLevel || hA < mWaterLevel)
            underwater.insert(underwater.end(), triangle, triangle + 3);
        if (hL >= mWaterLevel || hR >= mWaterLevel || hA >= mWaterLevel)
            surface.insert(surface.end(), triangle, triangle + 3);
        vertexCounter += 3;
    });
    mStore->writeVertices(vertices);
    mUnderwaterList->write(underwater, vertexCounter);
    mSurfaceList->write(surface, vertexCounter);

    for (auto [renderable, list] : {std::make_pair(mUnderwaterRenderable.get(), mUnderwaterList.get()),
                                    std::make_pair(mSurfaceRenderable.get(), mSurfaceList.get())})
    {
        Ogre::RenderOperation& op = renderable->renderOperation();
        op.vertexData = mStore->getVertexData();
        op.indexData = list->getIndexData();
        op.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        op.useIndexes = true;
    }
}

TLRayHit ROAMPatch::rayIntersect(const ROAMRayTarget& ray, const Ogre::Matrix4& world,
                                 const ROAMHeightBounds& bounds) const
{
    const bool firstOnly = ray.firstOnly;
    const ROAMNodeRay test(ray, world, mHeights, mX0, mZ0, bounds);
    const Corners l = leftRootCorners();
    const TLRayHit first = test.node(&mLeftRoot, l.left, l.right, l.apex);
    if (firstOnly && first.first)
        return first;
    const Corners r = rightRootCorners();
    return roamNearer(first, test.node(&mRightRoot, r.left, r.right, r.apex));
}
