/*
 * Turns the terrain pieces of a battle into two grids of cells, one marking land with a margin and
 * one widening that margin by a cell, and answers questions about free places from them. Pieces
 * are collected first; recalculate() then measures their bounds, derives the cell size, blocks the
 * land and computes the clearance, in that order, as each step reads the one before. Clearing
 * empties the grids but keeps sizes and corners, so queries ask hasGrid() before they index. Apart
 * from the grids, a list of registered units is kept, whose cells update() refreshes.
 */
#include "TLAIPathManager.h"

#include "Log.h"
#include "MemoryStats.h"
#include "OgreExt/Math.h"
#include "TLTerrainManager.h"
#include "TLTerrainPiece.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

// Set by the constructor and nulled by the destructor, so one manager may live at a time.
TLAIPathManager* theTLAIPathManager = nullptr;

namespace
{
// Truncates toward zero; a value beyond the 32-bit range (a far position
// over tiny cells) keeps its sign at the range's end.
std::int32_t truncateToCell(float value)
{
    // Only NaN differs from itself. Converting it to an integer is undefined, so it becomes -1, a
    // cell outside the grid.
    if (!(value == value))
        return -1;
    // Floats just below 2^31 are 128 apart, hence 2^31 - 128. Without the clamp the conversion of
    // a larger value would be undefined.
    const float limit = 2147483520.0f;   // the largest float below 2^31
    return static_cast<std::int32_t>(std::max(-limit, std::min(limit, value)));
}

// A land cell blocks the cells two around it; the clearance keeps one more.
constexpr int LAND_MARGIN = 2;
// Width of the rim, in cells on each side, where the height of the ground is not looked at.
constexpr int BORDER_CELLS = 2;
}

TLAIPathManager::TLAIPathManager()
{
    theTLAIPathManager = this;
}

TLAIPathManager::~TLAIPathManager()
{
    clear();
    mEntries.shrink_to_fit();
    mPieces.clear();
    theTLAIPathManager = nullptr;
}

// A piece has no effect on the grids until the next recalculate().
void TLAIPathManager::addTerrainPiece(const TLTerrainPiece* piece)
{
    if (piece != nullptr)
        mPieces.push_back(piece);
}

// An empty block grid is what hasGrid() tests. The width and height are left alone, so
// isInsideGrid() can still say yes after this, and callers must not index on its word alone.
void TLAIPathManager::clear()
{
    mBlockGrid.clear();
    mBlockGrid.shrink_to_fit();
    mClearanceGrid.clear();
    mClearanceGrid.shrink_to_fit();
    mEntries.clear();
}

void TLAIPathManager::recalculate(std::int32_t width, std::int32_t height, float heightThreshold)
{
    MemoryStats stats;
    // Checked before the sides are multiplied: 8192 x 8192 is 67,108,864 cells, which fits 32 bits
    // and takes 256 MiB for both grids.
    if (width < 0 || height < 0 || width > MAX_GRID_SIDE || height > MAX_GRID_SIDE)
    {
        // Map scripts choose the size: a wrong one must not exhaust memory.
        logError("TLAIPathManager::recalculate", "a path grid of " + std::to_string(width) + " x " +
                                                     std::to_string(height) + " cells is refused; sides run from 0 to " +
                                                     std::to_string(MAX_GRID_SIDE));
        clear();
        return;
    }
    if (mPieces.empty() || width == 0 || height == 0)
    {
        clear();
        return;
    }
    computeBounds();
    mWidth = width;
    mHeight = height;
    mHeightThreshold = heightThreshold;
    mCellCount = width * height;
    // Bounds from 0 to 4096 cut into 256 columns give cells 16 units wide.
    mCellWidth = (mFarCorner.x - mOrigin.x) / float(width);
    mCellDepth = (mFarCorner.z - mOrigin.z) / float(height);
    // Pieces without extent would put every point into one cell of no size.
    if (!(mCellWidth > 0.0f) || !(mCellDepth > 0.0f))
    {
        // The negated comparison also brings a NaN cell size here, which a plain "<= 0" would let
        // through.
        logError("TLAIPathManager::recalculate", "the terrain pieces cover no area; the path grid stays empty");
        clear();
        return;
    }
    // Every cell must start at 0, because blockLand() reads cells that earlier neighbours may have
    // blocked. A previous grid is overwritten.
    mBlockGrid.assign(std::size_t(mCellCount), 0);
    mClearanceGrid.assign(std::size_t(mCellCount), 0);
    blockLand();
    computeClearance();
    stats.report("TLAIPathManager::recalculate");
}

