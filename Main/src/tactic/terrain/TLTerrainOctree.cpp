/*
 * Files ground triangles into nested cubes and answers ray and sphere queries from them. An insert
 * descends through every cube the triangle touches, splitting cubes as it goes, and a query
 * descends the same way but skips cubes it misses. The nodes store only indexes, so inserts and
 * queries must be given the same position list, with its order unchanged.
 */
#include "TLTerrainOctree.h"

#include "TLTriangleTests.h"

#include <OgreMath.h>

namespace
{
void countTriangle(TLOctreeQueryCount* count)
{
    if (count != nullptr)
        ++count->triangles;
}

void countNode(TLOctreeQueryCount* count)
{
    if (count != nullptr)
        ++count->nodes;
}
}

// Only the x size decides what is a leaf, and each split halves it: a root 4000 wide has children
// of 2000, then 1000, then leaves of 500.
TLTerrainOctreeNode::TLTerrainOctreeNode(const Ogre::AxisAlignedBox& box, TLTerrainOctreeNode* parent)
    : mBox(box), mParent(parent), mLeaf(box.getSize().x <= LEAF_SIZE)
{
}

// The bits of the child number choose the halves: 1 is high x, 2 is high z, 4 is high y. Child 5
// is thus high x, low z, high y. Queries walk the array in this order, so changing the bits
// changes which hit a first-only ray returns.
void TLTerrainOctreeNode::split()
{
    const Ogre::Vector3 low = mBox.getMinimum();
    const Ogre::Vector3 centre = mBox.getCenter();
    const Ogre::Vector3 high = mBox.getMaximum();
    for (int i = 0; i < 8; ++i)
    {
        const bool xHigh = (i & 1) != 0;
        const bool zHigh = (i & 2) != 0;
        const bool yHigh = (i & 4) != 0;
        const Ogre::Vector3 from(xHigh ? centre.x : low.x, yHigh ? centre.y : low.y, zHigh ? centre.z : low.z);
        const Ogre::Vector3 to(xHigh ? high.x : centre.x, yHigh ? high.y : centre.y, zHigh ? high.z : centre.z);
        mChildren[std::size_t(i)] = std::make_unique<TLTerrainOctreeNode>(Ogre::AxisAlignedBox(from, to), this);
    }
}

void TLTerrainOctreeNode::insert(const SharedRef<TLTerrainTriangle>& triangle,
                                 const std::vector<Ogre::Vector3>& positions)
{
    // at() throws on an index outside the list, which is what lets the queries use unchecked
    // access later, as long as the list does not shrink.
    if (!TLTriangleTests::boxMeetsTriangle(mBox, positions.at(triangle->a), positions.at(triangle->b),
                                           positions.at(triangle->c)))
        return;
    if (mLeaf)
    {
        if (!mTriangles)
            mTriangles = std::make_unique<std::vector<SharedRef<TLTerrainTriangle>>>();
        mTriangles->push_back(triangle);
        return;
    }
    // split() makes all eight children together, so the first one stands for the rest.
    if (!mChildren[0])
        split();
    // Each child repeats the box test itself; a triangle lying across a boundary ends up in
    // several leaves.
    for (const std::unique_ptr<TLTerrainOctreeNode>& child : mChildren)
        child->insert(triangle, positions);
}

TLRayHit TLTerrainOctreeNode::rayIntersect(const Ogre::Ray& ray, bool firstOnly,
                                           const std::vector<Ogre::Vector3>& positions,
                                           TLOctreeQueryCount* count) const
{
    TLRayHit best(false, 0.0f);
    rayIntersect(ray, firstOnly, positions, best, count);
    return best;
}

// The return value means "stop searching", not "hit": without firstOnly it is false even when
// `best` has been filled.
bool TLTerrainOctreeNode::rayIntersect(const Ogre::Ray& ray, bool firstOnly,
                                       const std::vector<Ogre::Vector3>& positions, TLRayHit& best,
                                       TLOctreeQueryCount* count) const
{
    // Counted before the box test, so cubes that are rejected count as work too.
    countNode(count);
    if (!TLTriangleTests::rayMeetsBox(ray, mBox))
        return false;
    if (mLeaf)
    {
        if (!mTriangles)
            return false;
        for (const SharedRef<TLTerrainTriangle>& triangle : *mTriangles)
        {
            countTriangle(count);
            // The two flags accept hits on either side of the triangle, so its winding does not
            // matter.
            const std::pair<bool, Ogre::Real> hit = Ogre::Math::intersects(
                ray, positions[triangle->a], positions[triangle->b], positions[triangle->c], true, true);
            // The distance in `best` means nothing until its flag is set. Equal distances are
            // skipped, so a triangle met again in another leaf changes nothing.
            if (!hit.first || (best.first && hit.second >= best.second))
                continue;
            best = {true, hit.second};
            if (firstOnly)
                return true;
        }
        return false;
    }
    // The children are null in an inner cube that no triangle has reached.
    for (const std::unique_ptr<TLTerrainOctreeNode>& child : mChildren)
        if (child && child->rayIntersect(ray, firstOnly, positions, best, count))
            return true;
    return false;
}

// Any one triangle within reach settles the answer, so the walk ends there.
bool TLTerrainOctreeNode::intersects(const Ogre::Sphere& sphere, const std::vector<Ogre::Vector3>& positions,
                                     TLOctreeQueryCount* count) const
{
    countNode(count);
    if (!Ogre::Math::intersects(sphere, mBox))
        return false;
    if (mLeaf)
    {
        if (!mTriangles)
            return false;
        for (const SharedRef<TLTerrainTriangle>& triangle : *mTriangles)
        {
            countTriangle(count);
            if (TLTriangleTests::sphereMeetsTriangle(sphere, positions[triangle->a], positions[triangle->b],
                                                     positions[triangle->c]))
                return true;
        }
        return false;
    }
    for (const std::unique_ptr<TLTerrainOctreeNode>& child : mChildren)
        if (child && child->intersects(sphere, positions, count))
            return true;
    return false;
}
