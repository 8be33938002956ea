#pragma once

#include "TLStaticCluster.h"

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <array>
#include <functional>
#include <memory>

// A square of the static-object quadtree.  Inner nodes split into four
// children down to leaves of 2,000 × 2,000; a leaf owns the cluster of the
// objects inside it, made on first use.  Leaf ids are the base-4 digits of
// the path from the root (child k of node i is 4·i + k), unique among leaves.
//
// Walks take the children from the fourth slot to the first, and findLeaf
// moves the child that answered into the fourth slot: the order follows the
// lookups and carries no meaning, so nothing that must come out the same on
// every machine may depend on it.  The tree's shape is fixed; children are
// swapped on the main thread only.
class TLStaticQuadNode
{
public:
    static constexpr float LEAF_SIZE = 2000.0f;

    TLStaticQuadNode(int id, float minX, float minZ, float maxX, float maxZ);
    TLStaticQuadNode(const TLStaticQuadNode&) = delete;
    TLStaticQuadNode& operator=(const TLStaticQuadNode&) = delete;

    // The leaf whose square holds the point (borders included), asked in
    // walk order; null outside the tree.
    TLStaticQuadNode* findLeaf(const Ogre::Vector3& point);

    // Every node whose box `enter` accepts, in walk order, hands the
    // clusters of its leaves to `visit`; a refused node is skipped with its
    // subtree.  Leaves without a cluster are passed over.
    void walk(const std::function<bool(const Ogre::AxisAlignedBox&)>& enter,
              const std::function<void(TLStaticCluster&)>& visit) const;
    // Every cluster, in walk order.
    void forEachCluster(const std::function<void(TLStaticCluster&)>& visit) const;
    // Every node, in walk order (the tree's own check).
    void forEachNode(const std::function<void(const TLStaticQuadNode&)>& visit) const;

    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    TLStaticQuadNode* getParent() const { return mParent; }
    bool isLeaf() const { return mIsLeaf; }
    int getId() const { return mId; }
    TLStaticCluster* getCluster() const { return mCluster.get(); }
    void setCluster(std::unique_ptr<TLStaticCluster> cluster) { mCluster = std::move(cluster); }
    TLStaticQuadNode* getChild(int slot) const { return mChildren[slot].get(); }

private:
    Ogre::AxisAlignedBox mBox;
    TLStaticQuadNode* mParent = nullptr;
    bool mIsLeaf = true;
    int mId = 0;
    std::unique_ptr<TLStaticCluster> mCluster;
    std::array<std::unique_ptr<TLStaticQuadNode>, 4> mChildren;
};
