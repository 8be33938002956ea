// The path manager's route search: a breadth-first wave over the clearance
// grid, walked back with diagonal short cuts and shortened by straight-line
// tests.  A search keeps nothing between calls and scans in fixed orders, so
// a route depends on the grids alone.
#include "TLAIPathManager.h"

#include "Geometry.h"
#include "Log.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Neighbour codes 1 to 8 (index 0 unused): the wave reads 1..4, the walk
// back 8..1, so that among equal marks a straight step beats a diagonal one.
const int NEIGHBOUR_DX[9] = {0, 0, 0, -1, 1, 1, -1, -1, 1};
// Codes 1 to 4 are the straight steps and 5 to 8 the diagonals; code 6, for example, leads to (x -
// 1, z - 1).
const int NEIGHBOUR_DZ[9] = {0, -1, 1, 0, 0, -1, -1, 1, 1};

// The wave writes 2 and up, so 1 belongs to the start alone.
constexpr std::uint16_t START_MARK = 1;
// Any value above the highest wave mark and below the 65535 of impassable cells keeps the target
// distinct until the wave reaches it.
constexpr std::uint16_t TARGET_MARK = 65534;
// End cells on land further than this (cells) are moved back towards the start.
constexpr int PULL_BACK_DISTANCE = 10;
constexpr float PULL_BACK_STEP = 1.5f;
// Together with the step this moves an end back by 30 cells at most.
constexpr int PULL_BACK_TRIES = 20;
// How far (world units) both ends of a clipped leg move into the grid.
constexpr float CLIP_INSET = 2.0f;
// Crossings closer than this share of a cell are one point.
constexpr float SAME_POINT = 0.001f;

TLAIPathCell pathNeighbour(const TLAIPathCell& cell, int code)
{
    return {cell.x + NEIGHBOUR_DX[code], cell.z + NEIGHBOUR_DZ[code]};
}

// Geometry's segment test reads x and y: the grid's plane is x and z.
Ogre::Vector3 flatPoint(float x, float z)
{
    // World z travels in y here, so a crossing's y must be read back as z.
    return Ogre::Vector3(x, z, 0.0f);
}
}

// Reads the block grid and not the clearance grid: a cell right beside a blocked one is open here,
// though the wave will not enter it. Cells outside the grid are not open.
bool TLAIPathManager::isOpenWater(const TLAIPathCell& cell) const
{
    // A cleared manager keeps its sizes but has no grid to read.
    return hasGrid() && isInsideGrid(cell) && mBlockGrid[std::size_t(cell.x + cell.z * mWidth)] == 0;
}

bool TLAIPathManager::touchesGrid(const Ogre::Vector3& p1, const Ogre::Vector3& p2) const
{
    if (!hasGrid())
        return false;
    // An end strictly inside settles it; the edges are needed only when both ends lie outside or
    // on the rim.
    if (isStrictlyInside(p1) || isStrictlyInside(p2))
        return true;
    const Ogre::Vector3 corners[4] = {flatPoint(mOrigin.x, mOrigin.z), flatPoint(mFarCorner.x, mOrigin.z),
                                      flatPoint(mFarCorner.x, mFarCorner.z), flatPoint(mOrigin.x, mFarCorner.z)};
    const Ogre::Vector3 a = flatPoint(p1.x, p1.z);
    const Ogre::Vector3 b = flatPoint(p2.x, p2.z);
    // The segment test counts a touch at an end point as a crossing: a leg
    // that only grazes the rectangle in one point never enters the grid.
    bool met = false;
    Ogre::Vector3 first = Ogre::Vector3::ZERO;
    for (int edge = 0; edge < 4; ++edge)
    {
        // A leg that clips just one corner meets two edges in the same point. The first sets
        // `met`, the second is too close to count, and the answer stays false.
        Ogre::Vector3 crossing = Ogre::Vector3::ZERO;
        if (!intersectSegments2D(a, b, corners[edge], corners[(edge + 1) % 4], &crossing))
            continue;
        // The two edges of a corner may place their crossing a rounding apart.
        if (met && (std::abs(crossing.x - first.x) > SAME_POINT * mCellWidth ||
                    std::abs(crossing.y - first.y) > SAME_POINT * mCellDepth))
            return true;
        met = true;
        first = crossing;
    }
    return false;
}