// Places the four corners of each piece in the world and takes the extremes, so a turned piece is
// enclosed by an upright rectangle. Heights are ignored and y stays 0. The starting values are
// reversed extremes that the first corner replaces.
void TLAIPathManager::computeBounds()
{
    Ogre::Vector3 high(-1000000.0f, 0.0f, -1000000.0f);
    Ogre::Vector3 low(1000000.0f, 0.0f, 1000000.0f);
    for (const TLTerrainPiece* piece : mPieces)
    {
        Ogre::Matrix4 world;
        piece->getWorldTransform(&world);
        // A piece without a height map counts as a single point at its own origin.
        const float side = piece->heightMap ? float(piece->heightMap->size) : 0.0f;
        const Ogre::Vector3 corners[] = {{0.0f, 0.0f, 0.0f}, {side, 0.0f, 0.0f}, {0.0f, 0.0f, side},
                                         {side, 0.0f, side}};
        for (const Ogre::Vector3& corner : corners)
        {
            const Ogre::Vector3 placed = world * corner;
            high.x = std::max(high.x, placed.x);
            high.z = std::max(high.z, placed.z);
            low.x = std::min(low.x, placed.x);
            low.z = std::min(low.z, placed.z);
        }
    }
    mOrigin = low;
    mFarCorner = high;
}

float TLAIPathManager::groundHeight(float x, float z) const
{
    // A lent ground takes precedence over the terrain manager. With neither, the ground reads
    // -1000, so a threshold above that finds no land.
    if (mGround != nullptr)
        return mGround->getHeight(x, z);
    return theTLTerrainManager != nullptr ? theTLTerrainManager->getHeight(x, z) : -1000.0f;
}

// The scan order is part of the result: a border cell blocked by a neighbour
// visited before it is opened again on its own turn, and a cell already
// blocked does not spread its own block.
void TLAIPathManager::blockLand()
{
    // A row's centre is the same in every column, so it is worked out once.
    std::vector<float> centreZ(std::size_t(mHeight), 0.0f);
    for (std::int32_t z = 0; z < mHeight; ++z)
        centreZ[std::size_t(z)] = getCellCentre({0, z}).z;
    std::int16_t* grid = mBlockGrid.data();
    for (std::int32_t x = 0; x < mWidth; ++x)
    {
        const float centreX = getCellCentre({x, 0}).x;
        const bool borderColumn = x < BORDER_CELLS || x >= mWidth - BORDER_CELLS;
        const std::int32_t x0 = std::max(0, x - LAND_MARGIN);
        const std::int32_t x1 = std::min(mWidth - 1, x + LAND_MARGIN);
        for (std::int32_t z = 0; z < mHeight; ++z)
        {
            std::int16_t& cell = grid[x + z * mWidth];
            // With (2, 2) as the only land, the cells 0 to 4 both ways are blocked. Then (3, 0),
            // visited later, is opened here, while (1, 0) and (2, 0) had their turn before and
            // stay blocked.
            if (borderColumn || z < BORDER_CELLS || z >= mHeight - BORDER_CELLS)
            {
                cell = 0;
                continue;
            }
            // The cheap test comes first and saves the height lookup. With land at x 10 to 12 in
            // one row, cell 10 blocks 8 to 12, cells 11 and 12 are skipped, and 13 stays free.
            if (cell == BLOCKED || groundHeight(centreX, centreZ[std::size_t(z)]) < mHeightThreshold)
                continue;
            const std::int32_t z1 = std::min(mHeight - 1, z + LAND_MARGIN);
            // The fill's end is exclusive, hence the + 1 after the last column.
            for (std::int32_t j = std::max(0, z - LAND_MARGIN); j <= z1; ++j)
                std::fill(grid + x0 + j * mWidth, grid + x1 + 1 + j * mWidth, BLOCKED);
        }
    }
}

// Whether any cell of the 3 x 3 block is blocked, taken along x and then
// along z.
void TLAIPathManager::computeClearance()
{
    // A separate buffer keeps the passes apart: written back into the block grid, a widened cell
    // would be widened again by its neighbour. Two passes of three reads cover the nine cells.
    std::vector<std::uint8_t> alongX(std::size_t(mCellCount), 0);
    const std::int16_t* block = mBlockGrid.data();
    for (std::int32_t z = 0; z < mHeight; ++z)
    {
        const std::int16_t* row = block + z * mWidth;
        std::uint8_t* out = alongX.data() + z * mWidth;
        for (std::int32_t x = 0; x < mWidth; ++x)
            out[x] = (row[x] != 0 || (x > 0 && row[x - 1] != 0) || (x + 1 < mWidth && row[x + 1] != 0)) ? 1 : 0;
    }
    for (std::int32_t z = 0; z < mHeight; ++z)
    {
        const std::uint8_t* here = alongX.data() + z * mWidth;
        // At the first and last row the cell's own row stands in for the absent one; it adds
        // nothing to the result.
        const std::uint8_t* below = z > 0 ? here - mWidth : here;
        const std::uint8_t* above = z + 1 < mHeight ? here + mWidth : here;
        std::int16_t* out = mClearanceGrid.data() + z * mWidth;
        for (std::int32_t x = 0; x < mWidth; ++x)
            out[x] = (here[x] | below[x] | above[x]) != 0 ? BLOCKED : 0;
    }
}

// The result is not limited to the grid. A recalculation refused for lack of area leaves a cell
// size of 0 behind, and the infinity or NaN from the division is turned into a defined number by
// truncateToCell().
TLAIPathCell TLAIPathManager::getCell(const Ogre::Vector3& point) const
{
    return {truncateToCell((point.x - mOrigin.x) / mCellWidth), truncateToCell((point.z - mOrigin.z) / mCellDepth)};
}

