#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class TLUnit;

// Units of the battle filed by where they stand, in square cells of a fixed
// side, so that a search around a point looks at a few cells instead of
// every unit.  Each unit also carries the number of its enrolment; the
// manager enrols units in the order of its update list, and every search
// answers in that order, so its result is exactly that of a walk over the
// update list: lock-step logic may rely on it.  A unit is re-filed whenever
// it moves (`file`); the manager files every unit again at the start of its
// step, so that units moved by other means are found too.  Not owning.
// Main thread only.
class TLUnitGrid
{
public:
    using Test = std::function<bool(const TLUnit&)>;

    explicit TLUnitGrid(float cellSize = 300.0f);

    // Gives the unit its place in the search order (the next number) and
    // files it at `position`; a unit enrolled already keeps its number.
    void enrol(TLUnit* unit, const Ogre::Vector3& position);
    // Moves an enrolled unit to the cell of `position`; others are ignored.
    void file(TLUnit* unit, const Ogre::Vector3& position);
    void remove(const TLUnit* unit);
    void clear();
    bool contains(const TLUnit* unit) const { return mEntries.count(unit) != 0; }
    std::size_t size() const { return mEntries.size(); }

    // The enrolled units that pass `test` and stand within `radius` of
    // `centre` horizontally (their filed position), in enrolment order.
    void findNear(const Ogre::Vector3& centre, float radius, std::vector<TLUnit*>& out, const Test& test) const;

private:
    // What a search reads, kept together in the cell for a quick scan.
    struct Slot
    {
        TLUnit* unit = nullptr;
        std::uint64_t order = 0;
        float x = 0.0f;
        float z = 0.0f;
    };
    struct Entry
    {
        std::uint64_t order = 0;
        std::int64_t cell = 0;
    };
    std::int64_t cellKey(std::int32_t x, std::int32_t z) const;
    std::int32_t cellIndex(float coordinate) const;
    std::int64_t cellOf(const Ogre::Vector3& position) const;
    void unlink(const TLUnit* unit, std::int64_t cell);

    float mCellSize;
    std::uint64_t mNextOrder = 0;
    std::unordered_map<const TLUnit*, Entry> mEntries;
    // The units each occupied cell holds; the order inside does not matter.
    std::unordered_map<std::int64_t, std::vector<Slot>> mCells;
    // Storage of one search, kept to spare an allocation per search.
    mutable std::vector<Slot> mFound;
};
