/*
 * Checks the two path cost models, one for free movement and one bound to the pass map, on tiny
 * grids. A model combines the cell's pass class with an optional danger overlay into an open or
 * closed answer, and the step cost follows from that answer.
 */
#include "ByteGrid.h"
#include "SLFreePathCost.h"
#include "SLPassMapPathCost.h"
#include "SLWeightGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// One cell (1, 0) with the given danger; the others cannot be read.
class OneDangerCell : public SLWeightGrid
{
public:
    explicit OneDangerCell(std::int32_t danger) : mDanger(danger) {}
    std::int32_t getWidth() const override { return 2; }
    std::int32_t getHeight() const override { return 1; }
    // On false the weight is left untouched, so a caller may use it only after true.
    bool getWeight(std::int32_t column, std::int32_t row, std::int32_t& weight) const override
    {
        if (column != 1 || row != 0)
            return false;
        weight = mDanger;
        return true;
    }

private:
    std::int32_t mDanger;
};
}

TEST(SLPathCostModel, theModelsOpenCellsByPassClassAndDanger)
{
    struct Case
    {
        const char* what;
        int model;
        int passClass;    // of cell (1, 0)
        int danger;       // -1: no overlay
        bool open;
    };
    // The rows sit on both sides of each limit: the free model ignores the pass class and closes
    // above danger 60, ships close above class 30 or above danger 50. Both conditions must hold
    // for ships, so a danger of 0 does not open land.
    const Case cases[] = {
        {"free over land", 0, 255, -1, true},
        {"free, danger 60", 0, 255, 60, true},
        {"free, danger 61", 0, 0, 61, false},
        {"ships, class 30", 1, 30, -1, true},
        {"ships, class 31", 1, 31, -1, false},
        {"ships, land", 1, 255, -1, false},
        {"ships, danger 50", 1, 0, 50, true},
        {"ships, danger 51", 1, 0, 51, false},
        {"ships, calm overlay over land", 1, 255, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ByteGrid pass(2, 1);
        pass.setCell(1, 0, std::uint8_t(c.passClass));
        std::unique_ptr<SLPathCostModel> model;
        if (c.model == 0)
            model = std::make_unique<SLFreePathCost>(&pass);
        else
            model = std::make_unique<SLPassMapPathCost>(&pass);
        EXPECT_EQ(c.model, model->getIndex());
        OneDangerCell danger(c.danger);
        if (c.danger >= 0)
            model->setOverlay(&danger);
        EXPECT_EQ(c.open, model->isPassable(1, 0));
        // A cost of 0 marks a closed cell, not a cheap one.
        EXPECT_FLOAT_EQ(c.open ? 1.0f : 0.0f, model->getStepCost({0, 0}, {1, 0}));
    }
}

TEST(SLPathCostModel, aStepCostsTheCellsDistanceAndACellTheOverlayCannotReadIsClosed)
{
    ByteGrid pass(3, 3);
    SLPassMapPathCost ships(&pass);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), ships.getStepCost({0, 0}, {1, 1}));
    EXPECT_FALSE(ships.isPassable(3, 0));
    SLFreePathCost free(&pass);
    OneDangerCell danger(0);
    free.setOverlay(&danger);
    EXPECT_TRUE(free.isPassable(1, 0));
    // The overlay reads only (1, 0), so (0, 0) is closed until the overlay is removed.
    EXPECT_FALSE(free.isPassable(0, 0));
    free.clearOverlay();
    EXPECT_TRUE(free.isPassable(0, 0));
}
