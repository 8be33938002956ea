/*
 * Builds the whole tree of cells top down from one root and finds the leaf under a point by
 * descending it. A search moves the child it goes into to the last slot, so even a lookup changes
 * the tree and the order in which a later walk meets the leaves.
 */
#include "TLForestCell.h"

#include <utility>

namespace
{
bool holds(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& p)
{
    // Height is dropped to 0, the middle of the flat boxes, so only x and z decide the cell.
    return box.contains(Ogre::Vector3(p.x, 0.0f, p.z));
}
}

std::unique_ptr<TLForestCell> TLForestCell::makeGrid()
{
    return std::make_unique<TLForestCell>(-AREA_HALF_SIZE, -AREA_HALF_SIZE, AREA_HALF_SIZE, AREA_HALF_SIZE, nullptr);
}

// The constructor recurses until a cell is no wider than LEAF_SIZE: 128,000 halved seven times
// gives 1000.
TLForestCell::TLForestCell(float x0, float z0, float x1, float z1, TLForestCell* parent)
    : mBox(x0, -0.5f, z0, x1, 0.5f, z1), mParent(parent), mLeaf(x1 - x0 <= LEAF_SIZE)
{
    if (mLeaf)
        return;
    const float xm = (x0 + x1) * 0.5f;
    const float zm = (z0 + z1) * 0.5f;
    mChildren[0] = std::make_unique<TLForestCell>(x0, z0, xm, zm, this);
    mChildren[1] = std::make_unique<TLForestCell>(xm, z0, x1, zm, this);
    mChildren[2] = std::make_unique<TLForestCell>(x0, zm, xm, z1, this);
    mChildren[3] = std::make_unique<TLForestCell>(xm, zm, x1, z1, this);
}

TLForestCell* TLForestCell::findLeaf(const Ogre::Vector3& p)
{
    if (!holds(mBox, p))
        return nullptr;
    if (mLeaf)
        return this;
    for (int slot = 3; slot >= 0; --slot)
    {
        auto& child = mChildren[static_cast<std::size_t>(slot)];
        if (!holds(child->getBox(), p))
            continue;
        if (slot != 3)
            std::swap(child, mChildren[3]);
        // After the swap `child` names the slot that now holds the other cell, so the descent must
        // go through slot 3.
        return mChildren[3]->findLeaf(p);
    }
    return nullptr;
}
