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
    // Shifted unsigned: shifting a negative column is undefined behaviour.
    const std::uint64_t column = static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32;
    return static_cast<std::int64_t>(column ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(z)));
}

std::int64_t TLUnitGrid::cellOf(const Ogre::Vector3& position) const
{
    return cellKey(cellIndex(position.x), cellIndex(position.z));
}

void TLUnitGrid::enrol(TLUnit* unit, const Ogre::Vector3& position)
{
    if (unit == nullptr)
        return;
    if (mEntries.count(unit) != 0)
    {
        file(unit, position);
        return;
    }
    Entry& entry = mEntries[unit];
    entry.order = mNextOrder++;
    entry.cell = cellOf(position);
    mCells[entry.cell].push_back(Slot{unit, entry.order, position.x, position.z});
}

void TLUnitGrid::unlink(const TLUnit* unit, std::int64_t cell)
{
    const auto found = mCells.find(cell);
    if (found == mCells.end())
        return;
    std::vector<Slot>& held = found->second;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i].unit == unit)
        {
            held[i] = held.back();
            held.pop_back();
            break;
        }
    if (held.empty())
        mCells.erase(found);
}

void TLUnitGrid::file(TLUnit* unit, const Ogre::Vector3& position)
{
    const auto it = mEntries.find(unit);
    if (it == mEntries.end())
        return;
    Entry& entry = it->second;
    const std::int64_t cell = cellOf(position);
    if (cell == entry.cell)
    {
        const auto held = mCells.find(cell);
        if (held != mCells.end())
            for (Slot& slot : held->second)
                if (slot.unit == unit)
                {
                    slot.x = position.x;
                    slot.z = position.z;
                    return;
                }
    }
    unlink(unit, entry.cell);
    entry.cell = cell;
    mCells[cell].push_back(Slot{unit, entry.order, position.x, position.z});
}

void TLUnitGrid::remove(const TLUnit* unit)
{
    const auto it = mEntries.find(unit);
    if (it == mEntries.end())
        return;
    unlink(unit, it->second.cell);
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
    std::vector<Slot>& found = mFound;
    found.clear();
    const float radiusSq = radius * radius;
    auto take = [&](const std::vector<Slot>& held) {
        for (const Slot& slot : held)
        {
            const float dx = slot.x - centre.x;
            const float dz = slot.z - centre.z;
            if (dx * dx + dz * dz <= radiusSq && (!test || test(*slot.unit)))
                found.push_back(slot);
        }
    };
    // A huge radius would visit empty cells without end: walk the occupied
    // cells instead once there are more cells in range than occupied ones.
    const double span = (static_cast<double>(x1) - x0 + 1.0) * (static_cast<double>(z1) - z0 + 1.0);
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
    std::sort(found.begin(), found.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
    out.reserve(found.size());
    for (const Slot& slot : found)
        out.push_back(slot.unit);
}