// Gathers two points: the ends that lie inside, then crossings with the edges until there are two.
// The caller is expected to have asked touchesGrid() first.
void TLAIPathManager::clipToGrid(const Ogre::Vector3& p1, const Ogre::Vector3& p2, TLAIPathCell& start,
                                 TLAIPathCell& end) const
{
    std::vector<Ogre::Vector3> points;
    if (isStrictlyInside(p1))
        points.push_back(p1);
    if (isStrictlyInside(p2))
        points.push_back(p2);
    // Edges in the order bottom, right, top, left.
    const Ogre::Vector3 corners[4] = {flatPoint(mOrigin.x, mOrigin.z), flatPoint(mFarCorner.x, mOrigin.z),
                                      flatPoint(mFarCorner.x, mFarCorner.z), flatPoint(mOrigin.x, mFarCorner.z)};
    for (int edge = 0; edge < 4 && points.size() < 2; ++edge)
    {
        Ogre::Vector3 crossing = Ogre::Vector3::ZERO;
        if (intersectSegments2D(flatPoint(p1.x, p1.z), flatPoint(p2.x, p2.z), corners[edge],
                                corners[(edge + 1) % 4], &crossing))
            points.push_back(Ogre::Vector3(crossing.x, 0.0f, crossing.y));
    }
    // With no point at all both cells come from p1, and with a single point it serves as both
    // ends.
    if (points.empty())
        points.push_back(p1);
    if (points.size() < 2)
        points.push_back(points.front());
    Ogre::Vector3 nearPoint = points[0];
    Ogre::Vector3 farPoint = points[1];
    // Edges are tried in a fixed order and not in the order of travel, so the two points are
    // sorted by their distance from p1.
    if (p1.squaredDistance(farPoint) < p1.squaredDistance(nearPoint))
        std::swap(nearPoint, farPoint);
    // A crossing on the far edge belongs to no cell: with 256 cells 16 wide, 4096 gives column
    // 256, but 4094 gives 255. For equal points the direction, and so the inset, is zero.
    const Ogre::Vector3 inset = (p2 - p1).normalisedCopy() * CLIP_INSET;
    start = getCell(nearPoint + inset);
    end = getCell(farPoint - inset);
}

// Walks from a towards b in steps one cell long and tests a plus-shaped patch at each. From (10,
// 10) to (13, 14) the length is 5 and the step (0.6, 0.8), so the first cells tested are (10, 10),
// (11, 11) and (11, 12).
bool TLAIPathManager::isStraightPathFree(const TLAIPathCell& a, const TLAIPathCell& b) const
{
    if (a == b)
        return true;
    const float dx = float(b.x - a.x);
    const float dz = float(b.z - a.z);
    const float length = std::sqrt(dx * dx + dz * dz);
    // The length is cut to whole steps, so cells less than 2 apart, diagonal neighbours included,
    // pass without a look at the grid. shorten() relies on this.
    const int steps = int(length);
    if (steps <= 1)
        return true;
    const float ux = dx / length;
    const float uz = dz / length;
    float px = float(a.x);
    float pz = float(a.z);
    for (int i = 0; i < steps; ++i)
    {
        px += ux;
        pz += uz;
        const TLAIPathCell cell{int(px), int(pz)};
        if (!isOpenWater(cell))
            return false;
        // The four straight neighbours must be open too, which keeps a direct line off the blocked
        // cells. A line along the rim fails here, as cells outside are not open.
        for (int code = 1; code <= 4; ++code)
            if (!isOpenWater(pathNeighbour(cell, code)))
                return false;
    }
    return true;
}

// Steps from the end towards the start until open water is found. From (5, 5) to land at (35, 5)
// it tries x = 33, 32, 30 and so on. When nothing is found the end stays as it was, and the search
// that follows refuses it.
void TLAIPathManager::pullEndOffLand(const TLAIPathCell& start, TLAIPathCell& end) const
{
    if (isOpenWater(end) || std::abs(start.x - end.x) + std::abs(start.z - end.z) <= PULL_BACK_DISTANCE)
        return;
    const float sx = float(start.x);
    const float sz = float(start.z);
    float dx = float(end.x) - sx;
    float dz = float(end.z) - sz;
    // Cannot be zero: the test above lets through only cells more than 10 apart.
    const float length = std::sqrt(dx * dx + dz * dz);
    dx = dx / length * PULL_BACK_STEP;
    dz = dz / length * PULL_BACK_STEP;
    float cx = float(end.x);
    float cz = float(end.z);
    for (int i = 0; i < PULL_BACK_TRIES; ++i)
    {
        // Tested before each step, so the search stops once it has come within 10 cells of the
        // start.
        if (std::sqrt((cx - sx) * (cx - sx) + (cz - sz) * (cz - sz)) <= float(PULL_BACK_DISTANCE))
            return;
        cx -= dx;
        cz -= dz;
        const TLAIPathCell candidate{int(cx), int(cz)};
        if (isOpenWater(candidate))
        {
            end = candidate;
            return;
        }
    }
}

