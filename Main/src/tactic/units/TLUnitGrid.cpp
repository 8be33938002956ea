#include "TLUnitGrid.h"

#include <algorithm>
#include <cmath>

TLUnitGrid::TLUnitGrid(float cellSize) : mCellSize(cellSize > 1.0f ? cellSize : 1.0f) {}

std::int32_t TLUnitGrid::cellIndex(float coordinate) const
{
    // Units far outside any battle area still get a cell of their own.
    const double index = std::floor(static_cast<double>(coordinate) / mCellSize);
    return static_cast<std::int32_t>(std::clamp(index, -1.0e9, 1.0e9));
}

std::int64_t TLUnitGrid::cellKey(std::int32_t x, std::int32_t z) const
{
    return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(z));
}

void TLUnitGrid::enrol(TLUnit* unit, const Ogre::Vector3& position)
{
    if (unit == nullptr)
        return;
    if (mEntries.count(unit) == 0)
    {
        Entry& entry = mEntries[unit];
        entry.unit = unit;
        entry.order = mNextOrder++;
        entry.position = position;
        entry.cell = cellKey(cellIndex(position.x), cellIndex(position.z));
        mCells[entry.cell].push_back(&entry);
        return;
    }
    file(unit, position);
}

void TLUnitGrid::unlink(const Entry& entry)
{
    const auto cell = mCells.find(entry.cell);
    if (cell == mCells.end())
        return;
    std::vector<const Entry*>& held = cell->second;
    const auto it = std::find(held.begin(), held.end(), &entry);
    if (it != held.end())
    {
        *it = held.back();
        held.pop_back();
    }
    if (held.empty())
        mCells.erase(cell);
}

void TLUnitGrid::file(TLUnit* unit, const Ogre::Vector3& position)
{
    const auto it = mEntries.find(unit);
    if (it == mEntries.end())
        return;
    Entry& entry = it->second;
    entry.position = position;
    const std::int64_t cell = cellKey(cellIndex(position.x), cellIndex(position.z));
    if (cell == entry.cell)
        return;
    unlink(entry);
    entry.cell = cell;
    mCells[cell].push_back(&entry);
}

void TLUnitGrid::remove(const TLUnit* unit)
{
    const auto it = mEntries.find(unit);
    if (it == mEntries.end())
        return;
    unlink(it->second);
    mEntries.erase(it);
}

void TLUnitGrid::clear()
{
    mCells.clear();
    mEntries.clear();
}

void TLUnitGrid::findNear(const Ogre::Vector3& centre, float radius, std::vector<TLUnit*>& out,
                          const Test& test) const
{
    out.clear();
    if (!(radius >= 0.0f))
        return;
    const std::int32_t x0 = cellIndex(centre.x - radius);
    const std::int32_t x1 = cellIndex(centre.x + radius);
    const std::int32_t z0 = cellIndex(centre.z - radius);
    const std::int32_t z1 = cellIndex(centre.z + radius);
    std::vector<const Entry*> found;
    const float radiusSq = radius * radius;
    // A huge radius would visit empty cells without end: walk the occupied
    // cells instead once there are more cells in range than occupied ones.
    const double span = (static_cast<double>(x1) - x0 + 1.0) * (static_cast<double>(z1) - z0 + 1.0);
    auto take = [&](const std::vector<const Entry*>& held) {
        for (const Entry* entry : held)
        {
            const float dx = entry->position.x - centre.x;
            const float dz = entry->position.z - centre.z;
            if (dx * dx + dz * dz <= radiusSq && (!test || test(*entry->unit)))
                found.push_back(entry);
        }
    };
    if (span > static_cast<double>(mCells.size()))
    {
        for (const auto& [key, held] : mCells)
            take(held);
    }
    else
    {
        for (std::int32_t x = x0; x <= x1; ++x)
            for (std::int32_t z = z0; z <= z1; ++z)
            {
                const auto cell = mCells.find(cellKey(x, z));
                if (cell != mCells.end())
                    take(cell->second);
            }
    }
    std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    out.reserve(found.size());
    for (const Entry* entry : found)
        out.push_back(entry->unit);
}
