/*
 * Checks the tree of squares that finds the ground cell for a point: its shape and numbering, and
 * the search with its changing order. findLeaf() rearranges the children it passes through, so a
 * search can alter the answer of a later one for a point on a border.
 */
#include "TLStaticQuadNode.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The side of 128,000 is halved six times to reach the leaf size of 2000.
TLStaticQuadNode makeTree()
{
    return TLStaticQuadNode(0, -64000.0f, -64000.0f, 64000.0f, 64000.0f);
}

// The node's square as (minX, minZ).
std::pair<float, float> corner(const TLStaticQuadNode& node)
{
    return {node.getBox().getMinimum().x, node.getBox().getMinimum().z};
}
}

TEST(TLStaticQuadNode, coversTheAreaWith4096DistinctLeavesOf2000)
{
    const TLStaticQuadNode root = makeTree();
    int nodes = 0;
    std::set<int> leafIds;
    std::set<std::pair<float, float>> corners;
    root.forEachNode([&](const TLStaticQuadNode& node) {
        ++nodes;
        if (!node.isLeaf())
            return;
        leafIds.insert(node.getId());
        corners.insert(corner(node));
        const Ogre::Vector3 size = node.getBox().getSize();
        EXPECT_FLOAT_EQ(2000.0f, size.x);
        EXPECT_FLOAT_EQ(2000.0f, size.z);
        EXPECT_FLOAT_EQ(1.0f, size.y);
        EXPECT_EQ(nullptr, node.getCluster());
    });
    // Seven levels: 1 + 4 + 16 + 64 + 256 + 1024 + 4096 = 5461.
    EXPECT_EQ(5461, nodes);
    EXPECT_EQ(4096u, leafIds.size());
    // 4096 distinct ids between 0 and 4095 leave no gap.
    EXPECT_EQ(0, *leafIds.begin());
    EXPECT_EQ(4095, *leafIds.rbegin());
    EXPECT_EQ(4096u, corners.size());
    EXPECT_EQ(nullptr, root.getParent());
}

// A child's id is four times its parent's plus the slot, so 5 gives 20 to 23. Slots 1 and 3 take
// the larger x, slots 2 and 3 the larger z.
TEST(TLStaticQuadNode, childrenAreNumberedAndPlacedByQuarter)
{
    const TLStaticQuadNode node(5, 0.0f, 0.0f, 8000.0f, 8000.0f);
    struct Case { int slot; int id; float minX; float minZ; };
    for (const Case& c : {Case{0, 20, 0, 0}, Case{1, 21, 4000, 0}, Case{2, 22, 0, 4000}, Case{3, 23, 4000, 4000}})
    {
        SCOPED_TRACE(c.slot);
        const TLStaticQuadNode* child = node.getChild(c.slot);
        EXPECT_EQ(c.id, child->getId());
        EXPECT_EQ(std::make_pair(c.minX, c.minZ), corner(*child));
        EXPECT_EQ(&node, child->getParent());
    }
}

TEST(TLStaticQuadNode, aBorderPointGoesToTheChildAskedFirstAndTheAnsweringChildMovesFirst)
{
    TLStaticQuadNode root = makeTree();
    const Ogre::Vector3 border(0, 0, 0);
    // Slot 4 is asked first: the quarter of larger x and z.
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), corner(*root.findLeaf(border)));

    // Only the quarter with id 0 holds this point, so it trades places with the quarter in the
    // last slot.
    const Ogre::Vector3 southWest(-100, 0, -100);
    TLStaticQuadNode* leaf = root.findLeaf(southWest);
    EXPECT_TRUE(leaf->getBox().contains(southWest));
    EXPECT_TRUE(root.getChild(3)->getBox().contains(southWest)) << "the answering child is now in slot 4";
    EXPECT_EQ(0, root.getChild(3)->getId());
    EXPECT_EQ(3, root.getChild(0)->getId()) << "the two children swapped places";
    // The same border point now ends in a different leaf.
    EXPECT_EQ(std::make_pair(-2000.0f, -2000.0f), corner(*root.findLeaf(border)));
}

TEST(TLStaticQuadNode, findLeafAnswersNothingOutsideAndKeepsTheBordersInside)
{
    TLStaticQuadNode root = makeTree();
    struct Case { Ogre::Vector3 point; bool inside; };
    // Borders belong to the area on both sides, in height too: 0.5 is inside, 0.6 is not.
    const Case cases[] = {
        {{64000, 0, 64000}, true}, {{-64000, 0, -64000}, true}, {{64000.5f, 0, 0}, false},
        {{0, 0, -64001}, false},   {{0, 0.5f, 0}, true},        {{0, 0.6f, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point);
        TLStaticQuadNode* leaf = root.findLeaf(c.point);
        EXPECT_EQ(c.inside, leaf != nullptr);
        if (leaf != nullptr)
        {
            EXPECT_TRUE(leaf->isLeaf());
        }
    }
}