// With an origin of 0 and cells 16 wide, cell 3 has its centre at 56. The cell need not lie in the
// grid.
Ogre::Vector3 TLAIPathManager::getCellCentre(const TLAIPathCell& cell) const
{
    return Ogre::Vector3(mOrigin.x + (float(cell.x) + 0.5f) * mCellWidth, 0.0f,
                         mOrigin.z + (float(cell.z) + 0.5f) * mCellDepth);
}

bool TLAIPathManager::isInsideGrid(const TLAIPathCell& cell) const
{
    return cell.x >= 0 && cell.x < mWidth && cell.z >= 0 && cell.z < mHeight;
}

std::int16_t TLAIPathManager::getBlockValue(const TLAIPathCell& cell) const
{
    if (!hasGrid() || !isInsideGrid(cell))
        return 0;
    return mBlockGrid[std::size_t(cell.x + cell.z * mWidth)];
}

std::int16_t TLAIPathManager::getClearanceValue(const TLAIPathCell& cell) const
{
    if (!hasGrid() || !isInsideGrid(cell))
        return 0;
    return mClearanceGrid[std::size_t(cell.x + cell.z * mWidth)];
}

// Points on the edge count as outside. This also shields getCell() from its truncation toward
// zero, which would put a point just left of the origin into column 0.
bool TLAIPathManager::isStrictlyInside(const Ogre::Vector3& point) const
{
    return mOrigin.x < point.x && point.x < mFarCorner.x && mOrigin.z < point.z && point.z < mFarCorner.z;
}

bool TLAIPathManager::isPointFree(const Ogre::Vector3& point) const
{
    if (!hasGrid() || !isStrictlyInside(point))
        return true;
    const TLAIPathCell cell = getCell(point);
    // Rounding can place a point just short of the far corner in the column or row after the last;
    // it then counts as free.
    return !isInsideGrid(cell) || getBlockValue(cell) != BLOCKED;
}

// Aircraft skip the land test but still keep their distance from other units.
bool TLAIPathManager::isPlaceTaken(const TLUnit* unit, const Ogre::Vector3& candidate, float radius) const
{
    if ((unit->Flags & TLUnit::UF_IS_PLANE) == 0 && !isPointFree(candidate))
        return true;
    if (theTLUnitManager == nullptr)
        return false;
    for (const TLUnitRef& other : theTLUnitManager->getUpdateList())
    {
        // Empty references, the unit itself, units with a negative player id and cannons do not
        // take up a place.
        if (!other || other.get() == unit || other->getPlayerId() < 0 || other->isCannon())
            continue;
        const Ogre::Vector3& at = other->getPosition();
        const float dx = at.x - candidate.x;
        const float dz = at.z - candidate.z;
        // Measured on the ground plane only. A unit at exactly the radius still takes the place.
        if (std::sqrt(dx * dx + dz * dz) <= radius)
            return true;
    }
    return false;
}

// Each failed try moves on from the last candidate rather than from the wanted point, so the
// search drifts outwards. The height of the wanted point is kept.
Ogre::Vector3 TLAIPathManager::getFreePointForAddNewUnit(const TLUnit* unit, const Ogre::Vector3& wanted,
                                                         float radius) const
{
    if (unit == nullptr)
        return wanted;
    Ogre::Vector3 candidate = wanted;
    for (int moves = 0; moves < MAX_FREE_POINT_MOVES; ++moves)
    {
        if (!isPlaceTaken(unit, candidate, radius))
            return candidate;
        // x before z: peers draw the same numbers in the same order.
        candidate.x += OgreExt::Math::RangeRandom(-radius, radius);
        candidate.z += OgreExt::Math::RangeRandom(-radius, radius);
    }
    logInfo("TLAIPathManager::getFreePointForAddNewUnit",
            "!!!TLAIPathManager::getFreePointForAddNewUnit IterCount>10000!!!");
    return wanted;
}

// The cell reads (-1, -1) until the next update() fills it in.
void TLAIPathManager::registerUnit(TLUnit* unit)
{
    if (unit != nullptr)
        mEntries.push_back(PathUnitEntry{unit, -1, -1, 0});
}

// Only marks the entry; update() erases it. The pointer is compared and not followed, and the loop
// runs to the end so that a unit registered twice is marked in both entries.
bool TLAIPathManager::unregisterUnit(const TLUnit* unit)
{
    bool found = false;
    for (PathUnitEntry& entry : mEntries)
        if (entry.unit == unit)
        {
            entry.removed = 1;
            found = true;
        }
    return found;
}

void TLAIPathManager::update()
{
    // Must come before the positions are read: the unit of a marked entry may already have been
    // deleted.
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [](const PathUnitEntry& entry) { return entry.removed != 0; }),
                   mEntries.end());
    for (PathUnitEntry& entry : mEntries)
    {
        const TLAIPathCell cell = getCell(entry.unit->getPosition());
        entry.cellX = cell.x;
        entry.cellZ = cell.z;
    }
}
