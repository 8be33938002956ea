/*
 * Tests how TLAIPathManager turns land into blocked cells and a wider clearance, which points and
 * straight legs it calls free, how its wave search and getPath build routes, and how it tracks and
 * places units. PathGridTestWorld makes a grid from a rule that says where land is; many grids
 * have cells of 1 x 1, so that coordinates and cell indices agree. The unit tests add a unit
 * manager, and the last test plans routes round a sample island. Searches that give up are told
 * apart by the log lines AllLinesSink collects, and random draws are seen by the table's position.
 */
#include "PathGridTestGround.h"
#include "UnitManagerTestSupport.h"

#include "Log.h"
#include "OgreExt/Math.h"
#include "TLAIPathManager.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
using Cell = TLAIPathCell;

bool noLand(float, float)
{
    return false;
}

// Land in exactly the listed cells of a 1 x 1 cell grid.
std::function<bool(float, float)> landAt(std::set<std::pair<int, int>> cells)
{
    // The set is captured by value because the returned function is called after this parameter is
    // gone.
    return PathGridTestWorld::landCells([cells](int x, int z) { return cells.count({x, z}) != 0; });
}

// Every cell whose value differs from 0, as (x, z).
std::set<std::pair<int, int>> nonZeroCells(const TLAIPathManager& manager, bool clearance)
{
    std::set<std::pair<int, int>> found;
    for (int x = 0; x < manager.getWidth(); ++x)
        for (int z = 0; z < manager.getHeight(); ++z)
        {
            // Any value other than 0 counts here, not just BLOCKED, so a stray mark of another
            // kind would also make the sets differ.
            const std::int16_t value = clearance ? manager.getClearanceValue({x, z}) : manager.getBlockValue({x, z});
            if (value != 0)
                found.insert({x, z});
        }
    return found;
}

// Both ends are included: square(8, 12, 8, 12) has 5 x 5 = 25 cells, the block that one land cell
// at (10, 10) makes.
std::set<std::pair<int, int>> square(int x0, int x1, int z0, int z1)
{
    std::set<std::pair<int, int>> cells;
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            cells.insert({x, z});
    return cells;
}

// Every log line of every level.
class AllLinesSink : public LogSink
{
public:
    // Takes over as the log sink for its own lifetime, and the destructor puts `previous` back.
    // Sinks that are nested must therefore end in the reverse order of their creation.
    explicit AllLinesSink(LogSink* previous) : mPrevious(previous) { setLogSink(this); }
    ~AllLinesSink() override { setLogSink(mPrevious); }
    // The level is ignored and the line is kept without being handed on to the previous sink.
    void write(const std::string& line, int) override { lines.push_back(line); }
    // Counts lines, not occurrences: a line that holds the text twice still adds 1.
    int count(const std::string& text) const
    {
        int found = 0;
        for (const std::string& line : lines)
            found += line.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    std::vector<std::string> lines;

private:
    LogSink* mPrevious;
};
}

