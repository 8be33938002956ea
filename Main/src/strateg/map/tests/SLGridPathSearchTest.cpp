/*
 * Runs the grid search over small hand-drawn maps and compares the cells it returns. A search
 * takes start, goal, an output list and a cost model, which may carry a danger overlay for that
 * one search. The route is appended from goal to start and reduced to the cells where the line of
 * sight breaks. Whether it succeeds or fails, the search is expected to take the overlay off the
 * model.
 */
#include "SLGridPathSearch.h"

#include "ByteGrid.h"
#include "SLFreePathCost.h"
#include "SLPassMapPathCost.h"
#include "SLWeightGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Rows of '.' (water, 0), '#' (land, 255) and digits (that pass class × 10
// plus one: '3' is 31, '2' is 21).
ByteGrid gridFromRows(const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be at least one row and the others must have the
    // same length.
    ByteGrid grid(std::int32_t(rows.front().size()), std::int32_t(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
        {
            const char c = rows[y][x];
            const int value = c == '.' ? 0 : c == '#' ? 255 : (c - '0') * 10 + 1;
            grid.setCell(std::int32_t(x), std::int32_t(y), std::uint8_t(value));
        }
    return grid;
}

// A danger grid that says the same for every cell.
class FlatDanger : public SLWeightGrid
{
public:
    // getWeight() ignores the cell and answers true, so goal and route meet the same danger.
    explicit FlatDanger(std::int32_t danger) : mDanger(danger) {}
    std::int32_t getWidth() const override { return 100; }
    std::int32_t getHeight() const override { return 100; }
    bool getWeight(std::int32_t, std::int32_t, std::int32_t& weight) const override
    {
        weight = mDanger;
        return true;
    }

private:
    std::int32_t mDanger;
};

using Cells = std::vector<SLGridCell>;

// Turns cells into text, so that a failed comparison shows the whole route with its order.
std::string text(const Cells& cells)
{
    std::string out;
    for (const SLGridCell& cell : cells)
        out += "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
    return out;
}
}

TEST(SLGridPathSearch, aStartOnTheGoalAnswersTrueAndAddsNothing)
{
    SLGridPathSearch search(4, 4, 10, 10);
    SLFreePathCost model(nullptr);
    // The cell put in beforehand shows whether the search leaves earlier contents of the list
    // alone.
    Cells out{{9, 9}};
    EXPECT_TRUE(search.search({2, 1}, {2, 1}, out, model));
    EXPECT_EQ("(9,9)", text(out));
}

TEST(SLGridPathSearch, onAnOpenGridTheDiagonalShrinksToGoalAndStart)
{
    SLGridPathSearch search(6, 6, 10, 10);
    SLFreePathCost model(nullptr);
    Cells out;
    EXPECT_TRUE(search.search({0, 0}, {3, 3}, out, model));
    // (1,1) and (2,2) drop out because goal and start see each other.
    EXPECT_EQ("(3,3)(0,0)", text(out));
}

TEST(SLGridPathSearch, aRouteAroundAWallKeepsTheCellsWhereTheSightBreaks)
{
    const ByteGrid pass = gridFromRows({
        "...#...",
        "...#...",
        ".......",
    });
    SLPassMapPathCost model(&pass);
    SLGridPathSearch search(7, 3, 64, 64);
    Cells out{{9, 9}};
    ASSERT_TRUE(search.search({0, 0}, {6, 0}, out, model));
    // The gap (3, 2) sees both ends; the ends do not see each other.
    EXPECT_EQ("(9,9)(6,0)(3,2)(0,0)", text(out));
}

TEST(SLGridPathSearch, searchesEndFalseForCellsOutsideForbiddenGoalsAndNoRoute)
{
    // A cell is {column, row}: {3, 0} is the '3' and {3, 1} the '2', so 31 closes a goal and 21
    // does not. {0, 0} is water, but its three neighbours are land.
    const ByteGrid pass = gridFromRows({
        ".#.3",
        "##.2",
        "....",
    });
    struct Case
    {
        const char* what;
        SLGridCell start;
        SLGridCell goal;
        bool found;
    };
    const Case cases[] = {
        {"a goal of class 31", {2, 0}, {3, 0}, false},
        {"a goal of class 21", {2, 0}, {3, 1}, true},
        {"a goal on land", {2, 0}, {1, 0}, false},
        {"a goal walled in", {2, 0}, {0, 0}, false},
        {"a goal left of the grid", {2, 0}, {-1, 0}, false},
        {"a goal below the grid", {2, 0}, {0, 3}, false},
        {"a start right of the grid", {4, 0}, {2, 2}, false},
        {"a start above the grid", {2, -1}, {2, 2}, false},
    };
    // One search object serves the whole table, so a failed search must not spoil the next.
    SLGridPathSearch search(4, 3, 1, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLPassMapPathCost model(&pass);
        FlatDanger calm(0);
        // Set again for each case, as the search drops it even when it fails or starts outside the
        // grid.
        model.setOverlay(&calm);
        Cells out;
        EXPECT_EQ(c.found, search.search(c.start, c.goal, out, model));
        EXPECT_EQ(nullptr, model.getOverlay());
        // A failed search must leave the list empty, with no partial route.
        EXPECT_EQ(c.found, !out.empty());
    }
}

TEST(SLGridPathSearch, aStartOnTheGoalClearsTheOverlayToo)
{
    SLGridPathSearch search(4, 4, 1, 1);
    SLFreePathCost model(nullptr);
    FlatDanger calm(0);
    model.setOverlay(&calm);
    Cells out;
    EXPECT_TRUE(search.search({1, 1}, {1, 1}, out, model));
    EXPECT_EQ(nullptr, model.getOverlay());
}

TEST(SLGridPathSearch, aDangerousOverlayClosesTheGoalForOneSearchOnly)
{
    SLGridPathSearch search(4, 4, 1, 1);
    SLFreePathCost model(nullptr);
    FlatDanger danger(61);
    model.setOverlay(&danger);
    Cells out;
    EXPECT_FALSE(search.search({0, 0}, {3, 3}, out, model));
    // The same call now succeeds, since the first search used up the overlay.
    EXPECT_TRUE(search.search({0, 0}, {3, 3}, out, model));
}

TEST(SLGridPathSearch, aReleasedSearchFindsNothing)
{
    SLGridPathSearch search(4, 4, 1, 1);
    search.release();
    SLFreePathCost model(nullptr);
    Cells out;
    EXPECT_FALSE(search.search({0, 0}, {3, 3}, out, model));
}