// A leg that does not touch the grid is answered with just its two ends. Otherwise the leg is
// clipped to cells and searched, and the cell centres go between the ends. On failure the route is
// emptied, so no half-built one is left.
bool TLAIPathManager::getPath(const TLUnit* /*unit*/, const RoutePoint& from, const RoutePoint& to,
                              Route& route) const
{
    route.clear();
    route.push_back(from);
    const Ogre::Vector3 p1(float(from.x), 0.0f, float(from.z));
    const Ogre::Vector3 p2(float(to.x), 0.0f, float(to.z));
    if (!touchesGrid(p1, p2))
    {
        route.push_back(to);
        return true;
    }
    TLAIPathCell start;
    TLAIPathCell end;
    clipToGrid(p1, p2, start, end);
    // Needs the clipped cells, since its distances are counted in cells.
    pullEndOffLand(start, end);
    std::vector<Ogre::Vector3> path;
    if (!GetPathFromPointToPoint(start, end, path))
    {
        route.clear();
        return false;
    }
    for (const Ogre::Vector3& point : path)
        route.push_back(RoutePoint{double(point.x), double(point.z)});
    // The wanted point itself closes the route, also when the end cell was clipped or pulled back.
    route.push_back(to);
    return true;
}

// Tries the cheap answers first: same cell, neighbouring cell, straight line. Only then does the
// wave run over the whole grid.
bool TLAIPathManager::GetPathFromPointToPoint(const TLAIPathCell& start, const TLAIPathCell& target,
                                              std::vector<Ogre::Vector3>& path) const
{
    path.clear();
    if (!hasGrid())
        return false;
    const Ogre::Vector3 centre = getCellCentre(target);
    // Comes before the water test, so asking for the cell one stands in succeeds even on land.
    if (start == target)
    {
        path.push_back(centre);
        return true;
    }
    // Also refuses a target outside the grid, which makes the target's index valid in runWave()
    // and walkBack().
    if (!isOpenWater(target))
        return false;
    if ((std::abs(target.x - start.x) <= 1 && std::abs(target.z - start.z) <= 1) ||
        isStraightPathFree(start, target))
    {
        path.push_back(centre);
        return true;
    }
    // Impassable cells (-1 in the clearance grid) read as 65535.
    std::vector<std::uint16_t> marks(mClearanceGrid.begin(), mClearanceGrid.end());
    // The wave writes into the copy; the clearance grid itself stays untouched for the next
    // search.
    if (!runWave(marks, start, target))
        return false;
    for (const TLAIPathCell& cell : shorten(walkBack(marks, start, target)))
        path.push_back(getCellCentre(cell));
    path.push_back(centre);
    return true;
}

