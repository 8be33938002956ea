/*
 * Builds the full grid of forest cells and checks how it is divided and how a point finds its
 * leaf. A lookup also rearranges cells, so `findLeaf` affects the order in which a later `walk`
 * meets the leaves. Pointers to leaves outlast this, as the cells change slots and not addresses.
 */
#include "TLForestCell.h"

#include <gtest/gtest.h>

TEST(TLForestCell, theGridHasLeavesAThousandWideOverTheWholeArea)
{
    const std::unique_ptr<TLForestCell> grid = TLForestCell::makeGrid();
    int leaves = 0;
    grid->walk([](const Ogre::AxisAlignedBox&) { return true; },
               [&](TLForestCell::Trees&) { ++leaves; });
    // 128 leaves of 1000 make a side of 128000, from -64000 to 64000.
    EXPECT_EQ(leaves, 128 * 128);
    struct Case
    {
        Ogre::Vector3 point;
        bool inside;
        Ogre::Vector3 corner;
    };
    // Only x and z choose the leaf; heights of 300 and -5 are accepted although the boxes are 1
    // high. Corners round down, so z = -2500 gives -3000.
    const Case cases[] = {
        {{0.5f, 300, 0.5f}, true, {0, -0.5f, 0}},
        {{-63999.5f, -5, 63999.5f}, true, {-64000, -0.5f, 63000}},
        {{1500, 0, -2500}, true, {1000, -0.5f, -3000}},
        {{64000.5f, 0, 0}, false, {}},
        {{0, 0, -64001}, false, {}},
        {{std::nanf(""), 0, 0}, false, {}},
    };
    for (const Case& c : cases)
    {
        TLForestCell* leaf = grid->findLeaf(c.point);
        ASSERT_EQ(leaf != nullptr, c.inside) << c.point;
        if (leaf == nullptr)
            continue;
        EXPECT_TRUE(leaf->isLeaf());
        EXPECT_EQ(leaf->getBox().getMinimum(), c.corner) << c.point;
        EXPECT_EQ(leaf->getBox().getSize(), Ogre::Vector3(1000, 1, 1000)) << c.point;
    }
}

TEST(TLForestCell, aSearchMovesTheCellsItWentThroughIntoTheSlotTriedFirst)
{
    const std::unique_ptr<TLForestCell> grid = TLForestCell::makeGrid();
    // (x0, z0) lies in slot 0 of the root, and of every cell below it.
    const Ogre::Vector3 corner(-63900, 0, -63900);
    TLForestCell* leaf = grid->findLeaf(corner);
    ASSERT_NE(leaf, nullptr);
    // Climbs to the root, so the move into slot 3 is checked at every level.
    for (TLForestCell* cell = leaf; cell->getParent() != nullptr; cell = cell->getParent())
        EXPECT_EQ(cell->getParent()->getChild(3), cell);
    // The walk now meets that leaf first.
    const TLForestCell::Trees* first = nullptr;
    grid->walk([](const Ogre::AxisAlignedBox&) { return true; },
               [&](TLForestCell::Trees& trees) {
                   if (first == nullptr)
                       first = &trees;
               });
    EXPECT_EQ(first, &leaf->getTrees());
    EXPECT_EQ(grid->findLeaf(corner), leaf) << "the same leaf, found again";
}
