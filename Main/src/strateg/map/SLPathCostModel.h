#pragma once

#include <cmath>
#include <cstdint>

class ByteGrid;
class SLWeightGrid;

// A cell of the pass grid.
struct SLGridCell
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const SLGridCell& other) const { return x == other.x && y == other.y; }
    bool operator!=(const SLGridCell& other) const { return !(*this == other); }
};

// The straight distance between two cells, in cells.
inline float gridCellDistance(const SLGridCell& a, const SLGridCell& b)
{
    const float dx = float(a.x - b.x);
    const float dy = float(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Which cells of the pass grid a route may enter.  A danger grid may be laid
// over the model for one search: the caller sets it just before asking for a
// route and the search takes it away again on every way out, so a model
// never carries one player's dangers into another's search.  Main thread only.
class SLPathCostModel
{
public:
    virtual ~SLPathCostModel() = default;
    SLPathCostModel(const SLPathCostModel&) = delete;
    SLPathCostModel& operator=(const SLPathCostModel&) = delete;

    // 0 forbids the step; otherwise the cells' distance.
    virtual float getStepCost(const SLGridCell& from, const SLGridCell& to) const = 0;
    virtual bool isPassable(std::int32_t x, std::int32_t y) const = 0;

    std::int32_t getIndex() const { return mIndex; }
    const ByteGrid* getPassMap() const { return mPassMap; }
    // Not owned.
    void setOverlay(const SLWeightGrid* overlay) { mOverlay = overlay; }
    const SLWeightGrid* getOverlay() const { return mOverlay; }
    void clearOverlay() { mOverlay = nullptr; }

protected:
    SLPathCostModel(std::int32_t index, const ByteGrid* passMap) : mIndex(index), mPassMap(passMap) {}
    // Without an overlay every cell is safe; with one, a cell it cannot tell
    // about counts as unsafe.
    bool isSafe(std::int32_t x, std::int32_t y, std::int32_t limit) const;

private:
    std::int32_t mIndex;
    const ByteGrid* mPassMap;
    const SLWeightGrid* mOverlay = nullptr;
};