// Spreads from the start in straight steps, one generation per round. Cells reached in round n are
// marked n + 1, so the start's neighbours get 2 and a target four steps away gets 5. walkBack()
// follows these marks down again.
bool TLAIPathManager::runWave(std::vector<std::uint16_t>& marks, const TLAIPathCell& start,
                              const TLAIPathCell& target) const
{
    static const char* const FUNCTION = "TLAIPathManager::GetPathFromPointToPoint";
    // A start outside the grid gets no mark, yet the wave still begins there and enters through
    // its neighbours inside. A start in the clearance margin has its 65535 replaced and can be
    // left.
    if (isInsideGrid(start))
        marks[std::size_t(start.x + start.z * mWidth)] = START_MARK;
    marks[std::size_t(target.x + target.z * mWidth)] = TARGET_MARK;
    std::vector<TLAIPathCell> front{start};
    std::vector<TLAIPathCell> next;
    front.reserve(FRONT_CAPACITY);
    next.reserve(FRONT_CAPACITY);
    int generation = 1;
    for (;;)
    {
        // No cell was added in the last round: all the water that can be reached has been visited.
        if (front.empty())
            return false;
        bool found = false;
        next.clear();
        const std::uint16_t mark = std::uint16_t(generation + 1);
        for (std::size_t i = 0; i < front.size() && !found; ++i)
            for (int code = 1; code <= 4; ++code)
            {
                const TLAIPathCell cell = pathNeighbour(front[i], code);
                if (!isInsideGrid(cell))
                    continue;
                std::uint16_t& value = marks[std::size_t(cell.x + cell.z * mWidth)];
                // Must be asked before the test for 0, because the target carries a mark of its
                // own and would be passed over as visited.
                if (cell == target)
                {
                    value = mark;
                    found = true;
                    break;
                }
                // Skips impassable cells, the start and cells already reached.
                if (value != 0)
                    continue;
                if (next.size() >= std::size_t(FRONT_CAPACITY))
                {
                    logError(FUNCTION, "The wave front outgrew " + std::to_string(FRONT_CAPACITY) +
                                           " cells; no path is searched on a grid this open.");
                    return false;
                }
                // Marked when queued and not when expanded, so a second neighbour in the same
                // round cannot queue the cell again.
                value = mark;
                next.push_back(cell);
            }
        ++generation;
        // Tested before `found`, so a target reached in round 8000 still counts as too far. Marks
        // stay at or below 8001, well inside 16 bits.
        if (generation > MAX_GENERATIONS)
        {
            logError(FUNCTION, "The path is too long!");
            return false;
        }
        if (found)
            return true;
        // Swapping keeps both reserved buffers in use, with no new allocation per round.
        front.swap(next);
    }
}

// Goes from the target to ever lower marks, looking at all eight neighbours, so a diagonal can
// save a step. From (3, 3), marked 5, to a start at (1, 1) on open water: (2, 2), marked 3, is
// taken, then the start is seen beside it. The result is (2, 2), (3, 3).
std::vector<TLAIPathCell> TLAIPathManager::walkBack(const std::vector<std::uint16_t>& marks,
                                                    const TLAIPathCell& start, const TLAIPathCell& target) const
{
    std::vector<TLAIPathCell> reversed{target};
    TLAIPathCell current = target;
    int level = int(marks[std::size_t(target.x + target.z * mWidth)]) - 1;
    while (level > 0)
    {
        int chosen = 0;
        for (int code = 8; code >= 1; --code)
        {
            const TLAIPathCell cell = pathNeighbour(current, code);
            if (!isInsideGrid(cell))
                continue;
            if (cell == start)
            {
                // The decrement below turns this into 0 and ends the walk.
                level = 1;
                break;
            }
            const int mark = marks[std::size_t(cell.x + cell.z * mWidth)];
            // Excludes unvisited cells (0) and impassable ones (65535). As `level` falls with each
            // match, a later code wins only with an equal or lower mark.
            if (mark != 0 && mark <= level)
            {
                level = mark;
                chosen = code;
            }
        }
        if (chosen != 0)
        {
            current = pathNeighbour(current, chosen);
            // When the start was met in this scan, a neighbour chosen earlier in it is not needed
            // and is left out.
            if (level > 1)
                reversed.push_back(current);
        }
        // The next cell must lie strictly below the present mark. Where none does, the level still
        // falls, so the loop ends; that is how a walk to a start outside the grid finishes.
        --level;
    }
    return std::vector<TLAIPathCell>(reversed.rbegin(), reversed.rend());
}

// Each kept cell is the farthest one visible in a straight line from the
// previous one.
std::vector<TLAIPathCell> TLAIPathManager::shorten(const std::vector<TLAIPathCell>& cells) const
{
    // walkBack() returns at least the target, so there is a first cell. It is kept without a test.
    std::vector<TLAIPathCell> kept{cells.front()};
    TLAIPathCell current = cells.front();
    const std::size_t count = cells.size();
    // Looks from the far end back for a cell in sight. Neighbours in the list are less than 2
    // cells apart and always pass, so each round keeps at least the next cell and the target ends
    // up last. As i starts at 1, the unsigned j stops at 0 and cannot wrap.
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = count - 1; j >= i; --j)
            if (isStraightPathFree(current, cells[j]))
            {
                kept.push_back(cells[j]);
                current = cells[j];
                // The loop's own increment then moves on to the cell after the one just kept.
                i = j;
                break;
            }
    return kept;
}
