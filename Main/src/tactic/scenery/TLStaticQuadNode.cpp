/*
 * Splits a ground rectangle into quarters down to leaves, which may hold a cluster, and finds or
 * visits them from the root. A lookup moves the child it hit to the slot tried first, so walks
 * follow the order left by earlier lookups. A visitor must therefore not look up leaves in the
 * tree being walked, or children could be skipped or visited twice.
 */
#include "TLStaticQuadNode.h"

#include <utility>

namespace
{
// The box is this thin around y = 0, so a lookup finds no leaf for a point higher or lower.
constexpr float HALF_HEIGHT = 0.5f;
constexpr int LAST_SLOT = 3;
}

TLStaticQuadNode::TLStaticQuadNode(int id, float minX, float minZ, float maxX, float maxZ)
    : mBox(minX, -HALF_HEIGHT, minZ, maxX, HALF_HEIGHT, maxZ), mId(id)
{
    if (maxX - minX <= LEAF_SIZE)
        return;
    const float midX = (minX + maxX) * 0.5f;
    const float midZ = (minZ + maxZ) * 0.5f;
    const float squares[4][4] = {
        {minX, minZ, midX, midZ}, {midX, minZ, maxX, midZ}, {minX, midZ, midX, maxZ}, {midX, midZ, maxX, maxZ}};
    for (int k = 0; k < 4; ++k)
    {
        const float* square = squares[k];
        // Children of node n are numbered 4n to 4n + 3: node 5 has 20 to 23.
        mChildren[k] = std::make_unique<TLStaticQuadNode>(4 * id + k, square[0], square[1], square[2], square[3]);
        mChildren[k]->mParent = this;
    }
    mIsLeaf = false;
}

TLStaticQuadNode* TLStaticQuadNode::findLeaf(const Ogre::Vector3& point)
{
    if (!mBox.contains(point))
        return nullptr;
    if (mIsLeaf)
        return this;
    // A point on a shared edge goes to whichever child is tried first.
    for (int slot = LAST_SLOT; slot >= 0; --slot)
    {
        TLStaticQuadNode* leaf = mChildren[slot]->findLeaf(point);
        if (leaf == nullptr)
            continue;
        // The next lookup nearby is likely to fall into the same child.
        if (slot != LAST_SLOT)
            std::swap(mChildren[slot], mChildren[LAST_SLOT]);
        return leaf;
    }
    return nullptr;
}

void TLStaticQuadNode::walk(const std::function<bool(const Ogre::AxisAlignedBox&)>& enter,
                            const std::function<void(TLStaticCluster&)>& visit) const
{
    if (!enter(mBox))
        return;
    if (mIsLeaf)
    {
        if (mCluster)
            visit(*mCluster);
        return;
    }
    for (int slot = LAST_SLOT; slot >= 0; --slot)
        mChildren[slot]->walk(enter, visit);
}

void TLStaticQuadNode::forEachCluster(const std::function<void(TLStaticCluster&)>& visit) const
{
    walk([](const Ogre::AxisAlignedBox&) { return true; }, visit);
}

void TLStaticQuadNode::forEachNode(const std::function<void(const TLStaticQuadNode&)>& visit) const
{
    visit(*this);
    if (mIsLeaf)
        return;
    for (int slot = LAST_SLOT; slot >= 0; --slot)
        mChildren[slot]->forEachNode(visit);
}
