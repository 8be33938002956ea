#pragma once

#include "SLFreePathCost.h"
#include "SLPassMapPathCost.h"

#include <cstdint>

class ByteGrid;

// The two route rules every formation chooses from: 0 lets a route enter
// every cell (aircraft), 1 only the pass grid's water.  One instance, owned
// by the strategic AI and reached through `theSLGridPathFinder` from its
// construction to its end.  Main thread only.
class SLGridPathFinder
{
public:
    // The pass grid is not owned and must outlive the finder.
    explicit SLGridPathFinder(const ByteGrid* passMap);
    ~SLGridPathFinder();
    SLGridPathFinder(const SLGridPathFinder&) = delete;
    SLGridPathFinder& operator=(const SLGridPathFinder&) = delete;

    // Model 0 or 1; null for any other index.
    SLPathCostModel* getCostModel(std::int32_t index);

private:
    SLFreePathCost mFree;
    SLPassMapPathCost mPassMap;
};

extern SLGridPathFinder* theSLGridPathFinder;
