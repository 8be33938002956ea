/*
 * Checks that a finder publishes itself through a global pointer while it lives, and that its
 * model 0 ignores the pass grid while model 1 obeys it.
 */
#include "SLGridPathFinder.h"

#include "ByteGrid.h"

#include <gtest/gtest.h>

TEST(SLGridPathFinder, holdsTheFreeAndTheShipModelsOverThePassGrid)
{
    ByteGrid pass(2, 1);
    pass.setCell(1, 0, 255);
    SLGridPathFinder finder(&pass);
    EXPECT_EQ(&finder, theSLGridPathFinder);
    SLPathCostModel* free = finder.getCostModel(0);
    SLPathCostModel* ships = finder.getCostModel(1);
    ASSERT_NE(nullptr, free);
    ASSERT_NE(nullptr, ships);
    EXPECT_EQ(0, free->getIndex());
    EXPECT_EQ(1, ships->getIndex());
    // Cell (1, 0) holds 255, which closes it to model 1 only; (0, 0) was never set.
    EXPECT_TRUE(free->isPassable(1, 0));
    EXPECT_FALSE(ships->isPassable(1, 0));
    EXPECT_TRUE(ships->isPassable(0, 0));
    EXPECT_EQ(nullptr, finder.getCostModel(2));
    EXPECT_EQ(nullptr, finder.getCostModel(-1));
}

TEST(SLGridPathFinder, itsEndClearsThePointer)
{
    {
        ByteGrid pass(1, 1);
        SLGridPathFinder finder(&pass);
    }
    EXPECT_EQ(nullptr, theSLGridPathFinder);
}
