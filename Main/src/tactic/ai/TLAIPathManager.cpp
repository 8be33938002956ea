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

TLAIPathManager* theTLAIPathManager = nullptr;

namespace
{
// Truncates toward zero; a value beyond the 32-bit range (a far position
// over tiny cells) keeps its sign at the range's end.
std::int32_t truncateToCell(float value)
{
    if (!(value == value))
        return -1;
    const float limit = 2147483520.0f;   // the largest float below 2^31
    return static_cast<std::int32_t>(std::max(-limit, std::min(limit, value)));
}

// A land cell blocks the cells two around it; the clearance keeps one more.
constexpr int LAND_MARGIN = 2;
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

void TLAIPathManager::addTerrainPiece(const TLTerrainPiece* piece)
{
    if (piece != nullptr)
        mPieces.push_back(piece);
}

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
    stats.restart();
    if (mPieces.empty() || width <= 0 || height <= 0)
    {
        clear();
        return;
    }
    computeBounds();
    mWidth = width;
    mHeight = height;
    mHeightThreshold = heightThreshold;
    mCellCount = width * height;
    mCellWidth = (mFarCorner.x - mOrigin.x) / float(width);
    mCellDepth = (mFarCorner.z - mOrigin.z) / float(height);
    // Pieces without extent would put every point into one cell of no size.
    if (!(mCellWidth > 0.0f) || !(mCellDepth > 0.0f))
    {
        logError("TLAIPathManager::recalculate", "the terrain pieces cover no area; the path grid stays empty");
        clear();
        return;
    }
    mBlockGrid.assign(std::size_t(mCellCount), 0);
    mClearanceGrid.assign(std::size_t(mCellCount), 0);
    blockLand();
    computeClearance();
    stats.report("TLAIPathManager::recalculate");
}

void TLAIPathManager::computeBounds()
{
    Ogre::Vector3 high(-1000000.0f, 0.0f, -1000000.0f);
    Ogre::Vector3 low(1000000.0f, 0.0f, 1000000.0f);
    for (const TLTerrainPiece* piece : mPieces)
    {
        Ogre::Matrix4 world;
        piece->getWorldTransform(&world);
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
    if (mGround != nullptr)
        return mGround->getHeight(x, z);
    return theTLTerrainManager != nullptr ? theTLTerrainManager->getHeight(x, z) : -1000.0f;
}

// The scan order is part of the result: a border cell blocked by a neighbour
// visited before it is opened again on its own turn, and a cell already
// blocked does not spread its own block.
void TLAIPathManager::blockLand()
{
    for (std::int32_t x = 0; x < mWidth; ++x)
        for (std::int32_t z = 0; z < mHeight; ++z)
        {
            std::int16_t& cell = mBlockGrid[std::size_t(x + z * mWidth)];
            if (x < BORDER_CELLS || z < BORDER_CELLS || x >= mWidth - BORDER_CELLS || z >= mHeight - BORDER_CELLS)
            {
                cell = 0;
                continue;
            }
            if (cell == BLOCKED)
                continue;
            const Ogre::Vector3 centre = getCellCentre({x, z});
            if (groundHeight(centre.x, centre.z) < mHeightThreshold)
                continue;
            for (int i = -LAND_MARGIN; i <= LAND_MARGIN; ++i)
                for (int j = -LAND_MARGIN; j <= LAND_MARGIN; ++j)
                    if (isInsideGrid({x + i, z + j}))
                        mBlockGrid[std::size_t(x + i + (z + j) * mWidth)] = BLOCKED;
        }
}

void TLAIPathManager::computeClearance()
{
    for (std::int32_t x = 0; x < mWidth; ++x)
        for (std::int32_t z = 0; z < mHeight; ++z)
        {
            std::int16_t value = 0;
            for (int i = -1; i <= 1 && value == 0; ++i)
                for (int j = -1; j <= 1; ++j)
                    if (isInsideGrid({x + i, z + j}) && mBlockGrid[std::size_t(x + i + (z + j) * mWidth)] != 0)
                    {
                        value = BLOCKED;
                        break;
                    }
            mClearanceGrid[std::size_t(x + z * mWidth)] = value;
        }
}

TLAIPathCell TLAIPathManager::getCell(const Ogre::Vector3& point) const
{
    return {truncateToCell((point.x - mOrigin.x) / mCellWidth), truncateToCell((point.z - mOrigin.z) / mCellDepth)};
}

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

bool TLAIPathManager::isStrictlyInside(const Ogre::Vector3& point) const
{
    return mOrigin.x < point.x && point.x < mFarCorner.x && mOrigin.z < point.z && point.z < mFarCorner.z;
}

bool TLAIPathManager::isPointFree(const Ogre::Vector3& point) const
{
    if (!hasGrid() || !isStrictlyInside(point))
        return true;
    const TLAIPathCell cell = getCell(point);
    return !isInsideGrid(cell) || getBlockValue(cell) != BLOCKED;
}

bool TLAIPathManager::isPlaceTaken(const TLUnit* unit, const Ogre::Vector3& candidate, float radius) const
{
    if ((unit->Flags & TLUnit::UF_IS_PLANE) == 0 && !isPointFree(candidate))
        return true;
    if (theTLUnitManager == nullptr)
        return false;
    for (const TLUnitRef& other : theTLUnitManager->getUpdateList())
    {
        if (!other || other.get() == unit || other->getPlayerId() < 0 || other->isCannon())
            continue;
        const Ogre::Vector3& at = other->getPosition();
        const float dx = at.x - candidate.x;
        const float dz = at.z - candidate.z;
        if (std::sqrt(dx * dx + dz * dz) <= radius)
            return true;
    }
    return false;
}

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

void TLAIPathManager::registerUnit(TLUnit* unit)
{
    if (unit != nullptr)
        mEntries.push_back(PathUnitEntry{unit, -1, -1, 0});
}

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
