// The strategic map's route search on the sample board's 64 × 40 cells and on
// a board of 512 × 320: every search clears the whole grid's flags and walks
// a sorted list, so its cost grows with the board and with the detour a coast
// forces.  The argument is the board's width; its height is 5/8 of it.

#include "ByteGrid.h"
#include "SLGridPathSearch.h"
#include "SLPassMapPathCost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Open sea, or with a north-south coast across the middle that leaves a
// strait at the southern edge.
ByteGrid benchBoard(std::int32_t width, std::int32_t height, bool coast)
{
    ByteGrid grid(width, height);
    if (coast)
        for (std::int32_t y = 0; y < height - height / 40; ++y)
            grid.setCell(width / 2, y, 255);
    return grid;
}

void searchAcross(benchmark::State& state, bool coast)
{
    const auto width = std::int32_t(state.range(0));
    const std::int32_t height = width * 5 / 8;
    const ByteGrid board = benchBoard(width, height, coast);
    SLPassMapPathCost ships(&board);
    SLGridPathSearch search(std::uint32_t(width), std::uint32_t(height), 8.0f, 8.0f);
    std::vector<SLGridCell> cells;
    for (auto _ : state)
    {
        cells.clear();
        benchmark::DoNotOptimize(search.search({1, height / 16}, {width - 2, height / 8}, cells, ships));
    }
}

void BM_RouteOverOpenSea(benchmark::State& state)
{
    searchAcross(state, false);
}

void BM_RouteAroundACoast(benchmark::State& state)
{
    searchAcross(state, true);
}
}

BENCHMARK(BM_RouteOverOpenSea)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAroundACoast)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