TEST(TLAIPathManager, recalculateCutsThePiecesRectangleIntoCells)
{
    struct Case { float side; int cells; float x0; float z0; float cellWidth; };
    // The cell width is the side over the cell count, 8000 / 128 = 62.5 in the last case. Origins
    // away from zero show that the corner is added and not assumed.
    const Case cases[] = {
        {64.0f, 64, 0.0f, 0.0f, 1.0f},
        {6400.0f, 64, -3200.0f, 100.0f, 100.0f},
        {8000.0f, 128, -4000.0f, -4000.0f, 62.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        PathGridTestWorld world(c.side, noLand, c.cells, c.x0, c.z0);
        EXPECT_EQ(c.cells, world.manager.getWidth());
        EXPECT_EQ(c.cells, world.manager.getHeight());
        EXPECT_FLOAT_EQ(c.cellWidth, world.manager.getCellWidth());
        EXPECT_FLOAT_EQ(c.cellWidth, world.manager.getCellDepth());
        EXPECT_EQ(Ogre::Vector3(c.x0, 0.0f, c.z0), world.manager.getOrigin());
        EXPECT_EQ(Ogre::Vector3(c.x0 + c.side, 0.0f, c.z0 + c.side), world.manager.getFarCorner());
        // The centre lies half a cell beyond the cell's lower edge. With 62.5 wide cells from
        // -4000, x of cell 3 is -4000 + 3.5 * 62.5 = -3781.25.
        const Ogre::Vector3 centre = world.manager.getCellCentre({3, 5});
        EXPECT_FLOAT_EQ(c.x0 + 3.5f * c.cellWidth, centre.x);
        EXPECT_FLOAT_EQ(c.z0 + 5.5f * c.cellWidth, centre.z);
    }
}

TEST(TLAIPathManager, landBlocksTwoCellsAroundAndTheClearanceOneMore)
{
    struct Case
    {
        const char* what;
        std::set<std::pair<int, int>> land;
        std::set<std::pair<int, int>> blocked;
        std::set<std::pair<int, int>> clearance;
    };
    std::set<std::pair<int, int>> twoBlocks = square(8, 12, 8, 12);
    // The cell at (12, 12) is blocked before its turn: its own block, up to
    // (14, 14), never comes.
    const Case cases[] = {
        {"one land cell", {{10, 10}}, square(8, 12, 8, 12), square(7, 13, 7, 13)},
        {"land in a cell the first one blocked", {{10, 10}, {12, 12}}, twoBlocks, square(7, 13, 7, 13)},
        {"land in the outer two rows and columns", {{0, 30}, {1, 30}, {63, 30}, {62, 30}, {30, 0}, {30, 63}}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One cell is 1 x 1 here, so the land sets and the expected sets use the same numbers.
        PathGridTestWorld world(64.0f, landAt(c.land), 64);
        EXPECT_EQ(c.blocked, nonZeroCells(world.manager, false));
        EXPECT_EQ(c.clearance, nonZeroCells(world.manager, true));
    }
}

TEST(TLAIPathManager, blockNextToTheBorderIsClippedAndReopenedOnTheBordersLaterTurn)
{
    // Land at x = 2 blocks x = 0 and 1 after their turn: they stay blocked.
    // Land at x = 61 blocks 62 and 63 before theirs: they open again.
    PathGridTestWorld world(64.0f, landAt({{2, 30}, {61, 30}}), 64);
    // Cells that would lie at x below 0 are cut off, so the block of the land at x = 2 is 0 to 4
    // at full width, while the one at x = 61 keeps just 59 to 61.
    std::set<std::pair<int, int>> expected = square(0, 4, 28, 32);
    for (const auto& cell : square(59, 61, 28, 32))
        expected.insert(cell);
    EXPECT_EQ(expected, nonZeroCells(world.manager, false));
}

TEST(TLAIPathManager, asksOneHeightPerInnerCellNotYetBlocked)
{
    PathGridTestWorld world(64.0f, landAt({{10, 10}}), 64);
    // 60 x 60 inner cells; the land cell blocks 12 cells that come after it
    // in the scan (z 11 and 12 of column 10, all five of columns 11 and 12).
    const long blockedLater = 2 + 5 + 5;
    // The count would be 3600 if blocked cells were asked too; with 12 skipped it is 3588. It also
    // pins the scan order, as the 13 cells of the block up to and including the land cell are
    // asked before the block exists.
    EXPECT_EQ(60L * 60L - blockedLater, world.ground.asked);
}

TEST(TLAIPathManager, pointIsFreeOutsideTheRectangleAndOffLand)
{
    // Cells are 100 wide, so the land is cell (10, 10) and its block runs from cell 8 to 12. The
    // point (850, 1250) lies in cell (8, 12), a corner of that block.
    PathGridTestWorld world(6400.0f, PathGridTestWorld::landCells([](int x, int z) {
                                return x >= 1000 && x < 1100 && z >= 1000 && z < 1100;
                            }),
                            64);
    struct Case { const char* what; Ogre::Vector3 point; bool free; };
    const Case cases[] = {
        {"open water", {3000.0f, 0.0f, 3000.0f}, true},
        {"on the land cell", {1050.0f, 0.0f, 1050.0f}, false},
        {"two cells from it", {850.0f, 0.0f, 1250.0f}, false},
        {"outside the rectangle", {-5.0f, 0.0f, 1050.0f}, true},
        {"beyond the far corner", {6500.0f, 0.0f, 6500.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.free, world.manager.isPointFree(c.point));
    }
}

TEST(TLAIPathManager, withoutGridsEveryPointIsFreeAndNoRouteCrossesTheGrid)
{
    const auto land = PathGridTestWorld::landCells([](int x, int z) { return x >= 20 && x < 40 && z < 50; });
    PathGridTestWorld world(64.0f, land, 64);
    const TLAIPathManager::RoutePoint from{5.5, 30.5};
    const TLAIPathManager::RoutePoint to{60.5, 30.5};
    TLAIPathManager::Route route;
    // These three checks show that the land does block and does force a detour, so the free points
    // and two-point routes below come from the grid being gone.
    ASSERT_FALSE(world.manager.isPointFree({30.0f, 0.0f, 30.0f}));
    ASSERT_TRUE(world.manager.getPath(nullptr, from, to, route));
    ASSERT_GT(route.size(), 2u);

    struct Case { const char* what; std::function<void(TLAIPathManager&)> make; };
    const Case cases[] = {
        {"cleared", [](TLAIPathManager& m) { m.clear(); }},
        {"recalculated with size 0", [](TLAIPathManager& m) { m.recalculate(0, 64, -0.2f); }},
        {"recalculated with a negative size", [](TLAIPathManager& m) { m.recalculate(64, -64, -0.2f); }},
        {"recalculated beyond the largest grid", [](TLAIPathManager& m) { m.recalculate(1000000, 1000000, -0.2f); }},
        {"without pieces", [](TLAIPathManager& m) {
             m.forgetTerrainPieces();
             // The size is a valid one; it is the lack of pieces alone that leaves the manager
             // without a grid.
             m.recalculate(64, 64, -0.2f);
         }},
    };
    AllLinesSink log(nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PathGridTestWorld again(64.0f, land, 64);
        c.make(again.manager);
        // Losing the grid, or being refused a new one, leaves the old width in place, so the width
        // can't be used to tell whether a grid exists.
        EXPECT_EQ(64, again.manager.getWidth());
        EXPECT_TRUE(again.manager.isPointFree({30.0f, 0.0f, 30.0f}));
        EXPECT_TRUE(again.manager.getPath(nullptr, from, to, route));
        // On the first pass `route` still holds the longer detour from above, so a size of exactly
        // 2 also shows that getPath replaces the old content.
        ASSERT_EQ(2u, route.size());
        std::vector<Ogre::Vector3> path;
        // The two searches differ without a grid: getPath falls back to the direct line and
        // succeeds, while the cell search reports failure.
        EXPECT_FALSE(again.manager.GetPathFromPointToPoint({5, 30}, {60, 30}, path));
        // As a manager that never had a grid: no cell is known to be water.
        EXPECT_FALSE(again.manager.isStraightPathFree({5, 30}, {60, 30}));
    }
    // Counted over the whole loop, since the sink outlives it: two of these lines in total for the
    // five cases, not two for each.
    EXPECT_EQ(2, log.count("TLAIPathManager::recalculate: a path grid of"));
    TLAIPathManager fresh;
    EXPECT_TRUE(fresh.isPointFree(Ogre::Vector3::ZERO));
    EXPECT_FALSE(fresh.isStraightPathFree({5, 30}, {60, 30}));
    EXPECT_TRUE(fresh.getPath(nullptr, from, to, route));
    EXPECT_EQ(2u, route.size());
}

// ---------------------------------------------------------------- search

TEST(TLAIPathManager, nearOrVisibleTargetsGiveTheirCentreAlone)
{
    // The land cell blocks z from 48 to 52 and its clearance starts at 47. The last case starts at
    // (30, 47), which is unblocked but within the clearance, and still sees its target directly.
    PathGridTestWorld world(64.0f, landAt({{30, 50}}), 64);
    struct Case { const char* what; Cell start; Cell target; };
    const Case cases[] = {
        {"same cell", {10, 10}, {10, 10}},
        {"beside it", {10, 10}, {11, 10}},
        {"diagonal", {10, 10}, {9, 11}},
        {"clear straight line", {5, 5}, {40, 20}},
        {"start next to land", {30, 47}, {5, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Ogre::Vector3> path;
        ASSERT_TRUE(world.manager.GetPathFromPointToPoint(c.start, c.target, path));
        // A wave's path ends with the centre twice: one point means no wave ran.
        ASSERT_EQ(1u, path.size());
        EXPECT_EQ(world.manager.getCellCentre(c.target), path[0]);
    }
}

TEST(TLAIPathManager, targetOnLandOrOutsideTheGridHasNoPath)
{
    PathGridTestWorld world(64.0f, landAt({{30, 30}}), 64);
    // Cell (29, 32) has no land itself but lies in the block of (30, 30), and the last two cells
    // are just past either side of the grid in x.
    for (const Cell target : {Cell{30, 30}, Cell{29, 32}, Cell{64, 10}, Cell{-1, 10}})
    {
        SCOPED_TRACE(std::to_string(target.x) + "," + std::to_string(target.z));
        // Starts with a point in it, to show that a failed search empties the caller's path.
        std::vector<Ogre::Vector3> path{Ogre::Vector3::UNIT_X};
        EXPECT_FALSE(world.manager.GetPathFromPointToPoint({5, 5}, target, path));
        EXPECT_TRUE(path.empty());
    }
}

TEST(TLAIPathManager, getPathMovesAFarEndOffLandBackTowardsTheStart)
{
    struct Case { const char* what; int landFrom; double startX; double endX; int expectedEndCell; };
    // Land from x = landFrom blocks from landFrom - 2.  The end cell is the
    // end point less 2 along the way; it moves back 1.5 cells at a time.
    const Case cases[] = {
        {"far end, first free cell", 40, 5.5, 52.5, 36},
        {"end within 10 cells stays on land", 45, 40.5, 52.5, -1},
        {"more land than 20 moves cross", 10, 2.5, 58.5, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int landFrom = c.landFrom;
        PathGridTestWorld world(64.0f, PathGridTestWorld::landCells([landFrom](int x, int) { return x >= landFrom; }),
                                64);
        TLAIPathManager::Route route;
        const bool found = world.manager.getPath(nullptr, {c.startX, 30.5}, {c.endX, 30.5}, route);
        EXPECT_EQ(c.expectedEndCell >= 0, found);
        // An expected cell of -1 stands for no route at all.
        if (c.expectedEndCell < 0)
        {
            EXPECT_TRUE(route.empty());
            continue;
        }
        // Start, one cell centre and end: the moved end is seen straight from the start, so no
        // wave runs and the centre isn't doubled.
        ASSERT_EQ(3u, route.size());
        EXPECT_DOUBLE_EQ(c.expectedEndCell + 0.5, route[1].x);
        EXPECT_DOUBLE_EQ(30.5, route[1].z);
        // The last point is the caller's own end, still over land at 52.5. Only the point before
        // it was moved to water, so a user of the route must not assume that its last point is
        // free.
        EXPECT_DOUBLE_EQ(c.endX, route[2].x);
    }
}

TEST(TLAIPathManager, waterBesideLandIsClosedToTheWaveButStartAndTargetAreOpen)
{
    // A wall of land at x = 30 with a gap free of land for `gap` cells from
    // z = 40.  Land blocked by a neighbour spreads no block of its own, so
    // the lower wall's block ends at z = 40: gap - 3 rows from z = 41 stay
    // unblocked, and gap - 5 of them keep the clearance.
    struct Case { int gap; bool found; };
    // With a gap of 5 the upper block starts at z = 43, which leaves rows 41 and 42, both taken by
    // the clearance. With 6 it starts at 44, and of rows 41 to 43 the middle one, 42, stays open
    // to the wave.
    const Case cases[] = {{5, false}, {6, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gap);
        const int gap = c.gap;
        PathGridTestWorld world(64.0f, PathGridTestWorld::landCells([gap](int x, int z) {
                                    return x == 30 && (z < 40 || z >= 40 + gap);
                                }),
                                64);
        // Start and target lie beside the wall, in cells closed to the wave.
        const Cell start{27, 10};
        const Cell target{33, 12};
        // The wall blocks x from 28 to 32, so 27 and 33 are the clearance columns. These checks
        // make sure that both ends really are in cells the wave may not enter on its way.
        ASSERT_EQ(0, world.manager.getBlockValue(start));
        ASSERT_EQ(TLAIPathManager::BLOCKED, world.manager.getClearanceValue(start));
        ASSERT_EQ(TLAIPathManager::BLOCKED, world.manager.getClearanceValue(target));
        // Both rows are unblocked for either gap, so it is the clearance and not the block that
        // shuts the narrower one.
        ASSERT_EQ(0, world.manager.getBlockValue({30, 41}));
        ASSERT_EQ(0, world.manager.getBlockValue({30, 42}));
        std::vector<Ogre::Vector3> path;
        EXPECT_EQ(c.found, world.manager.GetPathFromPointToPoint(start, target, path));
        if (!c.found)
            continue;
        // At least one turning point, then the target's centre twice, which is the mark of a path
        // found by the wave.
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(world.manager.getCellCentre(target), path.back());
        EXPECT_EQ(path.back(), path[path.size() - 2]);
        // Every leg of the way is open water: the one way leads through the gap.
        Cell from = start;
        for (const Ogre::Vector3& point : path)
        {
            const Cell to = world.manager.getCell(point);
            EXPECT_EQ(0, world.manager.getBlockValue(to));
            EXPECT_TRUE(world.manager.isStraightPathFree(from, to));
            from = to;
        }
    }
}

TEST(TLAIPathManager, routeIsFromThePathPointsAndTo)
{
    PathGridTestWorld world(64.0f, PathGridTestWorld::landCells([](int x, int z) { return x == 30 && z < 44; }), 64);
    const TLAIPathManager::RoutePoint from{24.2, 10.7};
    const TLAIPathManager::RoutePoint to{39.4, 11.9};
    TLAIPathManager::Route route;
    ASSERT_TRUE(world.manager.getPath(nullptr, from, to, route));
    // The shortest detour has five points: from, one turn, the end centre twice, and to.
    ASSERT_GE(route.size(), 5u);
    EXPECT_DOUBLE_EQ(from.x, route.front().x);
    EXPECT_DOUBLE_EQ(from.z, route.front().z);
    EXPECT_DOUBLE_EQ(to.x, route.back().x);
    EXPECT_DOUBLE_EQ(to.z, route.back().z);
    // The end cell is `to` less 2 along the way; its centre comes twice.
    const Ogre::Vector3 end = world.manager.getCellCentre({37, 11});
    EXPECT_DOUBLE_EQ(end.x, route[route.size() - 2].x);
    EXPECT_DOUBLE_EQ(end.z, route[route.size() - 2].z);
    EXPECT_DOUBLE_EQ(end.x, route[route.size() - 3].x);
    EXPECT_DOUBLE_EQ(end.z, route[route.size() - 3].z);
    // Leaves out the first and last points, which are the caller's own and not cell centres chosen
    // by the search.
    for (std::size_t i = 1; i + 1 < route.size(); ++i)
        EXPECT_TRUE(world.manager.isPointFree({float(route[i].x), 0.0f, float(route[i].z)})) << i;
}

TEST(TLAIPathManager, segmentsThatDoNotEnterTheRectangleGiveFromAndTo)
{
    // The rectangle runs from 100 to 164 on both axes, with land across x from 120 to 139 that a
    // crossing route has to go round.
    PathGridTestWorld world(64.0f, PathGridTestWorld::landCells([](int x, int z) {
                                return x >= 120 && x < 140 && z < 150;
                            }),
                            64, 100.0f, 100.0f);
    struct Case { const char* what; TLAIPathManager::RoutePoint from; TLAIPathManager::RoutePoint to; };
    // The third segment follows x + z = 200 and so touches the rectangle at (100, 100) alone; the
    // fourth stops at that same corner. Touching counts as not entering.
    const Case cases[] = {
        {"beside it", {0.0, 0.0}, {0.0, 500.0}},
        {"below it", {0.0, 50.0}, {400.0, 50.0}},
        {"through one corner only", {50.0, 150.0}, {150.0, 50.0}},
        {"ending on a corner", {0.0, 0.0}, {100.0, 100.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLAIPathManager::Route route;
        ASSERT_TRUE(world.manager.getPath(nullptr, c.from, c.to, route));
        ASSERT_EQ(2u, route.size());
        EXPECT_DOUBLE_EQ(c.from.x, route[0].x);
        EXPECT_DOUBLE_EQ(c.to.z, route[1].z);
    }
    // Crossing the land gives a detour.
    TLAIPathManager::Route route;
    // Both ends are outside the rectangle, so it is the crossing that matters and not where the
    // segment starts or stops.
    ASSERT_TRUE(world.manager.getPath(nullptr, {50.0, 130.0}, {250.0, 130.0}, route));
    EXPECT_GT(route.size(), 3u);
}

TEST(TLAIPathManager, serpentineLongerThan8000GenerationsIsTooLong)
{
    // Walls of land every 10 cells leave lanes 3 cells wide, joined at
    // alternate ends; a frame of land keeps the lanes from the border.
    const auto serpentine = [](int x, int z) {
        if (x < 20 || x >= 492 || z < 20 || z >= 492)
            return true;
        // Walls stand at z = 20, 30, 40 and so on. Between 30 and 40 the blocks leave rows 33 to
        // 37, and the clearance narrows them to 34 to 36, the 3 cells the wave can use.
        if ((z - 20) % 10 != 0)
            return false;
        // Even walls open at the right end and odd ones at the left, so the way must run the
        // length of a lane between one opening and the next.
        return ((z - 20) / 10) % 2 == 0 ? x < 480 : x >= 32;
    };
    PathGridTestWorld world(512.0f, PathGridTestWorld::landCells(serpentine), 512);
    AllLinesSink log(nullptr);
    std::vector<Ogre::Vector3> path;
    // The way crosses 46 lanes of roughly 450 cells, some 20,000 steps and far beyond the limit of
    // 8000.
    EXPECT_FALSE(world.manager.GetPathFromPointToPoint({25, 25}, {25, 485}, path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(1, log.count("The path is too long!"));
    EXPECT_EQ(1, log.count("TLAIPathManager::GetPathFromPointToPoint"));
    // The same lanes with a short cut down the middle are searched fine.
    PathGridTestWorld cut(512.0f, PathGridTestWorld::landCells([serpentine](int x, int z) {
                              return serpentine(x, z) && !(x >= 240 && x < 260 && z >= 20 && z < 492);
                          }),
                          512);
    EXPECT_TRUE(cut.manager.GetPathFromPointToPoint({250, 25}, {25, 485}, path));
    EXPECT_GT(path.size(), 2u);
    // The sink has heard both searches, so this also shows that the first one ended on its length
    // and not on the size of its front.
    EXPECT_EQ(0, log.count("The wave front outgrew"));
}

TEST(TLAIPathManager, waveFrontBeyondItsCapacityEndsTheSearch)
{
    // Open water: the front of generation g holds 4g cells, so generation
    // 2501 needs 10,004.  A land cell keeps the straight leg shut.
    const int side = 5004;
    PathGridTestWorld world(float(side), PathGridTestWorld::landCells([](int x, int z) {
                                return x == 4990 && z == 4990;
                            }),
                            side);
    AllLinesSink log(nullptr);
    std::vector<Ogre::Vector3> path;
    // The target is 2499 cells away on each axis, 4998 steps in all. The front outgrows its
    // capacity long before it gets there, and the limit of 8000 generations can't be what ends the
    // search.
    EXPECT_FALSE(world.manager.GetPathFromPointToPoint({2502, 2502}, {side - 3, side - 3}, path));
    EXPECT_EQ(1, log.count("The wave front outgrew 10000 cells"));
}

// ---------------------------------------------------------------- units

namespace
{
class TestGun : public TLUnit
{
public:
    using TLUnit::TLUnit;
    // This answer alone sets a gun apart from the plain units in the placement cases.
    bool isCannon() const override { return true; }
};

class TLAIPathManagerUnitTest : public UnitManagerFixture
{
protected:
    TLAIPathManagerUnitTest()
        : grid(6400.0f, PathGridTestWorld::landCells([](int x, int z) {
                   return x >= 2000 && x < 3000 && z >= 2000 && z < 3000;
               }),
               64)
    {
        make();
    }
    TLUnit* place(const std::string& name, const Ogre::Vector3& at, int player, std::uint32_t flags = 0,
                  bool gun = false)
    {
        TLUnitRef made(gun ? new TestGun(name, makeObjectAttribute("plain"), world.root())
                           : new TLUnit(name, makeObjectAttribute("plain"), world.root()));
        made->Flags = flags | TLUnit::UF_UPDATEABLE;
        made->PlayerID = player;
        made->setPosition(at);
        manager->add(made);
        return made.get();
    }

    PathGridTestWorld grid;
};

float horizontalDistance(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    return Ogre::Vector2(a.x - b.x, a.z - b.z).length();
}
}

TEST_F(TLAIPathManagerUnitTest, unregisterMarksEveryEntryOfTheUnitAndUpdateDropsThem)
{
    TLUnit* inside = place("inside", {150.0f, 0.0f, 250.0f}, 0);
    TLUnit* gone = place("gone", {10.0f, 0.0f, 10.0f}, 0);
    TLUnit* outside = place("outside", {-250.0f, 0.0f, 7000.0f}, 0);
    TLUnit* stranger = place("stranger", {10.0f, 0.0f, 10.0f}, 0);
    TLAIPathManager& paths = grid.manager;
    paths.registerUnit(inside);
    paths.registerUnit(gone);
    paths.registerUnit(outside);
    // The same unit goes in twice on purpose: registering doesn't look for duplicates, so it now
    // holds entries 1 and 3.
    paths.registerUnit(gone);

    // The stranger stands where `gone` stands but was never registered. The call reports false and
    // marks nothing, so entries are matched by unit and not by place.
    EXPECT_FALSE(paths.unregisterUnit(stranger));
    EXPECT_EQ(4u, paths.getUnitEntries().size());
    EXPECT_EQ(0, paths.getUnitEntries()[1].removed);
    // Unregistering only marks the entries. The list keeps its length until the next update, so
    // anything that walks it in between has to check `removed`.
    EXPECT_TRUE(paths.unregisterUnit(gone));
    EXPECT_EQ(1, paths.getUnitEntries()[1].removed);
    EXPECT_EQ(1, paths.getUnitEntries()[3].removed);
    // A new entry has no cell yet; -1 stays until the first update works it out.
    EXPECT_EQ(-1, paths.getUnitEntries()[0].cellX);

    paths.update();
    const std::vector<PathUnitEntry>& entries = paths.getUnitEntries();
    // Both marked entries are dropped in one update, and the two that remain keep their order.
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(inside, entries[0].unit);
    EXPECT_EQ(1, entries[0].cellX);
    EXPECT_EQ(2, entries[0].cellZ);
    EXPECT_EQ(outside, entries[1].unit);
    // -250 / 100 is -2.5 and is cut towards zero to -2, not down to -3. Cells aren't held to the
    // grid either: 7000 gives 70, though the last cell is 63.
    EXPECT_EQ(-2, entries[1].cellX);
    EXPECT_EQ(70, entries[1].cellZ);

    outside->setPosition({650.0f, 0.0f, 50.0f});
    paths.update();
    // Update works the cell out again from the unit's present position, so a unit that moves needs
    // no new registration.
    EXPECT_EQ(6, paths.getUnitEntries()[1].cellX);
    EXPECT_EQ(0, paths.getUnitEntries()[1].cellZ);
    paths.clear();
    EXPECT_TRUE(paths.getUnitEntries().empty());
}

TEST_F(TLAIPathManagerUnitTest, freePointKeepsShipsOffLandAndEveryUnitAwayFromOthers)
{
    const Ogre::Vector3 onLand(2500.0f, 0.0f, 2500.0f);
    const Ogre::Vector3 atSea(1000.0f, 0.0f, 5000.0f);
    struct Case
    {
        const char* what;
        std::uint32_t flags;
        Ogre::Vector3 wanted;
        int otherPlayer;
        bool otherIsGun;
        bool moves;
    };
    const Case cases[] = {
        {"ship on land", TLUnit::UF_SHIP, onLand, -1, false, true},
        {"aircraft over land", TLUnit::UF_IS_PLANE, onLand, -1, false, false},
        {"ship at sea", TLUnit::UF_SHIP, atSea, -1, false, false},
        {"ship beside a unit of player 0", TLUnit::UF_SHIP, atSea, 0, false, true},
        {"aircraft beside a unit of player 0", TLUnit::UF_IS_PLANE, onLand, 0, false, true},
        {"ship beside a gun", TLUnit::UF_SHIP, atSea, 0, true, false},
        {"ship beside a unit of no player", TLUnit::UF_SHIP, atSea, -1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh manager for each case, or the units of earlier cases would still stand near the
        // wanted point.
        manager.reset();
        make();
        // The other unit is about 283 away on the map but some 574 with the height of 500 counted.
        // The cases that have to move therefore show that distance is measured without height.
        place("other", c.wanted + Ogre::Vector3(200.0f, 500.0f, 200.0f), c.otherPlayer, 0, c.otherIsGun);
        // The unit already stands at the wanted point and belongs to player 0. The cases that stay
        // put show that it doesn't count as its own neighbour.
        TLUnit* unit = place("new", c.wanted, 0, c.flags);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const Ogre::Vector3 found = grid.manager.getFreePointForAddNewUnit(unit, c.wanted, 300.0f);
        EXPECT_EQ(c.moves, found != c.wanted);
        // A point that is good at once costs no random draw, which matters because the table's
        // position is shared by everything that draws from it.
        EXPECT_EQ(c.moves, OgreExt::Math::GetRandomPos() != before);
        EXPECT_EQ(c.wanted.y, found.y);
        // Aircraft are left out because a point over land is good enough for them.
        if ((c.flags & TLUnit::UF_IS_PLANE) == 0)
        {
            EXPECT_TRUE(grid.manager.isPointFree(found));
        }
        if (c.otherPlayer >= 0 && !c.otherIsGun)
        {
            EXPECT_GT(horizontalDistance(found, c.wanted + Ogre::Vector3(200.0f, 0.0f, 200.0f)), 300.0f);
        }
    }
}

TEST_F(TLAIPathManagerUnitTest, freePointSearchGivesUpAfter10000MovesWithTheWantedPoint)
{
    // Steps of at most 1 never leave the land around the wanted point.
    TLUnit* ship = place("ship", {2500.0f, 0.0f, 2500.0f}, 0, TLUnit::UF_SHIP);
    AllLinesSink log(&world.log);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    const Ogre::Vector3 wanted(2500.0f, 7.0f, 2500.0f);
    // Giving up returns the wanted point unchanged, with its height of 7, although it lies on
    // land. A caller can't tell from the result that no free point was found.
    EXPECT_EQ(wanted, grid.manager.getFreePointForAddNewUnit(ship, wanted, 1.0f));
    EXPECT_EQ(1, log.count("TLAIPathManager::getFreePointForAddNewUnit: "
                           "!!!TLAIPathManager::getFreePointForAddNewUnit IterCount>10000!!!"));
    // Two draws for each of the 10,000 moves. The sum is cut to 16 bits because the position is
    // held in that type and wraps past 65,535.
    EXPECT_EQ(std::uint16_t(before + 20000), OgreExt::Math::GetRandomPos());
}

// ---------------------------------------------------------------- the sample island

namespace
{
class TLAIPathManagerIslandTest : public ::testing::Test
{
protected:
    // The order of these members matters: the scene comes from the engine and the island is built
    // in the scene, and members are initialised in the order they are declared.
    HeadlessEngine engine;
    Ogre::SceneManager* scene = engine.root()->createSceneManager();
    SampleIslandPaths island{scene};
};

std::string describe(const TLAIPathManager::RoutePoint& from, const TLAIPathManager::RoutePoint& to)
{
    return std::to_string(int(from.x)) + "," + std::to_string(int(from.z)) + " to " + std::to_string(int(to.x)) +
           "," + std::to_string(int(to.z));
}
}

TEST_F(TLAIPathManagerIslandTest, routesRoundTheIslandKeepToOpenWaterWithFewPoints)
{
    const TLAIPathManager& paths = island.paths;
    ASSERT_TRUE(paths.hasGrid());
    ASSERT_FALSE(paths.isPointFree(Ogre::Vector3::ZERO)) << "the island's middle is land";
    struct Case { TLAIPathManager::RoutePoint from; TLAIPathManager::RoutePoint to; };
    const Case cases[] = {
        {{-3600.0, 0.0}, {3600.0, 0.0}},      {{0.0, -3600.0}, {0.0, 3600.0}},
        {{-3400.0, -3400.0}, {3400.0, 3400.0}}, {{3600.0, -1500.0}, {-3600.0, 1500.0}},
        {{-3600.0, 3000.0}, {3500.0, -2500.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(describe(c.from, c.to));
        // Both ends must be in open water, since the checks below expect the whole route, ends
        // included, to be free.
        ASSERT_TRUE(paths.isPointFree({float(c.from.x), 0.0f, float(c.from.z)}));
        ASSERT_TRUE(paths.isPointFree({float(c.to.x), 0.0f, float(c.to.z)}));
        TLAIPathManager::Route route;
        ASSERT_TRUE(paths.getPath(nullptr, c.from, c.to, route));
        // Also guards the slice below, which drops one cell in front and two at the back: four
        // points leave one kept cell.
        ASSERT_GE(route.size(), 4u) << "the island stands in the way";
        std::vector<TLAIPathCell> cells;
        for (const TLAIPathManager::RoutePoint& point : route)
        {
            const Ogre::Vector3 at(float(point.x), 0.0f, float(point.z));
            EXPECT_TRUE(paths.isPointFree(at)) << point.x << "," << point.z;
            cells.push_back(paths.getCell(at));
        }
        for (std::size_t i = 1; i < cells.size(); ++i)
            EXPECT_TRUE(paths.isStraightPathFree(cells[i - 1], cells[i])) << "leg " << i;
        // The kept cells are the route less from, to and the repeated end:
        // none sees past its successor, or the search would have kept that.
        const std::vector<TLAIPathCell> kept(cells.begin() + 1, cells.end() - 2);
        // Written as i + 2 < size, because size - 2 would wrap to a huge unsigned number with
        // fewer than two cells.
        for (std::size_t i = 0; i + 2 < kept.size(); ++i)
            EXPECT_FALSE(paths.isStraightPathFree(kept[i], kept[i + 2])) << "kept cell " << i;
        EXPECT_LE(kept.size(), 8u);
    }
}
